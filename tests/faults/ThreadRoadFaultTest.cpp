// A thread opened from the board's list meets a server fault: once on its
// first download, once when its cached copy is refreshed after the server
// got new responses. Whatever the user is told, the thread list, the
// window title and the text shown follow what the cache holds, the cache
// file and its attributes stay byte for byte, and the window takes input
// again while the fault is still on the server.

#include "FaultTestSupport.h"

#include "BBSHandler.h"
#include "BoardItem.h"
#include "BoardListView.h"
#include "BoardOutLineListView.h"
#include "DisplayThreadView.h"
#include "K2chTextView.h"
#include "SubjectLoader.h"
#include "ThreadListView.h"
#include <Menu.h>
#include <MenuField.h>
#include <MenuItem.h>
#include "mainWindow.h"

#include <cstring>
#include <tuple>

namespace fs = std::filesystem;
using namespace zzfaults;

namespace {

// One service's way to a thread.
struct Road {
	const char* name;
	const char* service; // in the board pane's service menu
	const char* boardName; // in the outline
	const char* board; // its folder on the server
	const char* key;
	const char* dat;
	const char* otherDat; // another thread of the board, for the probe
	const char* request; // the fetch's target
	Told Fault::*told;
	bool verbatim; // the cache holds the server's bytes as they are
};

const Road kRoads[] = {
	{"Dat", "２ちゃんねる", "ニュー速VIP", "news4vip", "1150000250", "1150000250.dat",
		"1150000080.dat", "/news4vip/dat/1150000250.dat", &Fault::thread, true},
	{"MachiPage", "まちBBS", "東京", "tokyo", "1170000250", "1170000250.cgi", "1170000080.cgi",
		"/bbs/read.pl?BBS=tokyo&KEY=1170000250", &Fault::machi, false},
};

void PrintTo(const Road& road, std::ostream* out)
{
	*out << road.name;
}

constexpr char kFirstOpenText[] = "スレッドを取得できませんでした（サーバーの応答 %d）";
constexpr char kRefreshText[] =
	"スレッドを更新できませんでした（サーバーの応答 %d）。保存済みの内容を表示します";

// What the road shows at one moment.
struct Shown {
	std::string text;
	std::string windowTitle;
	int32 read = 0; // the row's "既得"
	bool operator==(const Shown&) const = default;
};

void PrintTo(const Shown& shown, std::ostream* out)
{
	*out << shown.text.size() << " bytes of text \"" << shown.text.substr(0, 40) << "\", title \""
		 << shown.windowTitle << "\", read " << shown.read;
}

class ThreadRoad
	: public FaultTest
	, public ::testing::WithParamInterface<std::tuple<Road, Fault>> {
protected:
	const Road& Way() const { return std::get<0>(GetParam()); }
	const Fault& TheFault() const { return std::get<1>(GetParam()); }
	bool Taken() const { return TheFault().*Way().told == Told::kNothing; }

	void SetUp() override
	{
		FaultTest::SetUp();
		if (HasFatalFailure())
			return;
		ChooseService(Way().service);
		zzapp::ShowBoard(Window(), Way().boardName);
	}

	void ChooseService(const char* service)
	{
		BoardListView* pane = Window()->BoardPane();
		bool current = false;
		zzapp::WithLock(Window(),
			[&] { current = std::strcmp(pane->CurrentReader()->GetName(), service) == 0; });
		if (current)
			return;
		HeadlessHost::Click(pane->ServiceField(), BPoint(20, 9));
		zzapp::Settle();
		ASSERT_NE(HeadlessHost::OpenMenuWindow(), nullptr);
		BMenu* menu = pane->ServiceField()->Menu();
		BRect frame;
		zzapp::WithLock(menu->Window(), [&] { frame = menu->FindItem(service)->Frame(); });
		HeadlessHost::Click(menu, BPoint(frame.left + 10, frame.top + frame.Height() / 2));
		ASSERT_TRUE(zzapp::WaitFor(Window(), [&] {
			return VisibleIndex(pane->OutLineView(), Way().boardName) >= 0
				&& zzapp::HasBoards(Window());
		}));
	}

	std::filesystem::path Served() const
	{
		return fSim.World() / Way().board / "dat" / (std::string(Way().key) + ".dat");
	}

	// Where a row of the list is, in the row area's coordinates.
	BPoint RowPoint(const char* dat)
	{
		BRect rect;
		zzapp::WithLock(Window(), [&] {
			ThreadListView* list = Window()->ThreadListPane();
			list->GetRowRect(RowOf(list, dat), &rect);
		});
		return BPoint(rect.left + 60, rect.top + rect.Height() / 2);
	}

	void DoubleClickRow(const char* dat)
	{
		BView* rows = Window()->ThreadListPane()->RowAreaView();
		BPoint where = RowPoint(dat);
		HeadlessHost::Click(rows, where);
		HeadlessHost::Click(rows, where);
	}

	void Refresh() { zzapp::ChooseMenuItem(Window(), "スレ", "再読込"); }

	// Stages the fault, runs act (which starts a fetch of the thread), and
	// selects another row while the fetch is under way.
	void Meet(const char* statusText, const std::function<void()>& act)
	{
		ThreadListView* list = Window()->ThreadListPane();
		K2chTextView* text = Window()->ThreadPane()->TextView();
		const char* other = Way().otherDat;
		FaultTest::Meet(TheFault(), Way().request,
			AlertFor(TheFault(), TheFault().*Way().told, statusText), act,
			{ScreenPoint(list->RowAreaView(), RowPoint(other)),
				[=] { return list->CurrentSelection() == RowOf(list, other); }},
			[=] { return !text->IsLoading(); });
	}

	void WaitUntilShown(int32 read)
	{
		K2chTextView* text = Window()->ThreadPane()->TextView();
		ThreadListView* list = Window()->ThreadListPane();
		EXPECT_TRUE(zzapp::WaitFor(Window(), [&] {
			return !text->IsLoading() && IntegerAt(RowOf(list, Way().dat), COL_READ) == read
				&& text->TextLength() > 0;
		}));
		zzapp::Settle();
	}

	Shown Now()
	{
		Shown shown;
		zzapp::WithLock(Window(), [&] {
			shown.text = Window()->ThreadPane()->TextView()->Text();
			shown.windowTitle = Window()->Title();
			shown.read = IntegerAt(RowOf(Window()->ThreadListPane(), Way().dat), COL_READ);
		});
		return shown;
	}

	// The cache holds what the server serves, count responses of it.
	void ExpectCached(int count)
	{
		std::string cached = zztest::ReadWholeFile(CachePath(Way().board, Way().dat));
		EXPECT_EQ(CountLines(cached), count);
		if (Way().verbatim) {
			EXPECT_EQ(cached, zztest::ReadWholeFile(Served()));
		}
	}
};

} // namespace

