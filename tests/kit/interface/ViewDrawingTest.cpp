// Drawing through BView lands in the window surface with the kit's pixel
// conventions and drawing modes.

#include "InterfaceTestSupport.h"

#include <Bitmap.h>
#include <Picture.h>
#include <Screen.h>

namespace {

// Open() stores the window and view it creates in the fixture, so At() and TearDown() work on the
// same window. A test that builds its own window must store it in the same field before calling
// At(), and TearDown() then closes it.
struct DrawFixture : ::testing::Test {
	// One window per test with a single paint view covering it.
	BWindow* Open(std::function<void(BView*)> paint, BRect viewFrame = BRect(0, 0, 39, 29))
	{
		// BRect edges are inclusive: 100 to 139 and 100 to 129 give 40 by 30 pixels, the size of
		// the default view frame.
		window = new BWindow(BRect(100, 100, 139, 129), "draw", B_TITLED_WINDOW, 0);
		view = new PaintView(viewFrame, "paint", std::move(paint));
		WithLock(window, [&] { window->AddChild(view); });
		ShowAndSettle(window);
		return window;
	}
	void TearDown() override
	{
		// The window is still null if a fatal assertion ends a test before Open() is reached, and
		// TearDown() runs even then.
		if (window != nullptr)
			CloseWindow(window);
	}
	// Takes window coordinates. They equal the paint view's own coordinates while it sits at the
	// origin and is not scrolled.
	rgb_color At(float x, float y) { return HeadlessHost::PixelAt(window, BPoint(x, y)); }

