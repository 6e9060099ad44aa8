#pragma once
// BPopUpMenu: a menu opened on its own. Go() runs it synchronously at a
// screen point from any thread (a window thread included: the menu runs in
// windows of its own, and the caller's window keeps its last frame on
// screen) and answers the chosen item or nullptr. With deliversMessage the
// chosen item is also invoked; in radio mode it is marked either way.

#include "Menu.h"

class BPopUpMenu : public BMenu {
public:
	BPopUpMenu(const char* name, bool radioMode = true, bool labelFromMarked = true,
		menu_layout layout = B_ITEMS_IN_COLUMN);
	~BPopUpMenu() override;

	BMenuItem* Go(BPoint screenWhere, bool deliversMessage = false, bool openAnyway = false,
		bool async = false);
	BMenuItem* Go(BPoint screenWhere, bool deliversMessage, bool openAnyway, BRect clickToOpen,
		bool async = false);
	void SetAsyncAutoDestruct(bool state) { fAutoDestruct = state; }
	bool AsyncAutoDestruct() const { return fAutoDestruct; }

private:
	bool fAutoDestruct = false;
};
