// SplitPane: the bar position round trip, what a resize does to the panes,
// dragging the bar within the minimum sizes, and turning it.

#include "ViewsTestSupport.h"

#include <SplitPane.h>

namespace {

class SplitPaneTest : public ::testing::Test {
protected:
	// The main window's shape: a vertical bar between a left pane and a
	// splitter whose horizontal bar divides the right side.
	void SetUp() override
	{
		fWindow = new ViewsWindow(BRect(100, 100, 599, 399));
		BRect bounds = fWindow->Bounds();
		fLeft = new BView(bounds, "left", B_FOLLOW_ALL, B_WILL_DRAW);
		fTop = new BView(bounds, "top", B_FOLLOW_ALL, B_WILL_DRAW);
		fBottom = new BView(bounds, "bottom", B_FOLLOW_ALL, B_WILL_DRAW);
		fInner = new SplitPane(bounds, fTop, fBottom, B_FOLLOW_ALL);
		fInner->SetAlignment(B_HORIZONTAL);
		fInner->SetBarAlignmentLocked(true);
		fOuter = new SplitPane(bounds, fLeft, fInner, B_FOLLOW_ALL);
		fOuter->SetAlignment(B_VERTICAL);
		fWindow->AddChild(fOuter);
	}
	void TearDown() override { CloseWindow(fWindow); }

	ViewsWindow* fWindow;
	BView* fLeft;
	BView* fTop;
	BView* fBottom;
	SplitPane* fInner;
	SplitPane* fOuter;
};

TEST_F(SplitPaneTest, BarPositionsRoundTripExactly)
{
	struct Case {
		float position;
		float shownOuter; // where the bar is drawn in a 500-pixel splitter
	};
	const Case cases[] = {{137.5f, 137.5f}, {0, 24}, {480, 500 - 6 - 24}, {250, 250}};
	for (const auto& [position, shown] : cases) {
		WithLock(fWindow, [&] {
			fOuter->SetBarPosition(BPoint(position, 999));
			fInner->SetBarPosition(BPoint(999, position / 2));
			EXPECT_EQ(fOuter->GetBarPosition(), BPoint(position, 0));
			EXPECT_EQ(fInner->GetBarPosition(), BPoint(0, position / 2));
			EXPECT_EQ(fOuter->BarFrame().left, shown) << position;
			EXPECT_EQ(fLeft->Frame().Width() + 1, shown) << position;
		});
	}
}

TEST_F(SplitPaneTest, GrowingKeepsTheBarsDistanceFromTheLeftAndTop)
{
	WithLock(fWindow, [&] {
		fOuter->SetBarPosition(BPoint(150, 0));
		fInner->SetBarPosition(BPoint(0, 120));
	});
	ShowAndSettle(fWindow);
	WithLock(fWindow, [&] { fWindow->ResizeBy(200, 100); });
	ASSERT_TRUE(Settle());
	WithLock(fWindow, [&] {
		EXPECT_EQ(fOuter->Frame().Width(), 699);
		EXPECT_EQ(fOuter->GetBarPosition().x, 150);
		EXPECT_EQ(fLeft->Frame().right, 149);
		EXPECT_EQ(fInner->Frame().left, 156);
		EXPECT_EQ(fInner->Frame().right, 699);
		EXPECT_EQ(fTop->Frame().bottom, 119);
		EXPECT_EQ(fBottom->Frame().top, 126);
		EXPECT_EQ(fBottom->Frame().bottom, 399);
	});
	// Shrinking below the bar squeezes the second pane only to its minimum,
	// and growing back brings the bar back where it was.
	WithLock(fWindow, [&] { fWindow->ResizeTo(160, 100); });
	ASSERT_TRUE(Settle());
	WithLock(fWindow, [&] {
		EXPECT_EQ(fOuter->GetBarPosition().x, 150);
		EXPECT_EQ(fInner->Frame().Width() + 1, fOuter->MinSizeTwo());
	});
	WithLock(fWindow, [&] { fWindow->ResizeTo(499, 299); });
	ASSERT_TRUE(Settle());
	WithLock(fWindow, [&] { EXPECT_EQ(fLeft->Frame().right, 149); });
}

TEST_F(SplitPaneTest, DraggingMovesTheBarWithinTheMinimumSizes)
{
	WithLock(fWindow, [&] { fOuter->SetBarPosition(BPoint(200, 0)); });
	ShowAndSettle(fWindow);
	BPoint grip(202, 100);
	HeadlessHost::MouseDown(fOuter, grip);
	HeadlessHost::MouseMove(fOuter, grip + BPoint(30, 5));
	HeadlessHost::MouseMove(fOuter, grip + BPoint(41, 9));
	HeadlessHost::MouseUp(fOuter, grip + BPoint(41, 9));
	ASSERT_TRUE(Settle());
	WithLock(fWindow, [&] {
		EXPECT_EQ(fOuter->GetBarPosition(), BPoint(241, 0));
		EXPECT_EQ(fLeft->Frame().right, 240);
		EXPECT_EQ(fInner->Frame().left, 247);
	});

	grip = BPoint(243, 100);
	HeadlessHost::MouseDown(fOuter, grip);
	HeadlessHost::MouseMove(fOuter, BPoint(-100, 100));
	HeadlessHost::MouseUp(fOuter, BPoint(-100, 100));
	ASSERT_TRUE(Settle());
	WithLock(fWindow, [&] { EXPECT_EQ(fOuter->GetBarPosition().x, fOuter->MinSizeOne()); });

	// The locked inner bar does not turn on a double click; the outer one does.
	BPoint innerBar;
	WithLock(fWindow, [&] {
		BRect bar = fInner->BarFrame();
		innerBar = BPoint((bar.left + bar.right) / 2, (bar.top + bar.bottom) / 2);
	});
	HeadlessHost::AdvanceClock(2000000);
	HeadlessHost::Click(fInner, innerBar);
	HeadlessHost::Click(fInner, innerBar);
	HeadlessHost::AdvanceClock(2000000);
	HeadlessHost::Click(fOuter, BPoint(fOuter->MinSizeOne() + 2, 50));
	HeadlessHost::Click(fOuter, BPoint(fOuter->MinSizeOne() + 2, 50));
	ASSERT_TRUE(Settle());
	WithLock(fWindow, [&] {
		EXPECT_EQ(fInner->GetAlignment(), uint32(B_HORIZONTAL));
		EXPECT_EQ(fOuter->GetAlignment(), uint32(B_HORIZONTAL));
		EXPECT_EQ(fLeft->Frame().Width(), fOuter->Bounds().Width());
	});
}

} // namespace
