/*
 * Keeps the whole outline in fModel and shows its visible part as the rows of the base list view.
 * Edits change the model by full-list index, then Sync() hands the visible items to the base
 * class; appending at the end adds its single row directly instead. Latch clicks and arrow keys
 * start from a visible row and change the model through Expand() and Collapse().
 */
#include "OutlineListView.h"

#include "ListItem.h"
#include "list/OutlineModel.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kLatchWidth = 14;
constexpr float kLevelIndent = 12;

} // namespace

BOutlineListView::BOutlineListView(
	BRect frame, const char* name, list_view_type type, uint32 resizingMode, uint32 flags)
	: BListView(frame, name, type, resizingMode, flags), fModel(std::make_unique<OutlineModel>())
{}

BOutlineListView::~BOutlineListView() = default;

// Call this after a model change that may alter the visible rows; until then the base class still
// shows the old ones.
void BOutlineListView::Sync()
{
	_SetItems(fModel->Visible());
}

bool BOutlineListView::AddItem(BListItem* item)
{
	return AddItem(item, FullListCountItems());
}

bool BOutlineListView::AddItem(BListItem* item, int32 fullListIndex)
{
	if (fullListIndex < 0 || fullListIndex > FullListCountItems())
		return false;
	if (fullListIndex == FullListCountItems()) {
		// Filling from the top: no resync of the whole list per item.
		BListItem* previous = FullListItemAt(fullListIndex - 1);
		// Append() may give the previous item its first subitem, so the latch state is read before
		// the call and compared after it.
		const bool hadLatch = previous != nullptr && previous->HasSubitems();
		bool visible = false;
		if (!fModel->Append(item, &visible))
			return false;
		_UpdateItem(item);
		// Its latch appears; if shown, it is the last row shown.
		if (previous != nullptr && previous->HasSubitems() != hadLatch && LastItem() == previous)
			InvalidateItem(CountItems() - 1);
		// The row is added only after the check above, which needs the previous item to still be
		// the last row.
		if (visible)
			_AppendItem(item);
		return true;
	}
	if (!fModel->Add(item, fullListIndex))
		return false;
	_UpdateItem(item);
	Sync();
	return true;
}

// Walks the full list, not the rows, so that items hidden under a collapsed one are updated too.
void BOutlineListView::_UpdateAllItems()
{
	for (int32 i = 0; i < FullListCountItems(); i++)
		_UpdateItem(FullListItemAt(i));
}

bool BOutlineListView::AddUnder(BListItem* item, BListItem* superitem)
{
	if (!fModel->AddUnder(item, superitem))
		return false;
	_UpdateItem(item);
	Sync();
	return true;
}

bool BOutlineListView::RemoveItem(BListItem* item)
{
	return RemoveItem(FullListIndexOf(item)) != nullptr;
}

BListItem* BOutlineListView::RemoveItem(int32 fullListIndex)
{
	BListItem* item = fModel->Remove(fullListIndex);
	if (item == nullptr)
		return nullptr;
	// A selected item that leaves is deselected (and told) by the sync.
	Sync();
	return item;
}

bool BOutlineListView::RemoveItems(int32 fullListIndex, int32 count)
{
	if (fullListIndex < 0 || count < 0 || fullListIndex + count > FullListCountItems())
		return false;
	if (count == 0)
		return true;
	// One rebuild and one resync for the whole range.
	fModel->RemoveRange(fullListIndex, count);
	Sync();
	return true;
}

void BOutlineListView::MakeEmpty()
{
	// Deselects through the full list because hidden items are not among the base class's rows.
	// This has to come before Clear(), after which the model no longer lists them.
	for (int32 k = 0; k < fModel->CountFull(); k++)
		fModel->FullAt(k)->Deselect();
	fModel->Clear();
	BListView::MakeEmpty();
}

int32 BOutlineListView::FullListCountItems() const
{
	return fModel->CountFull();
}

BListItem* BOutlineListView::FullListItemAt(int32 fullListIndex) const
{
	return fModel->FullAt(fullListIndex);
}

int32 BOutlineListView::FullListIndexOf(const BListItem* item) const
{
	return fModel->FullIndexOf(item);
}

// Translates by way of the item, since row numbers and full-list indexes part once something is
// collapsed. With A collapsed over B and C and followed by D, a point on row 1 finds D, whose
// full-list index is 3.
int32 BOutlineListView::FullListIndexOf(BPoint point) const
{
	return FullListIndexOf(ItemAt(IndexOf(point)));
}

