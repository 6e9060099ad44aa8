#pragma once
// BField: one value of a BRow, shown and compared by the BColumn that has
// its logical field index. The row owns its fields.

class BField {
public:
	BField() = default;
	BField(const BField&) = delete;
	BField& operator=(const BField&) = delete;
	virtual ~BField() = default;
};
