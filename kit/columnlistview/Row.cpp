/*
 * Keeps a row's fields in a vector indexed by logical field, where gaps and indexes out of range
 * read as nullptr.
 */
#include "Row.h"

#include "Field.h"

BRow::BRow(float height) : fHeight(height)
{}

BRow::~BRow()
{
	for (BField* field : fFields)
		delete field;
}

void BRow::SetField(BField* field, int32 logicalIndex)
{
	if (logicalIndex < 0)
		return;
	if (size_t(logicalIndex) >= fFields.size())
		fFields.resize(size_t(logicalIndex) + 1, nullptr);
	BField*& slot = fFields[size_t(logicalIndex)];
	// Setting the same pointer again must not free it.
	if (slot != field)
		delete slot;
	slot = field;
}

BField* BRow::GetField(int32 logicalIndex) const
{
	if (logicalIndex < 0 || size_t(logicalIndex) >= fFields.size())
		return nullptr;
	return fFields[size_t(logicalIndex)];
}
