// BWindow's dispatch: host input turned into the platform's events with
// their targets resolved, focus and Tab navigation, shortcuts, the default
// button, and drops between our windows.
//
// The template for every input event: the kit-internal message passes
// DispatchMessage as it came; then its `what` becomes the platform event,
// "where" becomes the target view's coordinates, and it passes
// DispatchMessage again with the target (the view under the pointer or the
// one that holds the press; the focus view for keys; the view under the
// drop point), where the base calls the view's hook.

#include "Window.h"

#include <AppDefs.h>
#include <Application.h>
#include "Button.h"
#include "Control.h"
#include "Cursor.h"
#include "DisplayHost.h"
#include "HostPeer.h"
#include "InterfacePrivate.h"
#include "MenuBar.h"
#include "MenuItem.h"
#include <Messenger.h>
#include "View.h"
#include "WindowSurface.h"

#include <cstring>

namespace {

// ReplacePoint() fails when the field is missing, and only then is it added, so setting a field
// again does not pile up a second value under the same name.
void SetPoint(BMessage* message, const char* name, BPoint point)
{
	if (message->ReplacePoint(name, point) != B_OK)
		message->AddPoint(name, point);
}

void SetInt32(BMessage* message, const char* name, int32 value)
{
	if (message->ReplaceInt32(name, value) != B_OK)
		message->AddInt32(name, value);
}

} // namespace

// The first switch takes what concerns the window itself; a code marked for a handler other than
// the window falls through. The second calls the hooks of the view resolved as target and leaves
// the rest to BLooper.
void BWindow::DispatchMessage(BMessage* message, BHandler* handler)
{
	switch (message->what) {
	case kHostInput:
		HandleHostInput(message);
		return;
	case kDrop:
		HandleDrop(message);
		return;
	case kUpdate:
		// Nothing is drawn here: DispatchFinished() paints the dirty areas once this dispatch
		// ends. Clearing the flag lets the next damage from another thread post a new kUpdate.
		fUpdateQueued = false;
		return;
	case B_PULSE:
		if (handler == this) {
			DoPulse();
			return;
		}
		break;
	case B_WINDOW_ACTIVATED:
		if (handler == this) {
			SetActive(message->GetBool("active", false));
			return;
		}
		break;
	case B_WINDOW_MOVED:
		if (handler == this) {
			BPoint where;
			// A position equal to the frame, such as one MoveTo() has already stored, does not
			// call FrameMoved().
			if (message->FindPoint("where", &where) == B_OK && where != fFrame.LeftTop()) {
				fFrame.OffsetTo(where);
				fPeer->SetFrame(fFrame);
				FrameMoved(where);
			}
			return;
		}
		break;
	case B_WINDOW_RESIZED:
		if (handler == this) {
			float width = message->GetFloat("width", fFrame.Width());
			float height = message->GetFloat("height", fFrame.Height());
			// The true marks the size as the host's own, so ResizeContent() does not send it back
			// to the host.
			ResizeContent(width, height, true);
			return;
		}
		break;
	case kCursorChanged:
		if (handler == this) {
			_SetCursorFor(fEnteredView);
			return;
		}
		break;
	case kScaleChanged:
		if (handler == this) {
			int32 scale = message->GetInt32("scale", 1);
			// The size stays and only the scale changes, so the whole window has to be drawn
			// again.
			fSurface->Resize(fSurface->Width(), fSurface->Height(), scale);
			_Invalidate(Bounds());
			return;
		}
		break;
	case kMenusEnded:
		if (handler == this) {
			MenusEnded();
			return;
		}
		break;
	case B_QUIT_REQUESTED:
		if (handler == this) {
			if (QuitRequested()) {
				// This comes before Quit(), which deletes the window: fFlags and the other members
				// must not be touched after it.
				if ((fFlags & B_QUIT_ON_WINDOW_CLOSE) && be_app != nullptr)
					be_app->PostMessage(B_QUIT_REQUESTED);
				Quit();
			}
			return;
		}
		break;
	default:
		break;
	}

	BView* view = dynamic_cast<BView*>(handler);
	switch (message->what) {
	case B_MOUSE_DOWN:
	case B_MOUSE_UP:
	case B_MOUSE_MOVED: {
		if (view == nullptr)
			return;
		BPoint where;
		// DeliverToView() has already converted "where" to this view's coordinates.
		message->FindPoint("where", &where);
		if (message->what == B_MOUSE_DOWN)
			view->MouseDown(where);
		else if (message->what == B_MOUSE_UP)
			view->MouseUp(where);
		else
			view->MouseMoved(
				where, uint32(message->GetInt32("be:transit", B_INSIDE_VIEW)), fDrag.Message());
		return;
	}
	case B_KEY_DOWN:
	case B_KEY_UP: {
		const char* bytes = message->GetString("bytes", "");
		int32 length = int32(std::strlen(bytes));
		// A key that reaches the window instead of a view gets the default handling, Tab and
		// Enter; its release is dropped.
		if (view == nullptr) {
			if (message->what == B_KEY_DOWN)
				_DefaultKeyDown(bytes, length);
			return;
		}
		if (message->what == B_KEY_DOWN)
			view->KeyDown(bytes, length);
		else
			view->KeyUp(bytes, length);
		return;
	}
	default:
		BLooper::DispatchMessage(message, handler);
		return;
	}
}

