/*
 * Shows a text view in a borderless window and decides when it disappears. The end of a click
 * starts a one-shot timer, whose message hides the window if nothing is selected; a new press
 * cancels the timer. Leaving the view hides the window at once. CancelHide runs before a timer is
 * made, so at most one exists.
 */
#include "MSticker.h"

#include "K2chTipTextView.h"
#include "MBackGrounds.h"
#include "messages.h"

#include <InterfaceDefs.h>
#include <MessageRunner.h>
#include <Screen.h>

#include <algorithm>

namespace {

constexpr char kTitle[] = "TipWindow";
constexpr char kBackgroundName[] = "MSticker:backgrounds";
// The frame and the shadow around the text view.
constexpr float kShadow = 7;
constexpr float kBelowPointer = 32;

} // namespace

MSticker::MSticker(BRect frame, K2chTipTextView* view)
	: BWindow(frame, kTitle, B_NO_BORDER_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, 0, B_CURRENT_WORKSPACE)
{
	(void)fDragCount;
	if (view == nullptr)
		return;
	// Grow first: the background takes its size from Bounds() below.
	ResizeBy(kShadow, kShadow);
	MBackGrounds* background =
		new MBackGrounds(Bounds(), kBackgroundName, B_FOLLOW_ALL, B_WILL_DRAW);
	view->MoveTo(1, 1);
	background->AddChild(view);
	AddChild(background);
	fTextView = view;
}

MSticker::~MSticker()
{
	CancelHide();
}

BRect MSticker::PlaceFor(BRect frame, BPoint point, BRect screen)
{
	BRect placed = frame;
	// A frame of height 100 at point y 500 gets top 432 and bottom 532.
	placed.OffsetTo(point.x, point.y - frame.Height() + kBelowPointer);
	// Left and up, never past the screen's left and top edges.
	if (placed.right > screen.right)
		placed.OffsetBy(screen.right - placed.right, 0);
	if (placed.bottom > screen.bottom)
		placed.OffsetBy(0, screen.bottom - placed.bottom);
	// Left and top are corrected last, so a frame larger than the screen still shows its top left
	// corner.
	if (placed.left < screen.left)
		placed.OffsetBy(screen.left - placed.left, 0);
	if (placed.top < screen.top)
		placed.OffsetBy(0, screen.top - placed.top);
	return placed;
}

void MSticker::ShowSticker(BPoint point)
{
	BRect placed = PlaceFor(Frame(), point, BScreen::FrameAt(point));
	MoveTo(placed.LeftTop());
	Show();
}

void MSticker::DispatchMessage(BMessage* message, BHandler* handler)
{
	// A new press may be the second click of a double click.
	if (message->what == B_MOUSE_DOWN)
		CancelHide();
	BWindow::DispatchMessage(message, handler);
}

void MSticker::MessageReceived(BMessage* message)
{
	switch (message->what) {
	case kMSG_MOUSE_UP:
		CancelHide();
		fHideRunner =
			new BMessageRunner(BMessenger(this), BMessage(kHideAfterClick), kDoubleClickTime, 1);
		break;
	case kHideAfterClick: {
		// Frees the runner that has fired. Without a text view start and finish stay 0, and the
		// window hides.
		CancelHide();
		int32 start = 0, finish = 0;
		if (fTextView != nullptr)
			fTextView->GetSelection(&start, &finish);
		if (start == finish)
			Hide();
		break;
	}
	case kMSG_EXITED_VIEW:
		CancelHide();
		Hide();
		break;
	case kMSG_MOUSE_DOWN_MOVE:
		// Dragging a pop-up is not offered.
		break;
	default:
		BWindow::MessageReceived(message);
		break;
	}
}

void MSticker::CancelHide()
{
	delete fHideRunner;
	fHideRunner = nullptr;
}
