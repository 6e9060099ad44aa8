// BScrollView: the target keeps its size; border and bars go around it.

#include "ScrollView.h"

#include "ControlLook.h"
#include "ScrollBar.h"

namespace {

// A free function because its result is needed for the base class, before the members exist. A
// target at (100, 50, 299, 149) with a fancy border and no bars gives (98, 48, 301, 151). Without
// a target it starts from a single pixel at the origin.
BRect FrameAround(BView* target, bool horizontal, bool vertical, border_style border)
{
	BRect frame = target != nullptr ? target->Frame() : BRect(0, 0, 0, 0);
	float b = BScrollView::BorderSize(border);
	frame.InsetBy(-b, -b);
	if (vertical)
		frame.right += B_V_SCROLL_BAR_WIDTH;
	if (horizontal)
		frame.bottom += B_H_SCROLL_BAR_HEIGHT;
	return frame;
}

} // namespace

float BScrollView::BorderSize(border_style border)
{
	switch (border) {
	case B_FANCY_BORDER:
		return 2;
	case B_PLAIN_BORDER:
		return 1;
	default:
		return 0;
	}
}

BScrollView::BScrollView(const char* name, BView* target, uint32 resizingMode, uint32 flags,
	bool horizontal, bool vertical, border_style border)
	: BView(FrameAround(target, horizontal, vertical, border), name, resizingMode,
		flags | B_WILL_DRAW | B_FRAME_EVENTS),
	  fTarget(target), fBorder(border)
{
	SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	float b = BorderSize(border);
	BRect bounds = Bounds();
	if (target != nullptr) {
		// The base class has already taken its frame from the target's old position, so the target
		// can move now.
		target->MoveTo(b, b);
		// The target takes the size changes of the scroll view.
		target->SetResizingMode(B_FOLLOW_ALL);
		AddChild(target);
	}
	if (vertical) {
		// The bar begins on the pixel right after the target and ends level with its bottom; with
		// both bars the corner between them stays free.
		BRect bar(bounds.right - b - B_V_SCROLL_BAR_WIDTH + 1, bounds.top + b, bounds.right - b,
			bounds.bottom - b - (horizontal ? B_H_SCROLL_BAR_HEIGHT : 0));
		// The bar registers itself with the target. Its range of 0..0 keeps it disabled until
		// SetRange is called.
		fVertical = new BScrollBar(bar, "_VSB_", target, 0, 0, B_VERTICAL);
		AddChild(fVertical);
	}
	if (horizontal) {
		BRect bar(bounds.left + b, bounds.bottom - b - B_H_SCROLL_BAR_HEIGHT + 1,
			bounds.right - b - (vertical ? B_V_SCROLL_BAR_WIDTH : 0), bounds.bottom - b);
		fHorizontal = new BScrollBar(bar, "_HSB_", target, 0, 0, B_HORIZONTAL);
		AddChild(fHorizontal);
	}
}

void BScrollView::AttachedToWindow()
{
	if (Parent() != nullptr && Parent()->ViewColor() != B_TRANSPARENT_COLOR)
		SetViewColor(Parent()->ViewColor());
}

void BScrollView::Draw(BRect)
{
	be_control_look->DrawBorder(this, Bounds(), fBorder, fHighlighted);
}

BScrollBar* BScrollView::ScrollBar(orientation posture) const
{
	// Null when the constructor was not asked for that bar.
	return posture == B_VERTICAL ? fVertical : fHorizontal;
}

void BScrollView::SetBorder(border_style border)
{
	// Only the drawing changes: the frame, target and bars stay where the constructor's border
	// placed them.
	fBorder = border;
	Invalidate();
}

void BScrollView::SetBorderHighlighted(bool highlighted)
{
	if (highlighted == fHighlighted)
		return;
	fHighlighted = highlighted;
	Invalidate();
}
