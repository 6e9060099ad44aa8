// A slow server must not freeze the main window: while a thread's answer is
// held back by the simulator the window takes clicks, resizes and menus;
// opening another thread gives up the one on its way; Escape gives up a
// fetch and leaves the cache as it was, even when the answer arrives
// afterwards.

#include "FaultTestSupport.h"

#include "BackgroundFetch.h"
#include "BoardListView.h"
#include "DisplayThreadView.h"
#include "K2chTextView.h"
#include "SubjectLoader.h"
#include "ThreadListView.h"
#include <Menu.h>
#include <MenuBar.h>
#include <MenuItem.h>
#include "messages.h"
#include "NetUtil.h"
#include "StatusBarView.h"
#include "mainWindow.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace fs = std::filesystem;
using namespace zzfaults;

namespace {

constexpr char kFetchBoard[] = "news4vip";
constexpr char kBoardName[] = "ニュー速VIP";
const char* const kDats[] = {"1150000080.dat", "1150000250.dat", "1150001000.dat"};

using Clock = std::chrono::steady_clock;

std::string DatPath(const char* dat)
{
	return std::string("/") + kFetchBoard + "/dat/" + dat;
}

class ResponsiveFetch : public FaultTest {
protected:
	void SetUp() override
	{
		FaultTest::SetUp();
		if (HasFatalFailure())
			return;
		// A held-back answer is slow, not dead: the client must wait for it.
		set_http_idle_timeout(10000000);
		zzapp::ShowBoard(Window(), kBoardName);
	}

	ThreadListView* List() const { return Window()->ThreadListPane(); }
	DisplayThreadView* Pane() const { return Window()->ThreadPane(); }

	BPoint RowPoint(const char* dat)
	{
		BRect rect;
		zzapp::WithLock(Window(), [&] { List()->GetRowRect(RowOf(List(), dat), &rect); });
		return BPoint(rect.left + 60, rect.top + rect.Height() / 2);
	}

	void DoubleClickRow(const char* dat)
	{
		BView* rows = List()->RowAreaView();
		BPoint where = RowPoint(dat);
		HeadlessHost::Click(rows, where);
		HeadlessHost::Click(rows, where);
	}

	// Holds back the next answers for the dats by seconds.
	void Delay(int seconds, int count)
	{
		std::string scope = std::string("/") + kFetchBoard + "/dat/";
		std::string answer = fSim.Control("/fault?kind=delay&seconds=" + std::to_string(seconds)
			+ "&count=" + std::to_string(count) + "&path=" + scope);
		ASSERT_NE(answer.find("\"fault\""), std::string::npos) << answer;
	}

	void AwaitRequests(const char* dat, int count)
	{
		auto deadline = Clock::now() + std::chrono::seconds(20);
		while (fSim.CountRequests(DatPath(dat)) < count) {
			ASSERT_LT(Clock::now(), deadline) << "no request for " << dat;
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
		}
	}

