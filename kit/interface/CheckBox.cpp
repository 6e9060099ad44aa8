/*
 * Draws a box with a label beside it and toggles on a click or the space key. A press only starts
 * tracking; the value changes on a release inside the view, and a release elsewhere leaves it as
 * it was. Both input paths set the value first and then invoke, so the message goes out with the
 * new state in place.
 */
#include "CheckBox.h"

#include "ControlLook.h"
#include "Window.h"

#include <algorithm>
#include <cmath>

namespace {

BRect BoxFor(const BView* view)
{
	BRect bounds = view->Bounds();
	float size = be_control_look->CheckBoxSize();
	// Centres the box vertically on a whole pixel: height 17 and size 12 give floor(2.5) = 2.
	float top = std::floor(bounds.top + (bounds.Height() - size) / 2);
	return BRect(bounds.left + 1, top, bounds.left + 1 + size, top + size);
}

} // namespace

BCheckBox::BCheckBox(BRect frame, const char* name, const char* label, BMessage* message,
	uint32 resizingMode, uint32 flags)
	: BControl(frame, name, label, message, resizingMode, flags | B_WILL_DRAW)
{}

void BCheckBox::Draw(BRect)
{
	uint32 flags = IsEnabled() ? 0 : uint32(BControlLook::B_DISABLED);
	if (Value() != B_CONTROL_OFF)
		flags |= BControlLook::B_ACTIVATED;
	bool focused = IsFocus() && Window() != nullptr && Window()->IsActive();
	BRect box = BoxFor(this);
	be_control_look->DrawCheckBox(
		this, box, flags | (focused ? uint32(BControlLook::B_FOCUSED) : 0));
	BRect label(
		box.right + be_control_look->LabelSpacing(), Bounds().top, Bounds().right, Bounds().bottom);
	be_control_look->DrawLabel(this, Label(), label, flags & BControlLook::B_DISABLED);
	if (focused) {
		float width = StringWidth(Label());
		// The line sits 8 below the label's middle but not under its rectangle: a height of 30
		// gives 23, a height of 10 is capped at 10.
		be_control_look->DrawFocusLine(this,
			BRect(label.left, label.top, label.left + width,
				std::min(label.bottom, std::floor(label.top + label.Height() / 2 + 8))));
	}
}

void BCheckBox::MouseDown(BPoint)
{
	if (!IsEnabled())
		return;
	SetTracking(true);
	// Needed so that a release outside the view still arrives and clears the tracking state.
	SetMouseEventMask(B_POINTER_EVENTS);
}

void BCheckBox::MouseUp(BPoint where)
{
	if (!IsTracking())
		return;
	SetTracking(false);
	if (IsEnabled() && Bounds().Contains(where)) {
		SetValue(Value() ? B_CONTROL_OFF : B_CONTROL_ON);
		Invoke();
	}
}

void BCheckBox::KeyDown(const char* bytes, int32 numBytes)
{
	// Enter is not taken here, unlike in BControl::KeyDown(); it goes on to BView.
	if (IsEnabled() && numBytes == 1 && bytes[0] == B_SPACE) {
		SetValue(Value() ? B_CONTROL_OFF : B_CONTROL_ON);
		Invoke();
		return;
	}
	BView::KeyDown(bytes, numBytes);
}

void BCheckBox::GetPreferredSize(float* width, float* height)
{
	font_height fh;
	GetFontHeight(&fh);
	if (width != nullptr)
		*width = std::ceil(StringWidth(Label())) + be_control_look->CheckBoxSize() + 8;
	if (height != nullptr)
		*height =
			std::max(be_control_look->CheckBoxSize() + 2, std::ceil(fh.ascent + fh.descent) + 2);
}
