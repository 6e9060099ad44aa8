/*
 * Passes drawing and clicks of the row area to the owning list, and forwards horizontal scrolling
 * to the header view.
 */
#include "ColumnRowArea.h"

#include "ColumnListView.h"

ColumnRowArea::ColumnRowArea(BColumnListView* owner, BRect frame, BView* header)
	: BView(frame, "_rows_", B_FOLLOW_ALL, B_WILL_DRAW | B_FRAME_EVENTS), fOwner(owner),
	  fHeader(header)
{
	// The view system fills no background first, so what Draw leaves unpainted keeps its old
	// pixels.
	SetViewColor(B_TRANSPARENT_COLOR);
}

void ColumnRowArea::Draw(BRect updateRect)
{
	fOwner->_DrawRows(this, updateRect);
}

void ColumnRowArea::MouseDown(BPoint where)
{
	fOwner->_RowAreaMouseDown(where);
}

void ColumnRowArea::MouseUp(BPoint where)
{
	fOwner->_RowAreaMouseUp(where);
}

void ColumnRowArea::ScrollTo(BPoint where)
{
	BView::ScrollTo(where);
	if (fHeader != nullptr)
		fHeader->ScrollTo(BPoint(where.x, 0));
}
