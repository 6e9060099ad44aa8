/*
 * Runs the menus of a bar: a press on an enabled item either invokes it or starts a MenuSession
 * with the bar as level 0 and the item's submenu opened from it. While a session is set, the bar
 * takes its input as kMenuTrack messages instead of through the view hooks. The run ends with
 * kMenuDone, which clears the session, invokes the chosen item and calls MenusEnded.
 */
#include "MenuBar.h"

#include "WindowPrivate.h"

#include <AppDefs.h>
#include "MenuItem.h"
#include "MenuSession.h"
#include <Message.h>
#include "Window.h"

#include <cmath>

float BMenuBar::DefaultHeight()
{
	font_height fh;
	be_plain_font->GetHeight(&fh);
	return std::ceil(fh.ascent + fh.descent) + 7;
}

BMenuBar::BMenuBar(
	BRect frame, const char* name, uint32 resizingMode, menu_layout layout, bool resizeToFit)
	: BMenu(frame, name, resizingMode, B_WILL_DRAW | B_FRAME_EVENTS, layout, resizeToFit)
{
	// The height is known at once, so a window can lay out below the bar
	// right after adding it.
	if (resizeToFit)
		ResizeTo(frame.Width(), DefaultHeight());
}

BMenuBar::~BMenuBar() = default;

void BMenuBar::AttachedToWindow()
{
	BMenu::AttachedToWindow();
	if (Window()->KeyMenuBar() == nullptr)
		Window()->SetKeyMenuBar(this);
}

void BMenuBar::DetachedFromWindow()
{
	// The bar may be deleted next: its menus leave their windows now.
	if (std::shared_ptr<MenuSession> session = _Session()) {
		session->Abort();
		_SetSession(nullptr, -1);
		_SetHighlight(-1);
	}
	BMenu::DetachedFromWindow();
}

void BMenuBar::Draw(BRect updateRect)
{
	BMenu::Draw(updateRect);
}

void BMenuBar::MouseDown(BPoint where)
{
	// With a menu open, presses arrive as kMenuTrack; taking them here too would start a second
	// session over the first.
	if (_Session())
		return;
	int32 index = _ItemIndexAt(where);
	if (index >= 0 && ItemAt(index)->IsEnabled())
		_OpenItem(index, false);
}

void BMenuBar::MouseUp(BPoint)
{}
void BMenuBar::MouseMoved(BPoint, uint32, const BMessage*)
{}

void BMenuBar::_OpenItem(int32 index, bool selectFirst)
{
	BWindow* window = Window();
	BMenuItem* item = ItemAt(index);
	if (window == nullptr || item == nullptr)
		return;
	window->MenusBeginning();
	// MenusBeginning may have changed the item, so a plain one has its enabled state read again
	// before it is invoked.
	if (item->Submenu() == nullptr) {
		// A plain item in the bar is invoked at once.
		if (item->IsEnabled())
			item->Invoke();
		window->MenusEnded();
		return;
	}
	BPoint pointer;
	uint32 buttons;
	GetMouse(&pointer, &buttons);
	auto session = std::make_shared<MenuSession>(
		MenuSession::Kind::kBar, BMessenger(this, window), ConvertToScreen(pointer));
	// The bar's screen rectangle goes in as level 0, so LevelAt finds it and pointer events over
	// the bar are routed back here.
	session->SetBar(this, ConvertToScreen(Bounds()), BMessenger(this, window));
	BWindow::Private::AddMenuSession(window, session);
	_SetSession(session, 0);
	_SetHighlight(index);
	OpenSubmenuOf(index, selectFirst);
}

void BMenuBar::MessageReceived(BMessage* message)
{
	switch (message->what) {
	case MenuSession::kMenuTrack: {
		if (message->HasData("key", B_INT32_TYPE)) {
			_TrackKey(uint8(message->GetInt32("key", 0)));
			return;
		}
		// An outside notice carries no screen point, so it must not reach the conversion below.
		if (message->GetBool("outside", false))
			return;
		BPoint screen;
		message->FindPoint("screen", &screen);
		_TrackMouse(uint32(message->GetInt32("what", B_MOUSE_MOVED)), ConvertFromScreen(screen),
			message->GetInt32("buttons", 0) != 0);
		return;
	}
	case MenuSession::kMenuDone: {
		auto* item = static_cast<BMenuItem*>(message->GetPointer("item"));
		_SetSession(nullptr, -1);
		_SetHighlight(-1);
		if (item != nullptr) {
			if (item->Menu() != nullptr && item->Menu()->IsRadioMode())
				item->SetMarked(true);
			item->Invoke();
		}
		if (Window() != nullptr)
			Window()->MenusEnded();
		return;
	}
	default:
		BMenu::MessageReceived(message);
	}
}
