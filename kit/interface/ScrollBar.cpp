// BScrollBar: arrows, track and thumb; it scrolls its target through the
// target's virtual ScrollTo.

#include "ScrollBar.h"

#include "ControlLook.h"
#include "Window.h"

#include <algorithm>
#include <cmath>

namespace {
// The shortest thumb, in pixels; a track no longer than this shows none.
constexpr float kMinThumb = 12;
}

BScrollBar::BScrollBar(
	BRect frame, const char* name, BView* target, float min, float max, orientation direction)
	: BView(frame, name,
		direction == B_VERTICAL ? (B_FOLLOW_RIGHT | B_FOLLOW_TOP_BOTTOM)
								: (B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM),
		B_WILL_DRAW | B_FRAME_EVENTS),
	  fTarget(nullptr), fMin(min), fMax(std::max(min, max)), fOrientation(direction)
{
	SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	SetTarget(target);
}

BScrollBar::~BScrollBar()
{
	// Another bar may have registered with the target since, and its registration must stay. The
	// target is dereferenced here, so it must be null or still alive.
	if (fTarget != nullptr && fTarget->ScrollBar(fOrientation) == this)
		fTarget->_SetScrollBar(nullptr, fOrientation);
}

void BScrollBar::SetTarget(BView* target)
{
	if (fTarget != nullptr && fTarget->ScrollBar(fOrientation) == this)
		fTarget->_SetScrollBar(nullptr, fOrientation);
	// The old target is released before this assignment; afterwards the bar could no longer reach
	// it.
	fTarget = target;
	if (fTarget != nullptr)
		fTarget->_SetScrollBar(this, fOrientation);
}

void BScrollBar::DetachedFromWindow()
{
	// A press cannot finish without a window; clearing it stops Pulse from repeating an arrow
	// after the bar is attached again.
	fPress = kNone;
}

// The arrows are squares as long as the bar is thick. With vertical bounds (0, 0, 14, 99) each
// takes 15 pixels and the track runs from 15 to 84, 70 pixels since both ends count.
BRect BScrollBar::TrackFrame() const
{
	BRect bounds = Bounds();
	float arrow = fOrientation == B_VERTICAL ? bounds.Width() + 1 : bounds.Height() + 1;
	if (fOrientation == B_VERTICAL)
		return BRect(bounds.left, bounds.top + arrow, bounds.right, bounds.bottom - arrow);
	return BRect(bounds.left + arrow, bounds.top, bounds.right - arrow, bounds.bottom);
}

BRect BScrollBar::ThumbFrame() const
{
	BRect track = TrackFrame();
	float length = fOrientation == B_VERTICAL ? track.Height() + 1 : track.Width() + 1;
	float range = fMax - fMin;
	// The default rectangle is invalid, which Draw and MouseDown test for. This check also keeps
	// the division by range below from dividing by zero.
	if (range <= 0 || length <= kMinThumb)
		return BRect();
	// A proportion of 0 counts as not set and gives a thumb of a tenth of the track, subject to
	// the minimum length.
	float proportion = fProportion > 0 ? std::min(fProportion, 1.0f) : 0.1f;
	float thumb = std::max(kMinThumb, std::floor(length * proportion));
	// The thumb travels over the track length less its own. With a 70-pixel track, proportion 0.5
	// and value 25 of 0..100, the thumb is 35 long and starts floor(0.25 * 35) = 8 pixels into the
	// track.
	float position = std::floor((fValue - fMin) / range * (length - thumb));
	if (fOrientation == B_VERTICAL)
		return BRect(
			track.left, track.top + position, track.right, track.top + position + thumb - 1);
	return BRect(track.left + position, track.top, track.left + position + thumb - 1, track.bottom);
}

void BScrollBar::Draw(BRect)
{
	BRect bounds = Bounds();
	bool enabled = fMax > fMin;
	uint32 flags = enabled ? 0 : uint32(BControlLook::B_DISABLED);
	BRect track = TrackFrame();
	be_control_look->DrawScrollBarTrack(this, track, fOrientation, flags);
	BRect first, second;
	if (fOrientation == B_VERTICAL) {
		first = BRect(bounds.left, bounds.top, bounds.right, track.top - 1);
		second = BRect(bounds.left, track.bottom + 1, bounds.right, bounds.bottom);
	} else {
		first = BRect(bounds.left, bounds.top, track.left - 1, bounds.bottom);
		second = BRect(track.right + 1, bounds.top, bounds.right, bounds.bottom);
	}
	be_control_look->DrawScrollBarButton(this, first,
		fOrientation == B_VERTICAL ? BControlLook::B_UP_ARROW_DIR : BControlLook::B_LEFT_ARROW_DIR,
		flags | (fPress == kArrowUp ? uint32(BControlLook::B_ACTIVATED) : 0));
	be_control_look->DrawScrollBarButton(this, second,
		fOrientation == B_VERTICAL ? BControlLook::B_DOWN_ARROW_DIR
								   : BControlLook::B_RIGHT_ARROW_DIR,
		flags | (fPress == kArrowDown ? uint32(BControlLook::B_ACTIVATED) : 0));
	if (enabled) {
		BRect thumb = ThumbFrame();
		if (thumb.IsValid())
			be_control_look->DrawScrollBarThumb(this, thumb, fOrientation,
				fPress == kThumb ? uint32(BControlLook::B_ACTIVATED) : 0);
	}
}

