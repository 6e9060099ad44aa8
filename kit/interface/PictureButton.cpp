/*
 * Draws a control from two optional pictures and follows a press until its release. MouseDown()
 * starts tracking, MouseMoved() keeps fPressedInside in step with the pointer, and MouseUp() ends
 * tracking and invokes if the release is inside and the button enabled. Space and Enter invoke
 * directly, without the tracking state.
 */
#include "PictureButton.h"

#include "ControlLook.h"
#include "Picture.h"
#include "Window.h"

BPictureButton::BPictureButton(BRect frame, const char* name, BPicture* off, BPicture* on,
	BMessage* message, uint32 behavior, uint32 resizingMode, uint32 flags)
	: BControl(frame, name, "", message, resizingMode, flags | B_WILL_DRAW),
	  fOff(off ? std::make_unique<BPicture>(*off) : nullptr),
	  fOn(on ? std::make_unique<BPicture>(*on) : nullptr), fBehavior(behavior)
{}

BPictureButton::~BPictureButton() = default;

void BPictureButton::Draw(BRect)
{
	bool showOn;
	// A two-state button shows its value only, so its picture does not change until the value
	// does.
	if (fBehavior == B_TWO_STATE_BUTTON)
		showOn = Value() != B_CONTROL_OFF;
	else
		showOn = IsTracking() && fPressedInside;
	BPicture* picture = showOn ? fOn.get() : fOff.get();
	// A missing picture draws nothing; the focus frame can still appear.
	if (picture != nullptr)
		DrawPicture(picture, B_ORIGIN);
	if (IsFocus() && Window() != nullptr && Window()->IsActive()) {
		PushState();
		SetHighColor(keyboard_navigation_color());
		StrokeRect(Bounds());
		PopState();
	}
}

void BPictureButton::MouseDown(BPoint)
{
	if (!IsEnabled())
		return;
	SetTracking(true);
	fPressedInside = true;
	// Keeps pointer events coming while the button is held outside the view, so the release is not
	// missed.
	SetMouseEventMask(B_POINTER_EVENTS);
	Invalidate();
}

void BPictureButton::MouseMoved(BPoint where, uint32, const BMessage*)
{
	if (!IsTracking())
		return;
	bool inside = Bounds().Contains(where);
	// Redraws only when the pointer crosses the edge, not on every move.
	if (inside != fPressedInside) {
		fPressedInside = inside;
		Invalidate();
	}
}

void BPictureButton::MouseUp(BPoint where)
{
	if (!IsTracking())
		return;
	// Tracking is cleared before the checks below, so a release outside also ends the press.
	SetTracking(false);
	fPressedInside = false;
	Invalidate();
	if (!IsEnabled() || !Bounds().Contains(where))
		return;
	// A two-state button has its new state before its message goes out.
	if (fBehavior == B_TWO_STATE_BUTTON)
		SetValue(Value() ? B_CONTROL_OFF : B_CONTROL_ON);
	Invoke();
}

void BPictureButton::KeyDown(const char* bytes, int32 numBytes)
{
	if (IsEnabled() && numBytes == 1 && (bytes[0] == B_SPACE || bytes[0] == B_ENTER)) {
		if (fBehavior == B_TWO_STATE_BUTTON)
			SetValue(Value() ? B_CONTROL_OFF : B_CONTROL_ON);
		Invoke();
		return;
	}
	BView::KeyDown(bytes, numBytes);
}

void BPictureButton::SetValue(int32 value)
{
	BControl::SetValue(value);
}

void BPictureButton::SetEnabledOn(BPicture* on)
{
	fOn = on ? std::make_unique<BPicture>(*on) : nullptr;
	Invalidate();
}

void BPictureButton::SetEnabledOff(BPicture* off)
{
	fOff = off ? std::make_unique<BPicture>(*off) : nullptr;
	Invalidate();
}
