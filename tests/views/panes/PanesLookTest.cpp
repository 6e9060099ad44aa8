// What the two panes look like together: the balls of the board outline,
// the selected row, and the arrows of the thread list, checked on the
// pixels of a headless window that is also written to panes.png.

#include "PanesTestSupport.h"

#include "BoardItem.h"
#include "BoardOutLineListView.h"
#include "ThreadListView.h"
#include "balls.h"
#include "datattr.h"
#include "messages.h"
#include "setting.h"

#include <Node.h>

namespace panes {
namespace {

enum class Hue { kRed, kBlue, kYellow, kOther };

Hue HueOf(rgb_color c)
{
	if (c.red > 150 && c.green < 80 && c.blue < 80)
		return Hue::kRed;
	if (c.blue > 150 && c.red < 110)
		return Hue::kBlue;
	if (c.red > 150 && c.green > 120 && c.blue < 90)
		return Hue::kYellow;
	return Hue::kOther;
}

// How many pixels of a window rect have that hue.
int32 CountHue(BWindow* window, BRect rect, Hue hue)
{
	int32 count = 0;
	for (float y = rect.top; y <= rect.bottom; y++) {
		for (float x = rect.left; x <= rect.right; x++)
			count += HueOf(HeadlessHost::PixelAt(window, BPoint(x, y))) == hue ? 1 : 0;
	}
	return count;
}

class PanesLookTest : public PanesTest {};

TEST_F(PanesLookTest, BallsSelectionAndArrows)
{
	StartApp();
	std::string board = BoardSim::Get().Board("news4vip");
	// Earlier places: the first thread moved up, the second stayed, the
	// third moved down; the fourth was never opened.
	const std::pair<const char*, int32> earlier[] = {
		{"1150001000.dat", 3}, {"1150000250.dat", 2}, {"1150000080.dat", 1}};
	for (const auto& [dat, position] : earlier) {
		std::filesystem::path path = fHome.Settings() / kCACHE_DIR_NAME / board / dat;
		WriteFile(path, "a<>b<>c<>d<>e\n");
		int32 count = 5;
		BNode node(path.c_str());
		node.WriteAttr(DAT_ATTR_THREADNO, B_INT32_TYPE, 0, &position, sizeof(position));
		node.WriteAttr(DAT_ATTR_THREADCOUNT, B_INT32_TYPE, 0, &count, sizeof(count));
	}

	auto* root = new BView(BRect(0, 0, 799, 479), "root", B_FOLLOW_ALL, 0);
	auto* boards = new BoardListView(BRect(0, 0, 249, 479));
	auto* threads = new ThreadListView(BRect(252, 0, 799, 299));
	auto* text = new RecordingView(BRect(252, 302, 799, 479), "Display Thread");
	root->AddChild(boards);
	root->AddChild(threads);
	root->AddChild(text);
	BWindow* window = OpenWindow(root, BRect(40, 40, 839, 519), "Zizarodo panes");
	auto waitFor = [&](auto* pane) {
		thread_id worker = 0;
		WithLock(window, [&] { worker = pane->ReaderThread(); });
		if (worker > 0)
			wait_for_thread(worker, nullptr);
		ASSERT_TRUE(Settle());
	};
	waitFor(boards);

	BoardOutLineListView* outline = boards->OutLineView();
	BRect vip;
	WithLock(window, [&] {
		vip = outline->ItemFrame(1);
		EXPECT_STREQ(static_cast<BoardItem*>(outline->ItemAt(1))->Text(), "ニュー速VIP");
	});
	BPoint where(vip.left + 40, vip.top + vip.Height() / 2);
	HeadlessHost::Click(outline, where);
	HeadlessHost::Click(outline, where);
	ASSERT_TRUE(Settle());
	waitFor(threads);
	WithLock(window, [&] { threads->SetFocusRow(int32(3), true); });
	ASSERT_TRUE(Settle());
	EXPECT_EQ(HeadlessHost::WritePNG(window, "panes.png"), B_OK);

	// The outline: a yellow ball for the category, red for the opened
	// board (on the selection's grey), blue for the next board.
	BRect category, opened, other;
	WithLock(window, [&] {
		category = outline->ConvertToWindow(outline->ItemFrame(0));
		opened = outline->ConvertToWindow(outline->ItemFrame(1));
		other = outline->ConvertToWindow(outline->ItemFrame(2));
	});
	// The ball follows the outline's indent: look at the row's start.
	auto ballArea = [](BRect row) {
		return BRect(row.left, row.top, row.left + 60, row.top + kImageHeight - 1);
	};
	EXPECT_GT(CountHue(window, ballArea(category), Hue::kYellow), 40);
	EXPECT_GT(CountHue(window, ballArea(opened), Hue::kRed), 40);
	EXPECT_EQ(CountHue(window, ballArea(opened), Hue::kBlue), 0);
	EXPECT_GT(CountHue(window, ballArea(other), Hue::kBlue), 40);
	rgb_color selected = HeadlessHost::PixelAt(window, BPoint(opened.right - 3, opened.top + 2));
	EXPECT_NEAR(selected.red, 180, 2);
	EXPECT_EQ(selected.red, selected.blue);

	// The thread list: up (blue), equal (yellow), down (red), then nothing.
	const Hue arrows[] = {Hue::kBlue, Hue::kYellow, Hue::kRed, Hue::kOther};
	for (int32 i = 0; i < 4; i++) {
		SCOPED_TRACE(i);
		BRect row;
		WithLock(window, [&] {
			ASSERT_TRUE(threads->GetRowRect(threads->RowAt(i), &row));
			row = threads->RowAreaView()->ConvertToWindow(row);
		});
		for (Hue hue : {Hue::kBlue, Hue::kYellow, Hue::kRed}) {
			int32 pixels = CountHue(window, row, hue);
			if (hue == arrows[i])
				EXPECT_GT(pixels, 30);
			else
				EXPECT_LT(pixels, 5);
		}
	}
}

} // namespace
} // namespace panes