// Turns the host's wrapper into the event it carries: "_what" is taken out and becomes the
// message's code. Mouse and key events then go to the methods that resolve their target; other
// codes go to the focus view, or to the window without one.
void BWindow::HandleHostInput(BMessage* message)
{
	uint32 what = uint32(message->GetInt32("_what", 0));
	message->RemoveName("_what");
	message->what = what;
	set_current_modifiers(uint32(message->GetInt32("modifiers", 0)));
	switch (what) {
	case B_MOUSE_DOWN:
	case B_MOUSE_UP:
	case B_MOUSE_MOVED:
	case B_MOUSE_WHEEL_CHANGED:
		HandleMouse(message, what);
		break;
	case B_KEY_DOWN:
	case B_KEY_UP:
		HandleKey(message, what);
		break;
	default:
		DispatchMessage(message, fFocus != nullptr ? static_cast<BHandler*>(fFocus) : this);
		break;
	}
}

// Calls the hook directly, so a DispatchMessage() override does not see the B_EXITED_VIEW moves
// sent this way.
void BWindow::SendMouseMoved(BView* view, BPoint windowPoint, uint32 transit)
{
	view->MouseMoved(view->ConvertFromWindow(windowPoint), transit, fDrag.Message());
}

// Expects "where" in window coordinates and keeps that value as "be:window_where". With the window
// at (100, 50) and an unscrolled view at (10, 20), a pointer at (15, 30) gives "screen_where"
// (115, 80) and "where" (5, 10). Without a view, "where" stays in window coordinates and the
// window is the target.
void BWindow::DeliverToView(BMessage* message, BView* view)
{
	BPoint where;
	message->FindPoint("where", &where);
	SetPoint(message, "be:window_where", where);
	SetPoint(message, "screen_where", ConvertToScreen(where));
	if (view != nullptr)
		SetPoint(message, "where", view->ConvertFromWindow(where));
	DispatchMessage(message, view != nullptr ? static_cast<BHandler*>(view) : this);
}

