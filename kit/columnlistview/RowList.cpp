/*
 * Holds the rows in display order and keeps them sorted by a list of column keys. Precedes is the
 * one ordering rule: Add uses it to find a new row's place by binary search, and Sort uses it to
 * reorder everything. Rows are neither created nor deleted here; adding and removing just maintain
 * their in-list, selected and sequence state.
 */
#include "RowList.h"

#include "Column.h"
#include "Row.h"

#include <algorithm>

BRow* RowList::RowAt(int32 index) const
{
	if (index < 0 || index >= CountRows())
		return nullptr;
	return fRows[size_t(index)];
}

int32 RowList::IndexOf(const BRow* row) const
{
	auto it = std::find(fRows.begin(), fRows.end(), row);
	return it == fRows.end() ? -1 : int32(it - fRows.begin());
}

int32 RowList::Add(BRow* row, int32 index)
{
	if (row == nullptr || row->IsInList())
		return -1;
	// Must be set before the search below: the highest number so far puts the row after its
	// equals.
	row->_SetSequence(fNextSequence++);
	row->_SetInList(true);
	if (fSortingEnabled && !fKeys.empty()) {
		// The binary search relies on fRows being sorted already; the index asked for is ignored
		// in this case.
		auto it = std::upper_bound(fRows.begin(), fRows.end(), row,
			[this](const BRow* a, const BRow* b) { return Precedes(a, b); });
		index = int32(it - fRows.begin());
	} else if (index < 0 || index > CountRows()) {
		index = CountRows();
	}
	fRows.insert(fRows.begin() + index, row);
	return index;
}

bool RowList::Remove(BRow* row)
{
	int32 index = IndexOf(row);
	if (index < 0)
		return false;
	fRows.erase(fRows.begin() + index);
	row->_SetInList(false);
	row->_SetSelected(false);
	return true;
}

std::vector<BRow*> RowList::TakeAll()
{
	std::vector<BRow*> rows;
	rows.swap(fRows);
	for (BRow* row : rows) {
		row->_SetInList(false);
		row->_SetSelected(false);
	}
	return rows;
}

void RowList::SetSortingEnabled(bool enabled)
{
	if (enabled == fSortingEnabled)
		return;
	fSortingEnabled = enabled;
	if (enabled)
		Sort();
}

void RowList::SetSortColumn(BColumn* column, bool add, bool ascending)
{
	if (column == nullptr)
		return;
	if (!add)
		fKeys.clear();
	auto it = std::find_if(
		fKeys.begin(), fKeys.end(), [column](const SortKey& key) { return key.column == column; });
	// An existing key keeps its rank and only changes direction, so a column appears at most once
	// among the keys.
	if (it != fKeys.end())
		it->ascending = ascending;
	else
		fKeys.push_back(SortKey{column, ascending});
	Sort();
}

void RowList::ClearSortKeys()
{
	// The rows stay in their present order; without keys, Add honours the index it is given.
	fKeys.clear();
}

void RowList::ForgetColumn(BColumn* column)
{
	fKeys.erase(std::remove_if(fKeys.begin(), fKeys.end(),
					[column](const SortKey& key) { return key.column == column; }),
		fKeys.end());
}

const RowList::SortKey* RowList::KeyFor(const BColumn* column) const
{
	for (const SortKey& key : fKeys) {
		if (key.column == column)
			return &key;
	}
	return nullptr;
}

void RowList::Sort()
{
	if (!fSortingEnabled || fKeys.empty())
		return;
	// std::sort is not stable, but Precedes breaks ties by the unique sequence number, so the
	// result is still fully determined.
	std::sort(fRows.begin(), fRows.end(),
		[this](const BRow* a, const BRow* b) { return Precedes(a, b); });
}

int RowList::Compare(const BRow* a, const BRow* b) const
{
	// The first key that tells the rows apart decides; later keys count only on a tie.
	for (const SortKey& key : fKeys) {
		int32 field = key.column->LogicalFieldNum();
		int result = key.column->CompareFields(a->GetField(field), b->GetField(field));
		if (result != 0)
			return key.ascending ? result : -result;
	}
	return 0;
}

bool RowList::Precedes(const BRow* a, const BRow* b) const
{
	int result = Compare(a, b);
	if (result != 0)
		return result < 0;
	// Equal rows keep the order they came in.
	return a->_Sequence() < b->_Sequence();
}
