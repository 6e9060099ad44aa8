/*
 * Shows one level of open menus and passes input along. Host input reaching the window that holds
 * the grab is turned into screen coordinates and given to the session; the level it belongs to
 * gets it back as kMenuTrack and converts the point for its own menu. kMenuClose ends the window.
 * fMenu is borrowed and null once released, so later tracking is ignored.
 */
#include "MenuWindow.h"

#include <AppDefs.h>
#include "DisplayHost.h"
#include "Menu.h"
#include "MenuSession.h"
#include "WindowPrivate.h"

#include <algorithm>

namespace {

// Moves the frame back on screen without shrinking it. On a screen from 0 to 799, a frame from 700
// to 899 shifts by max(-700, -100) = -100. For a menu wider than the screen, the max stops the
// shift at the left edge.
BRect FrameFor(BMenu* menu, BPoint where)
{
	BRect bounds = menu->Bounds();
	BRect frame(where.x, where.y, where.x + bounds.Width(), where.y + bounds.Height());
	BRect screen = DisplayHost::Current()->ScreenFrame();
	if (frame.right > screen.right)
		frame.OffsetBy(std::max(screen.left - frame.left, screen.right - frame.right), 0);
	if (frame.bottom > screen.bottom)
		frame.OffsetBy(0, std::max(screen.top - frame.top, screen.bottom - frame.bottom));
	return frame;
}

} // namespace

MenuWindow::MenuWindow(
	const std::shared_ptr<MenuSession>& session, int32 level, BMenu* menu, BPoint screenWhere)
	: BWindow(FrameFor(menu, screenWhere), menu->Name(), B_NO_BORDER_WINDOW_LOOK,
		B_NORMAL_WINDOW_FEEL,
		B_AVOID_FOCUS | B_NOT_RESIZABLE | B_NOT_CLOSABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE
			| kMenuWindowFlag),
	  fSession(session), fLevel(level), fMenu(menu)
{
	SetPulseRate(0);
	menu->MoveTo(0, 0);
	AddChild(menu);
	menu->_SetSession(session, level);
}

MenuWindow::~MenuWindow()
{
	_ReleaseMenu();
}

void MenuWindow::_ReleaseMenu()
{
	// The close message, the destructor and the session may each get here; only the first call
	// does the work.
	if (fMenu == nullptr)
		return;
	if (fMenu->Window() == this) {
		fMenu->_SetHighlight(-1);
		RemoveChild(fMenu);
	}
	fMenu->_SetSession(nullptr, -1);
	fMenu = nullptr;
}

void MenuWindow::DispatchMessage(BMessage* message, BHandler* handler)
{
	if (message->what != kHostInput) {
		BWindow::DispatchMessage(message, handler);
		return;
	}
	// This window holds the grab: pointer input goes to the level under the
	// pointer, keys to the deepest level.
	uint32 what = uint32(message->GetInt32("_what", 0));
	switch (what) {
	case B_MOUSE_DOWN:
	case B_MOUSE_UP:
	case B_MOUSE_MOVED: {
		if (message->GetBool("_exit", false))
			return;
		BPoint where;
		message->FindPoint("where", &where);
		fSession->RouteMouse(what, ConvertToScreen(where), message->GetInt32("buttons", 0));
		return;
	}
	case B_KEY_DOWN: {
		const char* bytes = message->GetString("bytes", "");
		if (bytes[0] != '\0' && bytes[1] == '\0')
			fSession->RouteKey(uint8(bytes[0]));
		return;
	}
	default:
		return;
	}
}

void MenuWindow::MessageReceived(BMessage* message)
{
	switch (message->what) {
	case MenuSession::kMenuTrack: {
		if (fMenu == nullptr)
			return;
		if (message->HasData("key", B_INT32_TYPE)) {
			fMenu->_TrackKey(uint8(message->GetInt32("key", 0)));
			return;
		}
		if (message->GetBool("outside", false)) {
			fMenu->_TrackMouse(B_MOUSE_MOVED, BPoint(-10000, -10000), false);
			return;
		}
		BPoint screen;
		message->FindPoint("screen", &screen);
		fMenu->_TrackMouse(uint32(message->GetInt32("what", B_MOUSE_MOVED)),
			fMenu->ConvertFromScreen(screen), message->GetInt32("buttons", 0) != 0);
		return;
	}
	case MenuSession::kMenuClose: {
		// The menu is detached before LevelClosed() reports it gone, because the owner may destroy
		// it after that. The local session pointer keeps the session alive through the call.
		_ReleaseMenu();
		std::shared_ptr<MenuSession> session = fSession;
		int32 level = fLevel;
		Hide();
		session->LevelClosed(level, Token());
		Quit();
		return;
	}
	default:
		BWindow::MessageReceived(message);
	}
}

bool MenuWindow::QuitRequested()
{
	// Ordinary quit requests are refused; kMenuClose calls Quit() directly.
	return false;
}