void BScrollBar::Step(int32 direction, bool big)
{
	// SetValue limits the result, so a step past an end stops there.
	SetValue(fValue + direction * (big ? fBigStep : fSmallStep));
}

void BScrollBar::MouseDown(BPoint where)
{
	if (fMax <= fMin)
		return;
	BRect track = TrackFrame();
	BRect thumb = ThumbFrame();
	float along = fOrientation == B_VERTICAL ? where.y : where.x;
	float trackStart = fOrientation == B_VERTICAL ? track.top : track.left;
	float trackEnd = fOrientation == B_VERTICAL ? track.bottom : track.right;
	float thumbStart = fOrientation == B_VERTICAL ? thumb.top : thumb.left;
	float thumbEnd = fOrientation == B_VERTICAL ? thumb.bottom : thumb.right;
	// The arrows are tested first, then the thumb, so what remains is track before or after the
	// thumb and moves by a big step.
	if (along < trackStart) {
		fPress = kArrowUp;
		Step(-1, false);
	} else if (along > trackEnd) {
		fPress = kArrowDown;
		Step(1, false);
	} else if (thumb.IsValid() && along >= thumbStart && along <= thumbEnd) {
		fPress = kThumb;
		// Remembers where inside the thumb the press fell, so the thumb does not jump to the
		// pointer on the first move.
		fThumbGrab = along - thumbStart;
	} else if (along < thumbStart) {
		fPress = kPageUp;
		Step(-1, true);
	} else {
		fPress = kPageDown;
		Step(1, true);
	}
	// Restarts the count so that the first pulse after the press does not step again at once.
	fRepeatWait = 0;
	// Lets a drag go on, and the release arrive, when the pointer leaves the narrow bar.
	SetMouseEventMask(B_POINTER_EVENTS);
	Invalidate();
}

void BScrollBar::MouseMoved(BPoint where, uint32, const BMessage*)
{
	if (fPress != kThumb)
		return;
	BRect track = TrackFrame();
	BRect thumb = ThumbFrame();
	float length = fOrientation == B_VERTICAL ? track.Height() + 1 : track.Width() + 1;
	float thumbLength = fOrientation == B_VERTICAL ? thumb.Height() + 1 : thumb.Width() + 1;
	// The reverse of ThumbFrame's position. With the track at 15, a grab of 5 and the pointer at
	// 38, along is 18; over a span of 35 and a range of 0..100 that is 51.4, which SetValue rounds
	// to 51.
	float along =
		(fOrientation == B_VERTICAL ? where.y - track.top : where.x - track.left) - fThumbGrab;
	float span = length - thumbLength;
	// A thumb that fills the track has nowhere to go, and the division below would be by zero.
	if (span <= 0)
		return;
	SetValue(fMin + along / span * (fMax - fMin));
}

void BScrollBar::MouseUp(BPoint)
{
	fPress = kNone;
	Invalidate();
}

void BScrollBar::Pulse()
{
	// Held arrows repeat (pulses arrive while the button is down).
	if (fPress == kArrowUp || fPress == kArrowDown) {
		// The press itself already made one step; the first pulse is let pass and repeating begins
		// with the second. Track presses do not repeat.
		if (++fRepeatWait > 1)
			Step(fPress == kArrowUp ? -1 : 1, false);
	}
}

void BScrollBar::ValueChanged(float newValue)
{
	if (fTarget == nullptr)
		return;
	// Starts from the target's present corner so that the other axis keeps its scroll position.
	BPoint where = fTarget->Bounds().LeftTop();
	if (fOrientation == B_VERTICAL)
		where.y = newValue;
	else
		where.x = newValue;
	fTarget->ScrollTo(where);
}

void BScrollBar::SetValue(float value)
{
	value = std::round(std::clamp(value, fMin, fMax));
	if (value == fValue)
		return;
	// Stored before ValueChanged: if the scrolled target reports the same value back through
	// _TargetScrolled, that call finds no change and returns.
	fValue = value;
	Invalidate();
	ValueChanged(value);
}

void BScrollBar::_TargetScrolled(float value)
{
	// Limited to the range but not rounded, unlike SetValue, so the bar can hold the target's
	// fractional position.
	value = std::clamp(value, fMin, fMax);
	if (value == fValue)
		return;
	fValue = value;
	Invalidate();
}

void BScrollBar::SetProportion(float proportion)
{
	fProportion = std::clamp(proportion, 0.0f, 1.0f);
	Invalidate();
}

void BScrollBar::SetRange(float min, float max)
{
	// Both limits are set before SetValue, which clamps with them. A maximum below the minimum is
	// raised to it, which leaves an empty range and a disabled bar.
	fMin = min;
	fMax = std::max(min, max);
	// Shrinking 0..100 to 0..50 with the value at 80 moves it to 50, and the target scrolls too; a
	// value still in range leaves the target alone.
	if (fValue < fMin || fValue > fMax)
		SetValue(std::clamp(fValue, fMin, fMax));
	Invalidate();
}

void BScrollBar::GetRange(float* min, float* max) const
{
	if (min)
		*min = fMin;
	if (max)
		*max = fMax;
}

void BScrollBar::SetSteps(float smallStep, float bigStep)
{
	fSmallStep = smallStep;
	fBigStep = bigStep;
}

void BScrollBar::GetSteps(float* smallStep, float* bigStep) const
{
	if (smallStep)
		*smallStep = fSmallStep;
	if (bigStep)
		*bigStep = fBigStep;
}
