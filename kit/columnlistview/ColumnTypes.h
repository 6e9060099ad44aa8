#pragma once
// The stock fields and columns: integers, strings (cut to the column width
// with "…"), and bitmaps that the field does not own.

#include "Column.h"
#include "Field.h"

#include <SupportDefs.h>

#include <string>

class BBitmap;

class BStringField : public BField {
public:
	explicit BStringField(const char* string);

	void SetString(const char* string);
	const char* String() const { return fString.c_str(); }

private:
	friend class BStringColumn;

	// The text as last cut to a width.
	const std::string& _Clipped(float width, uint32 truncate, BView* parent);

	std::string fString;
	std::string fClipped;
	float fClipWidth = -1;
};

class BIntegerField : public BField {
public:
	explicit BIntegerField(int32 value);

	void SetValue(int32 value) { fValue = value; }
	int32 Value() const { return fValue; }

private:
	int32 fValue;
};

class BBitmapField : public BField {
public:
	// A null bitmap shows nothing.
	explicit BBitmapField(const BBitmap* bitmap);

	void SetBitmap(const BBitmap* bitmap) { fBitmap = bitmap; }
	const BBitmap* Bitmap() const { return fBitmap; }

private:
	const BBitmap* fBitmap;
};

// A column with a title in the header.
class BTitledColumn : public BColumn {
public:
	BTitledColumn(const char* title, float width, float minWidth, float maxWidth,
		alignment align = B_ALIGN_LEFT);

	void DrawTitle(BRect rect, BView* parent) override;
	void GetColumnName(char* name, int32 size) const override;
	void SetTitle(const char* title);
	const char* Title() const { return fTitle.c_str(); }

protected:
	// Draws text in rect with the column's alignment, baseline centred.
	void DrawString(const char* text, BView* parent, BRect rect);

private:
	std::string fTitle;
};

class BStringColumn : public BTitledColumn {
public:
	BStringColumn(const char* title, float width, float minWidth, float maxWidth,
		uint32 truncate = B_TRUNCATE_END, alignment align = B_ALIGN_LEFT);

	void DrawField(BField* field, BRect rect, BView* parent) override;
	int CompareFields(BField* a, BField* b) override;
	bool AcceptsField(const BField* field) const override;
	float GetPreferredWidth(BField* field, BView* parent) const override;
	uint32 Truncate() const { return fTruncate; }

private:
	uint32 fTruncate;
};

class BIntegerColumn : public BTitledColumn {
public:
	BIntegerColumn(const char* title, float width, float minWidth, float maxWidth,
		alignment align = B_ALIGN_LEFT);

	void DrawField(BField* field, BRect rect, BView* parent) override;
	int CompareFields(BField* a, BField* b) override;
	bool AcceptsField(const BField* field) const override;
};

class BBitmapColumn : public BTitledColumn {
public:
	BBitmapColumn(const char* title, float width, float minWidth, float maxWidth,
		alignment align = B_ALIGN_CENTER);

	void DrawField(BField* field, BRect rect, BView* parent) override;
	int CompareFields(BField* a, BField* b) override;
	bool AcceptsField(const BField* field) const override;
};
