#pragma once
// BMenuItem: a label, a message, an optional shortcut, mark and submenu.
// Invoking posts a copy of the message with "when", "source" (this item as
// a BMenuItem*), "be:invoker" and "index" (its index in its menu). An item
// with no target goes to the window its menu belongs to (for a pop-up: the
// window that opened it). The item owns its submenu.

#include "Invoker.h"
#include <Rect.h>

#include <string>

class BMenu;
class BView;

class BMenuItem : public BInvoker {
public:
	// shortcut: a character pressed with Command (Ctrl); modifiers add to
	// it (B_SHIFT_KEY | B_COMMAND_KEY = 3 means Shift+Command).
	BMenuItem(const char* label, BMessage* message, char shortcut = 0, uint32 modifiers = 0);
	BMenuItem(BMenu* submenu, BMessage* message = nullptr);
	~BMenuItem() override;

	virtual void SetLabel(const char* label);
	const char* Label() const;
	BMenu* Submenu() const { return fSubmenu; }
	BMenu* Menu() const { return fMenu; }
	virtual void SetEnabled(bool enabled);
	// False also when a menu above it is disabled.
	bool IsEnabled() const;
	// In a radio-mode menu, marking one item unmarks the others.
	virtual void SetMarked(bool marked);
	bool IsMarked() const { return fMarked; }
	virtual void SetShortcut(char shortcut, uint32 modifiers);
	char Shortcut(uint32* modifiers = nullptr) const;
	BRect Frame() const { return fFrame; }
	bool IsSelected() const;
	virtual bool IsSeparator() const { return false; }

	status_t Invoke(BMessage* message = nullptr) override;

	// Drawing and size, in the menu's coordinates.
	virtual void GetContentSize(float* width, float* height);
	virtual void Draw();
	virtual void Highlight(bool highlighted);

protected:
	BHandler* DefaultTarget() const override;

private:
	friend class BMenu;

	void _SetMenu(BMenu* menu) { fMenu = menu; }
	void _SetFrame(BRect frame) { fFrame = frame; }
	// Hands the submenu back (the item no longer owns it).
	BMenu* _DetachSubmenu();
	// "Ctrl+Shift+R" and the like; empty without a shortcut.
	std::string _ShortcutText() const;

	std::string fLabel;
	BMenu* fSubmenu = nullptr;
	BMenu* fMenu = nullptr;
	char fShortcut;
	uint32 fModifiers;
	bool fEnabled = true;
	bool fMarked = false;
	BRect fFrame;
};

class BSeparatorItem : public BMenuItem {
public:
	BSeparatorItem();
	void SetEnabled(bool) override {}
	bool IsSeparator() const override { return true; }
	void GetContentSize(float* width, float* height) override;
	void Draw() override;
};