int32 BOutlineListView::FullListCurrentSelection(int32 n) const
{
	return FullListIndexOf(ItemAt(CurrentSelection(n)));
}

BListItem* BOutlineListView::Superitem(const BListItem* item) const
{
	return fModel->Superitem(item);
}

int32 BOutlineListView::CountItemsUnder(BListItem* item, bool oneLevelOnly) const
{
	return fModel->CountSubitems(item, oneLevelOnly);
}

BListItem* BOutlineListView::ItemUnderAt(BListItem* item, bool oneLevelOnly, int32 index) const
{
	return fModel->SubitemAt(item, index, oneLevelOnly);
}

void BOutlineListView::Expand(BListItem* item)
{
	// The model reports whether anything changed, so a call without effect costs no resync.
	if (fModel->Expand(item))
		Sync();
}

void BOutlineListView::Collapse(BListItem* item)
{
	if (fModel->Collapse(item))
		Sync();
}

bool BOutlineListView::IsExpanded(int32 fullListIndex) const
{
	BListItem* item = FullListItemAt(fullListIndex);
	return item != nullptr && item->IsExpanded();
}

// Labels start after the latch column at every level, with or without a latch: level 0 gives 14,
// level 2 gives 14 + 24 = 38.
float BOutlineListView::_ItemIndent(const BListItem* item) const
{
	return kLatchWidth + kLevelIndent * float(item->OutlineLevel());
}

// Takes a visible row index. BRect edges are inclusive, hence the + 1 and - 1. For a level 1 row
// with left 0, top 0 and bottom 19, left is 12 + 2 = 14, size is min(10, 20) = 10 and top is 5,
// which gives (14, 5, 23, 14).
BRect BOutlineListView::LatchRect(int32 index) const
{
	BListItem* item = ItemAt(index);
	if (item == nullptr || !item->HasSubitems())
		return BRect();
	BRect row = ItemFrame(index);
	float left = row.left + kLevelIndent * float(item->OutlineLevel()) + 2;
	float size = std::min(kLatchWidth - 4, row.Height() + 1);
	float top = std::floor(row.top + (row.Height() + 1 - size) / 2);
	return BRect(left, top, left + size - 1, top + size - 1);
}

void BOutlineListView::_DrawRowExtras(int32 index, BRect)
{
	BRect latch = LatchRect(index);
	if (!latch.IsValid())
		return;
	BListItem* item = ItemAt(index);
	SetHighColor(tint_color(ui_color(B_PANEL_BACKGROUND_COLOR), B_DARKEN_4_TINT));
	latch.InsetBy(2, 2);
	float midX = std::floor((latch.left + latch.right) / 2);
	float midY = std::floor((latch.top + latch.bottom) / 2);
	// An expanded item gets a triangle pointing down, a collapsed one a triangle pointing right.
	if (item->IsExpanded()) {
		FillTriangle(BPoint(latch.left, latch.top + 1), BPoint(latch.right, latch.top + 1),
			BPoint(midX, latch.bottom - 1));
	} else {
		FillTriangle(BPoint(latch.left + 1, latch.top), BPoint(latch.left + 1, latch.bottom),
			BPoint(latch.right - 1, midY));
	}
}

bool BOutlineListView::_PressedRow(int32 index, BPoint where)
{
	BRect latch = LatchRect(index);
	if (!latch.IsValid())
		return false;
	// The target is 2 pixels larger on each side than the latch rectangle. A press beyond it
	// returns false and toggles nothing.
	latch.InsetBy(-2, -2);
	if (!latch.Contains(where))
		return false;
	BListItem* item = ItemAt(index);
	if (item->IsExpanded())
		Collapse(item);
	else
		Expand(item);
	return true;
}

// Works on the first selected row. Left collapses an expanded superitem; on any other item it
// selects the superitem, if there is one. Both arrows return true even when nothing changes, while
// other keys or an empty selection return false.
bool BOutlineListView::_NavigationKey(uint32 key, uint32)
{
	BListItem* item = ItemAt(CurrentSelection());
	if (item == nullptr)
		return false;
	switch (key) {
	case B_RIGHT_ARROW:
		if (item->HasSubitems() && !item->IsExpanded())
			Expand(item);
		return true;
	case B_LEFT_ARROW:
		if (item->HasSubitems() && item->IsExpanded()) {
			Collapse(item);
		} else if (BListItem* super = Superitem(item)) {
			Select(IndexOf(super));
			ScrollToSelection();
		}
		return true;
	default:
		return false;
	}
}
