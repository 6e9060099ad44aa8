/*
 * Holds one entry's state and turns a choice into a message. Item and menu point at each other:
 * the item reads radio mode, highlight and font from fMenu and tells it about changes, and copes
 * with being in no menu. Draw works in the menu's coordinates within fFrame. Invoke sends a copy
 * of the message, and DefaultTarget climbs from submenu to root to find the receiver.
 */
#include "MenuItem.h"

#include "ControlLook.h"
#include "Menu.h"
#include "MenuBar.h"
#include <Message.h>
#include "Window.h"

#include <cctype>
#include <cmath>

BMenuItem::BMenuItem(const char* label, BMessage* message, char shortcut, uint32 modifiers)
	: BInvoker(message, nullptr), fLabel(label ? label : ""), fShortcut(shortcut),
	  fModifiers(modifiers)
{}

BMenuItem::BMenuItem(BMenu* submenu, BMessage* message)
	: BInvoker(message, nullptr), fLabel(submenu ? submenu->Name() : ""), fSubmenu(submenu),
	  fShortcut(0), fModifiers(0)
{
	if (submenu != nullptr)
		submenu->_SetSuperitem(this);
}

BMenuItem::~BMenuItem()
{
	// An item still in a menu takes itself out, so that the menu keeps no pointer to it; fMenu is
	// cleared first, so the item already counts as detached during the removal.
	if (fMenu != nullptr) {
		BMenu* menu = fMenu;
		fMenu = nullptr;
		menu->RemoveItem(this);
	}
	delete fSubmenu;
}

BMenu* BMenuItem::_DetachSubmenu()
{
	BMenu* submenu = fSubmenu;
	// Deleting a null pointer does nothing, so the submenu can now outlive the item.
	fSubmenu = nullptr;
	if (submenu != nullptr)
		submenu->_SetSuperitem(nullptr);
	return submenu;
}

void BMenuItem::SetLabel(const char* label)
{
	fLabel = label ? label : "";
	if (fMenu != nullptr)
		fMenu->_ItemChanged();
}

const char* BMenuItem::Label() const
{
	return fLabel.c_str();
}

void BMenuItem::SetEnabled(bool enabled)
{
	if (enabled == fEnabled)
		return;
	fEnabled = enabled;
	if (fMenu != nullptr)
		fMenu->Invalidate(fFrame);
}

bool BMenuItem::IsEnabled() const
{
	if (!fEnabled)
		return false;
	return fMenu == nullptr || fMenu->IsEnabled();
}

void BMenuItem::SetMarked(bool marked)
{
	if (marked && fMenu != nullptr && fMenu->IsRadioMode()) {
		// The flags are cleared directly, so an override of SetMarked is not called for the items
		// that lose their mark. Unmarking skips this loop and can leave a radio menu with no mark.
		for (int32 i = 0; i < fMenu->CountItems(); i++) {
			BMenuItem* other = fMenu->ItemAt(i);
			if (other != this && other->fMarked) {
				other->fMarked = false;
				fMenu->Invalidate(other->fFrame);
			}
		}
	}
	fMarked = marked;
	if (fMenu != nullptr) {
		fMenu->Invalidate(fFrame);
		if (marked && fMenu->IsLabelFromMarked() && fMenu->Superitem() != nullptr)
			fMenu->Superitem()->SetLabel(fLabel.c_str());
	}
}

void BMenuItem::SetShortcut(char shortcut, uint32 modifiers)
{
	fShortcut = shortcut;
	fModifiers = modifiers;
	if (fMenu != nullptr)
		fMenu->_ItemChanged();
}

char BMenuItem::Shortcut(uint32* modifiers) const
{
	if (modifiers != nullptr)
		*modifiers = fModifiers;
	return fShortcut;
}

bool BMenuItem::IsSelected() const
{
	return fMenu != nullptr && fMenu->_Highlighted() >= 0
		&& fMenu->ItemAt(fMenu->_Highlighted()) == this;
}

status_t BMenuItem::Invoke(BMessage* message)
{
	BMessage* m = message != nullptr ? message : Message();
	if (m == nullptr)
		return B_BAD_VALUE;
	BMessage copy(*m);
	// AddInt32 appends to a name that exists, so an old index left in the message would be found
	// before the new one. The third item sends 2, an item in no menu -1.
	copy.RemoveName("index");
	copy.AddInt32("index", fMenu != nullptr ? fMenu->IndexOf(this) : -1);
	return SendFrom(&copy, this);
}

