/*
 * Decides which shortcut a key press means, in a window's table or in a tree of menus. ShortcutKey
 * reduces the press once to a lower-case key and up to two accepted modifier sets; Find and FindIn
 * then compare entries or items with these.
 */
#include "ShortcutTable.h"

#include "InterfaceDefs.h"
#include "Menu.h"
#include "MenuItem.h"
#include <Message.h>

#include <cctype>

namespace {

constexpr uint32 kShortcutMask = B_SHIFT_KEY | B_COMMAND_KEY | B_OPTION_KEY;

// Searches depth first, and the first match wins. Items get Command added before comparing, so
// mods must contain it.
BMenuItem* FindShortcut(BMenu* menu, char key, uint32 mods)
{
	for (int32 i = 0; i < menu->CountItems(); i++) {
		BMenuItem* item = menu->ItemAt(i);
		uint32 itemMods = 0;
		char shortcut = item->Shortcut(&itemMods);
		// The uint8 casts keep characters above 127 from reaching tolower as negative values,
		// which it does not accept.
		if (shortcut != 0 && std::tolower(uint8(shortcut)) == std::tolower(uint8(key))
			&& ((itemMods | B_COMMAND_KEY) & kShortcutMask) == mods)
			return item;
		if (item->Submenu() != nullptr) {
			if (BMenuItem* found = FindShortcut(item->Submenu(), key, mods))
				return found;
		}
	}
	return nullptr;
}

bool SameKey(uint32 a, uint32 b)
{
	return std::tolower(int(a)) == std::tolower(int(b));
}

} // namespace

ShortcutKey::ShortcutKey(uint32 key, uint32 modifiers)
	: fLower(char(std::tolower(int(key)))), fModifiers(modifiers & kShortcutMask)
{
	// A character that needs Shift on the keyboard's layout ('+' on US and
	// JIS keyboards) arrives with Shift held: its shortcut also matches
	// without. A letter's case is what Shift means for it, so letters keep it.
	bool hasCase = key < 0x80 && std::isalpha(int(key));
	// Shift+Command with '+' also accepts plain Command; with 'S' both sets stay Shift+Command.
	fUnshifted = (fModifiers & B_SHIFT_KEY) && !hasCase ? fModifiers & ~B_SHIFT_KEY : fModifiers;
}

bool ShortcutKey::Matches(uint32 wanted) const
{
	wanted = (wanted | B_COMMAND_KEY) & kShortcutMask;
	return wanted == fModifiers || wanted == fUnshifted;
}

BMenuItem* ShortcutKey::FindIn(BMenu* menu) const
{
	// The whole tree is searched with the exact modifiers first, so an item that asks for Shift
	// wins over an earlier one that does not.
	BMenuItem* item = FindShortcut(menu, fLower, fModifiers);
	if (item == nullptr && fUnshifted != fModifiers)
		item = FindShortcut(menu, fLower, fUnshifted);
	return item;
}

void ShortcutTable::Add(uint32 key, uint32 modifiers, BMessage* message, BHandler* target)
{
	// A null message leaves an existing shortcut in place.
	if (message == nullptr)
		return;
	Remove(key, modifiers);
	fShortcuts.push_back(Shortcut{key, modifiers, std::unique_ptr<BMessage>(message), target});
}

void ShortcutTable::Remove(uint32 key, uint32 modifiers)
{
	for (auto it = fShortcuts.begin(); it != fShortcuts.end(); ++it) {
		// Modifiers are compared exactly as given to Add, without the mask or the added Command
		// that Matches applies.
		if (SameKey(it->key, key) && it->modifiers == modifiers) {
			fShortcuts.erase(it);
			return;
		}
	}
}

bool ShortcutTable::Has(uint32 key, uint32 modifiers) const
{
	for (const Shortcut& shortcut : fShortcuts) {
		if (SameKey(shortcut.key, key) && shortcut.modifiers == modifiers)
			return true;
	}
	return false;
}

// Returns the earliest added match. The pointer refers into the vector, so it holds only until the
// next Add or Remove.
const ShortcutTable::Shortcut* ShortcutTable::Find(const ShortcutKey& press) const
{
	for (const Shortcut& shortcut : fShortcuts) {
		if (char(std::tolower(int(shortcut.key))) == press.Lower()
			&& press.Matches(shortcut.modifiers))
			return &shortcut;
	}
	return nullptr;
}
