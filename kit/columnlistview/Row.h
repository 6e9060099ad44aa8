#pragma once
// BRow: one row of a BColumnListView, a set of fields by logical field
// index. The row owns its fields; the list owns its rows while they are in
// it (Clear deletes them, RemoveRow hands the row back).

#include <SupportDefs.h>

#include <vector>

class BField;

class BRow {
public:
	explicit BRow(float height = 16);
	BRow(const BRow&) = delete;
	BRow& operator=(const BRow&) = delete;
	virtual ~BRow();

	// Replaces (and deletes) the field at logicalIndex.
	void SetField(BField* field, int32 logicalIndex);
	BField* GetField(int32 logicalIndex) const;
	int32 CountFields() const { return int32(fFields.size()); }
	float Height() const { return fHeight; }
	// In a list, only through the list (SetRowFont), which lays out again.
	void SetHeight(float height) { fHeight = height; }
	bool IsSelected() const { return fSelected; }
	// Whether the row is in a list.
	bool IsInList() const { return fInList; }

private:
	// The list and its row store keep a row's state.
	friend class BColumnListView;
	friend class RowList;

	void _SetSelected(bool selected) { fSelected = selected; }
	void _SetInList(bool inList) { fInList = inList; }
	uint64 _Sequence() const { return fSequence; }
	void _SetSequence(uint64 sequence) { fSequence = sequence; }

	std::vector<BField*> fFields;
	float fHeight;
	bool fSelected = false;
	bool fInList = false;
	uint64 fSequence = 0;
};
