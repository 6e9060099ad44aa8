// Anchor pop-ups: what they show, their size, frame and veil, how they go
// away and how they chain.

#include "LinkTestSupport.h"

#include "messages.h"

#include <Screen.h>

#include <cmath>

namespace {

// Responses 1, 2 and 4 lead to the next pop-up (1 names 2, 2 holds a 4, 4 holds a 6), while 3 and
// 5 are fillers. Response 6 ends the chain with an anchor that must stay dead inside a pop-up.
std::vector<std::string> ChainThread()
{
	return {
		LinkTest::Line("一", "", ">>2"),
		LinkTest::Line("二", "", "see 4 here"),
		LinkTest::Line("三", "", "x"),
		LinkTest::Line("四", "", "and 6 there"),
		LinkTest::Line("五", "", "x"),
		LinkTest::Line("六", "", "the end &gt;&gt;5"),
	};
}

bool IsGrey(rgb_color colour, uint8 level)
{
	return colour.red == level && colour.green == level && colour.blue == level;
}

} // namespace

class PopUpTest : public LinkTest {
protected:
	// Asks the view for the pop-up directly, so no pointer position or pulse is involved. The
	// message goes through the window's queue, so only the wait makes the result visible to the
	// next line.
	void Baby(int32 number)
	{
		BMessage request(kMSG_BORN_BABY);
		request.AddInt32(kFIELD_THREAD_NO, number);
		ASSERT_EQ(fWindow->PostMessage(&request, View()), B_OK);
		ASSERT_TRUE(HeadlessHost::WaitIdle());
	}

	// Double-clicks the text at offset in the current pop-up.
	void DoubleClickInTip(const std::string& text)
	{
		MSticker* sticker = Sticker();
		ASSERT_NE(sticker, nullptr);
		K2chTipTextView* tip = sticker->TextView();
		BPoint where;
		ASSERT_TRUE(sticker->Lock());
		std::string all = tip->Text();
		// The text must occur in the pop-up, as a failed find gives no usable offset. Callers pass
		// a few words of the body: a bare "6" would also match the date in the dat line.
		float height = 0;
		where = tip->PointAt(int32(all.find(text)), &height);
		// Unlocked before any pointer input, because the pop-up's own thread needs this lock to
		// handle the events.
		sticker->Unlock();
		where += BPoint(2, height / 2);
		HeadlessHost::MouseMove(tip, where);
		// The virtual clock does not move between the two clicks, so they count as a double-click
		// however slowly the test runs.
		HeadlessHost::Click(tip, where);
		HeadlessHost::Click(tip, where);
		ASSERT_TRUE(HeadlessHost::WaitIdle());
	}

	static bool Hidden(MSticker* sticker)
	{
		// A window that can no longer be locked is gone, which counts as hidden.
		if (!sticker->Lock())
			return true;
		bool hidden = sticker->IsHidden();
		sticker->Unlock();
		return hidden;
	}

	BRect StickerFrame()
	{
		// A default BRect is invalid, so callers can tell "no pop-up" by IsValid().
		BRect frame;
		MSticker* sticker = Sticker();
		if (sticker != nullptr && sticker->Lock()) {
			frame = sticker->Frame();
			sticker->Unlock();
		}
		return frame;
	}
};

TEST_F(PopUpTest, APopUpHasTheMeasuredSizeOfItsResponsePlusTheFrame)
{
	LoadLines({Line("名無しさんの長い名前がここに", "", "x")});
	// The thread view lays the response out the same way: a long header
	// line, a one-letter body and the empty line that ends a response.
	float headerWidth = 0, height = 0;
	WithLock([&] {
		// Header, body, the closing empty line and the empty line after the last newline. Only the
		// first three add to the pop-up's height.
		ASSERT_EQ(View()->CountLines(), 4);
		headerWidth = View()->LineWidth(0);
		height = View()->LineHeight(0) + View()->LineHeight(1) + View()->LineHeight(2);
		// The header must be the widest line, or its width would not be the one the pop-up is
		// measured by.
		ASSERT_LT(View()->LineWidth(1), headerWidth);
	});
	Baby(1);
	MSticker* sticker = Sticker();
	ASSERT_NE(sticker, nullptr);
	ASSERT_TRUE(sticker->Lock());
	BRect bounds = sticker->Bounds();
	BRect textFrame = sticker->TextView()->Frame();
	rgb_color background = sticker->TextView()->ViewColor();
	sticker->Unlock();
	// With a header 200 wide, width is 206: the text spans columns 1 to 206 and the window 0 to
	// 212. That leaves one column for the frame on the left and six on the right for the strokes.
	float width = headerWidth + 6;
	EXPECT_EQ(textFrame, BRect(1, 1, width, height));
	EXPECT_EQ(bounds, BRect(0, 0, width - 1 + 7, height - 1 + 7));
	EXPECT_TRUE(background.red == 255 && background.green == 253 && background.blue == 251);
	EXPECT_STREQ(sticker->Title(), "TipWindow");
	EXPECT_EQ(sticker->Look(), B_NO_BORDER_WINDOW_LOOK);
}

