#pragma once
// Shortcuts of a window: a key press with Command as the shortcuts see it,
// the table AddShortcut fills, and the search of a menu bar's items. Keys
// match case-blind; a shortcut's modifiers always include Command.
// Kit-internal.

#include <SupportDefs.h>

#include <memory>
#include <vector>

class BHandler;
class BMenu;
class BMenuItem;
class BMessage;

// A press with Command held, its modifiers reduced to Shift, Command and
// Option.
class ShortcutKey {
public:
	ShortcutKey(uint32 key, uint32 modifiers);

	char Lower() const { return fLower; }
	uint32 Modifiers() const { return fModifiers; }
	// Whether a shortcut with these modifiers is this press.
	bool Matches(uint32 wanted) const;
	// The menu item (in menu or its submenus) this press invokes.
	BMenuItem* FindIn(BMenu* menu) const;

private:
	char fLower;
	uint32 fModifiers;
	// The modifiers without Shift for a key that needs it on the layout.
	uint32 fUnshifted;
};

class ShortcutTable {
public:
	struct Shortcut {
		uint32 key;
		uint32 modifiers;
		std::unique_ptr<BMessage> message;
		BHandler* target;
	};

	// Takes message; replaces a shortcut of the same key and modifiers.
	void Add(uint32 key, uint32 modifiers, BMessage* message, BHandler* target);
	void Remove(uint32 key, uint32 modifiers);
	bool Has(uint32 key, uint32 modifiers) const;
	const Shortcut* Find(const ShortcutKey& press) const;

private:
	std::vector<Shortcut> fShortcuts;
};
