// BMenu: items, layout, drawing and tracking inside an open menu.

#include "Menu.h"

#include <AppDefs.h>
#include "ControlLook.h"
#include "MenuItem.h"
#include "MenuSession.h"
#include <Message.h>
#include "Window.h"

#include <algorithm>
#include <cmath>
#include <cstring>

BMenu::BMenu(const char* name, menu_layout layout)
	: BView(BRect(0, 0, 20, 20), name, B_FOLLOW_NONE, B_WILL_DRAW), fLayout(layout)
{
	SetViewColor(ui_color(B_MENU_BACKGROUND_COLOR));
	SetLowColor(ui_color(B_MENU_BACKGROUND_COLOR));
}

BMenu::BMenu(BRect frame, const char* name, uint32 resizingMode, uint32 flags, menu_layout layout,
	bool resizeToFit)
	: BView(frame, name, resizingMode, flags | B_WILL_DRAW), fLayout(layout),
	  fResizeToFit(resizeToFit)
{
	SetViewColor(ui_color(B_MENU_BACKGROUND_COLOR));
	SetLowColor(ui_color(B_MENU_BACKGROUND_COLOR));
}

// The local shared_ptr keeps the session alive until Abort() returns, even if fSession is reset on
// the way.
BMenu::~BMenu()
{
	// An open menu (this one or one below it) must leave its menu window
	// before the items go; the session's windows may be drawing them.
	if (std::shared_ptr<MenuSession> session = fSession)
		session->Abort();
	RemoveSelf();
	std::vector<BMenuItem*> items;
	// The list is emptied and each item's link to the menu cut before the item is deleted, so
	// neither side can reach the other half destroyed.
	items.swap(fItems);
	for (BMenuItem* item : items) {
		item->_SetMenu(nullptr);
		delete item;
	}
}

void BMenu::AttachedToWindow()
{
	_Layout();
}

void BMenu::DetachedFromWindow()
{}

void BMenu::_Layout()
{
	BFont font;
	GetFont(&font);
	font_height fh;
	font.GetHeight(&fh);
	if (_IsBar()) {
		// Bar titles sit side by side. A label 30.2 wide gets 31 + 16 = 47, so the first title
		// covers 2 to 48 and the next starts at 49.
		float x = 2;
		float bottom = Bounds().Height() - 1;
		for (BMenuItem* item : fItems) {
			float width = std::ceil(font.StringWidth(item->Label())) + 16;
			item->_SetFrame(BRect(x, 1, x + width - 1, std::max(1.0f, bottom)));
			x += width;
		}
		Invalidate();
		return;
	}
	// The first pass finds the widest content and shortcut; the second can then give all items the
	// same width.
	float content = 0;
	bool hasShortcuts = false, hasSubmenus = false;
	float shortcutWidth = 0;
	for (BMenuItem* item : fItems) {
		float width, height;
		item->GetContentSize(&width, &height);
		content = std::max(content, width);
		std::string shortcut = item->_ShortcutText();
		if (!shortcut.empty()) {
			hasShortcuts = true;
			shortcutWidth = std::max(shortcutWidth, std::ceil(font.StringWidth(shortcut.c_str())));
		}
		if (item->Submenu() != nullptr)
			hasSubmenus = true;
	}
	// Content 80, shortcuts 30 wide and a submenu somewhere give 2 + 20 + 80 + 12 + 50 + 14 + 2 =
	// 180. Item frames then run from 2 to 177, leaving 2 pixels free on both sides.
	float width = 2 + 20 + content + 12 + (hasShortcuts ? shortcutWidth + 20 : 0)
		+ (hasSubmenus ? 14 : 0) + 2;
	width = std::max(width, 60.0f);
	float y = 2;
	for (BMenuItem* item : fItems) {
		float itemWidth, itemHeight;
		item->GetContentSize(&itemWidth, &itemHeight);
		item->_SetFrame(BRect(2, y, width - 3, y + itemHeight - 1));
		y += itemHeight;
	}
	// An empty menu still gets the height of about one line.
	if (fItems.empty())
		y += std::ceil(fh.ascent + fh.descent) + 6;
	// ResizeTo() takes the distance between inclusive edges. One item of height 20 fills 2 to 21
	// and leaves y at 22; a height of 23 makes the last row 23, again a border of 2.
	if (fResizeToFit)
		ResizeTo(width - 1, y + 1);
	Invalidate();
}

void BMenu::_ItemChanged()
{
	// A menu outside a window can wait, since AttachedToWindow() and GetPreferredSize() lay it
	// out. A bar is laid out at once.
	if (Window() != nullptr || _IsBar())
		_Layout();
	Invalidate();
}