TEST_F(PopUpTest, AResponseWiderThan2000PixelsWrapsAt2000)
{
	std::string wide;
	for (int k = 0; k < 400; k++)
		wide += "あ";
	LoadLines({Line("名無し", "", wide)});
	Baby(1);
	MSticker* sticker = Sticker();
	ASSERT_NE(sticker, nullptr);
	ASSERT_TRUE(sticker->Lock());
	K2chTipTextView* tip = sticker->TextView();
	float width = tip->Bounds().Width();
	int32 lines = tip->CountLines();
	float widest = 0;
	for (int32 line = 0; line < lines; line++)
		widest = std::max(widest, tip->LineWidth(line));
	sticker->Unlock();
	EXPECT_GT(lines, 3);
	EXPECT_LE(widest, 2000);
	// The lower bound matters as much as the upper one: it shows that the body fills lines up to
	// the limit instead of breaking much earlier.
	EXPECT_GT(widest, 1900);
	EXPECT_LE(width, 2006);
}

TEST_F(PopUpTest, TheFrameAndShadowAreSixStrokesAndAGreyLine)
{
	LoadLines(ChainThread());
	Baby(2);
	MSticker* sticker = Sticker();
	ASSERT_NE(sticker, nullptr);
	BRect bounds;
	ASSERT_TRUE(sticker->Lock());
	bounds = sticker->Bounds();
	sticker->Unlock();
	// Half way down, the row stays clear of the corners, so each column shows a single vertical
	// stroke.
	float middle = std::floor(bounds.Height() / 2);
	const std::pair<float, uint8> columns[] = {
		{0, 200}, // the frame, in copy mode over the outer stroke
		{bounds.right, 250},
		{bounds.right - 1, 247},
		{bounds.right - 2, 238},
		{bounds.right - 3, 229},
		{bounds.right - 4, 210},
		{bounds.right - 5, 200},
	};
	for (const auto& [x, grey] : columns) {
		rgb_color pixel = HeadlessHost::PixelAt(sticker, BPoint(x, middle));
		EXPECT_TRUE(IsGrey(pixel, grey))
			<< x << ": " << int(pixel.red) << "," << int(pixel.green) << "," << int(pixel.blue);
	}
}

TEST_F(PopUpTest, ASecondAnchorReplacesTheFirstPopUp)
{
	LoadLines(ChainThread());
	Baby(2);
	MSticker* first = Sticker();
	ASSERT_NE(first, nullptr);
	// A messenger turns invalid when its window goes. Comparing pointers would prove nothing,
	// since a new window may get the old address.
	BMessenger firstWindow(first);
	// A new pop-up takes the activation, so the thread window gets it back before it is clicked.
	HeadlessHost::Activate(fWindow);
	ASSERT_TRUE(HeadlessHost::WaitIdle());
	// Two bytes past the start of ">>2" is the digit, well inside the anchor.
	HeadlessHost::Click(View(), PointOver(OffsetOf(">>2") + 2));
	ASSERT_TRUE(HeadlessHost::WaitIdle());
	EXPECT_FALSE(firstWindow.IsValid()) << "the first window is gone";
	EXPECT_NE(Sticker(), nullptr);
	// rfind with position 0 is a prefix test: the pop-up's text must begin with its response
	// number.
	EXPECT_EQ(TipText().rfind("2 : ", 0), 0u);
	EXPECT_EQ(CountStickers(), 1);
}

TEST_F(PopUpTest, AnAnchorToNothingKeepsTheCurrentPopUp)
{
	LoadLines(ChainThread());
	Baby(3);
	MSticker* current = Sticker();
	ASSERT_NE(current, nullptr);
	// The thread has responses 1 to 6, so these are the values just outside both ends and a
	// negative one.
	for (int32 number : {0, 7, -1}) {
		Baby(number);
		EXPECT_EQ(Sticker(), current) << number;
		EXPECT_EQ(TipText().rfind("3 : ", 0), 0u);
	}
	// Also for a response outside the rendered window.
	Baby(6);
	EXPECT_EQ(TipText().rfind("6 : ", 0), 0u);
}

