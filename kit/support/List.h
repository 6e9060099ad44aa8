/*
 * Declares a list that stores untyped pointers in a vector and leaves the objects' lifetime to its
 * user.
 */
#pragma once
// BList: a non-owning ordered array of pointers.

#include "SupportDefs.h"

#include <vector>

class BList {
public:
	BList(int32 blockSize = 20);
	// Copies the pointers, not the objects, so both lists then refer to the same items. Deleting
	// an item through one leaves a dangling pointer in the other.
	BList(const BList& other) = default;
	BList& operator=(const BList& other) = default;
	virtual ~BList();

	bool AddItem(void* item);
	bool AddItem(void* item, int32 index);
	bool AddList(const BList* list);
	bool RemoveItem(void* item);
	void* RemoveItem(int32 index);
	bool RemoveItems(int32 index, int32 count);
	bool ReplaceItem(int32 index, void* item);
	bool SwapItems(int32 a, int32 b);
	bool MoveItem(int32 from, int32 to);
	void MakeEmpty();

	void* ItemAt(int32 index) const;
	void* FirstItem() const;
	void* LastItem() const;
	void* Items() const;
	int32 IndexOf(void* item) const;
	bool HasItem(void* item) const;
	int32 CountItems() const;
	bool IsEmpty() const;
	void SortItems(int (*compare)(const void*, const void*));

private:
	std::vector<void*> fItems;
};
