#pragma once
// BOutlineListView: a list view whose items form an outline. Two index
// spaces: the full list (FullList*, every item, collapsed ones included)
// and the visible list (the BListView calls: CountItems, ItemAt, IndexOf,
// Select, CurrentSelection...). AddItem/RemoveItem(int32) take full-list
// indexes.
//
// RemoveItem removes exactly one item; its subitems stay and move under
// whatever item now precedes them. Items are never deleted by the list.
// Appending (AddItem at the end) costs the same whatever the list holds;
// RemoveItems and MakeEmpty resync the shown list once, not per item.
// A superitem shows a latch left of its label: a click on it, or Right
// and Left on the keyboard, expands and collapses.

#include "ListView.h"

#include <memory>

class OutlineModel;

class BOutlineListView : public BListView {
public:
	BOutlineListView(BRect frame, const char* name, list_view_type type = B_SINGLE_SELECTION_LIST,
		uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
		uint32 flags = B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE);
	~BOutlineListView() override;

	// Full-list indexes.
	bool AddItem(BListItem* item) override;
	bool AddItem(BListItem* item, int32 fullListIndex) override;
	// Inserts item directly below superitem as its first subitem, one level
	// deeper than superitem.
	virtual bool AddUnder(BListItem* item, BListItem* superitem);
	bool RemoveItem(BListItem* item) override;
	BListItem* RemoveItem(int32 fullListIndex) override;
	bool RemoveItems(int32 fullListIndex, int32 count) override;
	void MakeEmpty() override;

	int32 FullListCountItems() const;
	BListItem* FullListItemAt(int32 fullListIndex) const;
	int32 FullListIndexOf(const BListItem* item) const;
	int32 FullListIndexOf(BPoint point) const;
	bool FullListIsEmpty() const { return FullListCountItems() == 0; }
	int32 FullListCurrentSelection(int32 n = 0) const;

	BListItem* Superitem(const BListItem* item) const;
	int32 CountItemsUnder(BListItem* item, bool oneLevelOnly) const;
	BListItem* ItemUnderAt(BListItem* item, bool oneLevelOnly, int32 index) const;

	void Expand(BListItem* item);
	void Collapse(BListItem* item);
	bool IsExpanded(int32 fullListIndex) const;

	// The latch rectangle of the row at a visible index (invalid without one).
	BRect LatchRect(int32 index) const;

protected:
	void _UpdateAllItems() override;
	float _ItemIndent(const BListItem* item) const override;
	void _DrawRowExtras(int32 index, BRect rowFrame) override;
	bool _PressedRow(int32 index, BPoint where) override;
	bool _NavigationKey(uint32 key, uint32 modifiers) override;

private:
	void Sync();

	std::unique_ptr<OutlineModel> fModel;
};
