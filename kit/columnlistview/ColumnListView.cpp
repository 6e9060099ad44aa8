// BColumnListView: construction, columns, sorting and rows. Selection and
// the keyboard are in ColumnListSelection.cpp, the saved state in
// ColumnListState.cpp, drawing and the pointer in ColumnListDrawing.cpp.

#include "ColumnListView.h"

#include "ColumnHeaderView.h"
#include "ColumnRowArea.h"
#include <Font.h>
#include <Message.h>
#include <ScrollBar.h>
#include <Window.h>

#include <algorithm>
#include <cmath>

namespace {

float BorderWidth(border_style border)
{
	return border == B_FANCY_BORDER ? 2 : border == B_PLAIN_BORDER ? 1 : 0;
}

} // namespace

BColumnListView::BColumnListView(BRect rect, const char* name, uint32 resizingMode, uint32 flags,
	border_style border, bool showHorizontalScrollbar)
	: BView(rect, name, resizingMode, flags | B_WILL_DRAW | B_FRAME_EVENTS), fBorder(border),
	  fShowHorizontalScrollbar(showHorizontalScrollbar)
{
	SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	fColors[B_COLOR_BACKGROUND] = make_color(255, 255, 255);
	fColors[B_COLOR_TEXT] = make_color(0, 0, 0);
	fColors[B_COLOR_ROW_DIVIDER] = make_color(240, 240, 240);
	fColors[B_COLOR_SELECTION] = make_color(180, 180, 180);
	fColors[B_COLOR_SELECTION_TEXT] = make_color(0, 0, 0);
	fColors[B_COLOR_NON_FOCUS_SELECTION] = make_color(210, 210, 210);
	fColors[B_COLOR_EDIT_BACKGROUND] = make_color(255, 255, 255);
	fColors[B_COLOR_EDIT_TEXT] = make_color(0, 0, 0);
	fColors[B_COLOR_HEADER_BACKGROUND] = ui_color(B_PANEL_BACKGROUND_COLOR);
	fColors[B_COLOR_HEADER_TEXT] = make_color(0, 0, 0);
	fColors[B_COLOR_SEPARATOR_LINE] = make_color(150, 150, 150);
	fColors[B_COLOR_SEPARATOR_BORDER] = make_color(255, 255, 255);

	BRect content = ContentRect();
	float bar = B_V_SCROLL_BAR_WIDTH;
	// The header, rows and vertical bar share the space above the horizontal bar, if there is one.
	// The vertical bar stands beside the header too, not just beside the rows.
	float bottom = content.bottom - (showHorizontalScrollbar ? B_H_SCROLL_BAR_HEIGHT : 0);
	// The header has to exist before the row area, which is given a pointer to it.
	fHeader = new ColumnHeaderView(this,
		BRect(content.left, content.top, content.right - bar, content.top + HeaderHeight() - 1));
	fArea = new ColumnRowArea(this,
		BRect(content.left, content.top + HeaderHeight(), content.right - bar, bottom), fHeader);
	fVerticalBar =
		new BScrollBar(BRect(content.right - bar + 1, content.top, content.right, bottom), "_VSB_",
			fArea, 0, 0, B_VERTICAL);
	AddChild(fHeader);
	AddChild(fArea);
	AddChild(fVerticalBar);
	if (showHorizontalScrollbar) {
		fHorizontalBar =
			new BScrollBar(BRect(content.left, bottom + 1, content.right - bar, content.bottom),
				"_HSB_", fArea, 0, 0, B_HORIZONTAL);
		AddChild(fHorizontalBar);
	}
}

// Rows, columns and the selection message belong to the list and are deleted here. The header, row
// area and scroll bars are child views, which BView deletes.
BColumnListView::~BColumnListView()
{
	for (BRow* row : fRows.TakeAll())
		delete row;
	for (BColumn* column : fColumns)
		delete column;
	delete fSelectionMessage;
}

BRect BColumnListView::ContentRect() const
{
	BRect bounds = Bounds();
	float inset = BorderWidth(fBorder);
	return bounds.InsetByCopy(inset, inset);
}

