#pragma once
// ColumnHeaderView: the title row of a BColumnListView. A click sorts by
// the column (Shift adds it as a further key), dragging a title's right
// edge resizes the column, dragging a title moves it, and the secondary
// button opens the menu that hides and shows columns.

#include <View.h>

class BColumn;
class BColumnListView;

class ColumnHeaderView : public BView {
public:
	ColumnHeaderView(BColumnListView* owner, BRect frame);

	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void MouseMoved(BPoint where, uint32 transit, const BMessage* drag) override;
	void MouseUp(BPoint where) override;

	// The column whose right edge is near x (a resize handle), or null.
	BColumn* ResizeHandleAt(float x) const;

private:
	enum Mode { kIdle, kPressed, kResizing, kMoving };

	void DragColumnTo(float x);

	BColumnListView* fOwner;
	Mode fMode = kIdle;
	BColumn* fColumn = nullptr;
	float fPressX = 0;
	float fStartWidth = 0;
	bool fAddKey = false;
};
