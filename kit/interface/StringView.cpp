/*
 * Shows one line of text, centred vertically and aligned horizontally when drawn. Changes to the
 * text or alignment only invalidate the view; its size stays as it is.
 */
#include "StringView.h"

#include "ControlLook.h"

#include <cmath>

BStringView::BStringView(
	BRect frame, const char* name, const char* text, uint32 resizingMode, uint32 flags)
	: BView(frame, name, resizingMode, flags | B_WILL_DRAW), fText(text ? text : "")
{
	SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
}

void BStringView::AttachedToWindow()
{
	if (Parent() != nullptr && Parent()->ViewColor() != B_TRANSPARENT_COLOR)
		SetViewColor(Parent()->ViewColor());
}

void BStringView::Draw(BRect)
{
	if (fText.empty())
		return;
	BRect bounds = Bounds();
	font_height fh;
	GetFontHeight(&fh);
	float width = StringWidth(fText.c_str());
	float x = bounds.left;
	// In a view 100 pixels wide, text 40 wide starts at 30 when centred and at 60 when
	// right-aligned.
	if (fAlign == B_ALIGN_CENTER)
		x = bounds.left + (bounds.Width() + 1 - width) / 2;
	else if (fAlign == B_ALIGN_RIGHT)
		x = bounds.right + 1 - width;
	// With 20 rows, ascent 10 and descent 3 the baseline is 3.5 + 10 = 13.5, floored to 13 below.
	float y = bounds.top + (bounds.Height() + 1 - (fh.ascent + fh.descent)) / 2 + fh.ascent;
	// Keeps the drawing mode change from outlasting this call.
	PushState();
	SetDrawingMode(B_OP_OVER);
	DrawString(fText.c_str(), BPoint(std::floor(x), std::floor(y)));
	PopState();
}

void BStringView::GetPreferredSize(float* width, float* height)
{
	font_height fh;
	GetFontHeight(&fh);
	if (width != nullptr)
		*width = std::ceil(StringWidth(fText.c_str()));
	if (height != nullptr)
		*height = std::ceil(fh.ascent + fh.descent + fh.leading);
}

void BStringView::SetText(const char* text)
{
	fText = text ? text : "";
	Invalidate();
}

void BStringView::SetAlignment(alignment flag)
{
	fAlign = flag;
	Invalidate();
}