float BColumnListView::HeaderHeight() const
{
	return be_plain_font->LineHeight() + 6;
}

BView* BColumnListView::RowAreaView() const
{
	return fArea;
}

BView* BColumnListView::HeaderView() const
{
	return fHeader;
}

BHandler* BColumnListView::DefaultTarget() const
{
	return Window();
}

void BColumnListView::AttachedToWindow()
{
	BView::AttachedToWindow();
	// WindowActivated reports changes, so the state at the time of attaching has to be read here.
	fActive = Window()->IsActive();
	UpdateScrollBars();
}

void BColumnListView::FrameResized(float width, float height)
{
	BView::FrameResized(width, height);
	UpdateScrollBars();
	Invalidate();
}

// #pragma mark - columns

void BColumnListView::AddColumn(BColumn* column, int32 logicalFieldIndex)
{
	// Refusing a column that is already present keeps each column in the list once, which the
	// destructor relies on to delete it once.
	if (column == nullptr || IndexOfColumn(column) >= 0)
		return;
	column->_Attach(this, logicalFieldIndex);
	fColumns.push_back(column);
	// Until told otherwise, the first column sorts, ascending.
	if (fColumns.size() == 1 && fRows.Keys().empty())
		fRows.SetSortColumn(column, false, true);
	_ColumnChanged(column);
}

void BColumnListView::MoveColumn(BColumn* column, int32 index)
{
	int32 current = IndexOfColumn(column);
	if (current < 0)
		return;
	// The index is the position the column has afterwards, so the last valid one is CountColumns()
	// - 1. Larger and negative values go to the nearest end.
	index = std::clamp(index, int32(0), CountColumns() - 1);
	if (index == current)
		return;
	fColumns.erase(fColumns.begin() + current);
	fColumns.insert(fColumns.begin() + index, column);
	_ColumnChanged(column);
}

// Takes the column out without deleting it, so it is the caller's from then on. The sort keys hold
// column pointers and have to forget it too. It keeps its field number while detached.
void BColumnListView::RemoveColumn(BColumn* column)
{
	int32 index = IndexOfColumn(column);
	if (index < 0)
		return;
	fColumns.erase(fColumns.begin() + index);
	fRows.ForgetColumn(column);
	column->_Attach(nullptr, column->LogicalFieldNum());
	_ColumnChanged(nullptr);
}

BColumn* BColumnListView::ColumnAt(int32 index) const
{
	if (index < 0 || index >= CountColumns())
		return nullptr;
	return fColumns[size_t(index)];
}

// Looks at x alone, in the row area's and header's coordinates; hidden columns are passed over.
BColumn* BColumnListView::ColumnAt(BPoint point) const
{
	for (BColumn* column : fColumns) {
		float left, right;
		if (GetColumnEdges(column, &left, &right) && point.x >= left && point.x <= right)
			return column;
	}
	return nullptr;
}

BColumn* BColumnListView::ColumnForField(int32 logicalFieldIndex) const
{
	for (BColumn* column : fColumns) {
		if (column->LogicalFieldNum() == logicalFieldIndex)
			return column;
	}
	return nullptr;
}

int32 BColumnListView::IndexOfColumn(const BColumn* column) const
{
	auto it = std::find(fColumns.begin(), fColumns.end(), column);
	return it == fColumns.end() ? -1 : int32(it - fColumns.begin());
}

void BColumnListView::SetColumnVisible(BColumn* column, bool visible)
{
	if (column != nullptr)
		column->SetVisible(visible);
}

void BColumnListView::SetColumnVisible(int32 logicalFieldIndex, bool visible)
{
	SetColumnVisible(ColumnForField(logicalFieldIndex), visible);
}

bool BColumnListView::IsColumnVisible(int32 logicalFieldIndex) const
{
	BColumn* column = ColumnForField(logicalFieldIndex);
	return column != nullptr && column->IsVisible();
}