	BWindow* window = nullptr;
	BView* view = nullptr;
};

// Over (200, 100, 50), the minimum with (120, 160, 10) takes red and blue from the source and
// green from below, giving (120, 100, 10). The maximum with grey 128 gives (200, 128, 128). The
// alphas 198 and 128 would shift these values if they took part.
TEST_F(DrawFixture, MinAndMaxModesWorkPerComponentAndIgnoreAlpha)
{
	Open([](BView* v) {
		v->SetHighColor(200, 100, 50);
		v->FillRect(BRect(0, 0, 39, 29));
		v->SetDrawingMode(B_OP_MIN);
		v->SetHighColor(120, 160, 10, 198);
		v->FillRect(BRect(0, 0, 9, 9));
		v->SetDrawingMode(B_OP_MAX);
		v->SetHighColor(128, 128, 128, 128);
		v->FillRect(BRect(10, 0, 19, 9));
	});
	EXPECT_TRUE(SameColor(At(5, 5), make_color(120, 100, 10))) << ColorText(At(5, 5));
	EXPECT_TRUE(SameColor(At(15, 5), make_color(200, 128, 128))) << ColorText(At(15, 5));
	EXPECT_TRUE(SameColor(At(25, 5), make_color(200, 100, 50)));
}

TEST_F(DrawFixture, AlphaModeBlendsAndCopyModeIgnoresAlpha)
{
	Open([](BView* v) {
		v->SetHighColor(255, 255, 255);
		v->FillRect(BRect(0, 0, 39, 29));
		v->SetDrawingMode(B_OP_ALPHA);
		v->SetHighColor(0, 0, 0, 128);
		v->FillRect(BRect(0, 0, 9, 9));
		v->SetDrawingMode(B_OP_COPY);
		// Text styles use alpha 0 and must still come out opaque.
		v->SetHighColor(0, 0, 255, 0);
		v->FillRect(BRect(10, 0, 19, 9));
	});
	rgb_color blended = At(5, 5);
	// Black at alpha 128 over white leaves 255 * (1 - 128/255) = 127; the tolerance allows for
	// different rounding in the blend.
	EXPECT_NEAR(blended.red, 127, 2) << ColorText(blended);
	EXPECT_TRUE(SameColor(At(15, 5), make_color(0, 0, 255)));
}

TEST_F(DrawFixture, StrokesCoverInclusiveRectanglesAndLineEnds)
{
	Open([](BView* v) {
		v->SetHighColor(255, 255, 255);
		v->FillRect(v->Bounds());
		v->SetHighColor(0, 0, 0);
		v->StrokeRect(BRect(2, 2, 8, 6));
		v->StrokeLine(BPoint(2, 20), BPoint(12, 20));
	});
	// All four corners and edges of (2,2,8,6) are drawn; the inside is not.
	for (BPoint p : {BPoint(2, 2), BPoint(8, 2), BPoint(2, 6), BPoint(8, 6), BPoint(5, 2)})
		EXPECT_TRUE(SameColor(At(p.x, p.y), make_color(0, 0, 0))) << p.x << "," << p.y;
	EXPECT_TRUE(SameColor(At(5, 4), make_color(255, 255, 255)));
	// The right edge is at x = 8, so x = 9 is the first pixel that must stay white.
	EXPECT_TRUE(SameColor(At(9, 2), make_color(255, 255, 255)));
	// A line covers both end pixels and nothing beyond.
	EXPECT_TRUE(SameColor(At(2, 20), make_color(0, 0, 0)));
	EXPECT_TRUE(SameColor(At(12, 20), make_color(0, 0, 0)));
	EXPECT_TRUE(SameColor(At(13, 20), make_color(255, 255, 255)));
	// The row just below the line stays white, so the default pen is one pixel thick.
	EXPECT_TRUE(SameColor(At(7, 21), make_color(255, 255, 255)));
}

TEST_F(DrawFixture, ChildDrawIsClippedToItsFrameAndParentDrawsFirst)
{
	Open([](BView* v) {
		v->SetHighColor(0, 200, 0);
		v->FillRect(v->Bounds());
	});
	auto* child = new PaintView(BRect(10, 10, 19, 19), "child", [](BView* v) {
		v->SetHighColor(200, 0, 0);
		// Far larger than the child: only its frame may change.
		v->FillRect(BRect(-100, -100, 100, 100));
	});
	// The child joins a view that is already on screen, so its area has to be painted again. Were
	// the parent to paint after the child, green would cover the red checked below.
	WithLock(window, [&] { view->AddChild(child); });
	ASSERT_TRUE(Settle());
	EXPECT_TRUE(SameColor(At(10, 10), make_color(200, 0, 0)));
	EXPECT_TRUE(SameColor(At(19, 19), make_color(200, 0, 0)));
	// The child covers 10 to 19 inclusive on both axes, so 9 and 20 are the nearest pixels that
	// still belong to the parent.
	EXPECT_TRUE(SameColor(At(9, 15), make_color(0, 200, 0)));
	EXPECT_TRUE(SameColor(At(20, 15), make_color(0, 200, 0)));
	EXPECT_TRUE(SameColor(At(15, 20), make_color(0, 200, 0)));
}

TEST_F(DrawFixture, ScrolledViewDrawsInItsScrolledCoordinates)
{
	Open([](BView* v) {
		v->SetHighColor(255, 255, 255);
		v->FillRect(v->Bounds());
		v->SetHighColor(0, 0, 0);
		// This square lies outside the 40 by 30 view until the scroll below brings it in.
		v->FillRect(BRect(100, 50, 104, 54));
	});
	WithLock(window, [&] {
		view->ScrollTo(BPoint(100, 50));
		EXPECT_EQ(view->Bounds().LeftTop(), BPoint(100, 50));
	});
	ASSERT_TRUE(Settle());
	// After the scroll, view point (100, 50) is at window (0, 0). The square therefore covers 0 to
	// 4, and (5, 5) shows view point (105, 55), which is white.
	EXPECT_TRUE(SameColor(At(0, 0), make_color(0, 0, 0)));
	EXPECT_TRUE(SameColor(At(4, 4), make_color(0, 0, 0)));
	EXPECT_TRUE(SameColor(At(5, 5), make_color(255, 255, 255)));
}

// A view scrolled by a fraction of a pixel, invalidated whole, is painted
// again to its last row: the area to redraw is rounded outwards, never cut.
TEST_F(DrawFixture, AViewScrolledByAFractionIsRedrawnToItsLastRow)
{
	rgb_color colour = make_color(255, 255, 255);
	Open([&colour](BView* v) {
		v->SetHighColor(colour);
		v->FillRect(v->Bounds());
	});
	// Small and large offsets with different fractions. Near 100000 a float moves in steps of
	// 1/128, so .3 is held as about .297.
	for (float y : {4321.26f, 0.5f, 17.74f, 100000.3f}) {
		colour = make_color(uint8(y), 0, 200);
		WithLock(window, [&] {
			view->ScrollTo(BPoint(0, y));
			view->Invalidate();
		});
		ASSERT_TRUE(Settle());
		// The view has 30 rows, so 29 is the last one and the first to keep a stale colour if the
		// redrawn area is too short.
		for (float row : {0.0f, 28.0f, 29.0f})
			EXPECT_TRUE(SameColor(At(5, row), colour)) << "scrolled to " << y << ", row " << row;
	}
}

TEST_F(DrawFixture, TransparentViewLeavesWhatIsBelowAndDrawingOutsideDrawIsFlushed)
{
	Open([](BView* v) {
		v->SetHighColor(10, 20, 30);
		v->FillRect(v->Bounds());
	});
	auto* overlay = new BView(BRect(0, 0, 19, 19), "overlay", B_FOLLOW_NONE, 0);
	// With an opaque view colour the overlay's background would be filled in, hiding the parent's
	// pixels.
	overlay->SetViewColor(B_TRANSPARENT_COLOR);
	WithLock(window, [&] { view->AddChild(overlay); });
	ASSERT_TRUE(Settle());
	EXPECT_TRUE(SameColor(At(5, 5), make_color(10, 20, 30)));
	// A handler that draws directly (not from Draw) reaches the screen at
	// the end of the dispatch.
	WithLock(window, [&] {
		overlay->SetHighColor(250, 250, 0);
		overlay->FillRect(BRect(0, 0, 3, 3));
	});
	ASSERT_TRUE(Settle());
	EXPECT_TRUE(SameColor(At(1, 1), make_color(250, 250, 0)));
}

TEST_F(DrawFixture, Cmap8BitmapSkipsTheTransparentIndexInOverMode)
{
	BScreen screen;
	uint8 red = screen.IndexForColor(make_color(255, 0, 0));
	BBitmap bitmap(BRect(0, 0, 13, 13), B_CMAP8);
	// Fourteen one-byte pixels are padded to a multiple of four, 16 bytes a row, and 16 * 14 rows
	// = 224. The loop below writes exactly that many bytes, padding included, so both sizes are
	// asserted before it runs.
	ASSERT_EQ(bitmap.BytesPerRow(), 16);
	ASSERT_EQ(bitmap.BitsLength(), 224);
	auto* bits = static_cast<uint8*>(bitmap.Bits());
	for (int y = 0; y < 14; y++)
		for (int x = 0; x < 16; x++)
			bits[y * 16 + x] = x < 7 ? red : B_TRANSPARENT_MAGIC_CMAP8;
	Open([&bitmap](BView* v) {
		v->SetHighColor(0, 0, 255);
		v->FillRect(v->Bounds());
		v->SetDrawingMode(B_OP_OVER);
		v->DrawBitmap(&bitmap, BPoint(2, 2));
	});
	// The bitmap is drawn at (2, 2), so window x = 3 is its column 1, which is red. Window x = 12
	// is column 10, which holds the transparent index and lets the blue through.
	EXPECT_TRUE(SameColor(At(3, 3), make_color(255, 0, 0)));
	EXPECT_TRUE(SameColor(At(12, 3), make_color(0, 0, 255)));
}

TEST_F(DrawFixture, PictureKeepsItsOwnBitmapAndReplaysFills)
{
	BPicture picture;
	auto* recorder = new BView(BRect(0, 0, 26, 12), "recorder", B_FOLLOW_NONE, B_WILL_DRAW);
	{
		// The bitmap lives in an inner scope and is gone before the picture is replayed, so the
		// replay can't depend on it.
		BBitmap bitmap(BRect(0, 0, 3, 3), B_RGB32);
		auto* px = static_cast<uint32*>(bitmap.Bits());
		for (int i = 0; i < 16; i++)
			px[i] = 0xFF00FF00; // green
		window = new BWindow(BRect(100, 100, 139, 129), "picture", B_TITLED_WINDOW, 0);
		WithLock(window, [&] {
			// A view has to be attached to a window before it can record a picture.
			window->AddChild(recorder);
			recorder->BeginPicture(&picture);
			recorder->SetHighColor(0, 0, 0);
			recorder->FillRect(BRect(0, 0, 1, 1));
			recorder->DrawBitmap(&bitmap, BPoint(4, 0));
			EXPECT_EQ(recorder->EndPicture(), &picture);
			// Removing the recorder hands its ownership back to the test, which deletes it below;
			// a view still attached would be deleted with the window.
			window->RemoveChild(recorder);
		});
	}
	delete recorder;
	view = new PaintView(BRect(0, 0, 39, 29), "paint", [&picture](BView* v) {
		v->SetHighColor(255, 255, 255);
		v->FillRect(v->Bounds());
		v->DrawPicture(&picture, BPoint(10, 10));
	});
	WithLock(window, [&] { window->AddChild(view); });
	ShowAndSettle(window);
	// Replay shifts everything by (10, 10): the fill lands on 10 to 11, the bitmap on 14 to 17,
	// and 18 is the first white pixel after it. The fill is black although the view's high colour
	// is white, because the colour was recorded too.
	EXPECT_TRUE(SameColor(At(10, 10), make_color(0, 0, 0)));
	EXPECT_TRUE(SameColor(At(14, 10), make_color(0, 255, 0)));
	EXPECT_TRUE(SameColor(At(18, 10), make_color(255, 255, 255)));
}

} // namespace
