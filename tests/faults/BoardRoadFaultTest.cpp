// A board's thread index meets a server fault: once when the board is
// opened for the first time, once when its cached index is refreshed
// after the server's index changed. The user is told, the cached index and
// its date stay byte for byte, the window takes input again, and the next
// fetch after the fault lists the board as the server has it.

#include "FaultTestSupport.h"

#include "BoardItem.h"
#include "BoardListView.h"
#include "BoardOutLineListView.h"
#include "SubjectLoader.h"
#include "ThreadListView.h"
#include "mainWindow.h"
#include "setting.h"

#include <cstring>
#include <iterator>

namespace fs = std::filesystem;
using namespace zzfaults;

namespace {

constexpr char kRoadBoard[] = "ニュー速VIP";
constexpr char kOtherBoard[] = "ニュース速報+";
constexpr char kIndex[] = "/news4vip/subject.txt";
// The thread that gets new responses between the two fetches.
constexpr char kGrowing[] = "1150000250.dat";

class BoardRoad
	: public FaultTest
	, public ::testing::WithParamInterface<Fault> {
protected:
	// Stages the fault, runs act (which starts a fetch of the index), and
	// clicks the board named probe while the fetch is under way.
	void Meet(const std::function<void()>& act, const char* probe)
	{
		mainWindow* window = Window();
		BoardOutLineListView* outline = window->BoardPane()->OutLineView();
		int32 target = -1;
		BPoint where;
		zzapp::WithLock(window, [&] {
			target = VisibleIndex(outline, probe);
			BRect frame = outline->ItemFrame(target);
			where = BPoint(frame.left + 30, frame.top + frame.Height() / 2);
		});
		FaultTest::Meet(GetParam(), kIndex, AlertFor(GetParam(), GetParam().board, ""), act,
			{ScreenPoint(outline, where), [=] { return outline->CurrentSelection() == target; }},
			[=] { return ListIdle(window); });
	}

	void Refresh() { zzapp::ChooseMenuItem(Window(), "スレ一覧", "再読込"); }

	// Rows listed, and the server's count of the growing thread (-1 when
	// it is not listed).
	std::pair<int32, int32> Listed()
	{
		std::pair<int32, int32> listed;
		zzapp::WithLock(Window(), [&] {
			ThreadListView* list = Window()->ThreadListPane();
			listed = {list->CountRows(), IntegerAt(RowOf(list, kGrowing), COL_RES)};
		});
		return listed;
	}

	// Refreshes without a fault and waits for the whole list.
	void RefreshCleanly(int32 rows)
	{
		HeadlessHost::ClearAlertTexts();
		Refresh();
		EXPECT_TRUE(zzapp::WaitFor(Window(),
			[&] { return ListIdle(Window()) && Window()->ThreadListPane()->CountRows() == rows; }));
		EXPECT_TRUE(HeadlessHost::AlertTexts().empty());
	}
};

} // namespace

TEST_P(BoardRoad, OpenedAndRefreshed)
{
	const bool taken = GetParam().board == Told::kNothing;
	fs::path index = CachePath("news4vip", kSUBJECT_FILE_NAME);
	fs::path dats = fSim.World() / "news4vip" / "dat";
	const int32 threads =
		int32(std::distance(fs::directory_iterator(dats), fs::directory_iterator()));

	// Opened for the first time: nothing is cached yet.
	Meet([&] { zzapp::OpenBoard(Window(), kRoadBoard); }, kOtherBoard);
	if (taken) {
		EXPECT_EQ(Listed(), std::make_pair(threads, int32(250)));
		EXPECT_TRUE(Picture(index).exists);
	} else {
		EXPECT_EQ(Listed().first, 0) << "the list stays empty";
		EXPECT_FALSE(Picture(index).exists) << "nothing is stored";
	}

	// Listed cleanly, then the server's index changes.
	RefreshCleanly(threads);
	CacheFile before = Picture(index);
	ASSERT_TRUE(before.exists);
	fSim.Control("/append?board=news4vip&key=1150000250&count=3");

	Meet([&] { Refresh(); }, kRoadBoard);
	if (taken) {
		EXPECT_EQ(Listed(), std::make_pair(threads, int32(253)));
		EXPECT_NE(Picture(index), before) << "the new index is stored";
	} else {
		EXPECT_EQ(Listed().first, 0);
		EXPECT_EQ(Picture(index), before) << "the cached index and its date are kept";
	}

	// Once the server is well again the index comes through.
	RefreshCleanly(threads);
	EXPECT_EQ(Listed(), std::make_pair(threads, int32(253)));
}

INSTANTIATE_TEST_SUITE_P(Faults, BoardRoad, ::testing::ValuesIn(kFaults),
	[](const ::testing::TestParamInfo<Fault>& info) { return std::string(info.param.name); });