TEST_P(ThreadRoad, FirstOpenAndRefresh)
{
	fs::path cache = CachePath(Way().board, Way().dat);
	const Shown empty = Now();
	ASSERT_EQ(empty.text, "");

	// The first download meets the fault.
	Meet(kFirstOpenText, [&] { DoubleClickRow(Way().dat); });
	if (Taken()) {
		ExpectCached(250);
		EXPECT_EQ(Now().read, 250);
	} else {
		EXPECT_FALSE(Picture(cache).exists) << "nothing is stored";
		EXPECT_EQ(Now(), empty) << "nothing changes";
	}

	// Opened cleanly; then the server's thread grows.
	HeadlessHost::ClearAlertTexts();
	DoubleClickRow(Way().dat);
	WaitUntilShown(250);
	EXPECT_TRUE(HeadlessHost::AlertTexts().empty());
	ExpectCached(250);
	const CacheFile before = Picture(cache);
	const Shown opened = Now();
	EXPECT_NE(opened.windowTitle, empty.windowTitle);
	fSim.Control(std::string("/append?board=") + Way().board + "&key=" + Way().key + "&count=3");

	// The refresh meets the fault.
	Meet(kRefreshText, [&] { Refresh(); });
	if (Taken()) {
		ExpectCached(253);
		EXPECT_EQ(Now().read, 253);
	} else {
		EXPECT_EQ(Picture(cache), before) << "the cached copy and its attributes are kept";
		EXPECT_EQ(Now(), opened) << "and it is what the user keeps reading";
	}

	// Once the server is well again the new responses come in.
	HeadlessHost::ClearAlertTexts();
	Refresh();
	WaitUntilShown(253);
	EXPECT_TRUE(HeadlessHost::AlertTexts().empty());
	ExpectCached(253);
}

INSTANTIATE_TEST_SUITE_P(Faults, ThreadRoad,
	::testing::Combine(::testing::ValuesIn(kRoads), ::testing::ValuesIn(kFaults)),
	[](const ::testing::TestParamInfo<std::tuple<Road, Fault>>& info) {
		return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
	});
