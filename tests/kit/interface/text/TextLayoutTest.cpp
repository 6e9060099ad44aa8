// TextLayout: wrapping of Japanese text, offset/point round trips, and the
// lazy paths (new widths, bulk text) agreeing exactly with a fresh layout.

#include "text/TextLayout.h"
#include "text/TextStorage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TextStyle Plain(float size = 16)
{
	TextStyle style;
	style.font.SetSize(size);
	return style;
}

std::string Japanese(int characters)
{
	const char* kana[] = {"あ", "い", "う", "え", "お", "か", "き", "く", "漢", "字"};
	std::string text;
	for (int i = 0; i < characters; i++)
		text += kana[i % 10];
	return text;
}

// Every character boundary of the text, and the end.
std::vector<int32> Boundaries(const TextStorage& storage)
{
	std::vector<int32> result;
	for (int32 at = 0; at < storage.Length(); at = storage.NextCharacter(at))
		result.push_back(at);
	result.push_back(storage.Length());
	return result;
}

TEST(TextLayoutTest, JapaneseWrapsBetweenCharactersWithinTheWidth)
{
	TextStorage storage(Plain());
	std::string text = Japanese(40);
	storage.SetText(text.data(), int32(text.size()));
	TextLayout layout(&storage);
	layout.SetWidth(200);

	const ParagraphLayout& paragraph = layout.Paragraph(0);
	ASSERT_GT(paragraph.CountLines(), 2);
	for (int32 k = 0; k < paragraph.CountLines(); k++) {
		const LineBox& line = paragraph.LineAt(k);
		EXPECT_LE(line.width, 200.5f) << "line " << k;
		EXPECT_EQ(line.start % 3, 0) << "line " << k << " starts inside a character";
		if (k + 1 < paragraph.CountLines()) {
			// No space to break at: every line but the last is nearly full.
			EXPECT_GT(line.width, 200 - 2 * 16.5f) << "line " << k;
			EXPECT_EQ(line.end, paragraph.LineAt(k + 1).start);
		}
	}
	EXPECT_EQ(layout.CountLines(), paragraph.CountLines());
}

TEST(TextLayoutTest, OffsetAndPointRoundTripAcrossWrappedLines)
{
	TextStorage storage(Plain());
	std::string text = "最初の行\n" + Japanese(33) + " mixed English words\n\n" + Japanese(7);
	storage.SetText(text.data(), int32(text.size()));
	TextLayout layout(&storage);
	layout.SetWidth(150);

	float lastY = -1;
	for (int32 offset : Boundaries(storage)) {
		float x = 0, y = 0, height = 0;
		layout.PointAt(offset, &x, &y, &height);
		EXPECT_GT(height, 0);
		EXPECT_GE(y, lastY) << "offset " << offset;
		lastY = y;
		// The middle of the caret's line, a hair right of the caret.
		EXPECT_EQ(layout.OffsetAt(x + 0.5f, y + height / 2), offset) << "offset " << offset;
	}
	// Far outside the text: the first and the last position.
	EXPECT_EQ(layout.OffsetAt(-50, -50), 0);
	EXPECT_EQ(layout.OffsetAt(1000, 10000), storage.Length());
}

TEST(TextLayoutTest, NewWidthsEndExactlyWhereAFreshLayoutIs)
{
	TextStorage storage(Plain());
	std::string text;
	for (int k = 0; k < 30; k++)
		text += std::to_string(k) + " : " + Japanese(5 + k * 3) + "\n";
	storage.SetText(text.data(), int32(text.size()));

	TextLayout changing(&storage);
	changing.SetWidth(120);
	changing.CountLines();
	changing.SetWidth(400);
	changing.Paragraph(5);
	changing.SetWidth(170);

	TextLayout fresh(&storage);
	fresh.SetWidth(170);

	// Line numbers are exact even while later paragraphs are estimated.
	std::vector<int32> offsets = Boundaries(storage);
	for (size_t k = 0; k < offsets.size(); k += 7) {
		EXPECT_EQ(changing.LineAt(offsets[k]), fresh.LineAt(offsets[k])) << "offset " << offsets[k];
	}
	EXPECT_EQ(changing.CountLines(), fresh.CountLines());
	EXPECT_FLOAT_EQ(changing.Height(), fresh.Height());
	for (int32 line = 0; line < fresh.CountLines(); line += 5) {
		EXPECT_FLOAT_EQ(
			changing.LineTop(changing.LineByNumber(line)), fresh.LineTop(fresh.LineByNumber(line)));
	}
}

