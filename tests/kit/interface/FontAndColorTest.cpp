// Fonts, the palette and colour helpers.

#include "InterfaceTestSupport.h"

#include <Bitmap.h>
#include <Font.h>
#include <Screen.h>
#include <String.h>

#include <cstring>

namespace {

// Checks lead and continuation bytes only, enough to catch a character cut in two. あ is E3 81 82:
// the lead gives 3 and the next two bytes must look like 10xxxxxx.
bool ValidUtf8(const char* s)
{
	for (size_t i = 0; s[i] != '\0';) {
		uint8 c = uint8(s[i]);
		size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
		if (n == 0)
			return false;
		// A string cut short fails here too: the closing zero is no continuation byte, so the loop
		// stops before reading past it.
		for (size_t k = 1; k < n; k++)
			if ((uint8(s[i + k]) & 0xC0) != 0x80)
				return false;
		i += n;
	}
	return true;
}

TEST(Font, SystemFontsAreCjkCapableAndMeasureJapanese)
{
	std::string family = be_plain_font->Family();
	EXPECT_TRUE(family == "Noto Sans CJK JP" || family == "IPAGothic") << family;
	EXPECT_EQ(std::string(be_bold_font->Family()), family);
	EXPECT_TRUE(be_bold_font->IsBold());
	float a = be_plain_font->StringWidth("あ");
	EXPECT_GT(a, be_plain_font->Size() * 0.8f);
	EXPECT_NEAR(be_plain_font->StringWidth("ああ"), 2 * a, 0.5f);
	font_height fh;
	be_plain_font->GetHeight(&fh);
	EXPECT_GT(fh.ascent, 0);
	EXPECT_GT(fh.descent, 0);
	EXPECT_GE(fh.leading, 0);
}

TEST(Font, TruncationFitsTheWidthAndNeverSplitsACharacter)
{
	const char* title = "【速報】ニュース速報板の新しいスレッドが立ちました part2";
	for (uint32 mode : {B_TRUNCATE_END, B_TRUNCATE_MIDDLE, B_TRUNCATE_BEGINNING}) {
		for (float width : {40.0f, 100.0f, 200.0f}) {
			BString s(title);
			be_plain_font->TruncateString(&s, mode, width);
			// The ellipsis counts toward the width, so the result is measured whole.
			EXPECT_LE(be_plain_font->StringWidth(s.String()), width) << mode << " " << width;
			EXPECT_TRUE(ValidUtf8(s.String())) << s.String();
			EXPECT_NE(s.FindFirst("…"), B_ERROR) << s.String();
		}
	}
	BString middle(title);
	be_plain_font->TruncateString(&middle, B_TRUNCATE_MIDDLE, 200);
	EXPECT_EQ(middle.FindFirst("【"), 0);
	// The ending is ASCII, five bytes, so cutting by byte count cannot split a character.
	EXPECT_EQ(std::string(middle.String()).substr(middle.Length() - 5), "part2");
	BString fits("短い");
	be_plain_font->TruncateString(&fits, B_TRUNCATE_END, 500);
	EXPECT_STREQ(fits.String(), "短い");
}

TEST(Font, FamiliesAreListedSortedFromFontconfig)
{
	int32 count = count_font_families();
	ASSERT_GT(count, 0);
	std::string previous;
	bool sawPlain = false;
	for (int32 i = 0; i < count; i++) {
		font_family name;
		ASSERT_EQ(get_font_family(i, &name), B_OK);
		// The empty start value sorts before any name, so the first pass holds.
		EXPECT_LE(previous, std::string(name));
		previous = name;
		sawPlain |= previous == be_plain_font->Family();
	}
	EXPECT_TRUE(sawPlain);
	font_family name;
	// Valid indexes end at count - 1, so count itself must be refused.
	EXPECT_NE(get_font_family(count, &name), B_OK);
}

TEST(Palette, TheFrozenTableKeepsItsKeyEntriesAndRoundTrips)
{
	BScreen screen;
	EXPECT_EQ(screen.ColorForIndex(B_TRANSPARENT_MAGIC_CMAP8).alpha, 0);
	EXPECT_TRUE(SameColor(screen.ColorForIndex(screen.IndexForColor(make_color(216, 216, 216))),
		make_color(216, 216, 216)));
	EXPECT_TRUE(SameColor(screen.ColorForIndex(0), make_color(0, 0, 0)));
	EXPECT_TRUE(SameColor(screen.ColorForIndex(31), make_color(255, 255, 255)));
	// Stops at 254 because index 255 is the transparent entry. Colours are compared, not indexes,
	// so two entries with the same colour would still pass.
	for (int i = 0; i < 255; i++) {
		rgb_color c = screen.ColorForIndex(uint8(i));
		EXPECT_TRUE(SameColor(screen.ColorForIndex(screen.IndexForColor(c)), c)) << i;
		EXPECT_NE(screen.IndexForColor(c), B_TRANSPARENT_MAGIC_CMAP8);
	}
}

TEST(Bitmap, Cmap8RowsArePaddedToFourBytesAndConvertThroughThePalette)
{
	struct Case {
		BRect bounds;
		int32 bytesPerRow;
		int32 length;
	};
	// BRect edges are inclusive: 0 to 13 is 14 pixels, padded to 16 bytes, times 14 rows is 224. 0
	// to 26 is 27 pixels, padded to 28, times 13 rows is 364.
	const Case cases[] = {
		{BRect(0, 0, 13, 13), 16, 224},
		{BRect(0, 0, 15, 14), 16, 240},
		{BRect(0, 0, 26, 12), 28, 364},
	};
	for (const auto& [bounds, bytesPerRow, length] : cases) {
		BBitmap bitmap(bounds, B_CMAP8);
		EXPECT_EQ(bitmap.BytesPerRow(), bytesPerRow);
		EXPECT_EQ(bitmap.BitsLength(), length);
	}
	BScreen screen;
	uint8 cmap[16] = {};
	cmap[0] = screen.IndexForColor(make_color(255, 0, 0));
	cmap[1] = B_TRANSPARENT_MAGIC_CMAP8;
	BBitmap rgba(BRect(0, 0, 1, 0), B_RGBA32);
	// Four source bytes make one padded row for the two pixels; the last two are padding.
	rgba.SetBits(cmap, 4, 0, B_CMAP8);
	EXPECT_TRUE(SameColor(rgba.ColorAt(0, 0), make_color(255, 0, 0)));
	EXPECT_EQ(rgba.ColorAt(1, 0).alpha, 0);
}

TEST(Colors, TintsAndSystemColours)
{
	EXPECT_TRUE(SameColor(ui_color(B_PANEL_BACKGROUND_COLOR), make_color(216, 216, 216)));
	EXPECT_TRUE(SameColor(keyboard_navigation_color(), make_color(0, 0, 229)));
	struct Case {
		rgb_color color;
		float tint;
		rgb_color expected;
	};
	// A tint below 1 mixes toward white and one above 1 toward black; 1 changes nothing. Black at
	// 0.385 gives 255 * (1 - 0.385), rounded to 157, and white at 1.295 gives 255 * (2 - 1.295),
	// rounded to 180.
	const Case cases[] = {
		{make_color(0, 0, 0), B_LIGHTEN_2_TINT, make_color(157, 157, 157)},
		{make_color(255, 255, 255), B_DARKEN_2_TINT, make_color(180, 180, 180)},
		{make_color(100, 50, 0), B_NO_TINT, make_color(100, 50, 0)},
		{make_color(100, 50, 0), B_DARKEN_MAX_TINT, make_color(0, 0, 0)},
		{make_color(100, 50, 0), B_LIGHTEN_MAX_TINT, make_color(255, 255, 255)},
	};
	for (const auto& [color, tint, expected] : cases)
		EXPECT_TRUE(SameColor(tint_color(color, tint), expected))
			<< tint << " " << ColorText(tint_color(color, tint));
}

} // namespace
