// What the pane looks like: a window holding it with a thread, written to
// a PNG, and the colours of the styles and the focus frame on screen.

#include "ThreadPaneTestSupport.h"

#include "DisplayThreadView.h"
#include "K2chTextView.h"
#include "messages.h"

#include <HeadlessHost.h>
#include <InterfaceDefs.h>

#include <filesystem>

namespace {

enum class Hue { kDark, kGreen, kBlue };

// Counts the pixels of a hue inside an area: text is antialiased, so only
// its cores hit the style colour exactly.
int32 CountHue(BWindow* window, BRect area, Hue hue)
{
	int32 count = 0;
	for (float y = area.top; y <= area.bottom; y++)
		for (float x = area.left; x <= area.right; x++) {
			rgb_color p = HeadlessHost::PixelAt(window, BPoint(x, y));
			int r = p.red, g = p.green, b = p.blue;
			bool hit = false;
			switch (hue) {
			case Hue::kDark:
				hit = r < 80 && g < 80 && b < 80;
				break;
			case Hue::kGreen:
				hit = g > r + 60 && g > b + 60;
				break;
			case Hue::kBlue:
				hit = b > r + 80 && b > g + 80;
				break;
			}
			count += hit ? 1 : 0;
		}
	return count;
}

} // namespace

TEST_F(ThreadPaneTest, SnapshotShowsStyledResponses)
{
	OpenThread("news4vip", "1150000250.dat");
	// Kept only when asked for (ZZ_SNAPSHOT_DIR), to be looked at.
	std::string path = fHome.Root() + "/threadpane.png";
	if (const char* keep = getenv("ZZ_SNAPSHOT_DIR"))
		path = std::string(keep) + "/threadpane.png";
	ASSERT_EQ(HeadlessHost::WritePNG(fWindow, path.c_str()), B_OK);
	EXPECT_GT(std::filesystem::file_size(path), 1000u);

	BRect area;
	WithLock([&] { area = fWindow->Text()->ConvertToWindow(fWindow->Text()->Bounds()); });
	// Response numbers and bodies in black, the age names green, the sage
	// names and the links blue: the styles reach the screen opaque.
	EXPECT_GT(CountHue(fWindow, area, Hue::kDark), 2000);
	EXPECT_GT(CountHue(fWindow, area, Hue::kGreen), 200);
	EXPECT_GT(CountHue(fWindow, area, Hue::kBlue), 500);
}

TEST_F(ThreadPaneTest, FocusFrameFollowsFocusAndActivation)
{
	OpenThread("news4vip", "1150000080.dat");
	auto frame = [&] {
		EXPECT_TRUE(HeadlessHost::WaitIdle());
		return HeadlessHost::PixelAt(fWindow, BPoint(0, 120));
	};
	auto isColour = [](rgb_color pixel, rgb_color colour) {
		return pixel.red == colour.red && pixel.green == colour.green && pixel.blue == colour.blue;
	};
	const rgb_color white = make_color(255, 255, 255);

	HeadlessHost::Activate(fWindow);
	EXPECT_TRUE(isColour(frame(), keyboard_navigation_color()));

	BWindow* other = new BWindow(BRect(700, 40, 800, 140), "other", B_TITLED_WINDOW, 0);
	other->Show();
	HeadlessHost::Activate(other);
	EXPECT_TRUE(isColour(frame(), white));
	HeadlessHost::Activate(fWindow);
	EXPECT_TRUE(isColour(frame(), keyboard_navigation_color()));

	WithLock([&] { fWindow->Text()->MakeFocus(false); });
	EXPECT_TRUE(isColour(frame(), white));
	if (other->Lock())
		other->Quit();
}

TEST_F(ThreadPaneTest, LinesWrapAtTheViewWidth)
{
	// A pane made larger than its window and sized down before it is in
	// the window, as the main window's splitters do it.
	auto* window = new PaneWindow(BRect(60, 60, 60 + 399, 60 + 299), BRect(0, 0, 999, 799));
	DisplayThreadView* pane = window->Pane();
	window->Show();
	ASSERT_TRUE(HeadlessHost::WaitIdle());

	auto check = [&](const char* when) {
		SCOPED_TRACE(when);
		ASSERT_TRUE(window->Lock());
		K2chTextView* view = window->Text();
		EXPECT_LT(view->TextRect().right, view->Bounds().right);
		for (int32 line = 0; line < std::min<int32>(view->CountLines(), 60); line++)
			EXPECT_LE(view->LineWidth(line), view->TextRect().Width() + 1) << "line " << line;
		window->Unlock();
	};
	BMessage open = OpenMessage("news4vip", "1150000250.dat");
	window->PostMessage(&open, pane);
	ASSERT_TRUE(window->WaitFor(kMSG_THREAD_END, 1));
	ASSERT_TRUE(HeadlessHost::WaitIdle());
	check("after attaching");

	window->Lock();
	window->ResizeTo(299, 299);
	window->Unlock();
	ASSERT_TRUE(HeadlessHost::WaitIdle());
	check("after the window shrank");
	if (window->Lock())
		window->Quit();
}