	// Polls condition with the window locked, without waiting for the
	// loopers to be idle (a fetch on its way keeps them busy). Answers how
	// long it took, or a negative duration when it never held.
	std::chrono::milliseconds Poll(const std::function<bool()>& condition,
		std::chrono::seconds bound = std::chrono::seconds(10))
	{
		auto start = Clock::now();
		while (Clock::now() - start < bound) {
			bool met = false;
			if (Window()->LockWithTimeout(100000) == B_OK) {
				met = condition();
				Window()->Unlock();
			}
			if (met) {
				return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
		return std::chrono::milliseconds(-1);
	}

	bool Fetching()
	{
		bool fetching = false;
		zzapp::WithLock(Window(), [&] { fetching = Pane()->IsFetching(); });
		return fetching;
	}

	void WaitUntilShown(const char* dat, int32 read)
	{
		K2chTextView* text = Pane()->TextView();
		EXPECT_TRUE(zzapp::WaitFor(Window(), [&] {
			return !Pane()->IsFetching() && !text->IsLoading()
				&& IntegerAt(RowOf(List(), dat), COL_READ) == read && text->TextLength() > 0;
		}));
		zzapp::Settle();
	}

	std::string ShownText()
	{
		std::string text;
		zzapp::WithLock(Window(), [&] { text = Pane()->TextView()->Text(); });
		return text;
	}
};

} // namespace

TEST_F(ResponsiveFetch, WindowTakesInputWhileAnAnswerIsHeldBack)
{
	Delay(3, 1);
	DoubleClickRow(kDats[0]);
	AwaitRequests(kDats[0], 1);
	auto heldSince = Clock::now();
	ASSERT_TRUE(Fetching());

	// A click selects another row.
	HeadlessHost::Click(List()->RowAreaView(), RowPoint(kDats[2]));
	auto click = Poll([&] { return List()->CurrentSelection() == RowOf(List(), kDats[2]); });
	EXPECT_GE(click.count(), 0) << "the click was not handled";

	// A resize takes the new size and paints the new area.
	BRect before;
	zzapp::WithLock(Window(), [&] { before = Window()->Bounds(); });
	BMessage resized(B_WINDOW_RESIZED);
	resized.AddFloat("width", before.Width() + 80);
	resized.AddFloat("height", before.Height() + 60);
	BMessenger(Window()).SendMessage(&resized);
	auto resize = Poll([&] { return Window()->Bounds().Width() == before.Width() + 80; });
	EXPECT_GE(resize.count(), 0) << "the resize was not handled";
	BPoint corner(before.right + 40, before.bottom + 30);
	auto painted = Poll([&] { return HeadlessHost::PixelAt(Window(), corner).alpha == 255; });
	EXPECT_GE(painted.count(), 0) << "the new area was not painted";

	// A menu opens.
	BMenu* threadMenu = nullptr;
	BRect title;
	zzapp::WithLock(Window(), [&] {
		BMenuBar* bar = Window()->KeyMenuBar();
		for (int32 i = 0; bar != nullptr && i < bar->CountItems(); i++) {
			if (std::string(bar->ItemAt(i)->Label()) == "スレ") {
				threadMenu = bar->SubmenuAt(i);
				title = bar->ItemAt(i)->Frame();
			}
		}
	});
	ASSERT_NE(threadMenu, nullptr);
	auto menuStart = Clock::now();
	HeadlessHost::Click(Window()->KeyMenuBar(), BPoint(title.left + 5, title.top + 5));
	BWindow* open = HeadlessHost::OpenMenuWindow(10000000);
	auto menu = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - menuStart);
	EXPECT_NE(open, nullptr);

	// All of it happened while the answer was still held back.
	EXPECT_TRUE(Fetching()) << "the fetch ended before the input was taken";
	EXPECT_LT(Clock::now() - heldSince, std::chrono::seconds(3));
	RecordProperty("click_ms", int(click.count()));
	RecordProperty("resize_ms", int(resize.count()));
	RecordProperty("menu_ms", int(menu.count()));
	std::printf("during a held-back answer: click %lld ms, resize %lld ms, menu %lld ms\n",
		(long long)click.count(), (long long)resize.count(), (long long)menu.count());

