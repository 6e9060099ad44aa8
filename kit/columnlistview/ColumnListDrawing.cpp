// BColumnListView: the border, the header, the rows, and the pointer in
// them.

#include "ColumnListView.h"

#include "ColumnHeaderView.h"
#include "ColumnRowArea.h"
#include <ControlLook.h>
#include <Font.h>
#include <Message.h>
#include <MenuItem.h>
#include <PopUpMenu.h>
#include <ScrollBar.h>
#include <Window.h>

#include <algorithm>
#include <cmath>

void BColumnListView::Draw(BRect)
{
	bool focused = IsFocus() && fActive;
	be_control_look->DrawBorder(this, Bounds(), fBorder, focused);
	// The square where the two scroll bars would meet.
	if (fHorizontalBar != nullptr) {
		// The horizontal bar gives the square its top and bottom, the vertical bar its right side.
		// Without a horizontal bar the vertical one reaches the bottom and leaves no square.
		BRect corner = fHorizontalBar->Frame();
		corner.left = corner.right + 1;
		corner.right = fVerticalBar->Frame().right;
		SetHighColor(ui_color(B_PANEL_BACKGROUND_COLOR));
		FillRect(corner);
	}
}

// Paints into the header view when ColumnHeaderView::Draw asks for it. The background is filled
// here because that view has a transparent view colour and so nothing clears it beforehand.
void BColumnListView::_DrawHeader(BView* header, BRect updateRect)
{
	BRect bounds = header->Bounds();
	header->SetHighColor(fColors[B_COLOR_HEADER_BACKGROUND]);
	header->FillRect(updateRect);
	header->SetFont(be_plain_font);
	rgb_color shine = fColors[B_COLOR_SEPARATOR_BORDER];
	rgb_color shadow = fColors[B_COLOR_SEPARATOR_LINE];

	for (BColumn* column : fColumns) {
		float left, right;
		// Edges are inclusive, so a column of width 0 at x 100 has its right edge at 99 and is
		// left out, as hidden columns are.
		if (!GetColumnEdges(column, &left, &right) || right < left)
			continue;
		BRect cell(left, bounds.top, right, bounds.bottom);
		if (!cell.Intersects(updateRect))
			continue;
		header->SetHighColor(shine);
		header->StrokeLine(cell.LeftTop(), BPoint(cell.right, cell.top));
		header->StrokeLine(cell.LeftTop(), cell.LeftBottom());
		header->SetHighColor(shadow);
		header->StrokeLine(BPoint(cell.right, cell.top), cell.RightBottom());
		header->StrokeLine(cell.LeftBottom(), cell.RightBottom());

		BRect title = cell.InsetByCopy(1, 1);
		const RowList::SortKey* key = fRows.KeyFor(column);
		bool sorted = key != nullptr && SortingEnabled();
		// Makes room for the sort triangle, which starts 10 pixels in from the right edge of the
		// cell.
		if (sorted && title.Width() > 16)
			title.right -= 10;
		if (column->ShowHeading() && title.IsValid()) {
			header->SetHighColor(fColors[B_COLOR_HEADER_TEXT]);
			header->SetLowColor(fColors[B_COLOR_HEADER_BACKGROUND]);
			column->DrawTitle(title, header);
		}
		if (sorted && cell.Width() > 16) {
			// The first key in full, the further ones paler.
			bool first = key == &fRows.Keys().front();
			header->SetHighColor(first ? make_color(80, 80, 80) : make_color(150, 150, 150));
			// The triangle is 6 pixels wide and 4 high. For a cell ending at 99 it runs from 89 to
			// 95 with its tip at 92, pointing up when ascending.
			float x = cell.right - 10;
			float y = std::floor((cell.top + cell.bottom) / 2);
			if (key->ascending)
				header->FillTriangle(BPoint(x, y + 2), BPoint(x + 6, y + 2), BPoint(x + 3, y - 2));
			else
				header->FillTriangle(BPoint(x, y - 2), BPoint(x + 6, y - 2), BPoint(x + 3, y + 2));
		}
	}
}

