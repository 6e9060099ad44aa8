/*
 * Keeps the wanted bar position in fPosition and derives the geometry from it: ShownPosition fits
 * it to the current size and minimums, BarFrame turns that into a rectangle, and Layout gives the
 * two views the space on either side. Resizing, dragging and the size and position setters change
 * an input and then call Layout, while drawing and hit testing read the same BarFrame. A drag runs
 * from MouseDown through MouseMoved to MouseUp, which share fDragging and fGrab.
 */
#include "SplitPane.h"

#include <Cursor.h>
#include <Message.h>
#include <Window.h>

#include <algorithm>
#include <cmath>

namespace {

const BCursor kAcrossCursor(B_CURSOR_ID_RESIZE_EAST_WEST);
const BCursor kUpDownCursor(B_CURSOR_ID_RESIZE_NORTH_SOUTH);

} // namespace

SplitPane::SplitPane(BRect frame, BView* one, BView* two, uint32 resizingMode)
	: BView(frame, "SplitPane", resizingMode, B_WILL_DRAW | B_FRAME_EVENTS), fOne(one), fTwo(two)
{
	SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	// Set here rather than in the initializer list because Extent reads fAlignment, which is
	// declared before fPosition but is easiest to rely on once all defaults are in place.
	fPosition = std::floor(Extent() / 2);
	// The splitter places its views; they must not follow on their own.
	for (BView* view : {fOne, fTwo}) {
		if (view == nullptr)
			continue;
		view->SetResizingMode(B_FOLLOW_NONE);
		AddChild(view);
	}
	Layout();
}

SplitPane::~SplitPane() = default;

void SplitPane::AttachedToWindow()
{
	BView::AttachedToWindow();
	SetViewCursor(fAlignment == B_VERTICAL ? &kAcrossCursor : &kUpDownCursor);
	Layout();
}

// A BRect includes both its edges, so bounds from 0 to 199 have Width 199 and an extent of 200.
float SplitPane::Extent() const
{
	BRect bounds = Bounds();
	return fAlignment == B_VERTICAL ? bounds.Width() + 1 : bounds.Height() + 1;
}

// With thickness 6, both minimums 24 and fPosition 90, an extent of 100 shows the bar at 70. At 40
// it shows at 24, which leaves view two 10. At 20 it shows at 14, flush with the far edge.
// fPosition stays 90, so the bar moves back out as the pane grows.
float SplitPane::ShownPosition() const
{
	// View two's minimum gives way first when there is no room for both.
	float position = std::min(fPosition, Extent() - fThickness - fMinTwo);
	return std::max(position, std::min(fMinOne, std::max(Extent() - fThickness, 0.0f)));
}

BRect SplitPane::BarFrame() const
{
	BRect bounds = Bounds();
	float at = ShownPosition();
	if (fAlignment == B_VERTICAL)
		return BRect(
			bounds.left + at, bounds.top, bounds.left + at + fThickness - 1, bounds.bottom);
	return BRect(bounds.left, bounds.top + at, bounds.right, bounds.top + at + fThickness - 1);
}

void SplitPane::Layout()
{
	BRect bounds = Bounds();
	BRect bar = BarFrame();
	BRect one = bounds;
	BRect two = bounds;
	if (fAlignment == B_VERTICAL) {
		one.right = bar.left - 1;
		two.left = bar.right + 1;
	} else {
		one.bottom = bar.top - 1;
		two.top = bar.bottom + 1;
	}
	auto place = [](BView* view, BRect frame) {
		if (view == nullptr)
			return;
		view->MoveTo(frame.LeftTop());
		// A bar at 0 gives view one a width of -1, which is raised to 0.
		view->ResizeTo(std::max(frame.Width(), 0.0f), std::max(frame.Height(), 0.0f));
	};
	place(fOne, one);
	place(fTwo, two);
	Invalidate(bar);
}

