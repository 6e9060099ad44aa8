#pragma once
// BScrollView: wraps a target with scroll bars and a border. The target
// keeps its size: the bars (B_V_SCROLL_BAR_WIDTH wide) and the border
// (2 px fancy, 1 px plain) are added outside it, so the scroll view's frame
// is the target's frame grown by them. The target is moved inside.

#include "View.h"

class BScrollBar;

class BScrollView : public BView {
public:
	BScrollView(const char* name, BView* target, uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
		uint32 flags = 0, bool horizontal = false, bool vertical = false,
		border_style border = B_FANCY_BORDER);

	void Draw(BRect updateRect) override;
	void AttachedToWindow() override;

	BScrollBar* ScrollBar(orientation posture) const;
	BView* Target() const { return fTarget; }
	void SetBorder(border_style border);
	border_style Border() const { return fBorder; }
	// Shows the focus colour in the border (the target calls it).
	void SetBorderHighlighted(bool highlighted);
	bool IsBorderHighlighted() const { return fHighlighted; }

	static float BorderSize(border_style border);

private:
	BView* fTarget;
	BScrollBar* fHorizontal = nullptr;
	BScrollBar* fVertical = nullptr;
	border_style fBorder;
	bool fHighlighted = false;
};
