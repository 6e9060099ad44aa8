/*
 * Turns pointer events in the title row into one gesture at a time and passes the outcome to the
 * owning list, which draws the titles and holds the column order. MouseDown chooses between a
 * resize and a press and records where it began; MouseMoved applies the resize, or turns the press
 * into a move once the pointer has gone far enough; MouseUp sorts if the press never became a
 * move. fMode and fColumn carry the gesture between these calls.
 */
#include "ColumnHeaderView.h"

#include "ColumnListView.h"
#include <Cursor.h>
#include <Message.h>
#include <Window.h>

#include <cmath>

namespace {

constexpr float kHandleSlop = 3;
constexpr float kMoveThreshold = 4;

const BCursor kResizeCursor(B_CURSOR_ID_RESIZE_EAST_WEST);

} // namespace

ColumnHeaderView::ColumnHeaderView(BColumnListView* owner, BRect frame)
	: BView(frame, "_header_", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_WILL_DRAW), fOwner(owner)
{
	SetViewColor(B_TRANSPARENT_COLOR);
}

void ColumnHeaderView::Draw(BRect updateRect)
{
	fOwner->_DrawHeader(this, updateRect);
}

BColumn* ColumnHeaderView::ResizeHandleAt(float x) const
{
	// The last matching edge wins, so a zero-width column right of a
	// resizable one does not hide that one's handle.
	BColumn* found = nullptr;
	for (int32 k = 0; k < fOwner->CountColumns(); k++) {
		BColumn* column = fOwner->ColumnAt(k);
		float left, right;
		if (!fOwner->GetColumnEdges(column, &left, &right)
			|| column->MaxWidth() <= column->MinWidth())
			continue;
		if (std::fabs(x - right) <= kHandleSlop)
			found = column;
	}
	return found;
}

void ColumnHeaderView::MouseDown(BPoint where)
{
	BMessage* message = Window() != nullptr ? Window()->CurrentMessage() : nullptr;
	int32 buttons = message != nullptr ? message->GetInt32("buttons", B_PRIMARY_MOUSE_BUTTON)
									   : B_PRIMARY_MOUSE_BUTTON;
	uint32 mods = message != nullptr ? uint32(message->GetInt32("modifiers", 0)) : 0;
	if (buttons & B_SECONDARY_MOUSE_BUTTON) {
		fOwner->_ShowColumnMenu(ConvertToScreen(where));
		return;
	}
	// The handle is tried first: its slop reaches 3 pixels into the titles on both sides, which
	// ColumnAt would otherwise claim.
	if (BColumn* column = ResizeHandleAt(where.x)) {
		fMode = kResizing;
		fColumn = column;
		fStartWidth = column->Width();
	} else if (BColumn* column = fOwner->ColumnAt(BPoint(where.x, 0))) {
		fMode = kPressed;
		fColumn = column;
	} else {
		return;
	}
	fPressX = where.x;
	fAddKey = (mods & B_SHIFT_KEY) != 0;
	// Keeps moves and the release coming when the pointer leaves the header, so that MouseUp can
	// end the gesture.
	SetMouseEventMask(B_POINTER_EVENTS);
}

void ColumnHeaderView::DragColumnTo(float x)
{
	// The column goes before the first visible column whose middle lies
	// right of the pointer.
	int32 target = fOwner->CountColumns();
	for (int32 k = 0; k < fOwner->CountColumns(); k++) {
		BColumn* column = fOwner->ColumnAt(k);
		float left, right;
		if (column == fColumn || !fOwner->GetColumnEdges(column, &left, &right))
			continue;
		if (x < (left + right) / 2) {
			target = k;
			break;
		}
	}
	int32 current = fOwner->IndexOfColumn(fColumn);
	// MoveColumn counts positions without the moved column. With A B C, dragging A past the middle
	// of B gives target 2, lowered to 1: B A C.
	if (target > current)
		target--;
	if (target != current)
		fOwner->MoveColumn(fColumn, target);
}

void ColumnHeaderView::MouseMoved(BPoint where, uint32, const BMessage*)
{
	switch (fMode) {
	case kIdle:
		SetViewCursor(
			ResizeHandleAt(where.x) != nullptr ? &kResizeCursor : B_CURSOR_SYSTEM_DEFAULT);
		break;
	case kResizing:
		// Reckoned from the press, not from the last move: width 100, pressed at 98, pointer at
		// 118 gives 120.
		fColumn->SetWidth(fStartWidth + where.x - fPressX);
		break;
	case kPressed:
		if (std::fabs(where.x - fPressX) < kMoveThreshold)
			break;
		fMode = kMoving;
		[[fallthrough]];
	case kMoving:
		DragColumnTo(where.x);
		break;
	}
}

void ColumnHeaderView::MouseUp(BPoint)
{
	if (fMode == kPressed)
		fOwner->_HeaderClicked(fColumn, fAddKey);
	fMode = kIdle;
	fColumn = nullptr;
}
