/*
 * Keeps three containers in step: the full list, the visible list and a hash set that catches
 * duplicates. Adding or removing changes fFull and fMembers together, then Rebuild derives
 * fVisible and the item flags from them; Append works out the same result from the last items
 * alone. Superitems and subtrees are stored nowhere: each query reads them from the order and
 * outline levels in fFull.
 */
#include "OutlineModel.h"

#include <ListItem.h>

#include <algorithm>
#include <climits>

BListItem* OutlineModel::FullAt(int32 index) const
{
	if (index < 0 || index >= CountFull())
		return nullptr;
	return fFull[size_t(index)];
}

int32 OutlineModel::FullIndexOf(const BListItem* item) const
{
	auto it = std::find(fFull.begin(), fFull.end(), item);
	return it == fFull.end() ? -1 : int32(it - fFull.begin());
}

int32 OutlineModel::VisibleIndexOf(const BListItem* item) const
{
	auto it = std::find(fVisible.begin(), fVisible.end(), item);
	return it == fVisible.end() ? -1 : int32(it - fVisible.begin());
}

bool OutlineModel::Add(BListItem* item, int32 fullIndex)
{
	if (item == nullptr || fMembers.count(item) > 0)
		return false;
	if (fullIndex < 0 || fullIndex > CountFull())
		fullIndex = CountFull();
	fFull.insert(fFull.begin() + fullIndex, item);
	fMembers.insert(item);
	Rebuild();
	return true;
}

bool OutlineModel::Append(BListItem* item, bool* visible)
{
	if (item == nullptr || fMembers.count(item) > 0)
		return false;
	// What Rebuild would decide for a last item: the last visible item
	// hides it when that one is collapsed and not deeper than it.
	bool shown = fVisible.empty() || fVisible.back()->IsExpanded()
		|| item->OutlineLevel() <= fVisible.back()->OutlineLevel();
	// Only the former last item can change its flag, as the flag depends on nothing but the next
	// item's level.
	if (!fFull.empty())
		fFull.back()->_SetHasSubitems(item->OutlineLevel() > fFull.back()->OutlineLevel());
	item->_SetHasSubitems(false);
	item->_SetVisible(shown);
	fFull.push_back(item);
	fMembers.insert(item);
	if (shown)
		fVisible.push_back(item);
	if (visible != nullptr)
		*visible = shown;
	return true;
}

bool OutlineModel::AddUnder(BListItem* item, BListItem* superitem)
{
	if (item == nullptr || fMembers.count(item) > 0)
		return false;
	// A null superitem is not found either, since null never enters fFull, so it is not
	// dereferenced below.
	int32 super = FullIndexOf(superitem);
	if (super < 0)
		return false;
	item->SetOutlineLevel(superitem->OutlineLevel() + 1);
	fFull.insert(fFull.begin() + super + 1, item);
	fMembers.insert(item);
	Rebuild();
	return true;
}

BListItem* OutlineModel::Remove(int32 fullIndex)
{
	std::vector<BListItem*> removed = RemoveRange(fullIndex, 1);
	return removed.empty() ? nullptr : removed.front();
}

std::vector<BListItem*> OutlineModel::RemoveRange(int32 fullIndex, int32 count)
{
	// Subtracting count, which is positive here, avoids the overflow that fullIndex + count could
	// have.
	if (fullIndex < 0 || count <= 0 || fullIndex > CountFull() - count)
		return {};
	auto first = fFull.begin() + fullIndex;
	std::vector<BListItem*> removed(first, first + count);
	fFull.erase(first, first + count);
	for (BListItem* item : removed)
		fMembers.erase(item);
	Rebuild();
	// Rebuild reaches only items still in fFull, so the removed ones would keep a stale flag.
	for (BListItem* item : removed)
		item->_SetHasSubitems(false);
	return removed;
}

void OutlineModel::Clear()
{
	fFull.clear();
	fVisible.clear();
	fMembers.clear();
}

BListItem* OutlineModel::Superitem(const BListItem* item) const
{
	int32 index = FullIndexOf(item);
	if (index < 0)
		return nullptr;
	for (int32 k = index - 1; k >= 0; k--) {
		if (fFull[size_t(k)]->OutlineLevel() < item->OutlineLevel())
			return fFull[size_t(k)];
	}
	return nullptr;
}

int32 OutlineModel::SubtreeEnd(int32 fullIndex) const
{
	BListItem* item = FullAt(fullIndex);
	if (item == nullptr)
		return fullIndex;
	// A subtree is the unbroken stretch of deeper items: with levels 0 1 2 0, the one at index 0
	// ends at 3.
	int32 end = fullIndex + 1;
	while (end < CountFull() && fFull[size_t(end)]->OutlineLevel() > item->OutlineLevel())
		end++;
	return end;
}

int32 OutlineModel::CountSubitems(const BListItem* item, bool oneLevelOnly) const
{
	int32 index = FullIndexOf(item);
	if (index < 0)
		return 0;
	int32 end = SubtreeEnd(index);
	if (!oneLevelOnly)
		return end - index - 1;
	int32 count = 0;
	// Comparing levels with item's level + 1 would not do, as levels may skip: in 0 2 1 both later
	// items have the first as superitem.
	for (int32 k = index + 1; k < end; k++) {
		if (Superitem(fFull[size_t(k)]) == item)
			count++;
	}
	return count;
}

BListItem* OutlineModel::SubitemAt(const BListItem* item, int32 index, bool oneLevelOnly) const
{
	int32 at = FullIndexOf(item);
	if (at < 0 || index < 0)
		return nullptr;
	int32 end = SubtreeEnd(at);
	for (int32 k = at + 1; k < end; k++) {
		if (oneLevelOnly && Superitem(fFull[size_t(k)]) != item)
			continue;
		// Counts down only on items that passed the filter, so index is a position among the
		// matching subitems.
		if (index-- == 0)
			return fFull[size_t(k)];
	}
	return nullptr;
}

bool OutlineModel::Expand(BListItem* item)
{
	if (FullIndexOf(item) < 0 || item->IsExpanded())
		return false;
	item->SetExpanded(true);
	Rebuild();
	return true;
}

bool OutlineModel::Collapse(BListItem* item)
{
	if (FullIndexOf(item) < 0 || !item->IsExpanded())
		return false;
	item->SetExpanded(false);
	Rebuild();
	return true;
}

void OutlineModel::Rebuild()
{
	fVisible.clear();
	fVisible.reserve(fFull.size());
	// Inside a collapsed item of level L, everything deeper than L is hidden.
	uint32 collapsedLevel = UINT32_MAX;
	for (size_t k = 0; k < fFull.size(); k++) {
		BListItem* item = fFull[k];
		// Set before the hidden items are skipped, so that they have a correct flag too.
		item->_SetHasSubitems(
			k + 1 < fFull.size() && fFull[k + 1]->OutlineLevel() > item->OutlineLevel());
		// With levels 0 1 2 0 and the first item collapsed, the middle two are hidden whatever
		// their own state; the last is not deeper than 0 and ends the stretch.
		if (item->OutlineLevel() > collapsedLevel) {
			item->_SetVisible(false);
			continue;
		}
		collapsedLevel = item->IsExpanded() ? UINT32_MAX : item->OutlineLevel();
		item->_SetVisible(true);
		fVisible.push_back(item);
	}
}
