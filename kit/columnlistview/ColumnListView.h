#pragma once
// BColumnListView: rows of typed fields shown in columns, with a header
// that sorts (click; Shift-click adds a key; clicking a key again reverses
// it), resizes and moves columns by dragging, and hides or shows them from
// its context menu. The layout and the sort keys survive in SaveState.
//
// Columns are addressed two ways: by display position (ColumnAt, the order
// the user sees) and by logical field index (the index given to AddColumn,
// which is also the index of the field each row holds for it).
//
// The list owns its columns and its rows (Clear and the destructor delete
// rows; RemoveRow hands one back). With sorting on, a row added later goes
// straight to its sorted place; the list is sorted by its first column,
// ascending, until told otherwise.
//
// The list view itself takes the keyboard focus (its inner views pass
// clicks on to it), so CurrentFocus() answers the list.
//
// Threading: the window's; workers add rows with the window locked. Each
// added row redraws only from its place down.

#include "Column.h"
#include "ColumnTypes.h"
#include "Field.h"
#include <Font.h>
#include <ListView.h>
#include "Row.h"
#include "RowList.h"

#include <Invoker.h>
#include <View.h>

#include <vector>

class BMessage;
class BScrollBar;
class ColumnHeaderView;
class ColumnRowArea;

enum ColumnListViewColor {
	B_COLOR_BACKGROUND = 0,
	B_COLOR_TEXT,
	B_COLOR_ROW_DIVIDER,
	B_COLOR_SELECTION,
	B_COLOR_SELECTION_TEXT,
	B_COLOR_NON_FOCUS_SELECTION,
	B_COLOR_EDIT_BACKGROUND,
	B_COLOR_EDIT_TEXT,
	B_COLOR_HEADER_BACKGROUND,
	B_COLOR_HEADER_TEXT,
	B_COLOR_SEPARATOR_LINE,
	B_COLOR_SEPARATOR_BORDER,
	B_COLOR_TOTAL
};

