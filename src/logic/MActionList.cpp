/*
 * Keeps text ranges in arrival order beside a running maximum of their ends, so that an offset can
 * be looked up by binary search. AddAction and RemoveText update both vectors together, while
 * ItemTo searches them and remembers its result for the next lookup. An out-of-order arrival turns
 * lookups into scans until Clear.
 */
#include "MActionList.h"

#include <algorithm>
#include <cstring>

// The clamped size is declared before fStorage, so it is already set when the buffer is allocated.
// A null name or a size of 0 or less leaves an empty string.
action_info::action_info(int32 offset, int32 length, const char* name, int32 size)
	: offset(offset), length(length), name(nullptr), size(size > 0 && name != nullptr ? size : 0),
	  fStorage(new char[size_t(this->size) + 1])
{
	if (this->size > 0)
		memcpy(fStorage.get(), name, size_t(this->size));
	fStorage[size_t(this->size)] = '\0';
	this->name = fStorage.get();
}

bool action_info::Covers(int32 textOffset) const
{
	// 64-bit sum: a huge length must not wrap around.
	return offset <= textOffset && int64(textOffset) <= int64(offset) + length;
}

MActionList::MActionList() : fAction(nullptr), fStart(0), fFinish(0)
{
	fArray.reserve(kReserved);
	fEnds.reserve(kReserved);
}

MActionList::~MActionList() = default;

void MActionList::Clear()
{
	fArray.clear();
	fArray.reserve(kReserved);
	fEnds.clear();
	fEnds.reserve(kReserved);
	fOrdered = true;
	fAction = nullptr;
	fStart = 0;
	fFinish = 0;
}

bool MActionList::AddAction(action_info* action)
{
	if (action == nullptr)
		return false;
	int64 end = int64(action->offset) + action->length;
	if (!fArray.empty()) {
		if (action->offset < fArray.back()->offset)
			fOrdered = false;
		// A range ending at 20 after one ending at 30 stores 30, which keeps fEnds sorted.
		end = std::max(end, fEnds.back());
	}
	fEnds.push_back(end);
	fArray.emplace_back(action);
	fFinish = int32(fArray.size());
	return true;
}

void MActionList::RemoveText(int32 offset, int32 length)
{
	if (length <= 0)
		return;
	int64 end = 0;
	for (size_t i = 0; i < fArray.size(); i++) {
		action_info* action = fArray[i].get();
		// Removing 5 bytes at 10 moves a range at 15 to 10 and leaves one at 14 alone.
		if (action->offset >= offset + length)
			action->offset -= length;
		end = std::max(end, int64(action->offset) + action->length);
		fEnds[i] = end;
	}
}

action_info* MActionList::ItemTo(int32 offset)
{
	if (fArray.empty())
		return nullptr;
	if (fAction != nullptr && fAction->Covers(offset))
		return fAction;

	int32 finish = fFinish > 0 ? fFinish : int32(fArray.size());
	if (finish > int32(fArray.size()))
		finish = int32(fArray.size());
	// In order, the first range that covers offset wins. Ranges before the
	// candidate end before offset, and ranges that start after it cannot
	// cover it: a miss leaves the last range current, as a full scan would.
	for (int32 i = FirstCandidate(offset, finish); i < finish; i++) {
		action_info* action = fArray[size_t(i)].get();
		if (action->Covers(offset)) {
			fAction = action;
			return fAction;
		}
		if (fOrdered && action->offset > offset)
			break;
	}
	if (finish > fStart)
		fAction = fArray[size_t(finish - 1)].get();
	return nullptr;
}

int32 MActionList::FirstCandidate(int32 offset, int32 finish) const
{
	if (!fOrdered)
		return fStart;
	auto begin = fEnds.begin() + fStart;
	// Ends of 15, 15 and 40 with offset 20 give index 2. An end equal to offset is not skipped,
	// since Covers counts it as a hit.
	auto found = std::lower_bound(begin, fEnds.begin() + finish, int64(offset));
	return int32(found - fEnds.begin());
}

action_info* MActionList::ItemAt(int32 index) const
{
	if (index < 0 || index >= int32(fArray.size()))
		return nullptr;
	return fArray[size_t(index)].get();
}
