// BList over std::vector<void*>. Indexes are checked: a bad index answers
// false or nullptr instead of touching memory.

#include "List.h"

#include <algorithm>
#include <cstdlib>

// Keeps an ordered array of raw pointers and edits it by index or by pointer value. Methods that
// take an index check it against CountItems before they touch the vector, and searches compare
// addresses, not what the items point to. Removing or clearing drops only the pointers; the
// objects stay the caller's to free.
BList::BList(int32 blockSize)
{
	// Sets aside capacity only; the list still starts with no items.
	if (blockSize > 0)
		fItems.reserve(size_t(blockSize));
}

BList::~BList() = default;

bool BList::AddItem(void* item)
{
	fItems.push_back(item);
	return true;
}

bool BList::AddItem(void* item, int32 index)
{
	// An index equal to the count is allowed and appends.
	if (index < 0 || index > CountItems())
		return false;
	fItems.insert(fItems.begin() + index, item);
	return true;
}

bool BList::AddList(const BList* list)
{
	if (list == nullptr)
		return false;
	// The copy lets a list be added to itself: inserting a vector's own range into it is not
	// allowed.
	std::vector<void*> copy(list->fItems);
	fItems.insert(fItems.end(), copy.begin(), copy.end());
	return true;
}

bool BList::RemoveItem(void* item)
{
	// Only the first match goes; later duplicates stay.
	auto it = std::find(fItems.begin(), fItems.end(), item);
	if (it == fItems.end())
		return false;
	fItems.erase(it);
	return true;
}

void* BList::RemoveItem(int32 index)
{
	// nullptr also comes back when the stored item was itself null.
	if (index < 0 || index >= CountItems())
		return nullptr;
	void* item = fItems[size_t(index)];
	fItems.erase(fItems.begin() + index);
	return item;
}

bool BList::RemoveItems(int32 index, int32 count)
{
	if (index < 0 || index >= CountItems() || count < 0)
		return false;
	// Capping count first keeps index + count from overflowing. With 5 items, index 3 and a count
	// of 2147483647, the sum is 3 + 5 = 8, cut to 5, so items 3 and 4 go.
	int32 end = std::min(CountItems(), index + std::min(count, CountItems()));
	fItems.erase(fItems.begin() + index, fItems.begin() + end);
	return true;
}

bool BList::ReplaceItem(int32 index, void* item)
{
	if (index < 0 || index >= CountItems())
		return false;
	fItems[size_t(index)] = item;
	return true;
}

bool BList::SwapItems(int32 a, int32 b)
{
	if (a < 0 || b < 0 || a >= CountItems() || b >= CountItems())
		return false;
	std::swap(fItems[size_t(a)], fItems[size_t(b)]);
	return true;
}

bool BList::MoveItem(int32 from, int32 to)
{
	if (from < 0 || to < 0 || from >= CountItems() || to >= CountItems())
		return false;
	void* item = fItems[size_t(from)];
	fItems.erase(fItems.begin() + from);
	// The target is an index in the finished list: moving 0 to 2 in A B C D gives B C A D.
	fItems.insert(fItems.begin() + to, item);
	return true;
}

void BList::MakeEmpty()
{
	fItems.clear();
}

void* BList::ItemAt(int32 index) const
{
	if (index < 0 || index >= CountItems())
		return nullptr;
	return fItems[size_t(index)];
}

void* BList::FirstItem() const
{
	return fItems.empty() ? nullptr : fItems.front();
}

void* BList::LastItem() const
{
	return fItems.empty() ? nullptr : fItems.back();
}

void* BList::Items() const
{
	// The array belongs to the list, and the pointer goes stale once an insertion reallocates it.
	return const_cast<void**>(fItems.data());
}

int32 BList::IndexOf(void* item) const
{
	auto it = std::find(fItems.begin(), fItems.end(), item);
	return it == fItems.end() ? -1 : int32(it - fItems.begin());
}

bool BList::HasItem(void* item) const
{
	return IndexOf(item) >= 0;
}

int32 BList::CountItems() const
{
	return int32(fItems.size());
}

bool BList::IsEmpty() const
{
	return fItems.empty();
}

void BList::SortItems(int (*compare)(const void*, const void*))
{
	// qsort matches the comparator's signature (pointers to the items) and
	// stays in bounds even when the comparator is inconsistent.
	if (compare != nullptr && fItems.size() > 1)
		std::qsort(fItems.data(), fItems.size(), sizeof(void*), compare);
}
