// BListView: items, geometry, drawing and selection; the pointer and the
// keyboard are in ListViewInput.cpp.

#include "ListView.h"

#include "ListItem.h"
#include <Message.h>
#include "ScrollBar.h"
#include "Window.h"

#include <algorithm>
#include <cmath>

BListView::BListView(
	BRect frame, const char* name, list_view_type type, uint32 resizingMode, uint32 flags)
	: BView(frame, name, resizingMode, flags), fListType(type)
{
	SetViewColor(ui_color(B_DOCUMENT_BACKGROUND_COLOR));
	SetLowColor(ui_color(B_DOCUMENT_BACKGROUND_COLOR));
}

BListView::~BListView()
{
	delete fSelectionMessage;
}

BHandler* BListView::DefaultTarget() const
{
	return Window();
}

void BListView::AttachedToWindow()
{
	BView::AttachedToWindow();
	UpdateScrollBar();
}

// #pragma mark - items

bool BListView::AddItem(BListItem* item)
{
	return AddItem(item, CountItems());
}

bool BListView::AddItem(BListItem* item, int32 index)
{
	if (item == nullptr || index < 0 || index > CountItems() || HasItem(item))
		return false;
	fItems.insert(fItems.begin() + index, item);
	// Tops up to and including index do not depend on the new item: after an insert at 2, fTops[0]
	// to fTops[2] still hold and only later ones are summed again.
	fTopsValid = std::min(fTopsValid, size_t(index));
	if (fAnchor >= index)
		fAnchor++;
	// Measure first: _InvalidateFrom() computes the tops from the item's height.
	_UpdateItem(item);
	_InvalidateFrom(index);
	UpdateScrollBar();
	// An item can arrive already selected, which changes the selection without a call to Select().
	if (item->IsSelected())
		SelectionDidChange();
	return true;
}

void BListView::SetFont(const BFont* font, uint32 mask)
{
	BView::SetFont(font, mask);
	_UpdateAllItems();
	_InvalidateFrom(0);
	UpdateScrollBar();
	Invalidate();
}

void BListView::_UpdateAllItems()
{
	for (BListItem* item : fItems)
		_UpdateItem(item);
}

// Skips the linear duplicate search of AddItem() and does not measure the item, so its height must
// be set before the call. The anchor needs no shift, as no row follows the new one.
void BListView::_AppendItem(BListItem* item)
{
	const int32 index = CountItems();
	fItems.push_back(item);
	fTopsValid = std::min(fTopsValid, size_t(index));
	_InvalidateFrom(index);
	UpdateScrollBar();
	if (item->IsSelected())
		SelectionDidChange();
}

void BListView::_UpdateItem(BListItem* item)
{
	BFont font;
	GetFont(&font);
	item->Update(this, &font);
}

bool BListView::RemoveItem(BListItem* item)
{
	return RemoveItem(IndexOf(item)) != nullptr;
}

BListItem* BListView::RemoveItem(int32 index)
{
	BListItem* item = ItemAt(index);
	if (item == nullptr)
		return nullptr;
	_InvalidateFrom(index);
	fItems.erase(fItems.begin() + index);
	fTopsValid = std::min(fTopsValid, size_t(index));
	// The anchor follows its item: with anchor 5, removing row 3 makes it 4, and removing row 5
	// clears it.
	if (fAnchor == index)
		fAnchor = -1;
	else if (fAnchor > index)
		fAnchor--;
	UpdateScrollBar();
	if (item->IsSelected()) {
		// The item leaves unselected, so adding it again does not bring an old selection along.
		// The notification comes last because it reads the selection from the finished list.
		item->Deselect();
		SelectionDidChange();
	}
	return item;
}