	HeadlessHost::KeyDown("\x1b");
	// Then the thread comes in as usual.
	WaitUntilShown(kDats[0], 80);
	EXPECT_TRUE(HeadlessHost::AlertTexts().empty());
}

TEST_F(ResponsiveFetch, OpeningAnotherThreadGivesUpTheOneOnItsWay)
{
	Delay(3, 3);
	for (int i = 0; i < 3; i++) {
		DoubleClickRow(kDats[i]);
		AwaitRequests(kDats[i], 1);
	}
	// The held answers come at once now; only the last one is taken.
	Disarm();
	WaitUntilShown(kDats[2], 1000);
	EXPECT_EQ(BackgroundFetch::CountRunning(), 0);

	for (int i = 0; i < 3; i++)
		EXPECT_EQ(fSim.CountRequests(DatPath(kDats[i])), 1) << kDats[i] << " was fetched once";
	for (int i = 0; i < 2; i++) {
		EXPECT_FALSE(Picture(CachePath(kFetchBoard, kDats[i])).exists)
			<< kDats[i] << " stays uncached";
		zzapp::WithLock(Window(),
			[&] { EXPECT_EQ(IntegerAt(RowOf(List(), kDats[i]), COL_READ), 0) << kDats[i]; });
	}
	EXPECT_EQ(CountLines(zztest::ReadWholeFile(CachePath(kFetchBoard, kDats[2]))), 1000);
	std::string title;
	zzapp::WithLock(Window(), [&] {
		title = Window()->Title();
		EXPECT_STREQ(Pane()->CurrentMessage()->GetString(kFIELD_DAT, ""), kDats[2]);
	});
	EXPECT_NE(title.find("１０００"), std::string::npos) << title;
	EXPECT_TRUE(HeadlessHost::AlertTexts().empty());
}

TEST_F(ResponsiveFetch, EscapeGivesUpARefreshAndKeepsTheCache)
{
	const char* dat = kDats[1];
	DoubleClickRow(dat);
	WaitUntilShown(dat, 250);
	const fs::path cache = CachePath(kFetchBoard, dat);
	const CacheFile before = Picture(cache);
	const std::string shown = ShownText();
	fSim.Control(std::string("/append?board=") + kFetchBoard + "&key=1150000250&count=20");

	// The refresh's answer (with the 20 new responses) is held back; Escape
	// in the pane gives it up, and then the answer arrives whole.
	Delay(2, 1);
	int requests = fSim.CountRequests(DatPath(dat));
	zzapp::ChooseMenuItem(Window(), "スレ", "再読込");
	AwaitRequests(dat, requests + 1);
	ASSERT_TRUE(Fetching());
	zzapp::WithLock(Window(), [&] { Pane()->TextView()->MakeFocus(true); });
	HeadlessHost::KeyDown("\x1b", 0, Window());
	EXPECT_GE(Poll([&] { return !Pane()->IsFetching(); }).count(), 0);
	// The worker ends when the held answer has come in.
	EXPECT_TRUE(zzapp::WaitFor(Window(), [] { return BackgroundFetch::CountRunning() == 0; }));
	zzapp::Settle();

	EXPECT_EQ(Picture(cache), before) << "the cache file and its attributes are byte-identical";
	EXPECT_EQ(ShownText(), shown);
	zzapp::WithLock(Window(), [&] { EXPECT_EQ(IntegerAt(RowOf(List(), dat), COL_READ), 250); });
	EXPECT_TRUE(HeadlessHost::AlertTexts().empty());

	// A refresh afterwards brings the new responses in.
	zzapp::ChooseMenuItem(Window(), "スレ", "再読込");
	WaitUntilShown(dat, 270);
	EXPECT_EQ(CountLines(zztest::ReadWholeFile(cache)), 270);
}

TEST_F(ResponsiveFetch, UnreadColumnAndStatusFollowRefreshes)
{
	const char* dat = kDats[1];
	auto row = [&] {
		std::vector<int32> fields;
		zzapp::WithLock(Window(), [&] {
			BRow* r = RowOf(List(), dat);
			fields = {IntegerAt(r, COL_RES), IntegerAt(r, COL_READ), IntegerAt(r, COL_UNREAD)};
		});
		return fields;
	};
	auto status = [&] {
		std::string text;
		zzapp::WithLock(Window(), [&] { text = Window()->StatusBar()->Text(); });
		return text;
	};
	EXPECT_EQ(row(), (std::vector<int32>{250, 0, 250}));
	DoubleClickRow(dat);
	WaitUntilShown(dat, 250);
	EXPECT_EQ(row(), (std::vector<int32>{250, 250, 0}));
	EXPECT_EQ(status(), "新着 250 件");

	// The server's thread grows; the refreshed list shows what is unread.
	fSim.Control(std::string("/append?board=") + kFetchBoard + "&key=1150000250&count=20");
	zzapp::ChooseMenuItem(Window(), "スレ一覧", "再読込");
	ASSERT_TRUE(zzapp::WaitFor(Window(), [&] {
		BRow* r = RowOf(List(), dat);
		return ListIdle(Window()) && r != nullptr && IntegerAt(r, COL_RES) == 270;
	}));
	EXPECT_EQ(row(), (std::vector<int32>{270, 250, 20}));
	EXPECT_EQ(status(), "");

	// Reading them clears the count.
	DoubleClickRow(dat);
	WaitUntilShown(dat, 270);
	EXPECT_EQ(row(), (std::vector<int32>{270, 270, 0}));
	EXPECT_EQ(status(), "新着 20 件");

	// An index that did not change says so.
	zzapp::ChooseMenuItem(Window(), "スレ一覧", "再読込");
	ASSERT_TRUE(zzapp::WaitFor(Window(), [&] { return ListIdle(Window()) && RowOf(List(), dat); }));
	EXPECT_EQ(status(), "更新なし");
	EXPECT_EQ(row(), (std::vector<int32>{270, 270, 0}));
}