// Adds up the widths of the visible columns to the left. With widths 100, 50 (hidden) and 80, the
// third column gets 0 + 100 = 100 and 179, both inclusive. For a hidden or unknown column it
// returns false and leaves the outputs unset, so callers must test the result.
bool BColumnListView::GetColumnEdges(const BColumn* column, float* left, float* right) const
{
	float x = 0;
	for (BColumn* each : fColumns) {
		if (!each->IsVisible())
			continue;
		if (each == column) {
			*left = x;
			*right = x + each->Width() - 1;
			return true;
		}
		x += each->Width();
	}
	return false;
}

float BColumnListView::_ColumnsWidth() const
{
	float width = 0;
	for (BColumn* column : fColumns) {
		if (column->IsVisible())
			width += column->Width();
	}
	return width;
}

// Redraws everything whichever column changed, since a new width, place or visibility also shifts
// the columns to its right.
void BColumnListView::_ColumnChanged(BColumn*)
{
	fHeader->Invalidate();
	fArea->Invalidate();
	UpdateScrollBars();
}

// #pragma mark - sorting

void BColumnListView::SetSortingEnabled(bool enabled)
{
	fRows.SetSortingEnabled(enabled);
	// A new order puts rows of different heights at other places, so all tops have to be worked
	// out again.
	fRowTopsValid = 0;
	fHeader->Invalidate();
	fArea->Invalidate();
}

void BColumnListView::SetSortColumn(BColumn* column, bool add, bool ascending)
{
	if (IndexOfColumn(column) < 0)
		return;
	fRows.SetSortColumn(column, add, ascending);
	fRowTopsValid = 0;
	fHeader->Invalidate();
	fArea->Invalidate();
}

void BColumnListView::ClearSortColumns()
{
	fRows.ClearSortKeys();
	fHeader->Invalidate();
}

BColumn* BColumnListView::SortColumnAt(int32 n, bool* ascending) const
{
	if (n < 0 || n >= CountSortColumns())
		return nullptr;
	const RowList::SortKey& key = fRows.Keys()[size_t(n)];
	if (ascending != nullptr)
		*ascending = key.ascending;
	return key.column;
}

void BColumnListView::_HeaderClicked(BColumn* column, bool addKey)
{
	if (column == nullptr || !SortingEnabled() || !column->IsSortable())
		return;
	// This points into the list of keys, so the direction is copied out before SetSortColumn
	// changes that list.
	const RowList::SortKey* key = fRows.KeyFor(column);
	bool ascending = true;
	if (addKey) {
		// Shift: a further key, or the other direction for a key already in.
		if (key != nullptr)
			ascending = !key->ascending;
		SetSortColumn(column, true, ascending);
		return;
	}
	// A click on the first key reverses it; on any other column, that
	// column alone sorts, ascending.
	if (key != nullptr && key == &fRows.Keys().front())
		ascending = !key->ascending;
	SetSortColumn(column, false, ascending);
	// Sorting may have carried the focus row out of view.
	if (fFocusRow != nullptr)
		ScrollTo(fFocusRow);
}

// #pragma mark - rows

void BColumnListView::SetRowFont(const BFont& font, float rowHeight)
{
	// The height is given to the rows now in the list; rows added later keep their own.
	fRowFont = font;
	for (BRow* row : fRows.Rows())
		row->SetHeight(rowHeight);
	fRowTopsValid = 0;
	fArea->Invalidate();
}

// Brings the cached row positions up to date. fRowTops[k] is the top of row k, and one extra entry
// at the end holds the total height: heights 20, 20, 30 give 0, 20, 40, 70. fRowTopsValid counts
// the leading rows already added up, so code that changes row k lowers it to k at most, and the
// sum resumes there.
void BColumnListView::UpdateRowTops() const
{
	const std::vector<BRow*>& rows = fRows.Rows();
	// Even an empty list gets one entry, 0, so back() can be read after this call.
	if (fRowTops.size() != rows.size() + 1) {
		fRowTops.resize(rows.size() + 1);
		fRowTopsValid = std::min(fRowTopsValid, rows.size());
	}
	if (fRowTopsValid >= rows.size())
		return;
	if (fRowTopsValid == 0)
		fRowTops[0] = 0;
	// Counting a height below 1 as 1 keeps the tops rising, so the binary searches find a single
	// row for a position.
	for (size_t k = fRowTopsValid; k < rows.size(); k++)
		fRowTops[k + 1] = fRowTops[k] + std::max(rows[k]->Height(), 1.0f);
	fRowTopsValid = rows.size();
}

