// BColumnListView: colours, the saved layout state and messages.

#include "ColumnListView.h"

#include "ColumnHeaderView.h"
#include "ColumnRowArea.h"
#include <Message.h>
#include <Window.h>

#include <algorithm>
#include <cmath>

void BColumnListView::SetColor(ColumnListViewColor which, rgb_color color)
{
	if (which < 0 || which >= B_COLOR_TOTAL)
		return;
	fColors[which] = color;
	Invalidate();
	fArea->Invalidate();
	fHeader->Invalidate();
}

rgb_color BColumnListView::Color(ColumnListViewColor which) const
{
	if (which < 0 || which >= B_COLOR_TOTAL)
		return make_color(0, 0, 0);
	return fColors[which];
}

void BColumnListView::SaveState(BMessage* archive)
{
	if (archive == nullptr)
		return;
	// Adding to a name appends to it, so values from an earlier save would otherwise stay in front
	// of the new ones.
	for (const char* name : {"ID", "width", "visible", "sortingenabled", "sortID", "sortascending"})
		archive->RemoveName(name);
	// The order of the entries records the column order: the k-th ID, width and visible flag
	// belong to the column at position k.
	for (BColumn* column : fColumns) {
		archive->AddInt32("ID", column->LogicalFieldNum());
		archive->AddFloat("width", column->Width());
		archive->AddBool("visible", column->IsVisible());
	}
	archive->AddBool("sortingenabled", SortingEnabled());
	// Without sort keys in the archive, LoadState clears the list's keys when it finds sorting
	// off.
	if (!SortingEnabled())
		return;
	for (const RowList::SortKey& key : fRows.Keys()) {
		archive->AddInt32("sortID", key.column->LogicalFieldNum());
		archive->AddBool("sortascending", key.ascending);
	}
}

void BColumnListView::LoadState(BMessage* archive)
{
	if (archive == nullptr)
		return;
	// Settings come from a file: anything unknown or damaged is skipped.
	int32 id = 0;
	for (int32 k = 0; archive->FindInt32("ID", k, &id) == B_OK; k++) {
		BColumn* column = ColumnForField(id);
		if (column == nullptr)
			continue;
		MoveColumn(column, k);
		float width = 0;
		// A width that is not finite would spread through the summed edges of the columns to its
		// right.
		if (archive->FindFloat("width", k, &width) == B_OK && std::isfinite(width))
			column->SetWidth(width);
		bool visible = true;
		if (archive->FindBool("visible", k, &visible) == B_OK)
			column->SetVisible(visible);
	}
	bool enabled = true;
	if (archive->FindBool("sortingenabled", &enabled) == B_OK)
		SetSortingEnabled(enabled);
	// Sort keys that name no column are skipped; when none is left, the
	// keys the list has stay, as if none had been stored.
	bool knownKey = false;
	for (int32 k = 0; !knownKey && archive->FindInt32("sortID", k, &id) == B_OK; k++)
		knownKey = ColumnForField(id) != nullptr;
	if (knownKey) {
		// Cleared first because the loop below adds each key to those present, in stored order.
		fRows.ClearSortKeys();
		for (int32 k = 0; archive->FindInt32("sortID", k, &id) == B_OK; k++) {
			bool ascending = true;
			archive->FindBool("sortascending", k, &ascending);
			if (BColumn* column = ColumnForField(id))
				fRows.SetSortColumn(column, true, ascending);
		}
	} else if (!enabled) {
		fRows.ClearSortKeys();
	}
	// The sort may have reordered rows of different heights. This has to come before
	// _ColumnChanged, which reads the row tops to set the scroll bars.
	fRowTopsValid = 0;
	_ColumnChanged(nullptr);
}

void BColumnListView::MessageReceived(BMessage* message)
{
	switch (message->what) {
	// Sent by the header's column menu. If the field no longer has a column, IsColumnVisible gives
	// false and SetColumnVisible does nothing.
	case kToggleColumn: {
		int32 field = 0;
		if (message->FindInt32("field", &field) == B_OK)
			SetColumnVisible(field, !IsColumnVisible(field));
		break;
	}
	default:
		BView::MessageReceived(message);
		break;
	}
}
