/*
 * Keeps the pointers in one array that grows by kGrowBy slots when full.
 */
#include "Stack.h"

#include <cstdlib>

Stack::Stack() : fArray(nullptr), fUsed(0), fMax(0)
{}

Stack::~Stack()
{
	free(fArray);
}

status_t Stack::Push(BoardData* item)
{
	if (fUsed == fMax) {
		// A failed realloc leaves the old array valid, so fArray changes only after success.
		void* grown = realloc(fArray, sizeof(BoardData*) * size_t(fMax + kGrowBy));
		if (grown == nullptr)
			return B_NO_MEMORY;
		fArray = static_cast<BoardData**>(grown);
		fMax += kGrowBy;
	}
	fArray[fUsed++] = item;
	return B_OK;
}

bool Stack::Pop(BoardData** item)
{
	if (fUsed == 0)
		return false;
	*item = fArray[--fUsed];
	return true;
}
