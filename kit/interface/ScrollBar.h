#pragma once
// BScrollBar: moves its target by calling the target's (virtual) ScrollTo.
// Range, proportion (the visible part, 0..1) and steps as usual; arrows at
// both ends, a draggable thumb, a click in the track moves by a big step.

#include "View.h"

class BScrollBar : public BView {
public:
	BScrollBar(
		BRect frame, const char* name, BView* target, float min, float max, orientation direction);
	~BScrollBar() override;

	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void MouseUp(BPoint where) override;
	void MouseMoved(BPoint where, uint32 transit, const BMessage* drag) override;
	void Pulse() override;
	void DetachedFromWindow() override;

	// Called with the new value after it changed; the default scrolls the
	// target.
	virtual void ValueChanged(float newValue);

	void SetValue(float value);
	float Value() const { return fValue; }
	void SetProportion(float proportion);
	float Proportion() const { return fProportion; }
	void SetRange(float min, float max);
	void GetRange(float* min, float* max) const;
	void SetSteps(float smallStep, float bigStep);
	void GetSteps(float* smallStep, float* bigStep) const;
	void SetTarget(BView* target);
	BView* Target() const { return fTarget; }
	orientation Orientation() const { return fOrientation; }

private:
	// A view tells its bars where it scrolled to.
	friend class BView;

	// The target's own scroll, without calling ValueChanged.
	void _TargetScrolled(float value);

	BRect ThumbFrame() const;
	BRect TrackFrame() const;
	void Step(int32 direction, bool big);

	BView* fTarget;
	float fMin, fMax;
	float fValue = 0;
	float fProportion = 0;
	float fSmallStep = 1, fBigStep = 10;
	orientation fOrientation;
	enum Press { kNone, kArrowDown, kArrowUp, kPageDown, kPageUp, kThumb } fPress = kNone;
	float fThumbGrab = 0;
	int32 fRepeatWait = 0;
};
