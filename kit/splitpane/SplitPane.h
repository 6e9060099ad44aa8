#pragma once
// SplitPane: two views side by side (B_VERTICAL: a vertical bar, view one
// left of view two) or stacked (B_HORIZONTAL: a horizontal bar, view one
// above view two), with a bar the user drags. The bar position is measured
// from the left (vertical bar) or top (horizontal bar) edge and kept as
// set: when the splitter grows or shrinks the bar keeps its distance from
// that edge, and GetBarPosition answers exactly what SetBarPosition got or
// where the user dropped the bar. Only while the splitter is too small for
// it is the bar shown further in, so that each view keeps its minimum size.
// A double click on the bar turns it, unless the alignment is locked.

#include <View.h>

class SplitPane : public BView {
public:
	SplitPane(BRect frame, BView* one, BView* two, uint32 resizingMode = B_FOLLOW_ALL);
	~SplitPane() override;

	void AttachedToWindow() override;
	void Draw(BRect updateRect) override;
	void FrameResized(float width, float height) override;
	void MouseDown(BPoint where) override;
	void MouseMoved(BPoint where, uint32 transit, const BMessage* drag) override;
	void MouseUp(BPoint where) override;

	// B_HORIZONTAL (0) or B_VERTICAL (1): the direction of the bar.
	void SetAlignment(uint32 alignment);
	uint32 GetAlignment() const { return fAlignment; }
	void SetBarAlignmentLocked(bool locked) { fAlignmentLocked = locked; }
	bool IsBarAlignmentLocked() const { return fAlignmentLocked; }
	// Only the coordinate across the bar counts; the other is 0.
	void SetBarPosition(BPoint position);
	BPoint GetBarPosition() const;
	void SetBarThickness(float thickness);
	float BarThickness() const { return fThickness; }
	// The smallest width (vertical bar) or height (horizontal bar) of each
	// view.
	void SetMinSizeOne(float size);
	void SetMinSizeTwo(float size);
	float MinSizeOne() const { return fMinOne; }
	float MinSizeTwo() const { return fMinTwo; }

	BView* ViewOne() const { return fOne; }
	BView* ViewTwo() const { return fTwo; }
	// Where the bar is drawn now (splitter coordinates).
	BRect BarFrame() const;

private:
	float Extent() const;
	float ShownPosition() const;
	void Layout();

	BView* fOne;
	BView* fTwo;
	uint32 fAlignment = B_VERTICAL;
	bool fAlignmentLocked = false;
	float fPosition;
	float fThickness = 6;
	float fMinOne = 24;
	float fMinTwo = 24;
	bool fDragging = false;
	float fGrab = 0;
};
