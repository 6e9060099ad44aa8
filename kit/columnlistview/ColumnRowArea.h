#pragma once
// ColumnRowArea: the inner view of a BColumnListView that shows the rows.
// It scrolls (the scroll bars target it) and keeps the header's horizontal
// scroll in step; drawing and clicks are the list's business.

#include <View.h>

class BColumnListView;

class ColumnRowArea : public BView {
public:
	ColumnRowArea(BColumnListView* owner, BRect frame, BView* header);

	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void MouseUp(BPoint where) override;
	void ScrollTo(BPoint where) override;
	using BView::ScrollTo;

private:
	BColumnListView* fOwner;
	BView* fHeader;
};
