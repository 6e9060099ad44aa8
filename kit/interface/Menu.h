#pragma once
// BMenu: a list of items drawn as a view. A menu that is not a bar opens
// in a borderless pop-up window of its own (one window per open menu,
// cascading for submenus), tracks the pointer and the keys there, and
// closes on Escape, on a click outside, or once an item was chosen. The
// window that owns the menu keeps running meanwhile; the chosen item is
// invoked on the owner's thread.
//
// Item states must be changed on the owner's thread (MenusBeginning is
// the place); an open menu only reads them.

#include <Messenger.h>
#include "View.h"

#include <memory>
#include <vector>

class BMenuItem;
class MenuSession;

enum menu_layout { B_ITEMS_IN_ROW, B_ITEMS_IN_COLUMN, B_ITEMS_IN_MATRIX };

class BMenu : public BView {
public:
	explicit BMenu(const char* name, menu_layout layout = B_ITEMS_IN_COLUMN);
	// Deletes the items (and through them their submenus).
	~BMenu() override;

	void AttachedToWindow() override;
	void DetachedFromWindow() override;
	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void MouseUp(BPoint where) override;
	void MouseMoved(BPoint where, uint32 transit, const BMessage* drag) override;
	void KeyDown(const char* bytes, int32 numBytes) override;
	void GetPreferredSize(float* width, float* height) override;

	bool AddItem(BMenuItem* item);
	bool AddItem(BMenuItem* item, int32 index);
	// Adds an item labelled with the submenu's name.
	bool AddItem(BMenu* submenu);
	bool AddItem(BMenu* submenu, int32 index);
	bool AddSeparatorItem();
	// Removing hands the item back to the caller.
	bool RemoveItem(BMenuItem* item);
	BMenuItem* RemoveItem(int32 index);
	bool RemoveItems(int32 index, int32 count, bool deleteItems = false);
	// Removes the item holding submenu (the item is deleted, the submenu
	// handed back).
	bool RemoveItem(BMenu* submenu);

	BMenuItem* ItemAt(int32 index) const;
	BMenu* SubmenuAt(int32 index) const;
	int32 CountItems() const { return int32(fItems.size()); }
	int32 IndexOf(const BMenuItem* item) const;
	int32 IndexOf(const BMenu* submenu) const;
	// Searches this menu, then its submenus, depth first.
	BMenuItem* FindItem(const char* label) const;
	BMenuItem* FindItem(uint32 command) const;
	BMenuItem* FindMarked() const;
	int32 FindMarkedIndex() const;

	virtual status_t SetTargetForItems(BHandler* handler);
	virtual status_t SetTargetForItems(BMessenger messenger);
	virtual void SetEnabled(bool enabled);
	bool IsEnabled() const;
	virtual void SetRadioMode(bool on);
	bool IsRadioMode() const { return fRadioMode; }
	virtual void SetLabelFromMarked(bool on);
	bool IsLabelFromMarked() const { return fLabelFromMarked; }
	menu_layout Layout() const { return fLayout; }
	BMenu* Supermenu() const;
	BMenuItem* Superitem() const { return fSuperitem; }

protected:
	BMenu(BRect frame, const char* name, uint32 resizingMode, uint32 flags, menu_layout layout,
		bool resizeToFit);
	void OpenSubmenuOf(int32 index, bool selectFirst);

	std::vector<BMenuItem*> fItems;
	menu_layout fLayout;
	bool fResizeToFit = true;

private:
	// The menu family drives a menu through these; programs cannot.
	friend class BMenuBar;
	friend class BMenuField;
	friend class BMenuItem;
	friend class BPopUpMenu;
	friend class MenuSession;
	friend class MenuWindow;

	void _SetSuperitem(BMenuItem* item) { fSuperitem = item; }
	// Lays the items out and sizes the view (column menus).
	void _Layout();
	void _ItemChanged();
	int32 _ItemIndexAt(BPoint where) const;
	int32 _Highlighted() const { return fHighlight; }
	void _SetHighlight(int32 index);
	void _SetSession(const std::shared_ptr<MenuSession>& session, int32 level);
	const std::shared_ptr<MenuSession>& _Session() const { return fSession; }
	int32 _Level() const { return fLevel; }
	// The window that invokes this menu's items when they have no target;
	// kept by token, since a pop-up may outlive the window that opened it.
	BHandler* _OwnerTarget() const;
	void _SetOwnerTarget(BHandler* owner);
	// Pointer and key input from the session, in this menu's coordinates.
	void _TrackMouse(uint32 what, BPoint where, bool buttonDown);
	void _TrackKey(uint8 key);
	bool _IsBar() const { return fLayout == B_ITEMS_IN_ROW; }

	void ChooseItem(int32 index);
	int32 NextEnabled(int32 from, int32 step) const;

	BMenuItem* fSuperitem = nullptr;
	bool fEnabled = true;
	bool fRadioMode = false;
	bool fLabelFromMarked = false;
	int32 fHighlight = -1;
	std::shared_ptr<MenuSession> fSession;
	int32 fLevel = -1;
	int32 fOwnerToken = -1;
};
