#pragma once
// RowList: the rows of a column list in display order, and the sort keys
// that order them. With sorting on, a new row goes to its sorted place
// (after the rows that compare equal, so equal rows keep the order they
// came in); a change of keys re-sorts once. No drawing, no window.

#include <SupportDefs.h>

#include <vector>

class BColumn;
class BRow;

class RowList {
public:
	struct SortKey {
		BColumn* column;
		bool ascending;
	};

	int32 CountRows() const { return int32(fRows.size()); }
	BRow* RowAt(int32 index) const;
	int32 IndexOf(const BRow* row) const;
	const std::vector<BRow*>& Rows() const { return fRows; }

	// Answers the display index the row went to, or -1.
	int32 Add(BRow* row, int32 index = -1);
	bool Remove(BRow* row);
	// Empties the list and hands the rows over.
	std::vector<BRow*> TakeAll();

	void SetSortingEnabled(bool enabled);
	bool SortingEnabled() const { return fSortingEnabled; }
	// add false: column becomes the only key. add true: it becomes the last
	// key, or, when it is a key already, that key takes the new direction.
	void SetSortColumn(BColumn* column, bool add, bool ascending);
	void ClearSortKeys();
	// Drops column from the keys (a column that goes away).
	void ForgetColumn(BColumn* column);
	const std::vector<SortKey>& Keys() const { return fKeys; }
	// The key of column, or nullptr.
	const SortKey* KeyFor(const BColumn* column) const;
	void Sort();
	// Negative, 0 or positive as a sorts before, with or after b.
	int Compare(const BRow* a, const BRow* b) const;

private:
	bool Precedes(const BRow* a, const BRow* b) const;

	std::vector<BRow*> fRows;
	std::vector<SortKey> fKeys;
	bool fSortingEnabled = true;
	uint64 fNextSequence = 1;
};
