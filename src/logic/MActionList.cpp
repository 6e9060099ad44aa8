#include "MActionList.h"

#include <cstring>

action_info::action_info(int32 offset, int32 length, const char* name, int32 size)
	:
	offset(offset),
	length(length),
	name(nullptr),
	size(size > 0 && name != nullptr ? size : 0),
	fStorage(new char[size_t(this->size) + 1])
{
	if (this->size > 0)
		memcpy(fStorage.get(), name, size_t(this->size));
	fStorage[size_t(this->size)] = '\0';
	this->name = fStorage.get();
}


bool
action_info::Covers(int32 textOffset) const
{
	// 64-bit sum: a huge length must not wrap around.
	return offset <= textOffset && int64(textOffset) <= int64(offset) + length;
}


MActionList::MActionList()
	:
	fAction(nullptr),
	fStart(0),
	fFinish(0)
{
	fArray.reserve(kReserved);
}


MActionList::~MActionList() = default;


void
MActionList::Clear()
{
	fArray.clear();
	fArray.reserve(kReserved);
	fAction = nullptr;
	fStart = 0;
	fFinish = 0;
}


bool
MActionList::AddAction(action_info* action)
{
	if (action == nullptr)
		return false;
	fArray.emplace_back(action);
	fFinish = int32(fArray.size());
	return true;
}


action_info*
MActionList::ItemTo(int32 offset)
{
	if (fArray.empty())
		return nullptr;
	if (fAction != nullptr && fAction->Covers(offset))
		return fAction;

	int32 finish = fFinish > 0 ? fFinish : int32(fArray.size());
	if (finish > int32(fArray.size()))
		finish = int32(fArray.size());
	for (int32 i = fStart; i < finish; i++) {
		fAction = fArray[size_t(i)].get();
		if (fAction->Covers(offset))
			return fAction;
	}
	return nullptr;
}


action_info*
MActionList::ItemAt(int32 index) const
{
	if (index < 0 || index >= int32(fArray.size()))
		return nullptr;
	return fArray[size_t(index)].get();
}