void BMenu::Draw(BRect)
{
	be_control_look->DrawMenuBackground(this, Bounds(), _IsBar());
	for (BMenuItem* item : fItems)
		item->Draw();
}

void BMenu::GetPreferredSize(float* width, float* height)
{
	// The item frames and, with fResizeToFit, the view's size may be out of date until this has
	// run.
	_Layout();
	BView::GetPreferredSize(width, height);
}

// #pragma mark - items

bool BMenu::AddItem(BMenuItem* item)
{
	return AddItem(item, CountItems());
}

bool BMenu::AddItem(BMenuItem* item, int32 index)
{
	// An item belongs to one menu at a time and must be removed from its old one before it is
	// added here.
	if (item == nullptr || item->Menu() != nullptr || index < 0 || index > CountItems())
		return false;
	fItems.insert(fItems.begin() + index, item);
	item->_SetMenu(this);
	_ItemChanged();
	return true;
}

bool BMenu::AddItem(BMenu* submenu)
{
	return AddItem(submenu, CountItems());
}

bool BMenu::AddItem(BMenu* submenu, int32 index)
{
	if (submenu == nullptr)
		return false;
	auto* item = new BMenuItem(submenu);
	if (!AddItem(item, index)) {
		// On failure the submenu stays with the caller, so it is detached before the wrapping item
		// is deleted.
		item->_DetachSubmenu();
		delete item;
		return false;
	}
	return true;
}

bool BMenu::AddSeparatorItem()
{
	return AddItem(new BSeparatorItem);
}

bool BMenu::RemoveItem(BMenuItem* item)
{
	auto it = std::find(fItems.begin(), fItems.end(), item);
	if (it == fItems.end())
		return false;
	int32 index = int32(it - fItems.begin());
	fItems.erase(it);
	// The item is unlinked but not deleted; it is the caller's from here on.
	item->_SetMenu(nullptr);
	// Keeps the highlight on the same item: with 4 highlighted, removing 1 makes it 3, and
	// removing 4 clears it.
	if (fHighlight == index)
		fHighlight = -1;
	else if (fHighlight > index)
		fHighlight--;
	_ItemChanged();
	return true;
}

BMenuItem* BMenu::RemoveItem(int32 index)
{
	BMenuItem* item = ItemAt(index);
	if (item != nullptr)
		RemoveItem(item);
	return item;
}

bool BMenu::RemoveItems(int32 index, int32 count, bool deleteItems)
{
	if (index < 0 || count < 0 || index + count > CountItems())
		return false;
	for (int32 i = 0; i < count; i++) {
		// The same index each time, because later items move down: RemoveItems(2, 3) removes at 2
		// three times.
		BMenuItem* item = RemoveItem(index);
		if (deleteItems)
			delete item;
	}
	return true;
}

bool BMenu::RemoveItem(BMenu* submenu)
{
	for (BMenuItem* item : fItems) {
		if (item->Submenu() == submenu) {
			// This changes fItems in the middle of the loop over it, which works only because the
			// method returns without another step.
			RemoveItem(item);
			item->_DetachSubmenu();
			delete item;
			return true;
		}
	}
	return false;
}

BMenuItem* BMenu::ItemAt(int32 index) const
{
	if (index < 0 || size_t(index) >= fItems.size())
		return nullptr;
	return fItems[size_t(index)];
}

BMenu* BMenu::SubmenuAt(int32 index) const
{
	BMenuItem* item = ItemAt(index);
	return item != nullptr ? item->Submenu() : nullptr;
}

int32 BMenu::IndexOf(const BMenuItem* item) const
{
	auto it = std::find(fItems.begin(), fItems.end(), item);
	return it == fItems.end() ? -1 : int32(it - fItems.begin());
}

int32 BMenu::IndexOf(const BMenu* submenu) const
{
	for (size_t i = 0; i < fItems.size(); i++) {
		if (fItems[i]->Submenu() == submenu)
			return int32(i);
	}
	return -1;
}

BMenuItem* BMenu::FindItem(const char* label) const
{
	if (label == nullptr)
		return nullptr;
	// All items of this menu are compared before any submenu is entered, so a label here wins over
	// the same label deeper down.
	for (BMenuItem* item : fItems) {
		if (std::strcmp(item->Label(), label) == 0)
			return item;
	}
	for (BMenuItem* item : fItems) {
		if (item->Submenu() != nullptr) {
			if (BMenuItem* found = item->Submenu()->FindItem(label))
				return found;
		}
	}
	return nullptr;
}

BMenuItem* BMenu::FindItem(uint32 command) const
{
	// Unlike the search by label, this enters each submenu as it comes, so a match inside an early
	// submenu wins over a later item of this menu.
	for (BMenuItem* item : fItems) {
		if (item->Message() != nullptr && item->Message()->what == command)
			return item;
		if (item->Submenu() != nullptr) {
			if (BMenuItem* found = item->Submenu()->FindItem(command))
				return found;
		}
	}
	return nullptr;
}

