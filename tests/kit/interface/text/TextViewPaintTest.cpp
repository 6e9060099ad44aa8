// What BTextView paints with the glyphs its layout kept, against the same
// text drawn from strings shaped again (the way lines with missing glyphs
// and pictures are drawn): the same pixels, for styles, selections, bad
// bytes, alignments, a pre-edit and a scrolled view.

#include "ViewsTestSupport.h"

#include <InterfacePrivate.h>
#include <TextView.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Each case fills the view in `setUp`, which the test runs with the window locked. `preedit` stays
// null for cases without one, so those entries can leave it out. `name` becomes the end of the
// test's name, so it must be unique and hold only letters and digits.
struct PaintCase {
	const char* name;
	std::function<void(BTextView*)> setUp;
	const char* preedit = nullptr;
};

// The caller owns the returned array and must hand it to `BTextView::FreeRunArray()`. Runs are
// stored in the order given.
text_run_array* Runs(std::initializer_list<std::tuple<int32, BFont, rgb_color>> runs)
{
	text_run_array* array = BTextView::AllocRunArray(int32(runs.size()));
	int32 k = 0;
	for (const auto& [offset, font, color] : runs) {
		array->runs[k].offset = offset;
		array->runs[k].font = font;
		array->runs[k].color = color;
		k++;
	}
	return array;
}

BFont Sized(float size, uint16 face = B_REGULAR_FACE)
{
	BFont font(be_plain_font);
	font.SetSize(size);
	font.SetFace(face);
	return font;
}

// The styled text most cases share: Latin and Japanese runs in several
// colours, a bold run and a larger one, wrapped over a few lines, and an
// empty paragraph.
const std::string kStyled = "Name <mail> 2026/12/21 ID:abc\n"
							"漢字とかなのテスト、bold run and bigger text 長い行が折り返されるまで続く文章です。\n"
							"\n"
							"最後の行 last line";

void SetStyled(BTextView* view)
{
	// Offsets count bytes, not characters. The first line with its newline takes 30, and the ten
	// Japanese characters after it take three each, so "bold run" starts at 60. Editing `kStyled`
	// shifts these offsets and those the cases select.
	text_run_array* runs = Runs({
		{0, Sized(14), make_color(0, 128, 0)},
		{5, Sized(14), make_color(0, 0, 255)},
		{12, Sized(14), make_color(40, 40, 40)},
		{30, Sized(14), make_color(0, 0, 0)},
		{60, Sized(14, B_BOLD_FACE), make_color(200, 0, 0)},
		{69, Sized(18), make_color(0, 0, 0)},
		{78, Sized(14), make_color(120, 0, 120)},
	});
	view->SetText(kStyled.c_str(), runs);
	BTextView::FreeRunArray(runs);
}

class TextViewPaintTest : public ::testing::TestWithParam<PaintCase> {
protected:
	void SetUp() override
	{
		fWindow = new ViewsWindow(BRect(100, 100, 459, 379));
		fView = new BTextView(BRect(0, 0, 320, 260), "text", BRect(3, 3, 310, 257), B_FOLLOW_ALL,
			B_WILL_DRAW | B_NAVIGABLE);
		fWindow->AddChild(fView);
	}
	void TearDown() override
	{
		// The switch belongs to no single view, so it is put back here, where a failed assertion
		// in the test cannot skip it.
		set_text_views_draw_strings(false);
		CloseWindow(fWindow);
	}

	std::vector<rgb_color> Pixels()
	{
		std::vector<rgb_color> pixels;
		BRect frame;
		WithLock(fWindow, [&] { frame = fView->ConvertToWindow(fView->Bounds()); });
		// Both edges of a BRect are inside it: a view 320 wide gives 321 pixels a row. Pixels are
		// stored row by row, so index 650 is row 2, column 8.
		for (float y = frame.top; y <= frame.bottom; y++) {
			for (float x = frame.left; x <= frame.right; x++)
				pixels.push_back(HeadlessHost::PixelAt(fWindow, BPoint(x, y)));
		}
		return pixels;
	}