void BColumnListView::AddRow(BRow* row, BRow* parent)
{
	AddRow(row, -1, parent);
}

// The parent is ignored, as the list is flat. The row may land elsewhere than index, so the
// position returned by Add is the one used below; a negative one means the row was not added.
void BColumnListView::AddRow(BRow* row, int32 index, BRow*)
{
	int32 at = fRows.Add(row, index);
	if (at < 0)
		return;
	// Lowered before InvalidateRowsFrom, which brings the tops up to date and reads them. The
	// minimum keeps a lower mark left by an earlier change.
	fRowTopsValid = std::min(fRowTopsValid, size_t(at));
	InvalidateRowsFrom(at);
	UpdateScrollBars();
}

// Takes the row out without deleting it. The focus, anchor and last click pointers are cleared if
// they name it, because the caller may delete it next. The notification comes last, when the list
// no longer holds the row.
void BColumnListView::RemoveRow(BRow* row)
{
	int32 index = fRows.IndexOf(row);
	if (index < 0)
		return;
	bool wasSelected = row->IsSelected();
	InvalidateRowsFrom(index);
	fRows.Remove(row);
	fRowTopsValid = std::min(fRowTopsValid, size_t(index));
	if (fFocusRow == row)
		fFocusRow = nullptr;
	if (fAnchorRow == row)
		fAnchorRow = nullptr;
	if (fLastClickRow == row)
		fLastClickRow = nullptr;
	UpdateScrollBars();
	if (wasSelected)
		SelectionDidChange();
}

void BColumnListView::UpdateRow(BRow* row)
{
	int32 index = fRows.IndexOf(row);
	if (index < 0)
		return;
	// A row whose new values sort elsewhere moves there.
	BRow* before = fRows.RowAt(index - 1);
	BRow* after = fRows.RowAt(index + 1);
	// Comparing with the two neighbours is enough as long as the other rows are in order. At
	// either end of the list there is just one to compare with.
	bool outOfOrder = SortingEnabled()
		&& ((before != nullptr && fRows.Compare(before, row) > 0)
			|| (after != nullptr && fRows.Compare(row, after) > 0));
	if (!outOfOrder) {
		InvalidateRow(row);
		return;
	}
	// The row is taken out and put back through fRows, not RemoveRow, so focus and anchor stay on
	// it and no notification is sent. Its selection is saved here and restored after the move.
	bool selected = row->IsSelected();
	InvalidateRowsFrom(index);
	fRows.Remove(row);
	int32 at = fRows.Add(row);
	row->_SetSelected(selected);
	// Rows between the old and the new place have shifted, so the tops count as valid only up to
	// the lower one: for a move from 8 to 3, up to row 3.
	fRowTopsValid = std::min(fRowTopsValid, size_t(std::min(index, at)));
	InvalidateRowsFrom(at);
}

void BColumnListView::Clear()
{
	// Read before the rows are deleted, since the notification at the end depends on it.
	bool hadSelection = CurrentSelection() != nullptr;
	for (BRow* row : fRows.TakeAll())
		delete row;
	fRowTopsValid = 0;
	// These would otherwise point at deleted rows.
	fFocusRow = fAnchorRow = fLastClickRow = nullptr;
	fArea->Invalidate();
	UpdateScrollBars();
	if (hadSelection)
		SelectionDidChange();
}

int32 BColumnListView::CountRows(BRow*) const
{
	return fRows.CountRows();
}

