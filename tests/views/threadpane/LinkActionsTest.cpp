// Pointer actions over the thread text: resting, releasing, the status
// text and the selected-number pop-up, through real pointer events and the
// virtual pulse clock.

#include "LinkTestSupport.h"

#include "messages.h"

namespace {

const std::string kAddress = "http://example.com/read.cgi?a=1&b=2";

std::vector<std::string> SmallThread()
{
	return {
		LinkTest::Line("一", "", "first see &gt;&gt;3 and >>3 here"),
		LinkTest::Line("二", "sage", "http://example.com/read.cgi?a=1&amp;b=2"),
		LinkTest::Line("三", "", "third 0003 00003 3a ３"),
		LinkTest::Line("四", "", "fourth"),
	};
}

} // namespace

TEST_F(LinkTest, RestingOnAnAnchorForFivePulsesPopsUpThatResponse)
{
	LoadLines(SmallThread());
	int32 anchor = OffsetOf(">>3 here") + 2;
	BPoint over = PointOver(anchor);
	MoveTo(over);
	Pulses(4);
	EXPECT_EQ(Sticker(), nullptr);
	// One pixel restarts the count.
	MoveTo(over + BPoint(1, 0));
	Pulses(4);
	EXPECT_EQ(Sticker(), nullptr);
	Pulses(1);
	ASSERT_NE(Sticker(), nullptr);
	EXPECT_EQ(TipText().rfind("3 : 三 : ", 0), 0u) << TipText();
}

TEST_F(LinkTest, RestingCountsOnlyWhileTheWindowIsActive)
{
	LoadLines(SmallThread());
	MoveTo(PointOver(OffsetOf(">>3 here") + 2));
	HeadlessHost::Activate(nullptr);
	ASSERT_TRUE(HeadlessHost::WaitIdle());
	Pulses(6);
	EXPECT_EQ(Sticker(), nullptr);
	HeadlessHost::Activate(fWindow);
	ASSERT_TRUE(HeadlessHost::WaitIdle());
	Pulses(5);
	EXPECT_NE(Sticker(), nullptr);
}

TEST_F(LinkTest, SelectedResponseNumbersOfOneToFourAsciiDigitsPopUp)
{
	LoadLines(SmallThread());
	struct Case {
		std::string selected;
		bool popsUp;
	};
	const Case cases[] = {
		{"0003", true},
		{"00003", false}, // five digits
		{"3a", false}, // not only digits
		{"３", false}, // a full-width digit reads as 0
		{"3", true},
	};
	for (const auto& [selected, popsUp] : cases) {
		// The pop-up of 4 stands until the selection pops up 3.
		BMessage four(kMSG_BORN_BABY);
		four.AddInt32(kFIELD_THREAD_NO, 4);
		ASSERT_EQ(fWindow->PostMessage(&four, View()), B_OK);
		ASSERT_TRUE(HeadlessHost::WaitIdle());
		ASSERT_EQ(TipText().rfind("4 : ", 0), 0u);
		int32 start = OffsetOf(" " + selected + (selected == "3" ? "a" : "")) + 1;
		WithLock([&] { View()->Select(start, start + int32(selected.size())); });
		HeadlessHost::Activate(fWindow);
		ASSERT_TRUE(HeadlessHost::WaitIdle());
		Pulses(5);
		EXPECT_EQ(TipText().rfind(popsUp ? "3 : " : "4 : ", 0), 0u) << selected;
	}
}