void BWindow::HandleMouse(BMessage* message, uint32 what)
{
	BPoint where;
	message->FindPoint("where", &where);
	fMouse = where;
	int32 buttons = message->GetInt32("buttons", 0);
	BView* under = fTopView->_ViewAt(where);

	switch (what) {
	case B_MOUSE_DOWN: {
		fButtons = uint32(buttons);
		bigtime_t when = message->GetInt64("when", system_time());
		SetInt32(message, "clicks", fClicks.Press(where, buttons, when));
		// A view that asked for pointer events through _SetMouseMask() gets the press even when
		// another view lies under the pointer.
		BView* target = fMaskView != nullptr ? fMaskView : under;
		// Remembered so that later moves and the release reach this view wherever the pointer
		// goes.
		fTrackingView = target;
		DeliverToView(message, target);
		break;
	}
	case B_MOUSE_UP: {
		BView* target =
			fTrackingView != nullptr ? fTrackingView : (fMaskView != nullptr ? fMaskView : under);
		fButtons = uint32(buttons);
		// A drag ends only when the last button is up. The drop travels as a kDrop message to the
		// window at that screen point, which may be this one, and a negative token sends nothing.
		// The view that held the press still gets its B_MOUSE_UP below.
		if (fDrag.IsActive() && fButtons == 0) {
			BPoint screen = ConvertToScreen(where);
			BMessage drop = fDrag.Finish(kDrop, screen);
			DisplayHost::Current()->DragEnded(fPeer);
			int32 token = DisplayHost::Current()->WindowTokenAt(screen);
			if (token >= 0)
				BMessenger::FromTokens(token, -1, true).SendMessage(&drop);
		}
		DeliverToView(message, target);
		// Cleared after delivery and only with no button left: when one of two held buttons is
		// released, the same view keeps the press.
		if (fButtons == 0) {
			fTrackingView = nullptr;
			fMaskView = nullptr;
		}
		break;
	}
	case B_MOUSE_MOVED: {
		fButtons = uint32(buttons);
		// The pointer has left the window: only the view it was in is told, and no target is
		// looked up.
		if (message->GetBool("_exit", false)) {
			message->RemoveName("_exit");
			if (fEnteredView != nullptr) {
				BView* left = fEnteredView;
				fEnteredView = nullptr;
				SendMouseMoved(left, where, B_EXITED_VIEW);
			}
			return;
		}
		BView* target = (fTrackingView != nullptr && fButtons != 0)
			? fTrackingView
			: (fMaskView != nullptr ? fMaskView : under);
		// The old view hears of the exit before the new one hears of the entry. The field is
		// cleared first, so LastMouseMovedView() no longer names the old view inside its hook.
		if (fEnteredView != nullptr && fEnteredView != target) {
			BView* left = fEnteredView;
			fEnteredView = nullptr;
			SendMouseMoved(left, where, B_EXITED_VIEW);
		}
		if (target == nullptr)
			return;
		bool inside = target->VisibleWindowRect().Contains(where);
		bool wasInside = fEnteredView == target;
		// For example, a view holds the press and the pointer is dragged off it: the first move
		// outside is B_EXITED_VIEW, further ones are B_OUTSIDE_VIEW, and coming back is
		// B_ENTERED_VIEW.
		uint32 transit = inside ? (wasInside ? B_INSIDE_VIEW : B_ENTERED_VIEW)
								: (wasInside ? B_EXITED_VIEW : B_OUTSIDE_VIEW);
		BView* previous = fEnteredView;
		fEnteredView = inside ? target : nullptr;
		if (fEnteredView != previous && fEnteredView != nullptr)
			_SetCursorFor(fEnteredView);
		SetInt32(message, "be:transit", int32(transit));
		DeliverToView(message, target);
		break;
	}
	case B_MOUSE_WHEEL_CHANGED:
		// The wheel ignores a held press or mouse mask: it goes to the view under the pointer,
		// else to the focus view, else to the window.
		DeliverToView(message, under != nullptr ? under : fFocus);
		break;
	}
}

// Tries shortcuts first, then the menu bar key, then the focus view, so a view never sees a key
// that was taken as a shortcut. Only a single byte can be one; a multi-byte character goes on to
// the view.
void BWindow::HandleKey(BMessage* message, uint32 what)
{
	const char* bytes = message->GetString("bytes", "");
	uint32 mods = uint32(message->GetInt32("modifiers", 0));
	if (what == B_KEY_DOWN && (mods & B_COMMAND_KEY) && bytes[0] != '\0' && bytes[1] == '\0'
		&& _HandleShortcut(uint8(bytes[0]), mods))
		return;
	// F10 opens the first menu of the bar; the arrow keys go on from there.
	if (what == B_KEY_DOWN && bytes[0] == B_FUNCTION_KEY && bytes[1] == '\0'
		&& message->GetInt32("key", 0) == B_F10_KEY && fKeyMenuBar != nullptr
		&& fKeyMenuBar->CountItems() > 0) {
		fKeyMenuBar->_OpenItem(0, true);
		return;
	}
	DispatchMessage(message, fFocus != nullptr ? static_cast<BHandler*>(fFocus) : this);
}