BMenuItem* BMenu::FindMarked() const
{
	for (BMenuItem* item : fItems) {
		if (item->IsMarked())
			return item;
	}
	return nullptr;
}

int32 BMenu::FindMarkedIndex() const
{
	// With nothing marked this looks up nullptr, which is not in the list, and gives -1.
	return IndexOf(FindMarked());
}

status_t BMenu::SetTargetForItems(BHandler* handler)
{
	// Reaches the items present now, not those of submenus or any added later.
	for (BMenuItem* item : fItems)
		item->SetTarget(handler);
	return B_OK;
}

status_t BMenu::SetTargetForItems(BMessenger messenger)
{
	for (BMenuItem* item : fItems)
		item->SetTarget(messenger);
	return B_OK;
}

void BMenu::SetEnabled(bool enabled)
{
	fEnabled = enabled;
	Invalidate();
}

bool BMenu::IsEnabled() const
{
	if (!fEnabled)
		return false;
	// A menu is also disabled through the item it hangs from.
	return fSuperitem == nullptr || fSuperitem->IsEnabled();
}

void BMenu::SetRadioMode(bool on)
{
	fRadioMode = on;
}

void BMenu::SetLabelFromMarked(bool on)
{
	fLabelFromMarked = on;
	// Taking the label from the marked item needs one marked item at a time, hence radio mode.
	// Switching this off leaves radio mode on.
	if (on)
		fRadioMode = true;
}

BMenu* BMenu::Supermenu() const
{
	return fSuperitem != nullptr ? fSuperitem->Menu() : nullptr;
}

BHandler* BMenu::_OwnerTarget() const
{
	// The owner is kept as a token and looked up on each call, so no pointer is held that could
	// outlive the handler.
	return fOwnerToken >= 0 ? BHandler::ForToken(fOwnerToken) : nullptr;
}

void BMenu::_SetOwnerTarget(BHandler* owner)
{
	fOwnerToken = owner != nullptr ? owner->Token() : -1;
}

// #pragma mark - tracking

void BMenu::_SetSession(const std::shared_ptr<MenuSession>& session, int32 level)
{
	fSession = session;
	fLevel = level;
}

// Redraws just the old and the new item. An index of -1 clears the highlight.
void BMenu::_SetHighlight(int32 index)
{
	if (index == fHighlight)
		return;
	if (BMenuItem* old = ItemAt(fHighlight))
		Invalidate(old->Frame());
	fHighlight = index;
	if (BMenuItem* item = ItemAt(index))
		Invalidate(item->Frame());
}

int32 BMenu::_ItemIndexAt(BPoint where) const
{
	for (size_t i = 0; i < fItems.size(); i++) {
		// Separators count as no item, but disabled items are reported; _TrackMouse() sorts those
		// out.
		if (fItems[i]->Frame().Contains(where))
			return fItems[i]->IsSeparator() ? -1 : int32(i);
	}
	return -1;
}

int32 BMenu::NextEnabled(int32 from, int32 step) const
{
	int32 count = CountItems();
	if (count == 0)
		return -1;
	int32 index = from;
	for (int32 tries = 0; tries < count; tries++) {
		// Adding count keeps the left side of % from going negative: among 4 items, one step back
		// from 0 is (0 - 1 + 4) % 4 = 3. With no highlight the search starts at the first or last
		// item, depending on direction. If no item can be chosen, from comes back unchanged.
		index = index < 0 ? (step > 0 ? 0 : count - 1) : (index + step + count) % count;
		BMenuItem* item = ItemAt(index);
		if (item->IsEnabled() && !item->IsSeparator())
			return index;
	}
	return from;
}

void BMenu::OpenSubmenuOf(int32 index, bool selectFirst)
{
	BMenuItem* item = ItemAt(index);
	if (item == nullptr || item->Submenu() == nullptr || !fSession)
		return;
	BPoint where;
	// A bar opens its menus below the title, other menus at their right edge. Items start at y = 2
	// inside a menu, so going up by 2 lines the submenu's first item up with its superitem.
	if (_IsBar())
		where = ConvertToScreen(BPoint(item->Frame().left, Bounds().bottom + 1));
	else
		where = ConvertToScreen(BPoint(Bounds().right - 2, item->Frame().top - 2));
	fSession->Open(fLevel + 1, item->Submenu(), where, selectFirst);
}

void BMenu::ChooseItem(int32 index)
{
	BMenuItem* item = ItemAt(index);
	if (item == nullptr || !item->IsEnabled() || item->IsSeparator() || !fSession)
		return;
	fSession->Finish(item);
}