bool BListView::RemoveItems(int32 index, int32 count)
{
	if (index < 0 || count < 0 || index + count > CountItems())
		return false;
	if (count == 0)
		return true;
	_InvalidateFrom(index);
	bool lostSelection = false;
	for (int32 k = index; k < index + count; k++) {
		BListItem* item = fItems[size_t(k)];
		if (item->IsSelected()) {
			item->Deselect();
			lostSelection = true;
		}
	}
	// One erase for the range, not one per item.
	fItems.erase(fItems.begin() + index, fItems.begin() + index + count);
	fTopsValid = std::min(fTopsValid, size_t(index));
	// Removing rows 2 to 4 turns anchor 6 into 3, clears anchor 3 and leaves anchor 1 alone.
	if (fAnchor >= index + count)
		fAnchor -= count;
	else if (fAnchor >= index)
		fAnchor = -1;
	UpdateScrollBar();
	if (lostSelection)
		SelectionDidChange();
	return true;
}

void BListView::MakeEmpty()
{
	// Must be read before the loop clears the flags, or the change would go unreported.
	bool hadSelection = CurrentSelection() >= 0;
	for (BListItem* item : fItems)
		item->Deselect();
	fItems.clear();
	fTopsValid = 0;
	fAnchor = -1;
	fPressIndex = -1;
	fLastClickIndex = -1;
	Invalidate();
	UpdateScrollBar();
	if (hadSelection)
		SelectionDidChange();
}

void BListView::_SetItems(const std::vector<BListItem*>& items)
{
	bool lostSelection = false;
	for (BListItem* item : fItems) {
		// Only selected items pay for the search in the new list. An item that stays keeps its
		// flag, and so needs no notification.
		if (item->IsSelected() && std::find(items.begin(), items.end(), item) == items.end()) {
			item->Deselect();
			lostSelection = true;
		}
	}
	// Remembered as a pointer, since the same item may have another index in the new list; if it
	// is gone, IndexOf() gives -1.
	BListItem* anchor = ItemAt(fAnchor);
	fItems = items;
	fTopsValid = 0;
	fAnchor = anchor != nullptr ? IndexOf(anchor) : -1;
	// Indexes kept from an earlier press or click could now mean a different row.
	fPressIndex = -1;
	fLastClickIndex = -1;
	Invalidate();
	UpdateScrollBar();
	if (lostSelection)
		SelectionDidChange();
}

BListItem* BListView::ItemAt(int32 index) const
{
	if (index < 0 || index >= CountItems())
		return nullptr;
	return fItems[size_t(index)];
}

int32 BListView::IndexOf(const BListItem* item) const
{
	auto it = std::find(fItems.begin(), fItems.end(), item);
	return it == fItems.end() ? -1 : int32(it - fItems.begin());
}

void BListView::SortItems(int (*compare)(const void*, const void*))
{
	// As with qsort, compare gets pointers to the item pointers, not the items themselves. Equal
	// items keep their order, and the selection moves along because it is stored in the items.
	std::stable_sort(fItems.begin(), fItems.end(),
		[compare](BListItem* a, BListItem* b) { return compare(&a, &b) < 0; });
	fTopsValid = 0;
	fAnchor = -1;
	Invalidate();
}

// #pragma mark - geometry

void BListView::UpdateTops() const
{
	// fTops has one entry more than there are items, the last being the total height; an empty
	// list has just a 0. fTopsValid = k means that fTops[0] to fTops[k] are right, so changes need
	// only lower it and the sums are made here on demand.
	if (fTops.size() != fItems.size() + 1) {
		fTops.resize(fItems.size() + 1);
		fTopsValid = std::min(fTopsValid, fItems.size());
	}
	if (fTopsValid >= fItems.size())
		return;
	if (fTopsValid == 0)
		fTops[0] = 0;
	// Heights 10, 0 and 20 give tops 0, 10, 11 and 31. The minimum of 1 keeps the tops strictly
	// rising, which the search in IndexOf(BPoint) needs to reach every row.
	for (size_t k = fTopsValid; k < fItems.size(); k++)
		fTops[k + 1] = fTops[k] + std::max(fItems[k]->Height(), 1.0f);
	fTopsValid = fItems.size();
}

float BListView::ItemsHeight() const
{
	UpdateTops();
	return fTops.back();
}

BRect BListView::ItemFrame(int32 index) const
{
	if (index < 0 || index >= CountItems())
		return BRect();
	UpdateTops();
	BRect bounds = Bounds();
	// BRect edges are inclusive, hence the - 1: tops 0 and 15 make a row from 0 to 14, which does
	// not overlap the next.
	return BRect(bounds.left, fTops[size_t(index)], bounds.right, fTops[size_t(index) + 1] - 1);
}

