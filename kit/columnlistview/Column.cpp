/*
 * Holds a column's display settings and tells the owning list when width, alignment or visibility
 * is set. Until _Attach supplies fList, the setters only store values. The virtual methods are
 * neutral defaults for subclasses: they draw nothing, compare all fields as equal and accept any
 * field.
 */
#include "Column.h"

#include "ColumnListView.h"

#include <algorithm>
#include <cstring>

// Bad limits are repaired, not refused: minimum 50 with maximum 20 makes both 50. std::clamp needs
// that order.
BColumn::BColumn(float width, float minWidth, float maxWidth, alignment align)
	: fMinWidth(std::max(minWidth, 0.0f)), fMaxWidth(std::max(maxWidth, std::max(minWidth, 0.0f))),
	  fAlignment(align)
{
	fWidth = std::clamp(width, fMinWidth, fMaxWidth);
}

BColumn::~BColumn() = default;

void BColumn::SetWidth(float width)
{
	width = std::clamp(width, fMinWidth, fMaxWidth);
	if (width == fWidth)
		return;
	fWidth = width;
	if (fList != nullptr)
		fList->_ColumnChanged(this);
}

void BColumn::SetAlignment(alignment align)
{
	fAlignment = align;
	if (fList != nullptr)
		fList->_ColumnChanged(this);
}

void BColumn::SetVisible(bool visible)
{
	if (visible == fVisible)
		return;
	fVisible = visible;
	if (fList != nullptr)
		fList->_ColumnChanged(this);
}

void BColumn::DrawTitle(BRect, BView*)
{}

void BColumn::DrawField(BField*, BRect, BView*)
{}

int BColumn::CompareFields(BField*, BField*)
{
	return 0;
}

bool BColumn::AcceptsField(const BField*) const
{
	return true;
}

float BColumn::GetPreferredWidth(BField*, BView*) const
{
	return fWidth;
}

void BColumn::GetColumnName(char* name, int32 size) const
{
	if (size > 0)
		name[0] = '\0';
}

void BColumn::_Attach(BColumnListView* list, int32 fieldID)
{
	fList = list;
	fFieldID = fieldID;
}