void SplitPane::Draw(BRect)
{
	BRect bar = BarFrame();
	rgb_color panel = ViewColor();
	SetHighColor(panel);
	FillRect(bar);
	SetHighColor(tint_color(panel, B_LIGHTEN_MAX_TINT));
	if (fAlignment == B_VERTICAL)
		StrokeLine(bar.LeftTop(), bar.LeftBottom());
	else
		StrokeLine(bar.LeftTop(), bar.RightTop());
	SetHighColor(tint_color(panel, B_DARKEN_2_TINT));
	if (fAlignment == B_VERTICAL)
		StrokeLine(bar.RightTop(), bar.RightBottom());
	else
		StrokeLine(bar.LeftBottom(), bar.RightBottom());
	// A grip of three dots in the middle.
	SetHighColor(tint_color(panel, B_DARKEN_3_TINT));
	float cx = std::floor((bar.left + bar.right) / 2);
	float cy = std::floor((bar.top + bar.bottom) / 2);
	for (int k = -1; k <= 1; k++) {
		// The dots lie 4 pixels apart along the bar, each a rectangle of a single pixel.
		BPoint dot = fAlignment == B_VERTICAL ? BPoint(cx, cy + 4 * k) : BPoint(cx + 4 * k, cy);
		FillRect(BRect(dot.x, dot.y, dot.x, dot.y));
	}
}

void SplitPane::FrameResized(float width, float height)
{
	BView::FrameResized(width, height);
	Layout();
}

// Any value but B_HORIZONTAL counts as vertical. fPosition keeps its number and is now measured
// from the other edge. The lock is not consulted here, only for the double click.
void SplitPane::SetAlignment(uint32 alignment)
{
	alignment = alignment == B_HORIZONTAL ? B_HORIZONTAL : B_VERTICAL;
	if (alignment == fAlignment)
		return;
	fAlignment = alignment;
	SetViewCursor(fAlignment == B_VERTICAL ? &kAcrossCursor : &kUpDownCursor);
	Layout();
	Invalidate();
}

void SplitPane::SetBarPosition(BPoint position)
{
	float at = fAlignment == B_VERTICAL ? position.x : position.y;
	// NaN or infinity would stay in fPosition and spoil each later layout.
	if (!std::isfinite(at))
		return;
	// There is no upper limit: 500 is kept even in a pane 200 wide, and ShownPosition alone fits
	// it.
	fPosition = std::max(at, 0.0f);
	Invalidate(BarFrame());
	Layout();
}

BPoint SplitPane::GetBarPosition() const
{
	return fAlignment == B_VERTICAL ? BPoint(fPosition, 0) : BPoint(0, fPosition);
}

void SplitPane::SetBarThickness(float thickness)
{
	fThickness = std::max(thickness, 1.0f);
	Layout();
	Invalidate();
}

void SplitPane::SetMinSizeOne(float size)
{
	fMinOne = std::max(size, 0.0f);
	Layout();
}

void SplitPane::SetMinSizeTwo(float size)
{
	fMinTwo = std::max(size, 0.0f);
	Layout();
}

void SplitPane::MouseDown(BPoint where)
{
	BRect bar = BarFrame();
	if (!bar.Contains(where))
		return;
	BMessage* message = Window() != nullptr ? Window()->CurrentMessage() : nullptr;
	int32 clicks = message != nullptr ? message->GetInt32("clicks", 1) : 1;
	// With the alignment locked, a double click falls through and starts a drag like a single one.
	if (clicks == 2 && !fAlignmentLocked) {
		SetAlignment(fAlignment == B_VERTICAL ? B_HORIZONTAL : B_VERTICAL);
		return;
	}
	// Remembers where in the bar it was gripped, so it does not jump to the pointer: gripped at
	// 103 with the bar at 100 gives 3, and moving to 153 puts the bar at 150.
	fGrab = fAlignment == B_VERTICAL ? where.x - bar.left : where.y - bar.top;
	fDragging = true;
	SetMouseEventMask(B_POINTER_EVENTS);
}

void SplitPane::MouseMoved(BPoint where, uint32, const BMessage*)
{
	if (!fDragging)
		return;
	float at =
		(fAlignment == B_VERTICAL ? where.x - Bounds().left : where.y - Bounds().top) - fGrab;
	// Never below fMinOne, since std::clamp needs its low bound not to exceed the high one, and a
	// small pane would break that.
	float highest = std::max(Extent() - fThickness - fMinTwo, fMinOne);
	at = std::round(std::clamp(at, fMinOne, highest));
	if (at == fPosition)
		return;
	// Must come before fPosition changes, while BarFrame still answers the old place; Layout
	// invalidates the new one.
	Invalidate(BarFrame());
	fPosition = at;
	Layout();
}

void SplitPane::MouseUp(BPoint where)
{
	// Takes the release point as a last move, in case the pointer moved since the previous one.
	if (fDragging)
		MouseMoved(where, B_INSIDE_VIEW, nullptr);
	fDragging = false;
}