TEST_F(PopUpTest, NumbersSelectedInAPopUpChainThreePopUps)
{
	LoadLines(ChainThread());
	HeadlessHost::Click(View(), PointOver(OffsetOf(">>2") + 2));
	ASSERT_TRUE(HeadlessHost::WaitIdle());
	ASSERT_EQ(TipText().rfind("2 : ", 0), 0u);

	DoubleClickInTip("4 here");
	// Five pulses are 2.5 s of virtual time, enough for the pop-up to notice the selected number
	// and have the next one opened.
	Pulses(5);
	ASSERT_EQ(TipText().rfind("4 : ", 0), 0u) << TipText();

	DoubleClickInTip("6 there");
	Pulses(5);
	ASSERT_EQ(TipText().rfind("6 : ", 0), 0u) << TipText();
	// Each link of the chain replaces the one before it, so three pop-ups in a row still leave one
	// window.
	EXPECT_EQ(CountStickers(), 1);
	// Pop-ups link nowhere themselves: the anchor in this one names and
	// opens nothing.
	EXPECT_TRUE(HeadlessHost::Launched().empty());
}

TEST_F(PopUpTest, LeavingTheTextOrAClickHidesThePopUp)
{
	LoadLines(ChainThread());
	Baby(4);
	MSticker* sticker = Sticker();
	ASSERT_NE(sticker, nullptr);
	K2chTipTextView* tip = sticker->TextView();
	HeadlessHost::MouseMove(tip, BPoint(5, 5));
	HeadlessHost::MouseMove(tip, BPoint(6, 5));
	ASSERT_TRUE(HeadlessHost::WaitIdle());
	EXPECT_FALSE(Hidden(sticker));
	// Onto the frame, out of the text.
	HeadlessHost::MouseMove(tip, BPoint(-1, 5));
	ASSERT_TRUE(HeadlessHost::WaitIdle());
	EXPECT_TRUE(Hidden(sticker));

	// A click that selects nothing hides it once the double-click time is over.
	Baby(4);
	// Fetched again, because the new request may have put another window in place of the hidden
	// one.
	sticker = Sticker();
	tip = sticker->TextView();
	HeadlessHost::MouseMove(tip, BPoint(5, 5));
	HeadlessHost::Click(tip, BPoint(5, 5));
	ASSERT_TRUE(HeadlessHost::WaitIdle());
	// Still shown here, since a second click could yet make this a double-click that selects a
	// number.
	EXPECT_FALSE(Hidden(sticker));
	HeadlessHost::AdvanceClock(kDoubleClickTime);
	ASSERT_TRUE(HeadlessHost::WaitIdle());
	EXPECT_TRUE(Hidden(sticker));
}

TEST_F(PopUpTest, TheTextIsVeiledWhenThePopUpLosesActivation)
{
	LoadLines(ChainThread());
	Baby(2);
	MSticker* sticker = Sticker();
	ASSERT_NE(sticker, nullptr);
	ASSERT_EQ(HeadlessHost::ActiveWindow(), sticker);
	// A dark pixel of the text and a pixel of the background.
	BRect text;
	ASSERT_TRUE(sticker->Lock());
	text = sticker->TextView()->Frame();
	sticker->Unlock();
	// A negative x means "not found yet" and also ends both loops at the first hit.
	BPoint dark(-1, -1);
	// From the bottom up: the body line, away from the caret's place.
	for (float y = text.bottom; y >= text.top && dark.x < 0; y--)
		for (float x = text.left; x <= text.right && dark.x < 0; x++)
			if (HeadlessHost::PixelAt(sticker, BPoint(x, y)).red < 40)
				dark = BPoint(x, y);
	ASSERT_GE(dark.x, 0) << "no text drawn";
	BPoint paper(text.right - 1, text.bottom - 1);
	ASSERT_TRUE(IsGrey(HeadlessHost::PixelAt(sticker, paper), 255)
		|| HeadlessHost::PixelAt(sticker, paper).green == 253);

	HeadlessHost::Activate(fWindow);
	ASSERT_TRUE(HeadlessHost::WaitIdle());
	rgb_color veiled = HeadlessHost::PixelAt(sticker, dark);
	EXPECT_GE(veiled.red, 128);
	EXPECT_GE(veiled.green, 128);
	EXPECT_GE(veiled.blue, 128);
	// The pixel had a red below 40, so a value from 128 to 199 means the text was lightened but
	// can still be seen. The paper pixel must keep its exact colour.
	EXPECT_LT(veiled.red, 200) << "grey, not erased";
	rgb_color background = HeadlessHost::PixelAt(sticker, paper);
	EXPECT_EQ(background.red, 255);
	EXPECT_EQ(background.green, 253);
	EXPECT_EQ(background.blue, 251);
}