BRow* BColumnListView::RowAt(int32 index, BRow*) const
{
	return fRows.RowAt(index);
}

BRow* BColumnListView::RowAt(BPoint point) const
{
	UpdateRowTops();
	if (point.y < 0 || point.y >= fRowTops.back())
		return nullptr;
	// A position on a row's top belongs to that row: with tops 0, 20, 40, y 20 stops the search at
	// 40, index 2, and gives row 1.
	auto it = std::upper_bound(fRowTops.begin(), fRowTops.end(), point.y);
	return fRows.RowAt(int32(it - fRowTops.begin()) - 1);
}

int32 BColumnListView::IndexOf(BRow* row) const
{
	return fRows.IndexOf(row);
}

bool BColumnListView::GetRowRect(const BRow* row, BRect* outRect) const
{
	int32 index = fRows.IndexOf(row);
	if (index < 0 || outRect == nullptr)
		return false;
	UpdateRowTops();
	// The rectangle reaches to the end of the columns or of the view, whichever is further, so the
	// space beside narrow columns is covered too.
	float right = std::max(_ColumnsWidth(), fArea->Bounds().right + 1) - 1;
	*outRect = BRect(0, fRowTops[size_t(index)], right, fRowTops[size_t(index) + 1] - 1);
	return true;
}

// Redraws from the top of a row down to the bottom of the view, as adding or removing a row shifts
// all those after it. An index equal to the row count means the space below the last row.
void BColumnListView::InvalidateRowsFrom(int32 index)
{
	UpdateRowTops();
	BRect bounds = fArea->Bounds();
	float top = fRowTops[size_t(std::clamp(index, int32(0), CountRows()))];
	if (top > bounds.bottom)
		return;
	fArea->Invalidate(BRect(bounds.left, std::max(top, bounds.top), bounds.right, bounds.bottom));
}

void BColumnListView::InvalidateRow(const BRow* row)
{
	BRect rect;
	if (GetRowRect(row, &rect))
		fArea->Invalidate(rect);
}

void BColumnListView::UpdateScrollBars()
{
	BRect bounds = fArea->Bounds();
	UpdateRowTops();
	float height = fRowTops.empty() ? 0 : fRowTops.back();
	// View bounds are inclusive, hence the 1. With rows 1000 high in total and 200 visible, the
	// range becomes 0 to 800 and the proportion 0.2.
	float visible = bounds.Height() + 1;
	fVerticalBar->SetRange(0, std::max(0.0f, height - visible));
	fVerticalBar->SetProportion(height > 0 ? std::min(1.0f, visible / height) : 1.0f);
	// The first row's height stands for all of them. A page is one such step less than the visible
	// height, so with 200 visible and rows 20 high it moves by 180 and keeps a row in sight.
	float step = fRows.CountRows() > 0 ? fRows.RowAt(0)->Height() : 16;
	fVerticalBar->SetSteps(step, std::max(visible - step, step));
	if (fHorizontalBar != nullptr) {
		float width = _ColumnsWidth();
		float shown = bounds.Width() + 1;
		fHorizontalBar->SetRange(0, std::max(0.0f, width - shown));
		fHorizontalBar->SetProportion(width > 0 ? std::min(1.0f, shown / width) : 1.0f);
		fHorizontalBar->SetSteps(10, std::max(shown - 10, 10.0f));
	}
}

// Scrolls no further than needed and leaves the horizontal position alone. A row above the view is
// put at the top, a row below it at the bottom: with a row ending at 459 and a view height of 199,
// the view starts at 260. A row already in full view causes no scrolling.
void BColumnListView::ScrollTo(const BRow* row)
{
	BRect rect;
	if (!GetRowRect(row, &rect))
		return;
	BRect bounds = fArea->Bounds();
	if (rect.top < bounds.top)
		fArea->ScrollTo(BPoint(bounds.left, rect.top));
	else if (rect.bottom > bounds.bottom)
		fArea->ScrollTo(BPoint(bounds.left, std::max(0.0f, rect.bottom - bounds.Height())));
}