BHandler* BMenuItem::DefaultTarget() const
{
	// The window the root menu belongs to: a bar's window, or the window
	// that opened a pop-up.
	BMenu* root = fMenu;
	while (root != nullptr && root->Supermenu() != nullptr)
		root = root->Supermenu();
	if (root == nullptr)
		return nullptr;
	// Asked before Window(), since an open pop-up sits in a borderless window of its own and not
	// in the owner's.
	if (root->_OwnerTarget() != nullptr)
		return root->_OwnerTarget();
	return root->Window();
}

std::string BMenuItem::_ShortcutText() const
{
	if (fShortcut == 0)
		return std::string();
	std::string text = "Ctrl+";
	if (fModifiers & B_SHIFT_KEY)
		text += "Shift+";
	if (fModifiers & B_OPTION_KEY)
		text += "Alt+";
	// toupper takes only unsigned char values or EOF, and a plain char may be negative; hence the
	// cast.
	text += char(std::toupper(uint8(fShortcut)));
	return text;
}

void BMenuItem::GetContentSize(float* width, float* height)
{
	font_height fh;
	BFont font;
	if (fMenu != nullptr)
		fMenu->GetFont(&font);
	font.GetHeight(&fh);
	// The label alone: the mark, arrow and shortcut that Draw adds are not counted here.
	if (width != nullptr)
		*width = std::ceil(font.StringWidth(fLabel.c_str()));
	if (height != nullptr)
		*height = std::ceil(fh.ascent + fh.descent) + 6;
}

void BMenuItem::Highlight(bool)
{
	if (fMenu != nullptr)
		fMenu->Invalidate(fFrame);
}

void BMenuItem::Draw()
{
	BMenu* menu = fMenu;
	if (menu == nullptr)
		return;
	bool enabled = IsEnabled();
	uint32 flags = enabled ? 0 : uint32(BControlLook::B_DISABLED);
	if (IsSelected() && enabled)
		flags |= BControlLook::B_ACTIVATED;
	be_control_look->DrawMenuItemBackground(menu, fFrame, flags);
	BRect text = fFrame;
	if (menu->_IsBar()) {
		text.left += 8;
		be_control_look->DrawLabel(menu, fLabel.c_str(), text, flags & BControlLook::B_DISABLED);
		return;
	}
	if (fMarked) {
		float cy = std::floor(fFrame.top + fFrame.Height() / 2);
		be_control_look->DrawMenuMark(menu,
			BRect(fFrame.left + 5, cy - 4, fFrame.left + 13, cy + 3),
			flags & BControlLook::B_DISABLED);
	}
	text.left += 20;
	be_control_look->DrawLabel(menu, fLabel.c_str(), text, flags & BControlLook::B_DISABLED);
	float right = fFrame.right - 6;
	if (fSubmenu != nullptr) {
		// With fFrame.right at 200, right is 194: the arrow spans 186 to 194 and the shortcut then
		// ends at 182.
		be_control_look->DrawArrow(menu, BRect(right - 8, fFrame.top + 2, right, fFrame.bottom - 2),
			BControlLook::B_RIGHT_ARROW_DIR, flags);
		right -= 12;
	}
	std::string shortcut = _ShortcutText();
	if (!shortcut.empty())
		be_control_look->DrawLabel(menu, shortcut.c_str(),
			BRect(text.left, fFrame.top, right, fFrame.bottom), flags & BControlLook::B_DISABLED,
			B_ALIGN_RIGHT);
}

BSeparatorItem::BSeparatorItem() : BMenuItem("", nullptr)
{
	// The qualified call is needed, as the separator's own SetEnabled does nothing; that also
	// keeps later calls from enabling the item.
	BMenuItem::SetEnabled(false);
}

void BSeparatorItem::GetContentSize(float* width, float* height)
{
	if (width != nullptr)
		*width = 0;
	if (height != nullptr)
		*height = 8;
}

void BSeparatorItem::Draw()
{
	if (Menu() != nullptr)
		be_control_look->DrawSeparator(Menu(), Frame());
}
