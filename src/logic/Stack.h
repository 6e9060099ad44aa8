#pragma once
// A small growable stack of board entries, used by the menu parser to hold
// the boards of a category until the next category header is reached.
// The stack never owns the entries: destroying it frees only its array.

#include <SupportDefs.h>

class BoardData;

class Stack {
public:
	Stack();
	~Stack();

	Stack(const Stack&) = delete;
	Stack& operator=(const Stack&) = delete;

	// B_OK, or B_NO_MEMORY when the array cannot grow (the item is not kept).
	status_t Push(BoardData* item);
	// false when the stack is empty; otherwise the last pushed item.
	bool Pop(BoardData** item);
	int32 CountItems() const { return fUsed; }

private:
	static constexpr int32 kGrowBy = 16;

	BoardData** fArray;
	int32 fUsed;
	int32 fMax;
};
