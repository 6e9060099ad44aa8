/*
 * Implements the stock text, integer and bitmap fields together with the columns that draw,
 * compare and measure them. A column receives plain BField pointers and finds the concrete kind by
 * dynamic_cast, so a missing or foreign field draws nothing and still has a defined sort place.
 * The text and integer columns cut their text to the room between the paddings, then share
 * BTitledColumn::DrawString for alignment and baseline. A string field caches its cut text between
 * draws, which ties SetString to the drawing path.
 */
#include "ColumnTypes.h"

#include <Bitmap.h>
#include <String.h>
#include <View.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr float kTextPadding = 4;

// Byte order of UTF-8 (code point order), with ASCII letters folded so that
// "abc" and "ABD" sort the way people expect.
int CompareText(const char* a, const char* b)
{
	// Bytes are compared unsigned, so non-ASCII UTF-8 sorts after ASCII. "abc" against "ABD" folds
	// to 'c' - 'd' = -1; "ab" against "abc" ends at 0 - 'c', so the shorter string comes first.
	for (;; a++, b++) {
		unsigned char ca = static_cast<unsigned char>(*a);
		unsigned char cb = static_cast<unsigned char>(*b);
		if (ca >= 'A' && ca <= 'Z')
			ca = static_cast<unsigned char>(ca - 'A' + 'a');
		if (cb >= 'A' && cb <= 'Z')
			cb = static_cast<unsigned char>(cb - 'A' + 'a');
		if (ca != cb || ca == 0)
			return int(ca) - int(cb);
	}
}

// Fields of the wrong kind (or none) sort before all others.
template<typename Field> bool BothAre(BField* a, BField* b, Field** fa, Field** fb, int* result)
{
	*fa = dynamic_cast<Field*>(a);
	*fb = dynamic_cast<Field*>(b);
	// On true the caller compares the two typed pointers itself. On false *result is final: 1 when
	// just a has the right kind, -1 when just b has it, 0 when neither does.
	if (*fa != nullptr && *fb != nullptr)
		return true;
	*result = (*fa != nullptr) - (*fb != nullptr);
	return false;
}

} // namespace

BStringField::BStringField(const char* string) : fString(string != nullptr ? string : "")
{}

void BStringField::SetString(const char* string)
{
	fString = string != nullptr ? string : "";
	// DrawField passes widths above 0, so -1 matches none of them and the next draw cuts the new
	// text.
	fClipWidth = -1;
}

const std::string& BStringField::_Clipped(float width, uint32 truncate, BView* parent)
{
	// Measuring and cutting text is repeated only when the width differs from that of the last
	// call. The returned reference points into the field and changes with the next cut.
	if (width != fClipWidth) {
		BString clipped(fString.c_str());
		if (parent->StringWidth(fString.c_str()) > width)
			parent->TruncateString(&clipped, truncate, width);
		fClipped = clipped.String();
		fClipWidth = width;
	}
	return fClipped;
}

BIntegerField::BIntegerField(int32 value) : fValue(value)
{}

BBitmapField::BBitmapField(const BBitmap* bitmap) : fBitmap(bitmap)
{}

BTitledColumn::BTitledColumn(
	const char* title, float width, float minWidth, float maxWidth, alignment align)
	: BColumn(width, minWidth, maxWidth, align), fTitle(title != nullptr ? title : "")
{}

void BTitledColumn::SetTitle(const char* title)
{
	fTitle = title != nullptr ? title : "";
}

void BTitledColumn::GetColumnName(char* name, int32 size) const
{
	// snprintf cuts a long title to size - 1 bytes and terminates it; a size of 0 or less leaves
	// name untouched.
	if (size <= 0)
		return;
	snprintf(name, size_t(size), "%s", fTitle.c_str());
}

void BTitledColumn::DrawTitle(BRect rect, BView* parent)
{
	DrawString(fTitle.c_str(), parent, rect);
}

void BTitledColumn::DrawString(const char* text, BView* parent, BRect rect)
{
	font_height height;
	parent->GetFontHeight(&height);
	float width = parent->StringWidth(text);
	float x = rect.left + kTextPadding;
	// BRect edges are inclusive, hence Width() + 1 for the pixel count. With left 0, right 99 and
	// text 40 wide, x is 4 for left, 55 for right and 30 for centre alignment.
	if (Alignment() == B_ALIGN_RIGHT)
		x = rect.right - kTextPadding - width;
	else if (Alignment() == B_ALIGN_CENTER)
		x = std::floor(rect.left + (rect.Width() + 1 - width) / 2);
	// Centres ascent plus descent in the height: 16 pixels with ascent 9 and descent 3 give 2
	// above the text and a baseline 11 below the top. The floor keeps it on a whole pixel.
	float baseline = std::floor(
		rect.top + (rect.Height() + 1 - (height.ascent + height.descent)) / 2 + height.ascent);
	parent->DrawString(text, BPoint(x, baseline));
}