TEST(TextLayoutTest, BulkTextIsEstimatedButHitTestsStayConsistent)
{
	TextStorage storage(Plain());
	std::string text;
	int paragraphs = TextLayout::kEagerParagraphs * 2;
	for (int k = 0; k < paragraphs; k++)
		text += Japanese(k % 50) + "\n";
	storage.SetText(text.data(), int32(text.size()));
	TextLayout layout(&storage);
	layout.SetWidth(300);
	ASSERT_FALSE(layout.IsComplete());

	// A far paragraph is laid out when asked for, and its positions agree.
	int32 target = storage.ParagraphStart(paragraphs - 20) + 3 * 10;
	float x = 0, y = 0, height = 0;
	layout.PointAt(target, &x, &y, &height);
	EXPECT_EQ(layout.OffsetAt(x + 0.5f, y + height / 2), target);
	EXPECT_FALSE(layout.IsComplete());

	while (layout.EnsureSome(64)) {
	}
	EXPECT_TRUE(layout.IsComplete());
	TextLayout fresh(&storage);
	fresh.SetWidth(300);
	fresh.CountLines();
	EXPECT_FLOAT_EQ(layout.Height(), fresh.Height());
}

// Paragraphs settled without their lines (text far from the view) count
// with their exact heights, are shaped again to the same place when asked
// for, and text appended later shapes only itself.
TEST(TextLayoutTest, ParagraphsSettledWithoutLinesStayExact)
{
	TextStorage storage(Plain());
	std::string text;
	int paragraphs = TextLayout::kEagerParagraphs * 2;
	for (int k = 0; k < paragraphs; k++)
		text += std::to_string(k) + " " + Japanese(k % 37) + "\n";
	storage.SetText(text.data(), int32(text.size()));
	TextLayout layout(&storage);
	layout.SetWidth(250);
	while (layout.EnsureSome(100, false)) {
	}
	EXPECT_TRUE(layout.IsComplete());
	int64 shapes = layout.CountShapes();
	EXPECT_EQ(shapes, paragraphs + 1) << "each paragraph shaped once";

	TextLayout fresh(&storage);
	fresh.SetWidth(250);
	EXPECT_EQ(layout.CountLines(), fresh.CountLines());
	EXPECT_FLOAT_EQ(layout.Height(), fresh.Height());
	EXPECT_FLOAT_EQ(layout.Height(), layout.ParagraphTop(layout.CountParagraphs()));
	EXPECT_EQ(layout.CountShapes(), shapes) << "counting lines shaped nothing again";

	int32 target = storage.NextCharacter(storage.ParagraphStart(paragraphs - 30) + 4);
	float x = 0, y = 0, height = 0, freshX = 0, freshY = 0;
	layout.PointAt(target, &x, &y, &height);
	fresh.PointAt(target, &freshX, &freshY, nullptr);
	EXPECT_EQ(x, freshX);
	EXPECT_EQ(y, freshY);
	EXPECT_EQ(layout.OffsetAt(x + 0.5f, y + height / 2), target);
	EXPECT_EQ(layout.CountShapes(), shapes + 1) << "only the paragraph asked for";

	shapes = layout.CountShapes();
	std::string more = "新しい行\nもう一行\n";
	TextStorage::Change change = storage.Insert(storage.Length(), more.data(), int32(more.size()));
	layout.Apply(change.first, change.removed, change.inserted);
	EXPECT_LE(layout.CountShapes(), shapes + change.inserted) << "old paragraphs shaped again";
	EXPECT_FLOAT_EQ(layout.Height(), layout.ParagraphTop(layout.CountParagraphs()));
}