// The first match wins: the window's own table, the menu bar, the editing commands, then closing.
// A shortcut added with AddShortcut() therefore overrides a menu item with the same key. True
// means the key is used up.
bool BWindow::_HandleShortcut(uint32 key, uint32 mods)
{
	ShortcutKey press(key, mods);
	if (const ShortcutTable::Shortcut* shortcut = fShortcuts.Find(press)) {
		BHandler* target = shortcut->target != nullptr ? shortcut->target : this;
		// Posted rather than called, so the action runs as a message of its own after this key's
		// dispatch.
		PostMessage(shortcut->message.get(), target);
		return true;
	}
	if (fKeyMenuBar != nullptr) {
		// The items' states are set in MenusBeginning, so it runs before a
		// shortcut is matched as it does before a menu opens.
		MenusBeginning();
		BMenuItem* item = press.FindIn(fKeyMenuBar);
		// A disabled item's shortcut is swallowed: it does nothing.
		if (item != nullptr && item->IsEnabled())
			item->Invoke();
		// Runs whether or not an item matched, so each MenusBeginning() above has its
		// MenusEnded().
		MenusEnded();
		if (item != nullptr)
			return true;
	}
	char lower = press.Lower();
	// The modifiers must equal B_COMMAND_KEY, so a press that reports Shift as well is not taken
	// for an editing command.
	if (press.Modifiers() == B_COMMAND_KEY && fFocus != nullptr) {
		uint32 command = 0;
		switch (lower) {
		case 'x':
			command = B_CUT;
			break;
		case 'c':
			command = B_COPY;
			break;
		case 'v':
			command = B_PASTE;
			break;
		case 'a':
			command = B_SELECT_ALL;
			break;
		default:
			break;
		}
		if (command != 0) {
			PostMessage(command, fFocus);
			return true;
		}
	}
	// Only a window without a key menu bar closes this way. The request is posted, so
	// QuitRequested() can still refuse.
	if (press.Modifiers() == B_COMMAND_KEY && lower == 'w' && fKeyMenuBar == nullptr
		&& !(fFlags & B_NOT_CLOSABLE)) {
		PostMessage(B_QUIT_REQUESTED);
		return true;
	}
	return false;
}

void BWindow::AddShortcut(uint32 key, uint32 modifiers, BMessage* message, BHandler* target)
{
	fShortcuts.Add(key, modifiers, message, target);
}

void BWindow::RemoveShortcut(uint32 key, uint32 modifiers)
{
	fShortcuts.Remove(key, modifiers);
}

bool BWindow::HasShortcut(uint32 key, uint32 modifiers)
{
	return fShortcuts.Has(key, modifiers);
}

void BWindow::_DefaultKeyDown(const char* bytes, int32 numBytes)
{
	if (numBytes < 1)
		return;
	// The modifiers of the key message itself count, not those held by now; modifiers() serves
	// when the message has none or nothing is being dispatched.
	uint32 mods = CurrentMessage() != nullptr
		? uint32(CurrentMessage()->GetInt32("modifiers", int32(modifiers())))
		: modifiers();
	switch (uint8(bytes[0])) {
	case B_TAB:
		// Shift reverses the direction; Tab with Command or Option does nothing here.
		if (!(mods & (B_COMMAND_KEY | B_OPTION_KEY)))
			NavigateFocus(!(mods & B_SHIFT_KEY));
		break;
	case B_ENTER:
		if (fDefaultButton != nullptr && fDefaultButton->IsEnabled() && !fDefaultButton->IsHidden())
			fDefaultButton->Press();
		break;
	default:
		break;
	}
}