	std::vector<rgb_color> Redrawn(bool strings)
	{
		// The switch must be set before the view is invalidated, and the drawing must have settled
		// before the pixels are read, or they could come from the previous way of drawing.
		set_text_views_draw_strings(strings);
		WithLock(fWindow, [&] { fView->Invalidate(); });
		EXPECT_TRUE(Settle());
		return Pixels();
	}

	ViewsWindow* fWindow;
	BTextView* fView;
};

TEST_P(TextViewPaintTest, KeptGlyphsPaintWhatShapingAgainPaints)
{
	const PaintCase& paint = GetParam();
	WithLock(fWindow, [&] {
		fView->MakeFocus(true);
		paint.setUp(fView);
	});
	ShowAndSettle(fWindow);
	if (paint.preedit != nullptr) {
		HeadlessHost::Preedit(paint.preedit, fWindow);
		ASSERT_TRUE(Settle());
	}

	std::vector<rgb_color> glyphs = Redrawn(false);
	std::vector<rgb_color> strings = Redrawn(true);
	ASSERT_EQ(glyphs.size(), strings.size());
	// The strings drawing is the reference. Two blank views would match as well, so `ink` counts
	// its pixels that are not white and has to pass a minimum.
	int32 ink = 0, differ = 0, first = -1;
	for (size_t k = 0; k < glyphs.size(); k++) {
		if (!SameColor(strings[k], make_color(255, 255, 255)))
			ink++;
		if (!SameColor(glyphs[k], strings[k])) {
			differ++;
			if (first < 0)
				first = int32(k);
		}
	}
	EXPECT_GT(ink, 500) << "too little drawn to compare";
	EXPECT_EQ(differ, 0) << "first different pixel at index " << first;
}

const PaintCase kCases[] = {
	{"StylesAndWrapping", SetStyled},
	{"SelectionAcrossStyles",
		[](BTextView* view) {
			SetStyled(view);
			view->Select(8, 70);
		}},
	{"SelectionOverTheEmptyParagraph",
		[](BTextView* view) {
			SetStyled(view);
			// Starts after the third character of the second paragraph (30 + 9) and stops before
			// the final "line", so the empty paragraph lies wholly inside.
			view->Select(39, int32(kStyled.size()) - 4);
		}},
	{"BadBytesNulsAndACharacterNoFontHas",
		[](BTextView* view) {
			std::string text = "abc\xff\xfe def \xe6\xbc漢字 \xf4\x8f\xbf\xbd end\n";
			text += std::string("nul") + '\0' + "after\n\xc3";
			view->SetText(text.data(), int32(text.size()));
			// Runs from the "c" over the two bad bytes up to offset 12, just after the cut-off
			// sequence and before the first whole kanji.
			view->Select(2, 12);
		}},
	{"RightAligned",
		[](BTextView* view) {
			SetStyled(view);
			view->SetAlignment(B_ALIGN_RIGHT);
			view->Select(3, 40);
		}},
	{"Centred",
		[](BTextView* view) {
			SetStyled(view);
			view->SetAlignment(B_ALIGN_CENTER);
		}},
	{"Preedit",
		[](BTextView* view) {
			SetStyled(view);
			view->Select(39, 39);
		},
		"へんかんちゅう"},
	{"ScrolledHalfALine",
		[](BTextView* view) {
			std::string text;
			for (int k = 0; k < 40; k++)
				text += std::to_string(k) + " 行のテキスト line of text\n";
			view->SetText(text.c_str());
			view->ScrollTo(BPoint(0, 157));
		}},
};

INSTANTIATE_TEST_SUITE_P(Cases, TextViewPaintTest, ::testing::ValuesIn(kCases),
	[](const ::testing::TestParamInfo<PaintCase>& info) { return info.param.name; });

} // namespace
