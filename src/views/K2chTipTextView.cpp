#include "K2chTipTextView.h"

#include "messages.h"

#include <Cursor.h>
#include <Message.h>
#include <Window.h>

K2chTipTextView::K2chTipTextView(
	BRect frame, const char* name, BRect textRect, uint32 resizingMode, uint32 flags)
	: Base2chTextView(frame, name, textRect, resizingMode, flags)
{}

void K2chTipTextView::AttachedToWindow()
{
	BTextView::AttachedToWindow();
	MakeEditable(false);
	MakeSelectable(true);
	// The system's default pointer over a pop-up, not the text I-beam.
	SetViewCursor(B_CURSOR_SYSTEM_DEFAULT);
}

void K2chTipTextView::FrameResized(float width, float height)
{
	// The view is sized to its measured lines: a narrower text rectangle
	// would wrap them again.
	BTextView::FrameResized(width, height);
}

void K2chTipTextView::MouseDown(BPoint where)
{
	BTextView::MouseDown(where);
	BMessage* message = Window() != nullptr ? Window()->CurrentMessage() : nullptr;
	fMouseDown = message != nullptr ? message->GetInt32("clicks", 1) : 1;
}

void K2chTipTextView::MouseUp(BPoint where)
{
	BTextView::MouseUp(where);
	if (fMouseDown != 0)
		TellWindow(kMSG_MOUSE_UP);
	fMouseDown = 0;
}

void K2chTipTextView::MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage)
{
	BTextView::MouseMoved(where, transit, dragMessage);
	switch (transit) {
	case B_INSIDE_VIEW:
		if (fMouseDown != 0)
			TellWindow(kMSG_MOUSE_DOWN_MOVE, &where);
		break;
	case B_EXITED_VIEW:
		fMouseDown = 0;
		TellWindow(kMSG_EXITED_VIEW);
		break;
	case B_ENTERED_VIEW:
		fMouseDown = 0;
		break;
	default:
		break;
	}
}

void K2chTipTextView::WindowActivated(bool active)
{
	Base2chTextView::WindowActivated(active);
	if (active || Window() == nullptr)
		return;
	// The maximum mode lifts every component to at least 128: dark text
	// turns grey, the light background stays.
	PushState();
	SetDrawingMode(B_OP_MAX);
	SetHighColor(128, 128, 128, 128);
	FillRect(Bounds());
	PopState();
}

void K2chTipTextView::TellWindow(uint32 what, const BPoint* point)
{
	if (Window() == nullptr)
		return;
	BMessage message(what);
	if (point != nullptr)
		message.AddPoint(kFIELD_POINT, *point);
	Window()->PostMessage(&message);
}