// Paints the rows that meet updateRect, then the empty space below them. Row positions come from
// fRowTops, so UpdateRowTops has to run before anything reads them.
void BColumnListView::_DrawRows(BView* area, BRect updateRect)
{
	UpdateRowTops();
	BRect bounds = area->Bounds();
	rgb_color background = fColors[B_COLOR_BACKGROUND];
	bool focused = IsFocus() && fActive;
	// A single selection list keeps the full selection colour without the focus; in the other mode
	// it changes to the non-focus colour.
	rgb_color selection = focused || fSelectionMode == B_SINGLE_SELECTION_LIST
		? fColors[B_COLOR_SELECTION]
		: fColors[B_COLOR_NON_FOCUS_SELECTION];
	area->SetFont(&fRowFont);

	int32 count = fRows.CountRows();
	float end = count > 0 ? fRowTops.back() : 0;
	if (count > 0 && updateRect.top < end) {
		// Finds the first top beyond the update's upper edge; the row before it holds that edge.
		// With tops 0, 20, 40, 60 and an edge at 25 the search stops at 40, index 2, so drawing
		// starts with row 1.
		auto it =
			std::upper_bound(fRowTops.begin(), fRowTops.end(), std::max(updateRect.top, 0.0f));
		int32 first = std::max(int32(it - fRowTops.begin()) - 1, int32(0));
		for (int32 index = first; index < count; index++) {
			float top = fRowTops[size_t(index)];
			if (top > updateRect.bottom)
				break;
			BRow* row = fRows.RowAt(index);
			BRect rowRect(bounds.left, top, bounds.right, fRowTops[size_t(index) + 1] - 1);
			rgb_color fill = row->IsSelected() ? selection : background;
			area->SetHighColor(fill);
			area->FillRect(rowRect & updateRect);
			rgb_color text =
				row->IsSelected() ? fColors[B_COLOR_SELECTION_TEXT] : fColors[B_COLOR_TEXT];
			for (BColumn* column : fColumns) {
				float left, right;
				if (!GetColumnEdges(column, &left, &right) || right < left)
					continue;
				BRect cell(left, rowRect.top, right, rowRect.bottom);
				if (!cell.Intersects(updateRect))
					continue;
				// Set again for each cell, so that colours left behind by one DrawField call do
				// not reach the next cell.
				area->SetHighColor(text);
				area->SetLowColor(fill);
				column->DrawField(row->GetField(column->LogicalFieldNum()), cell, area);
			}
			// Drawn after the cells, which would otherwise paint over the outline. It spans the
			// columns or the view, whichever is wider, like the rectangle from GetRowRect.
			if (row == fFocusRow && focused) {
				area->SetHighColor(keyboard_navigation_color());
				BRect outline(0, rowRect.top, std::max(_ColumnsWidth(), bounds.right + 1) - 1,
					rowRect.bottom);
				area->StrokeRect(outline);
			}
		}
	}
	// With no rows end is 0, so this fills the whole visible part of the update.
	if (updateRect.bottom >= end) {
		area->SetHighColor(background);
		area->FillRect(BRect(
			updateRect.left, std::max(end, updateRect.top), updateRect.right, updateRect.bottom));
	}
}

void BColumnListView::_RowAreaMouseDown(BPoint where)
{
	if (!IsFocus())
		MakeFocus(true);
	BMessage* message = Window() != nullptr ? Window()->CurrentMessage() : nullptr;
	int32 clicks = message != nullptr ? message->GetInt32("clicks", 1) : 1;
	int32 buttons = message != nullptr ? message->GetInt32("buttons", B_PRIMARY_MOUSE_BUTTON)
									   : B_PRIMARY_MOUSE_BUTTON;
	uint32 mods = message != nullptr ? uint32(message->GetInt32("modifiers", 0)) : 0;

	BRow* row = RowAt(where);
	if (row == nullptr) {
		DeselectAll();
		fLastClickRow = nullptr;
		return;
	}
	// Both clicks must hit the same row. Forgetting the row afterwards makes the third click of a
	// fast series an ordinary one instead of a second invocation.
	if (clicks >= 2 && row == fLastClickRow && (buttons & B_PRIMARY_MOUSE_BUTTON)) {
		ItemInvoked();
		fLastClickRow = nullptr;
		return;
	}
	fLastClickRow = row;
	bool multiple = fSelectionMode == B_MULTIPLE_SELECTION_LIST;
	// Selects from the anchor to the clicked row; with Command, rows outside that range keep their
	// selection. The anchor stays, so with anchor 2 a Shift click on 5 selects 2 to 5 and a
	// following one on 3 leaves 2 to 3.
	if (multiple && (mods & B_SHIFT_KEY) && fAnchorRow != nullptr) {
		int32 anchor = IndexOf(fAnchorRow);
		int32 index = IndexOf(row);
		for (int32 k = 0; k < CountRows(); k++) {
			if (k >= std::min(anchor, index) && k <= std::max(anchor, index))
				AddToSelection(RowAt(k));
			else if (!(mods & B_COMMAND_KEY))
				Deselect(RowAt(k));
		}
		if (fFocusRow != nullptr)
			InvalidateRow(fFocusRow);
		// Set directly, because SetFocusRow would move the anchor as well.
		fFocusRow = row;
		InvalidateRow(row);
		return;
	}
	if (multiple && (mods & B_COMMAND_KEY)) {
		if (row->IsSelected())
			Deselect(row);
		else
			AddToSelection(row);
		if (fFocusRow != nullptr)
			InvalidateRow(fFocusRow);
		// The clicked row becomes the anchor even when the click has just deselected it.
		fFocusRow = fAnchorRow = row;
		InvalidateRow(row);
		return;
	}
	SetFocusRow(row, true);
}

void BColumnListView::_RowAreaMouseUp(BPoint)
{}

void BColumnListView::_ShowColumnMenu(BPoint screenWhere)
{
	// Radio mode is off, so that several columns can be marked at once.
	BPopUpMenu* menu = new BPopUpMenu("columns", false, false);
	for (BColumn* column : fColumns) {
		char name[256];
		column->GetColumnName(name, sizeof(name));
		// A column without a name (and no room to show it) stays out.
		if (name[0] == '\0' && column->MaxWidth() <= 0)
			continue;
		// Carries the field number rather than a pointer or position, so MessageReceived can look
		// the column up again if the columns have changed while the menu was open.
		BMessage* message = new BMessage(kToggleColumn);
		message->AddInt32("field", column->LogicalFieldNum());
		BMenuItem* item = new BMenuItem(name[0] != '\0' ? name : "-", message);
		item->SetMarked(column->IsVisible());
		menu->AddItem(item);
	}
	menu->SetTargetForItems(this);
	// The menu runs asynchronously and outlives this call, so it has to delete itself, along with
	// its items and their messages.
	menu->SetAsyncAutoDestruct(true);
	menu->Go(screenWhere, true, false, true);
}
