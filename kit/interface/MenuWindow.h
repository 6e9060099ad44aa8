#pragma once
// MenuWindow: the borderless pop-up window that shows one open menu. It
// borrows the menu while open and gives it back (detached) before it
// quits. Pointer input that reaches it is routed through the session to
// the level under the pointer; keys go to its own menu.

#include "Window.h"

#include <memory>

class BMenu;
class MenuSession;

class MenuWindow : public BWindow {
public:
	MenuWindow(
		const std::shared_ptr<MenuSession>& session, int32 level, BMenu* menu, BPoint screenWhere);
	~MenuWindow() override;

	void DispatchMessage(BMessage* message, BHandler* handler) override;
	void MessageReceived(BMessage* message) override;
	bool QuitRequested() override;

private:
	friend class MenuSession;

	// Gives the menu back (detached). With the window locked; the session
	// calls it from the owner's thread when the menus must go at once.
	void _ReleaseMenu();

	std::shared_ptr<MenuSession> fSession;
	int32 fLevel;
	BMenu* fMenu;
};
