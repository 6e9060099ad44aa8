/*
 * Draws a radio button and turns pointer and key input into a selection. A press only starts
 * tracking; a release inside the bounds, or Space or Enter, goes through SetValue, which clears
 * the siblings, and then Invoke. The group has no object of its own: SetValue looks through the
 * parent's children each time.
 */
#include "RadioButton.h"

#include "ControlLook.h"
#include "Window.h"

#include <algorithm>
#include <cmath>

namespace {

// Rounds the top down to a whole pixel: a height of 20 and a size of 13 give an offset of 3, not
// 3.5.
BRect CircleFor(const BView* view)
{
	BRect bounds = view->Bounds();
	float size = be_control_look->CheckBoxSize();
	float top = std::floor(bounds.top + (bounds.Height() - size) / 2);
	return BRect(bounds.left + 1, top, bounds.left + 1 + size, top + size);
}

} // namespace

BRadioButton::BRadioButton(BRect frame, const char* name, const char* label, BMessage* message,
	uint32 resizingMode, uint32 flags)
	: BControl(frame, name, label, message, resizingMode, flags | B_WILL_DRAW)
{}

void BRadioButton::Draw(BRect)
{
	uint32 flags = IsEnabled() ? 0 : uint32(BControlLook::B_DISABLED);
	if (Value() != B_CONTROL_OFF)
		flags |= BControlLook::B_ACTIVATED;
	bool focused = IsFocus() && Window() != nullptr && Window()->IsActive();
	BRect circle = CircleFor(this);
	be_control_look->DrawRadioButton(
		this, circle, flags | (focused ? uint32(BControlLook::B_FOCUSED) : 0));
	BRect label(circle.right + be_control_look->LabelSpacing(), Bounds().top, Bounds().right,
		Bounds().bottom);
	be_control_look->DrawLabel(this, Label(), label, flags & BControlLook::B_DISABLED);
	if (focused) {
		float width = StringWidth(Label());
		be_control_look->DrawFocusLine(this,
			BRect(label.left, label.top, label.left + width,
				std::min(label.bottom, std::floor(label.top + label.Height() / 2 + 8))));
	}
}

void BRadioButton::SetValue(int32 value)
{
	BControl::SetValue(value);
	// Switching off leaves the siblings alone, so a group can have no button on.
	if (value == B_CONTROL_OFF || Parent() == nullptr)
		return;
	for (int32 i = 0; i < Parent()->CountChildren(); i++) {
		auto* sibling = dynamic_cast<BRadioButton*>(Parent()->ChildAt(i));
		// The qualified call on the sibling bypasses virtual dispatch, so clearing it does not run
		// this group loop again.
		if (sibling != nullptr && sibling != this && sibling->Value() != B_CONTROL_OFF)
			sibling->BControl::SetValue(B_CONTROL_OFF);
	}
}

void BRadioButton::MouseDown(BPoint)
{
	if (!IsEnabled())
		return;
	SetTracking(true);
	// Keeps pointer events coming outside the view, so MouseUp can end the tracking there.
	SetMouseEventMask(B_POINTER_EVENTS);
}

void BRadioButton::MouseUp(BPoint where)
{
	if (!IsTracking())
		return;
	SetTracking(false);
	// Enabled is tested again because the button may have been disabled during the press.
	if (IsEnabled() && Bounds().Contains(where)) {
		SetValue(B_CONTROL_ON);
		Invoke();
	}
}

void BRadioButton::KeyDown(const char* bytes, int32 numBytes)
{
	if (IsEnabled() && numBytes == 1 && (bytes[0] == B_SPACE || bytes[0] == B_ENTER)) {
		SetValue(B_CONTROL_ON);
		Invoke();
		return;
	}
	BView::KeyDown(bytes, numBytes);
}

void BRadioButton::GetPreferredSize(float* width, float* height)
{
	font_height fh;
	GetFontHeight(&fh);
	if (width != nullptr)
		*width = std::ceil(StringWidth(Label())) + be_control_look->CheckBoxSize() + 8;
	if (height != nullptr)
		*height =
			std::max(be_control_look->CheckBoxSize() + 2, std::ceil(fh.ascent + fh.descent) + 2);
}
