// The text sink over the real text view: the styles of the pieces, the
// clickable ranges and their offsets in the view's text.

#include "ThreadPaneTestSupport.h"

#include "DisplayFonts.h"
#include "K2chTextView.h"
#include "MStyle.h"

#include <Font.h>

namespace {

bool SameColour(rgb_color a, rgb_color b)
{
	return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

} // namespace

TEST_F(ThreadPaneTest, ResponsesCarryTheirStylesAndRanges)
{
	OpenThread("news4vip", "1150000250.dat");
	K2chTextView* view = fWindow->Text();
	WithLock([&] {
		const std::string text = view->Text();
		const std::vector<int32>& starts = view->ResponseStarts();
		ASSERT_GE(starts.size(), 5u);
		auto styleAt = [&](int32 offset, BFont* font, rgb_color* colour) {
			view->GetFontAndColor(offset, font, colour);
		};
		BFont font;
		rgb_color colour;

		// Response 2 (mail "sage"): a bold number, a blue name that is a
		// range named by the mail, a plain black body.
		int32 second = starts[1];
		styleAt(second, &font, &colour);
		EXPECT_EQ(font, ThreadTextFont(true));
		EXPECT_TRUE(SameColour(colour, make_color(0, 0, 0, 255)));
		int32 name = int32(text.find(" : ", size_t(second))) + 3;
		styleAt(name, &font, &colour);
		EXPECT_EQ(font, ThreadTextFont(false));
		EXPECT_TRUE(SameColour(colour, make_color(0, 0, 255, 255)));
		action_info* mail = view->Actions().ItemTo(name + 1);
		ASSERT_NE(mail, nullptr);
		EXPECT_STREQ(mail->name, "sage");
		EXPECT_EQ(mail->offset, name);
		EXPECT_EQ(text.substr(size_t(mail->offset), size_t(mail->length)),
			"以下、名無しにかわりましてVIPがお送りします");

		// Response 4 (empty mail): a green name and no range over it.
		int32 fourth = int32(text.find(" : ", size_t(starts[3]))) + 3;
		styleAt(fourth, &font, &colour);
		EXPECT_TRUE(SameColour(colour, make_color(0, 128, 0, 255)));
		action_info* none = view->Actions().ItemTo(fourth + 2);
		EXPECT_TRUE(none == nullptr || none->offset > fourth + 2
			|| none->offset + none->length < fourth + 2);

		// Response 5: the address in its body is blue and a range named by
		// exactly the text it covers.
		const std::string address = "http://www.example.com/index.html";
		int32 link = int32(text.find(address, size_t(starts[4])));
		ASSERT_GT(link, starts[4]);
		styleAt(link, &font, &colour);
		EXPECT_TRUE(SameColour(colour, make_color(0, 0, 255, 255)));
		action_info* web = view->Actions().ItemTo(link);
		ASSERT_NE(web, nullptr);
		EXPECT_EQ(web->name, address);
		EXPECT_EQ(web->offset, link);
		EXPECT_EQ(text.substr(size_t(web->offset), size_t(web->length)), address);
		// The text after the address is plain black again.
		styleAt(link + int32(address.size()) + 1, &font, &colour);
		EXPECT_TRUE(SameColour(colour, make_color(0, 0, 0, 255)));
	});
}

TEST_F(ThreadPaneTest, SinkKeepsOffsetsAcrossABatch)
{
	K2chTextView* view = fWindow->Text();
	WithLock([&] {
		view->SetText("");
		view->Actions().Clear();
		view->BeginBatch();
		view->Append("12", 2, MStyle::BOLD());
		view->Append(" : ", 3, MStyle::PLAIN());
		EXPECT_EQ(view->TextLength(), 5);
		view->HtmlParser("a &gt; b http://x.jp/ c<br>&gt;&gt;3 >4");
		// A piece without a style continues the one before it.
		view->Append(" tail", 5, nullptr);
		view->EndBatch();

		EXPECT_STREQ(view->Text(), "12 : a > b http://x.jp/ c\n>>3 >4 tail");
		EXPECT_EQ(view->TextLength(), int32(strlen(view->Text())));
		action_info* web = view->Actions().ItemTo(11);
		ASSERT_NE(web, nullptr);
		EXPECT_STREQ(web->name, "http://x.jp/");
		EXPECT_EQ(web->offset, 11);
		// "&gt;&gt;3" stays text; the raw ">4" is an anchor over the digit.
		EXPECT_EQ(view->Actions().CountItems(), 2);
		action_info* anchor = view->Actions().ItemTo(31);
		ASSERT_NE(anchor, nullptr);
		EXPECT_STREQ(anchor->name, "../4");
		EXPECT_EQ(anchor->offset, 31);
		EXPECT_EQ(view->is_number(31), 1);
		EXPECT_EQ(view->is_number(30), 0);

		BFont font;
		rgb_color colour;
		view->GetFontAndColor(0, &font, &colour);
		EXPECT_EQ(font, ThreadTextFont(true));
		view->GetFontAndColor(29, &font, &colour);
		EXPECT_TRUE(SameColour(colour, make_color(0, 0, 0, 255)));
		view->GetFontAndColor(31, &font, &colour);
		EXPECT_TRUE(SameColour(colour, make_color(0, 0, 255, 255)));
		// The unstyled tail continues the style in effect: the digit's blue.
		view->GetFontAndColor(34, &font, &colour);
		EXPECT_TRUE(SameColour(colour, make_color(0, 0, 255, 255)));
	});
}