void BWindow::NavigateFocus(bool forward)
{
	std::vector<BView*> views;
	fTopView->_CollectNavigable(views);
	if (views.empty())
		return;
	int32 count = int32(views.size());
	int32 index = -1;
	for (int32 i = 0; i < count; i++) {
		if (views[size_t(i)] == fFocus)
			index = i;
	}
	// Wraps at both ends; adding count - 1 steps back without going negative. With 3 views,
	// forward from 2 gives 3 % 3 = 0 and back from 0 gives 2 % 3 = 2. When the focus is not in the
	// list, it starts at the first or last view.
	int32 next;
	if (index < 0)
		next = forward ? 0 : count - 1;
	else
		next = (index + (forward ? 1 : count - 1)) % count;
	views[size_t(next)]->MakeFocus(true);
}

void BWindow::_SetFocus(BView* view)
{
	BView* old = fFocus;
	// Stored before the old view is told, so its MakeFocus(false) already finds the new focus in
	// CurrentFocus().
	fFocus = view;
	if (old != nullptr && old != view)
		old->MakeFocus(false);
}

void BWindow::_StartDrag(BMessage* message, BRect, BView*, BHandler* replyTo)
{
	// Without a replyTo, replies are addressed to this window's own token, with -1 for the
	// handler.
	BLooper* looper = replyTo != nullptr ? replyTo->Looper() : nullptr;
	fDrag.Start(*message, looper != nullptr ? looper->Token() : Token(),
		replyTo != nullptr ? replyTo->Token() : -1);
	DisplayHost::Current()->DragStarted(
		fPeer, *fDrag.Message(), fDrag.ReplyLooper(), fDrag.ReplyHandler());
}

void BWindow::HandleDrop(BMessage* message)
{
	BMessage inner;
	if (message->FindMessage("_message", &inner) != B_OK)
		return;
	BPoint screen;
	message->FindPoint("_screen", &screen);
	// The reply tokens must be read before the message is overwritten below, which discards the
	// wrapper's fields.
	int32 replyLooper = message->GetInt32("_reply_looper", -1);
	int32 replyHandler = message->GetInt32("_reply_handler", -1);
	// The drop carries a screen point because the sender may be another window; with this frame at
	// (100, 50), (130, 90) becomes (30, 40).
	BPoint where = ConvertFromScreen(screen);
	BView* view = fTopView->_ViewAt(where);
	// The drop replaces the kit message in place, so CurrentMessage() is
	// the dropped message while it is handled.
	*message = inner;
	// Filled in after the assignment, which would otherwise replace it. The tokens lead a reply
	// back to where the drag asked for it.
	BMessage::Delivery& delivery = message->DeliveryInfo();
	delivery.dropped = true;
	delivery.delivered = true;
	delivery.dropPoint = screen;
	delivery.dropOffset = BPoint(0, 0);
	delivery.replyLooperToken = replyLooper;
	delivery.replyHandlerToken = replyHandler;
	DispatchMessage(message, view != nullptr ? static_cast<BHandler*>(view) : this);
}

void BWindow::_SetMouseMask(BView* view, uint32 mask)
{
	// Without B_POINTER_EVENTS a view gives up only its own hold; another view's stays.
	if (mask & B_POINTER_EVENTS)
		fMaskView = view;
	else if (fMaskView == view)
		fMaskView = nullptr;
}

void BWindow::_GetMouse(BPoint* windowPoint, uint32* buttons) const
{
	// Answers with what HandleMouse() last recorded, not the pointer's state at this moment;
	// either argument may be null.
	if (windowPoint != nullptr)
		*windowPoint = fMouse;
	if (buttons != nullptr)
		*buttons = fButtons;
}

void BWindow::_SetCursorFor(BView* view)
{
	// The view's own shape, else the application's, else the default.
	const BCursor* cursor = view != nullptr ? view->ViewCursor() : nullptr;
	// An id of 0 stands for no cursor chosen and becomes the system default below.
	int32 id = cursor != nullptr ? int32(cursor->ID()) : app_cursor_id();
	DisplayHost::Current()->SetCursor(fPeer, id != 0 ? id : int32(B_CURSOR_ID_SYSTEM_DEFAULT));
}