BStringColumn::BStringColumn(const char* title, float width, float minWidth, float maxWidth,
	uint32 truncate, alignment align)
	: BTitledColumn(title, width, minWidth, maxWidth, align), fTruncate(truncate)
{}

void BStringColumn::DrawField(BField* field, BRect rect, BView* parent)
{
	BStringField* string = dynamic_cast<BStringField*>(field);
	if (string == nullptr)
		return;
	// What remains between the left and right padding; a column too narrow for both draws no text.
	float room = rect.Width() + 1 - 2 * kTextPadding;
	if (room <= 0)
		return;
	DrawString(string->_Clipped(room, fTruncate, parent).c_str(), parent, rect);
}

int BStringColumn::CompareFields(BField* a, BField* b)
{
	BStringField* fa = nullptr;
	BStringField* fb = nullptr;
	int result = 0;
	if (!BothAre(a, b, &fa, &fb, &result))
		return result;
	return CompareText(fa->String(), fb->String());
}

bool BStringColumn::AcceptsField(const BField* field) const
{
	return dynamic_cast<const BStringField*>(field) != nullptr;
}

float BStringColumn::GetPreferredWidth(BField* field, BView* parent) const
{
	BStringField* string = dynamic_cast<BStringField*>(field);
	if (string == nullptr)
		return Width();
	// Adds the padding DrawField takes off, so a cell this many pixels wide shows the string
	// uncut.
	return parent->StringWidth(string->String()) + 2 * kTextPadding;
}

BIntegerColumn::BIntegerColumn(
	const char* title, float width, float minWidth, float maxWidth, alignment align)
	: BTitledColumn(title, width, minWidth, maxWidth, align)
{}

void BIntegerColumn::DrawField(BField* field, BRect rect, BView* parent)
{
	BIntegerField* integer = dynamic_cast<BIntegerField*>(field);
	if (integer == nullptr)
		return;
	// The longest int32, -2147483648, needs 11 characters and the terminator, so 16 bytes hold any
	// value.
	char text[16];
	snprintf(text, sizeof(text), "%d", int(integer->Value()));
	BString clipped(text);
	float room = rect.Width() + 1 - 2 * kTextPadding;
	if (room <= 0)
		return;
	if (parent->StringWidth(text) > room)
		parent->TruncateString(&clipped, B_TRUNCATE_END, room);
	DrawString(clipped.String(), parent, rect);
}

int BIntegerColumn::CompareFields(BField* a, BField* b)
{
	BIntegerField* fa = nullptr;
	BIntegerField* fb = nullptr;
	int result = 0;
	if (!BothAre(a, b, &fa, &fb, &result))
		return result;
	// Comparing instead of subtracting avoids overflow for values far apart, such as -2147483648
	// and 1.
	return (fa->Value() > fb->Value()) - (fa->Value() < fb->Value());
}

bool BIntegerColumn::AcceptsField(const BField* field) const
{
	return dynamic_cast<const BIntegerField*>(field) != nullptr;
}

BBitmapColumn::BBitmapColumn(
	const char* title, float width, float minWidth, float maxWidth, alignment align)
	: BTitledColumn(title, width, minWidth, maxWidth, align)
{}

void BBitmapColumn::DrawField(BField* field, BRect rect, BView* parent)
{
	BBitmapField* bitmapField = dynamic_cast<BBitmapField*>(field);
	if (bitmapField == nullptr || bitmapField->Bitmap() == nullptr)
		return;
	const BBitmap* bitmap = bitmapField->Bitmap();
	float width = bitmap->Bounds().Width() + 1;
	float height = bitmap->Bounds().Height() + 1;
	float x = rect.left + 2;
	// Leaves 2 pixels free at the right edge, like the left case: with right 99 and a 16 pixel
	// bitmap, x is 82 and the last column drawn is 97.
	if (Alignment() == B_ALIGN_RIGHT)
		x = rect.right - 1 - width;
	else if (Alignment() == B_ALIGN_CENTER)
		x = std::floor(rect.left + (rect.Width() + 1 - width) / 2);
	float y = std::floor(rect.top + (rect.Height() + 1 - height) / 2);
	// B_OP_OVER lets the row background show through transparent pixels; the old mode goes back
	// because the parent view draws other cells too.
	drawing_mode mode = parent->DrawingMode();
	parent->SetDrawingMode(B_OP_OVER);
	parent->DrawBitmap(bitmap, BPoint(x, y));
	parent->SetDrawingMode(mode);
}

int BBitmapColumn::CompareFields(BField* a, BField* b)
{
	// Pictures have no order; only "no picture first".
	BBitmapField* fa = nullptr;
	BBitmapField* fb = nullptr;
	int result = 0;
	if (!BothAre(a, b, &fa, &fb, &result))
		return result;
	return (fa->Bitmap() != nullptr) - (fb->Bitmap() != nullptr);
}

bool BBitmapColumn::AcceptsField(const BField* field) const
{
	return dynamic_cast<const BBitmapField*>(field) != nullptr;
}