void BMenu::_TrackMouse(uint32 what, BPoint where, bool)
{
	if (!fSession)
		return;
	int32 index = _ItemIndexAt(where);
	// A disabled item is treated like empty space, so it is neither highlighted nor chosen.
	if (index >= 0 && !ItemAt(index)->IsEnabled())
		index = -1;
	switch (what) {
	case B_MOUSE_DOWN:
	case B_MOUSE_MOVED: {
		if (index == fHighlight)
			return;
		// Leaving for nowhere keeps an item whose submenu is open.
		BMenuItem* current = ItemAt(fHighlight);
		if (index < 0 && ((current != nullptr && current->Submenu() != nullptr) || _IsBar()))
			return;
		_SetHighlight(index);
		BMenuItem* item = ItemAt(index);
		// Moving to an item with a submenu opens it with nothing highlighted inside; moving to any
		// other closes the levels below this one.
		if (item != nullptr && item->Submenu() != nullptr)
			OpenSubmenuOf(index, false);
		else
			fSession->CloseFrom(fLevel + 1);
		return;
	}
	case B_MOUSE_UP: {
		if (index < 0 || !fSession->AcceptsRelease())
			return;
		BMenuItem* item = ItemAt(index);
		// Releasing on an item with a submenu leaves that submenu open, except on the highlighted
		// title of a bar, where it ends the session without a choice.
		if (item->Submenu() == nullptr)
			ChooseItem(index);
		else if (_IsBar() && index == fHighlight)
			fSession->Finish(nullptr);
		return;
	}
	default:
		return;
	}
}

void BMenu::_TrackKey(uint8 key)
{
	if (!fSession)
		return;
	bool barRoot = fSession->GetKind() == MenuSession::Kind::kBar;
	switch (key) {
	case B_UP_ARROW:
	case B_DOWN_ARROW:
		if (_IsBar())
			return;
		// Moving up or down leaves the old item, so a submenu opened from it closes.
		_SetHighlight(NextEnabled(fHighlight, key == B_UP_ARROW ? -1 : 1));
		fSession->CloseFrom(fLevel + 1);
		return;
	case B_RIGHT_ARROW:
	case B_LEFT_ARROW: {
		BMenuItem* item = ItemAt(fHighlight);
		if (_IsBar()) {
			int32 next = NextEnabled(fHighlight, key == B_LEFT_ARROW ? -1 : 1);
			// The neighbouring title is highlighted and its menu opened with the first item
			// selected, ready for the arrow keys.
			_SetHighlight(next);
			if (ItemAt(next) != nullptr && ItemAt(next)->Submenu() != nullptr)
				OpenSubmenuOf(next, true);
			return;
		}
		if (key == B_RIGHT_ARROW && item != nullptr && item->Submenu() != nullptr) {
			OpenSubmenuOf(fHighlight, true);
			return;
		}
		// In a menu hanging directly from a bar, Left, or Right on an item without a submenu, is
		// meant for the bar. The key goes to level 0 as a message, not as a direct call on the
		// other menu.
		if (barRoot && fLevel == 1) {
			BMessage track(MenuSession::kMenuTrack);
			track.AddInt32("key", key);
			fSession->LevelMessenger(0).SendMessage(&track);
			return;
		}
		// Closes this menu itself, hence fLevel and not fLevel + 1. The root at level 0 does not
		// close this way.
		if (key == B_LEFT_ARROW && fLevel > 0)
			fSession->CloseFrom(fLevel);
		return;
	}
	case B_ENTER:
	case B_SPACE: {
		BMenuItem* item = ItemAt(fHighlight);
		if (item == nullptr)
			return;
		if (item->Submenu() != nullptr)
			OpenSubmenuOf(fHighlight, true);
		else
			ChooseItem(fHighlight);
		return;
	}
	case B_ESCAPE:
		// Ends the whole session without a choice, from whatever level the key arrives at.
		fSession->Finish(nullptr);
		return;
	default:
		return;
	}
}

// Tracking goes through _TrackMouse(), so the view's own mouse hooks are overridden to do nothing.
void BMenu::MouseDown(BPoint)
{}
void BMenu::MouseUp(BPoint)
{}
void BMenu::MouseMoved(BPoint, uint32, const BMessage*)
{}

void BMenu::KeyDown(const char* bytes, int32 numBytes)
{
	// During a session every single-byte key is consumed, including those _TrackKey() ignores;
	// otherwise the key is handled as in a plain view.
	if (fSession && numBytes == 1) {
		_TrackKey(uint8(bytes[0]));
		return;
	}
	BView::KeyDown(bytes, numBytes);
}