int32 BListView::IndexOf(BPoint point) const
{
	UpdateTops();
	if (fItems.empty() || point.y < 0 || point.y >= fTops.back())
		return -1;
	// Finds the first top beyond the point; the row before it holds the point. With tops 0, 15 and
	// 30, y = 15 stops at entry 2 and gives row 1, while y = 30 was already turned away as past
	// the end.
	auto it = std::upper_bound(fTops.begin(), fTops.end(), point.y);
	return int32(it - fTops.begin()) - 1;
}

void BListView::InvalidateItem(int32 index)
{
	BRect frame = ItemFrame(index);
	// An index out of range yields a default BRect, which is not valid, so callers need not check.
	if (frame.IsValid())
		Invalidate(frame);
}

void BListView::_InvalidateFrom(int32 index)
{
	UpdateTops();
	BRect bounds = Bounds();
	float top = fTops[size_t(std::clamp(index, int32(0), CountItems()))];
	if (top > bounds.bottom)
		return;
	// Reaches to the bottom of the view and not of the last row, because rows that move up leave
	// space behind to be cleared.
	Invalidate(BRect(bounds.left, std::max(top, bounds.top), bounds.right, bounds.bottom));
}

void BListView::UpdateScrollBar()
{
	BScrollBar* bar = ScrollBar(B_VERTICAL);
	if (bar == nullptr)
		return;
	// Height() is the distance between inclusive edges, one less than the number of pixel rows.
	// For 100 visible and 250 in total the range is 0 to 150 and the proportion 0.4; with rows of
	// 20 a page step is 80, so one row stays in sight.
	float visible = Bounds().Height() + 1;
	float total = ItemsHeight();
	bar->SetRange(0, std::max(0.0f, total - visible));
	bar->SetProportion(total > 0 ? std::min(1.0f, visible / total) : 1.0f);
	float step = fItems.empty() ? 16 : std::max(fItems.front()->Height(), 1.0f);
	bar->SetSteps(step, std::max(visible - step, step));
}

void BListView::FrameResized(float width, float height)
{
	BView::FrameResized(width, height);
	UpdateScrollBar();
	Invalidate();
}

// Moves no further than needed, and not at all when the row is in view. A row ending at 149 in a
// view of height 99 scrolls to 50, which shows 50 to 149.
void BListView::ScrollToItem(int32 index)
{
	BRect frame = ItemFrame(index);
	if (!frame.IsValid())
		return;
	BRect bounds = Bounds();
	if (frame.top < bounds.top)
		ScrollTo(bounds.left, frame.top);
	else if (frame.bottom > bounds.bottom)
		ScrollTo(bounds.left, std::max(0.0f, frame.bottom - bounds.Height()));
}

void BListView::ScrollToSelection()
{
	ScrollToItem(CurrentSelection());
}

// #pragma mark - drawing

float BListView::_ItemIndent(const BListItem*) const
{
	return 0;
}

void BListView::_DrawRowExtras(int32, BRect)
{}

void BListView::Draw(BRect updateRect)
{
	if (fItems.empty())
		return;
	UpdateTops();
	// An update area below the last row finds no item, and nothing is drawn.
	int32 first = IndexOf(BPoint(0, std::max(updateRect.top, 0.0f)));
	if (first < 0)
		return;
	rgb_color low = LowColor();
	for (int32 index = first; index < CountItems(); index++) {
		BRect row = ItemFrame(index);
		if (row.top > updateRect.bottom)
			break;
		// Every row starts clean, so items need not fill what they skip.
		SetHighColor(low);
		FillRect(row);
		SetHighColor(0, 0, 0);
		BListItem* item = fItems[size_t(index)];
		BRect frame = row;
		frame.left += _ItemIndent(item);
		_DrawRowExtras(index, row);
		item->DrawItem(this, frame, false);
		// DrawItem() may leave another low colour behind, which must not carry over to the next
		// row's drawing.
		SetLowColor(low);
	}
}