// PlaceFor works on plain rectangles, so this needs no window and no fixture.
TEST(MSticker, StaysWholeOnTheScreenByMovingLeftAndUp)
{
	const BRect screen(0, 0, 1279, 799);
	const BRect frame(0, 0, 206, 56);
	struct Case {
		BPoint pointer;
		BPoint leftTop;
	};
	// The frame is 206 by 56 and its bottom belongs 32 below the pointer: 300 + 32 - 56 gives top
	// 276. At x = 1200 the right edge would be 1406, so left becomes 1073. At y = 790 the bottom
	// would be 822, so top becomes 743. At y = 5 the top would be -19 and is held at 0.
	const Case cases[] = {
		{BPoint(100, 300), BPoint(100, 300 - 56 + 32)}, // beside the pointer
		{BPoint(1200, 300), BPoint(1279 - 206, 276)}, // moved left
		{BPoint(100, 790), BPoint(100, 799 - 56)}, // moved up
		{BPoint(1270, 795), BPoint(1279 - 206, 799 - 56)},
		{BPoint(100, 5), BPoint(100, 0)}, // never above the top
	};
	for (const auto& [pointer, leftTop] : cases)
		EXPECT_EQ(MSticker::PlaceFor(frame, pointer, screen).LeftTop(), leftTop)
			<< pointer.x << "," << pointer.y;
}

TEST_F(PopUpTest, APopUpOpensBesideThePointer)
{
	LoadLines(ChainThread());
	BPoint over = PointOver(OffsetOf(">>2") + 2);
	// The pointer only rests on the anchor; the pulses that follow open the pop-up without a
	// click.
	MoveTo(over);
	Pulses(5);
	BPoint screen;
	WithLock([&] { screen = View()->ConvertToScreen(over); });
	BRect frame = StickerFrame();
	ASSERT_TRUE(frame.IsValid());
	EXPECT_EQ(frame.left, screen.x);
	EXPECT_EQ(frame.bottom, screen.y + 32);
	EXPECT_TRUE(BScreen().Frame().Contains(frame));
}

TEST_F(PopUpTest, PopUpsOpenAndCloseWhileTheLoaderRenders)
{
	// Run under ThreadSanitizer too: the window thread builds pop-ups from
	// the dat while the loader splits and appends, and each pop-up's own
	// thread handles its pointer, pulses and hiding.
	std::vector<std::string> lines;
	for (int32 k = 1; k <= 600; k++)
		lines.push_back(Line("名無し", k % 2 ? "sage" : "",
			"<a href=\"../test/read.cgi/news4vip/1/" + std::to_string(k / 2 + 1) + "\">&gt;&gt;"
				+ std::to_string(k / 2 + 1) + "</a> そうだね http://example.com/"
				+ std::to_string(k)));
	// Set before loading, so that the final check can expect all 600 responses to be rendered.
	WithLock([&] { View()->SetDispmode(DISP_ALL_THREAD); });
	// Counted before the load starts, so the wait below cannot be satisfied by an earlier end
	// message.
	size_t ends = fWindow->Received(kMSG_THREAD_END).size();
	StartLoading(lines);
	for (int32 number = 1; number <= 40; number++) {
		BMessage request(kMSG_BORN_BABY);
		// Gives 14, 27, 40 and so on up to 521, so requests run ahead of what the loader may have
		// rendered.
		request.AddInt32(kFIELD_THREAD_NO, number * 13 % 600 + 1);
		fWindow->PostMessage(&request, View());
		// Every fourth round lets the pop-up settle, then moves the pointer in and out to hide it.
		// The other rounds post without waiting, so requests pile up against the loader.
		if (number % 4 == 0) {
			HeadlessHost::WaitIdle();
			if (MSticker* sticker = Sticker()) {
				HeadlessHost::MouseMove(sticker->TextView(), BPoint(4, 4));
				HeadlessHost::MouseMove(sticker->TextView(), BPoint(-1, 4));
			}
			HeadlessHost::AdvanceClock(kPulse);
		}
	}
	ASSERT_TRUE(fWindow->WaitFor(kMSG_THREAD_END, ends + 1));
	ASSERT_TRUE(HeadlessHost::WaitIdle());
	EXPECT_EQ(RenderedNumbers(), Range(1, 600));
	EXPECT_LE(CountStickers(), 1);
	// The last request was for 521. Round 40 also hid its pop-up, but a hidden one still exists
	// and its text can be read.
	EXPECT_EQ(TipText().rfind(std::to_string(40 * 13 % 600 + 1) + " : ", 0), 0u);
}
