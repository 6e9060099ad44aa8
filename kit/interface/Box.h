#pragma once
// BBox: a frame with an optional label around its children. A box two
// pixels thin or less in one direction is drawn as a separator line.

#include "View.h"

#include <string>

class BBox : public BView {
public:
	BBox(BRect frame, const char* name = nullptr,
		uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
		uint32 flags = B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE_JUMP,
		border_style border = B_FANCY_BORDER);

	void AttachedToWindow() override;
	void Draw(BRect updateRect) override;
	void FrameResized(float width, float height) override;

	void SetBorder(border_style border);
	border_style Border() const { return fBorder; }
	void SetLabel(const char* label);
	const char* Label() const { return fLabel.c_str(); }
	// The area inside the frame and below the label.
	BRect InnerFrame() const;

private:
	border_style fBorder;
	std::string fLabel;
};