// #pragma mark - selection

void BListView::SetListType(list_view_type type)
{
	if (type == fListType)
		return;
	fListType = type;
	// Only the first selected item survives the switch to single selection.
	if (type == B_SINGLE_SELECTION_LIST) {
		int32 keep = CurrentSelection();
		if (keep >= 0)
			DeselectExcept(keep, keep);
	}
}

void BListView::Select(int32 index, bool extend)
{
	Select(index, index, extend);
}

void BListView::Select(int32 from, int32 to, bool extend)
{
	// A bad range changes nothing; it does not clear the selection either.
	if (from < 0 || to < from || to >= CountItems())
		return;
	if (fListType == B_SINGLE_SELECTION_LIST) {
		// A single selection list reduces a range to its far end: Select(2, 5) selects 5.
		from = to;
		extend = false;
	}
	bool changed = false;
	if (!extend) {
		for (int32 k = 0; k < CountItems(); k++) {
			BListItem* item = fItems[size_t(k)];
			// Items inside the new range are left alone, so selecting what is already selected
			// redraws nothing and sends no message.
			if (item->IsSelected() && (k < from || k > to)) {
				item->Deselect();
				InvalidateItem(k);
				changed = true;
			}
		}
	}
	for (int32 k = from; k <= to; k++) {
		BListItem* item = fItems[size_t(k)];
		if (!item->IsSelected()) {
			item->Select();
			InvalidateItem(k);
			changed = true;
		}
	}
	// Only a one-row selection sets the anchor; a range leaves it where it was.
	fAnchor = from == to ? from : fAnchor;
	if (changed)
		SelectionDidChange();
}

bool BListView::IsItemSelected(int32 index) const
{
	BListItem* item = ItemAt(index);
	return item != nullptr && item->IsSelected();
}

int32 BListView::CurrentSelection(int32 n) const
{
	for (int32 k = 0; k < CountItems(); k++) {
		// n counts down only on selected items, as && skips the decrement for the others. With
		// rows 2 and 5 selected, n = 1 gives 5.
		if (fItems[size_t(k)]->IsSelected() && n-- == 0)
			return k;
	}
	return -1;
}

void BListView::Deselect(int32 index)
{
	BListItem* item = ItemAt(index);
	if (item == nullptr || !item->IsSelected())
		return;
	item->Deselect();
	InvalidateItem(index);
	SelectionDidChange();
}

void BListView::DeselectAll()
{
	// No index lies between -1 and -2, so no row is spared.
	DeselectExcept(-1, -2);
}

void BListView::DeselectExcept(int32 from, int32 to)
{
	bool changed = false;
	for (int32 k = 0; k < CountItems(); k++) {
		BListItem* item = fItems[size_t(k)];
		if (item->IsSelected() && (k < from || k > to)) {
			item->Deselect();
			InvalidateItem(k);
			changed = true;
		}
	}
	if (changed)
		SelectionDidChange();
}

void BListView::SetSelectionMessage(BMessage* message)
{
	delete fSelectionMessage;
	fSelectionMessage = message;
}

uint32 BListView::SelectionCommand() const
{
	return fSelectionMessage != nullptr ? fSelectionMessage->what : 0;
}

void BListView::SelectionChanged()
{}

// The hook runs before the message is sent. When the selection has become empty, the message still
// goes out, with no "index" in it.
void BListView::SelectionDidChange()
{
	SelectionChanged();
	if (fSelectionMessage != nullptr)
		Invoke(fSelectionMessage);
}

status_t BListView::Invoke(BMessage* message)
{
	if (message == nullptr)
		message = Message();
	if (message == nullptr)
		return B_BAD_VALUE;
	// Works on a copy so that the stored message does not collect indexes from one call to the
	// next. Any "index" already in it is dropped, leaving just the current selection.
	BMessage copy(*message);
	copy.RemoveName("index");
	for (int32 n = 0, index; (index = CurrentSelection(n)) >= 0; n++)
		copy.AddInt32("index", index);
	return SendFrom(&copy, static_cast<BView*>(this));
}

bool BListView::InitiateDrag(BPoint, int32, bool)
{
	return false;
}
