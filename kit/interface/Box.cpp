/*
 * Draws a group frame with an optional label, or a two-tone line when the box is very thin. The
 * setters store a value and invalidate, and Draw() picks the form from the current bounds.
 * InnerFrame() only computes the usable area from border and label; it moves no children.
 */
#include "Box.h"

#include "ControlLook.h"

#include <cmath>

BBox::BBox(BRect frame, const char* name, uint32 resizingMode, uint32 flags, border_style border)
	: BView(frame, name, resizingMode, flags | B_WILL_DRAW), fBorder(border)
{
	SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
}

void BBox::AttachedToWindow()
{
	// Replaces the constructor's panel colour so that the box blends into its parent.
	if (Parent() != nullptr && Parent()->ViewColor() != B_TRANSPARENT_COLOR)
		SetViewColor(Parent()->ViewColor());
}

void BBox::Draw(BRect)
{
	BRect bounds = Bounds();
	if (bounds.Height() <= 2 || bounds.Width() <= 2) {
		// A separator line: dark then light.
		PushState();
		SetHighColor(152, 152, 152);
		if (bounds.Height() <= 2) {
			StrokeLine(bounds.LeftTop(), bounds.RightTop());
			SetHighColor(255, 255, 255);
			// A BRect height of 1 means two pixel rows; below that there is no room for the light
			// line.
			if (bounds.Height() >= 1)
				StrokeLine(bounds.LeftTop() + BPoint(0, 1), bounds.RightTop() + BPoint(0, 1));
		} else {
			StrokeLine(bounds.LeftTop(), bounds.LeftBottom());
			SetHighColor(255, 255, 255);
			if (bounds.Width() >= 1)
				StrokeLine(bounds.LeftTop() + BPoint(1, 0), bounds.LeftBottom() + BPoint(1, 0));
		}
		PopState();
		return;
	}
	be_control_look->DrawGroupFrame(this, bounds, fLabel.c_str(), fBorder);
}

void BBox::FrameResized(float, float)
{
	Invalidate();
}

void BBox::SetBorder(border_style border)
{
	fBorder = border;
	Invalidate();
}

void BBox::SetLabel(const char* label)
{
	fLabel = label ? label : "";
	Invalidate();
}

BRect BBox::InnerFrame() const
{
	BRect inner = Bounds();
	float border = fBorder == B_FANCY_BORDER ? 2 : (fBorder == B_PLAIN_BORDER ? 1 : 0);
	inner.InsetBy(border, border);
	if (!fLabel.empty()) {
		font_height fh;
		GetFontHeight(&fh);
		// The label height replaces the border inset at the top rather than adding to it.
		inner.top = Bounds().top + std::ceil(fh.ascent + fh.descent) + 1;
	}
	return inner;
}
