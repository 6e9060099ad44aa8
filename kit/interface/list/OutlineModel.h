#pragma once
// OutlineModel: the items of an outline in two index spaces. The full list
// holds every item in outline order; an item's superitem is the nearest
// item before it with a lower level. The visible list holds the items
// whose superitems are all expanded, in the same order.
//
// Removing an item removes exactly that item: its subitems stay, under
// whichever item now precedes them with a lower level. The model never
// deletes items.
//
// Cost: appending is constant time (a menu of 100,000 boards is read one
// append at a time); inserting elsewhere, removing and expanding rebuild
// the visible list once, so a range is removed in one pass.

#include <SupportDefs.h>

#include <unordered_set>
#include <vector>

class BListItem;

class OutlineModel {
public:
	int32 CountFull() const { return int32(fFull.size()); }
	BListItem* FullAt(int32 index) const;
	int32 FullIndexOf(const BListItem* item) const;
	const std::vector<BListItem*>& Visible() const { return fVisible; }
	int32 VisibleIndexOf(const BListItem* item) const;

	// Inserts at a full-list index (clamped; -1 appends).
	bool Add(BListItem* item, int32 fullIndex = -1);
	// Adds at the end without rebuilding: answers whether the item is
	// visible (then it is the last visible item).
	bool Append(BListItem* item, bool* visible);
	// Inserts right below superitem, as its first subitem, one level deeper.
	bool AddUnder(BListItem* item, BListItem* superitem);
	BListItem* Remove(int32 fullIndex);
	// Removes count items from fullIndex on with one rebuild; answers them.
	std::vector<BListItem*> RemoveRange(int32 fullIndex, int32 count);
	void Clear();

	BListItem* Superitem(const BListItem* item) const;
	// Subitems of item: its direct ones, or all of them at any depth.
	int32 CountSubitems(const BListItem* item, bool oneLevelOnly) const;
	BListItem* SubitemAt(const BListItem* item, int32 index, bool oneLevelOnly) const;
	// The full-list index one past the last subitem of the item at index.
	int32 SubtreeEnd(int32 fullIndex) const;

	// Both answer whether anything changed.
	bool Expand(BListItem* item);
	bool Collapse(BListItem* item);

	// Rebuilds the visible list and the items' visibility flags.
	void Rebuild();

private:
	std::vector<BListItem*> fFull;
	std::vector<BListItem*> fVisible;
	std::unordered_set<const BListItem*> fMembers; // what fFull holds
};