class BColumnListView
	: public BView
	, public BInvoker {
public:
	BColumnListView(BRect rect, const char* name, uint32 resizingMode, uint32 flags,
		border_style border = B_NO_BORDER, bool showHorizontalScrollbar = true);
	~BColumnListView() override;

	void AttachedToWindow() override;
	void Draw(BRect updateRect) override;
	void FrameResized(float width, float height) override;
	void KeyDown(const char* bytes, int32 numBytes) override;
	void MakeFocus(bool focus = true) override;
	void WindowActivated(bool active) override;
	void MessageReceived(BMessage* message) override;

	// Columns. The list takes ownership.
	void AddColumn(BColumn* column, int32 logicalFieldIndex);
	void MoveColumn(BColumn* column, int32 index);
	void RemoveColumn(BColumn* column);
	int32 CountColumns() const { return int32(fColumns.size()); }
	// By display position.
	BColumn* ColumnAt(int32 index) const;
	BColumn* ColumnAt(BPoint point) const;
	// By logical field index.
	BColumn* ColumnForField(int32 logicalFieldIndex) const;
	int32 IndexOfColumn(const BColumn* column) const;
	void SetColumnVisible(BColumn* column, bool visible);
	void SetColumnVisible(int32 logicalFieldIndex, bool visible);
	bool IsColumnVisible(int32 logicalFieldIndex) const;

	// Sorting.
	void SetSortingEnabled(bool enabled);
	bool SortingEnabled() const { return fRows.SortingEnabled(); }
	void SetSortColumn(BColumn* column, bool add, bool ascending);
	void ClearSortColumns();
	int32 CountSortColumns() const { return int32(fRows.Keys().size()); }
	// Key n, or nullptr.
	BColumn* SortColumnAt(int32 n, bool* ascending = nullptr) const;

	// Rows, in display order. The list takes ownership.
	void AddRow(BRow* row, BRow* parent = nullptr);
	void AddRow(BRow* row, int32 index, BRow* parent = nullptr);
	void RemoveRow(BRow* row);
	// A row's fields changed: redraw it (and move it, when it sorts
	// elsewhere now).
	void UpdateRow(BRow* row);
	void Clear();
	// The font the rows are drawn in (the plain font until set) and the
	// height every row takes with it.
	void SetRowFont(const BFont& font, float rowHeight);
	const BFont& RowFont() const { return fRowFont; }
	int32 CountRows(BRow* parent = nullptr) const;
	BRow* RowAt(int32 index, BRow* parent = nullptr) const;
	// Row area coordinates (see RowAreaView()).
	BRow* RowAt(BPoint point) const;
	int32 IndexOf(BRow* row) const;
	bool GetRowRect(const BRow* row, BRect* outRect) const;

	// Selection and focus row.
	void SetSelectionMode(list_view_type type);
	list_view_type SelectionMode() const { return fSelectionMode; }
	// The first selected row after lastSelected (from the top when null).
	BRow* CurrentSelection(BRow* lastSelected = nullptr) const;
	void AddToSelection(BRow* row);
	void Deselect(BRow* row);
	void DeselectAll();
	BRow* FocusRow() const { return fFocusRow; }
	void SetFocusRow(int32 index, bool select = false);
	void SetFocusRow(BRow* row, bool select = false);
	using BView::ScrollTo;
	void ScrollTo(const BRow* row);
	virtual void SelectionChanged();
	virtual void ItemInvoked();
	void SetInvocationMessage(BMessage* message) { SetMessage(message); }
	BMessage* InvocationMessage() const { return Message(); }
	uint32 InvocationCommand() const { return Command(); }
	// Takes ownership.
	void SetSelectionMessage(BMessage* message);
	BMessage* SelectionMessage() const { return fSelectionMessage; }

	// Looks.
	void SetColor(ColumnListViewColor which, rgb_color color);
	rgb_color Color(ColumnListViewColor which) const;

	// Layout state: the columns in display order with "ID", "width" and
	// "visible", then "sortingenabled", then "sortID" and "sortascending"
	// per sort key. LoadState skips what it does not understand.
	void SaveState(BMessage* archive);
	void LoadState(BMessage* archive);

	// The inner view that shows the rows (point arguments are in its
	// coordinates).
	BView* RowAreaView() const;
	BView* HeaderView() const;
	// The x range a column takes in row area coordinates (the reverse of
	// ColumnAt(BPoint)); false for a hidden column or one not in the list.
	bool GetColumnEdges(const BColumn* column, float* left, float* right) const;
	// The height of the header above the rows.
	float HeaderHeight() const;

protected:
	BHandler* DefaultTarget() const override;

private:
	// A column reports its changes; the inner views pass their drawing
	// and input on.
	friend class BColumn;
	friend class ColumnHeaderView;
	friend class ColumnRowArea;

	void _ColumnChanged(BColumn* column);
	void _DrawRows(BView* area, BRect updateRect);
	void _DrawHeader(BView* header, BRect updateRect);
	void _RowAreaMouseDown(BPoint where);
	void _RowAreaMouseUp(BPoint where);
	void _HeaderClicked(BColumn* column, bool addKey);
	void _ShowColumnMenu(BPoint screenWhere);
	float _ColumnsWidth() const;

	enum : uint32 { kToggleColumn = 0x5F434C54 }; // '_CLT'

	void LayoutChildren();
	void UpdateRowTops() const;
	void UpdateScrollBars();
	void InvalidateRowsFrom(int32 index);
	void InvalidateRow(const BRow* row);
	void SelectRow(BRow* row, bool exclusive);
	void SelectionDidChange();
	void MoveFocus(int32 index, bool extend);
	BRect ContentRect() const;

	std::vector<BColumn*> fColumns; // display order
	RowList fRows;
	mutable std::vector<float> fRowTops;
	mutable size_t fRowTopsValid = 0;
	border_style fBorder;
	bool fShowHorizontalScrollbar;
	list_view_type fSelectionMode = B_MULTIPLE_SELECTION_LIST;
	BRow* fFocusRow = nullptr;
	BRow* fAnchorRow = nullptr;
	BRow* fLastClickRow = nullptr;
	BMessage* fSelectionMessage = nullptr;
	rgb_color fColors[B_COLOR_TOTAL];
	bool fActive = false;
	ColumnHeaderView* fHeader;
	ColumnRowArea* fArea;
	BFont fRowFont;
	BScrollBar* fVerticalBar;
	BScrollBar* fHorizontalBar = nullptr;
};