TEST(TextLayoutTest, EditsRedoOnlyTheirParagraphs)
{
	TextStorage storage(Plain());
	TextLayout layout(&storage);
	layout.SetWidth(200);
	for (int k = 0; k < 10; k++) {
		std::string piece = Japanese(20) + "\n";
		TextStorage::Change change =
			storage.Insert(storage.Length(), piece.data(), int32(piece.size()));
		layout.Apply(change.first, change.removed, change.inserted);
	}
	float before = layout.ParagraphTop(9);

	// Only the open last paragraph waits for its layout.
	for (int32 k = 0; k < layout.CountParagraphs() - 1; k++)
		EXPECT_TRUE(layout.IsLaidOut(k)) << "paragraph " << k;
	EXPECT_FALSE(layout.IsLaidOut(layout.CountParagraphs() - 1));

	TextStorage::Change change =
		storage.Remove(storage.ParagraphStart(9), storage.ParagraphStart(9) + 3);
	layout.Apply(change.first, change.removed, change.inserted);
	for (int32 k = 0; k < 9; k++)
		EXPECT_TRUE(layout.IsLaidOut(k)) << "paragraph " << k << " was redone";
	EXPECT_FLOAT_EQ(layout.ParagraphTop(9), before);

	// A bigger font in the first paragraph pushes everything below down.
	TextStyle big = Plain(32);
	change = storage.SetStyle(0, 3, big, B_FONT_SIZE, false);
	layout.Apply(change.first, change.removed, change.inserted);
	EXPECT_GT(layout.ParagraphTop(9), before);
	TextLayout fresh(&storage);
	fresh.SetWidth(200);
	EXPECT_EQ(layout.CountLines(), fresh.CountLines());
	EXPECT_FLOAT_EQ(layout.Height(), fresh.Height());
	EXPECT_FLOAT_EQ(layout.Height(), layout.ParagraphTop(layout.CountParagraphs()));
}

} // namespace

namespace {

TEST(TextLayoutTest, DrawnParagraphsKeepTheirGlyphsOnlyNearTheView)
{
	TextStorage storage(Plain());
	std::string text;
	for (int k = 0; k < 40; k++)
		text += std::to_string(k) + " " + Japanese(10 + k % 7) + "\n";
	storage.SetText(text.data(), int32(text.size()));
	TextLayout layout(&storage);
	layout.SetWidth(250);
	for (int32 k = 10; k < 20; k++)
		layout.Drawn(k);
	int64 shapes = layout.CountShapes();
	for (int32 k = 10; k < 20; k++)
		EXPECT_TRUE(layout.Drawn(k).HasGlyphs());
	EXPECT_EQ(layout.CountShapes(), shapes) << "drawing again shaped again";

	// Two paragraphs inserted above: the drawn ones move with their glyphs.
	std::string above = "上\n下\n";
	TextStorage::Change change = storage.Insert(0, above.data(), int32(above.size()));
	layout.Apply(change.first, change.removed, change.inserted, false);
	layout.KeepGlyphsIn(14, 30);
	EXPECT_EQ(layout.CountWithGlyphs(), 8) << "paragraphs 14-21 (were 12-19)";
	for (int32 k = 14; k < 22; k++)
		EXPECT_TRUE(layout.Paragraph(k).HasGlyphs()) << "paragraph " << k;
	EXPECT_FALSE(layout.Paragraph(12).HasGlyphs());

	// Dropped glyphs come back for a draw, at the same height.
	float height = layout.ParagraphHeight(12);
	shapes = layout.CountShapes();
	EXPECT_TRUE(layout.Drawn(12).HasGlyphs());
	EXPECT_EQ(layout.CountShapes(), shapes + 1);
	EXPECT_EQ(layout.ParagraphHeight(12), height);
	layout.KeepGlyphsIn(100, 200);
	EXPECT_EQ(layout.CountWithGlyphs(), 0);
}

} // namespace
