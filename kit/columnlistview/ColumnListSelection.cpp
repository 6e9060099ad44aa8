// BColumnListView: selection, the focus row, the keyboard and invocation.

#include "ColumnListView.h"

#include "ColumnHeaderView.h"
#include "ColumnRowArea.h"
#include <Message.h>
#include <Window.h>

#include <algorithm>

void BColumnListView::SetSelectionMode(list_view_type type)
{
	fSelectionMode = type;
	// Of several selected rows, the first in list order stays selected.
	if (type == B_SINGLE_SELECTION_LIST) {
		BRow* keep = CurrentSelection();
		if (keep != nullptr)
			SelectRow(keep, true);
	}
}

// Walks the selection in list order: pass null for the first selected row, then the previous
// result for the next one, until null comes back.
BRow* BColumnListView::CurrentSelection(BRow* lastSelected) const
{
	// IndexOf gives -1 for a row that is not in the list, which makes from 0; the test below uses
	// that to tell it from a valid start.
	int32 from = lastSelected != nullptr ? fRows.IndexOf(lastSelected) + 1 : 0;
	if (lastSelected != nullptr && from == 0)
		return nullptr;
	for (int32 k = from; k < fRows.CountRows(); k++) {
		if (fRows.RowAt(k)->IsSelected())
			return fRows.RowAt(k);
	}
	return nullptr;
}

// Deselects the other rows when exclusive or in single selection mode, then selects row. A null
// row with exclusive set just clears, which is how DeselectAll works. However many rows change,
// one notification goes out, and none if nothing changed.
void BColumnListView::SelectRow(BRow* row, bool exclusive)
{
	bool changed = false;
	if (exclusive || fSelectionMode == B_SINGLE_SELECTION_LIST) {
		for (BRow* each : fRows.Rows()) {
			if (each != row && each->IsSelected()) {
				each->_SetSelected(false);
				InvalidateRow(each);
				changed = true;
			}
		}
	}
	if (row != nullptr && !row->IsSelected()) {
		row->_SetSelected(true);
		InvalidateRow(row);
		changed = true;
	}
	if (changed)
		SelectionDidChange();
}

void BColumnListView::AddToSelection(BRow* row)
{
	if (fRows.IndexOf(row) >= 0)
		SelectRow(row, false);
}

void BColumnListView::Deselect(BRow* row)
{
	if (fRows.IndexOf(row) < 0 || !row->IsSelected())
		return;
	row->_SetSelected(false);
	InvalidateRow(row);
	SelectionDidChange();
}

void BColumnListView::DeselectAll()
{
	SelectRow(nullptr, true);
}

void BColumnListView::SetFocusRow(int32 index, bool select)
{
	SetFocusRow(fRows.RowAt(index), select);
}

// A null row clears both focus and anchor; a row from outside the list is ignored. The old and the
// new row are both redrawn, since the outline moves from one to the other.
void BColumnListView::SetFocusRow(BRow* row, bool select)
{
	if (row != nullptr && fRows.IndexOf(row) < 0)
		return;
	if (fFocusRow != nullptr)
		InvalidateRow(fFocusRow);
	fFocusRow = row;
	fAnchorRow = row;
	if (row != nullptr) {
		InvalidateRow(row);
		if (select)
			SelectRow(row, true);
	}
}

void BColumnListView::SelectionChanged()
{}

// The hook runs first, then the message is sent if one is set.
void BColumnListView::SelectionDidChange()
{
	SelectionChanged();
	if (fSelectionMessage != nullptr)
		SendFrom(fSelectionMessage, static_cast<BView*>(this));
}

void BColumnListView::SetSelectionMessage(BMessage* message)
{
	// The list owns the message: a replaced one is deleted here, the last one in the destructor.
	delete fSelectionMessage;
	fSelectionMessage = message;
}

void BColumnListView::ItemInvoked()
{
	if (Message() != nullptr)
		SendFrom(Message(), static_cast<BView*>(this));
}