TEST_F(LinkTest, ReleasingOverAnAddressLaunchesExactlyItAlsoAfterADrag)
{
	LoadLines(SmallThread());
	int32 link = OffsetOf("http://");
	BPoint over = PointOver(link + 5);

	// A click on plain text, and one right of the end of the address's
	// line, launch nothing.
	HeadlessHost::Click(View(), PointOver(OffsetOf("fourth") + 2));
	ASSERT_TRUE(HeadlessHost::WaitIdle());
	BPoint lineEnd = PointOver(link + int32(kAddress.size()) + 4, 0);
	HeadlessHost::Click(View(), BPoint(lineEnd.x + 40, lineEnd.y));
	ASSERT_TRUE(HeadlessHost::WaitIdle());
	EXPECT_TRUE(HeadlessHost::Launched().empty());

	// The address as the reader sees it: "&amp;" arrives as "&".
	HeadlessHost::Click(View(), over);
	ASSERT_TRUE(HeadlessHost::WaitIdle());
	EXPECT_EQ(HeadlessHost::Launched(), std::vector<std::string>{kAddress});

	// A drag from the poster's line that ends over the address.
	HeadlessHost::ClearLaunched();
	HeadlessHost::MouseDown(View(), PointOver(OffsetOf("fourth")));
	HeadlessHost::MouseMove(View(), PointOver(OffsetOf("third")));
	HeadlessHost::MouseMove(View(), over);
	HeadlessHost::MouseUp(View(), over);
	ASSERT_TRUE(HeadlessHost::WaitIdle());
	EXPECT_EQ(HeadlessHost::Launched(), std::vector<std::string>{kAddress});
}

TEST_F(LinkTest, ClickingAnAnchorPopsItUpAndAMailNameDoesNothing)
{
	LoadLines(SmallThread());
	HeadlessHost::Click(View(), PointOver(OffsetOf("二 : ")));
	ASSERT_TRUE(HeadlessHost::WaitIdle());
	EXPECT_EQ(Sticker(), nullptr);
	EXPECT_TRUE(HeadlessHost::Launched().empty());

	HeadlessHost::Click(View(), PointOver(OffsetOf(">>3 here") + 2));
	ASSERT_TRUE(HeadlessHost::WaitIdle());
	ASSERT_NE(Sticker(), nullptr);
	EXPECT_EQ(TipText().rfind("3 : ", 0), 0u);
}

TEST_F(LinkTest, TheStatusBarNamesTheRangeUnderThePointerAndClearsOnLeaving)
{
	LoadLines(SmallThread());
	fWindow->ClearReceived();
	MoveTo(PointOver(OffsetOf("二 : ")));
	MoveTo(PointOver(OffsetOf("二 : "), 3)); // the same range: no new text
	MoveTo(PointOver(OffsetOf("http://") + 3));
	MoveTo(PointOver(OffsetOf("fourth")));
	MoveTo(PointOver(OffsetOf(">>3 here") + 2));
	HeadlessHost::PointerLeft(fWindow);
	ASSERT_TRUE(HeadlessHost::WaitIdle());
	EXPECT_EQ(fWindow->StatusTexts(), (std::vector<std::string>{"sage", kAddress, "", "../3", ""}));
}

TEST_F(LinkTest, HttpsAddressesAreDrawnDecodedNamedAndLaunched)
{
	// Written with references and, on the second line, without its "h".
	LoadLines({
		LinkTest::Line("一", "", "見てhttps://example.com/r?a=1&amp;b=2です"),
		LinkTest::Line("二", "", "line<br>ttps://example.org/x"),
		LinkTest::Line("三", "", "<a href=\"https://example.net/?q=1&amp;r=2\">here</a> end"),
	});
	EXPECT_EQ(ViewText().find("&amp;"), std::string::npos);
	const struct {
		std::string drawn;
		std::string target;
	} cases[] = {
		{"https://example.com/r?a=1&b=2", "https://example.com/r?a=1&b=2"},
		{"https://example.org/x", "https://example.org/x"},
		{"here", "https://example.net/?q=1&r=2"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.drawn);
		const int32 at = OffsetOf(c.drawn);
		ASSERT_GE(at, 0) << ViewText();
		fWindow->ClearReceived();
		HeadlessHost::ClearLaunched();
		MoveTo(PointOver(at + 2));
		EXPECT_EQ(fWindow->StatusTexts(), std::vector<std::string>{c.target});
		HeadlessHost::Click(View(), PointOver(at + 2));
		ASSERT_TRUE(HeadlessHost::WaitIdle());
		EXPECT_EQ(HeadlessHost::Launched(), std::vector<std::string>{c.target});
		MoveTo(PointOver(OffsetOf("2006/06/01")));
	}
}