// Moves the focus for the keyboard and scrolls it into view. The index is clamped, so Up on row 0
// stays there and Down on the last row does too.
void BColumnListView::MoveFocus(int32 index, bool extend)
{
	if (fRows.CountRows() == 0)
		return;
	index = std::clamp(index, int32(0), fRows.CountRows() - 1);
	BRow* row = fRows.RowAt(index);
	// The range runs from the unmoved anchor to the new focus. From row 3, Shift+Down twice
	// selects 3 to 5, and Shift+Up then shrinks it to 3 to 4. Without an anchor this is a plain
	// move.
	if (extend && fSelectionMode == B_MULTIPLE_SELECTION_LIST && fAnchorRow != nullptr) {
		int32 anchor = fRows.IndexOf(fAnchorRow);
		for (int32 k = 0; k < fRows.CountRows(); k++) {
			bool inside = k >= std::min(anchor, index) && k <= std::max(anchor, index);
			if (inside)
				AddToSelection(fRows.RowAt(k));
			else
				Deselect(fRows.RowAt(k));
		}
		if (fFocusRow != nullptr)
			InvalidateRow(fFocusRow);
		fFocusRow = row;
		InvalidateRow(row);
	} else {
		SetFocusRow(row, true);
	}
	ScrollTo(row);
}

void BColumnListView::KeyDown(const char* bytes, int32 numBytes)
{
	if (numBytes < 1) {
		BView::KeyDown(bytes, numBytes);
		return;
	}
	BMessage* message = Window() != nullptr ? Window()->CurrentMessage() : nullptr;
	uint32 mods = message != nullptr ? uint32(message->GetInt32("modifiers", 0)) : 0;
	bool extend = (mods & B_SHIFT_KEY) != 0;
	int32 current = fFocusRow != nullptr ? fRows.IndexOf(fFocusRow) : -1;
	BRect rect;
	float page = fArea->Bounds().Height();
	switch (uint8(bytes[0])) {
	case B_UP_ARROW:
		MoveFocus(current < 0 ? 0 : current - 1, extend);
		break;
	case B_DOWN_ARROW:
		MoveFocus(current < 0 ? 0 : current + 1, extend);
		break;
	case B_HOME:
		MoveFocus(0, extend);
		break;
	case B_END:
		MoveFocus(fRows.CountRows() - 1, extend);
		break;
	case B_PAGE_UP:
	case B_PAGE_DOWN: {
		// Pages by distance, not by a number of rows, so rows of different heights work. With rows
		// 20 high and a page of 200, row 3 at y 60 leads to y 260, row 13. Past the last row the
		// lookup gives null and the last row is taken.
		float y = 0;
		if (GetRowRect(fFocusRow, &rect))
			y = rect.top;
		y += uint8(bytes[0]) == B_PAGE_UP ? -page : page;
		BRow* target = RowAt(BPoint(0, std::max(y, 0.0f)));
		int32 index = target != nullptr
			? fRows.IndexOf(target)
			: (uint8(bytes[0]) == B_PAGE_UP ? 0 : fRows.CountRows() - 1);
		MoveFocus(index, extend);
		break;
	}
	case B_ENTER:
		if (fFocusRow != nullptr || CurrentSelection() != nullptr)
			ItemInvoked();
		break;
	default:
		BView::KeyDown(bytes, numBytes);
		break;
	}
}

void BColumnListView::MakeFocus(bool focus)
{
	BView::MakeFocus(focus);
	// The focus shows in two views: the border here and the selection and outline in the row area.
	Invalidate();
	fArea->Invalidate();
}

void BColumnListView::WindowActivated(bool active)
{
	BView::WindowActivated(active);
	fActive = active;
	// Only the list with the focus looks different in an active window (its
	// border and selection colour): the others are not drawn again.
	if (IsFocus()) {
		Invalidate();
		fArea->Invalidate();
	}
}
