// The thread list pane: rows, counts and arrows from the simulator's
// thread index and the thread cache files, the conditional fetch, the
// off-line questions, opening threads, find, count updates, the saved
// column layout, and a worker stopped before it could fill.

#include "PanesTestSupport.h"

#include "ThreadListView.h"
#include "TSettings.h"
#include "datattr.h"
#include "messages.h"
#include "setting.h"

#include <Beep.h>
#include <Bitmap.h>
#include <File.h>
#include <Font.h>
#include <Node.h>

namespace panes {
namespace {

// One row as the user sees it, comparable as a whole. The arrow is compared by address, so a test
// must take the expected bitmap from the pane itself; nullptr means no arrow.
struct RowText {
	int32 no;
	const BBitmap* arrow;
	std::string title;
	int32 res;
	int32 read;
	std::string date;
	std::string dat;
	bool operator==(const RowText&) const = default;
};

// Lets a failed comparison print the rows in readable form; the arrow appears as an address.
std::ostream& operator<<(std::ostream& out, const RowText& r)
{
	return out << "{" << r.no << ", " << r.arrow << ", " << r.title << ", " << r.res << ", "
			   << r.read << ", '" << r.date << "', " << r.dat << "}";
}

class ThreadPaneTest : public PanesTest {
protected:
	// The pane above a stand-in for the thread pane.
	void OpenPane()
	{
		auto* root = new BView(BRect(0, 0, 599, 399), "root", B_FOLLOW_ALL, 0);
		fPane = new ThreadListView(BRect(0, 0, 599, 249));
		fThread = new RecordingView(BRect(0, 250, 599, 399), "Display Thread");
		root->AddChild(fPane);
		root->AddChild(fThread);
		fWindow = OpenWindow(root);
	}

	// Settling first lets the pane handle the message and start its worker. The worker's id is
	// read under the window lock, but the wait happens outside it, since the worker needs that
	// lock to add rows. The last settle handles whatever the worker left queued.
	void WaitForRows()
	{
		ASSERT_TRUE(Settle());
		thread_id worker = 0;
		WithLock(fWindow, [&] { worker = fPane->ReaderThread(); });
		if (worker > 0)
			wait_for_thread(worker, nullptr);
		ASSERT_TRUE(Settle());
	}

	// With dat given, the pane is also asked to open that thread once the board is listed.
	void Open(const std::string& uri, const char* dat = nullptr)
	{
		BMessage open(kMSG_OPEN_BOARD);
		open.AddString(kFIELD_URI, uri.c_str());
		if (dat != nullptr)
			open.AddString(kFIELD_DAT, dat);
		BMessenger(fPane).SendMessage(&open);
		WaitForRows();
	}

	void Refresh()
	{
		BMessenger(fPane).SendMessage(kMENU_THREADLIST_REFREASH);
		WaitForRows();
	}

	// Strings are copied out under the lock, so a snapshot stays valid after the pane refills its
	// list. That is what allows comparing rows before and after a change.
	std::vector<RowText> Rows()
	{
		std::vector<RowText> rows;
		WithLock(fWindow, [&] {
			for (int32 i = 0; i < fPane->CountRows(); i++) {
				BRow* row = fPane->RowAt(i);
				auto integer = [&](int32 f) {
					return static_cast<BIntegerField*>(row->GetField(f))->Value();
				};
				auto text = [&](int32 f) {
					return std::string(static_cast<BStringField*>(row->GetField(f))->String());
				};
				// The values follow the member order of RowText, not the order of the columns.
				rows.push_back({integer(COL_NO),
					static_cast<BBitmapField*>(row->GetField(COL_STATUS))->Bitmap(),
					text(COL_THREADNAME), integer(COL_RES), integer(COL_READ), text(COL_DATE),
					text(COL_DATNAME)});
			}
		});
		return rows;
	}

	const BBitmap* Arrow(PositionArrow arrow) { return fPane->ArrowFor(arrow); }

	// A thread cache file with its two counts (0: attribute absent).
	void CacheFile(const std::string& board, const char* dat, int32 threadNum, int32 threadNo)
	{
		std::filesystem::path path = fHome.Settings() / kCACHE_DIR_NAME / board / dat;
		WriteFile(path, "name<>mail<>date<>body<>title\n");
		// The attributes go on after the file is written, because a BNode needs an existing file.
		BNode node(path.c_str());
		// threadNum is how many responses were read and shows up in the read column; threadNo is
		// the place in the previous listing, which the arrow is worked out from.
		if (threadNum > 0)
			node.WriteAttr(DAT_ATTR_THREADCOUNT, B_INT32_TYPE, 0, &threadNum, sizeof(threadNum));
		if (threadNo > 0)
			node.WriteAttr(DAT_ATTR_THREADNO, B_INT32_TYPE, 0, &threadNo, sizeof(threadNo));
	}

	BWindow* fWindow = nullptr;
	ThreadListView* fPane = nullptr;
	RecordingView* fThread = nullptr;
};

TEST_F(ThreadPaneTest, OpeningABoardListsItsThreadsWithCounts)
{
	StartApp();
	OpenPane();
	std::string board = BoardSim::Get().Board("news4vip");
	// The 33 must come back as the read count of the third row. With no earlier place stored, that
	// row still has no arrow.
	CacheFile(board, "1150000080.dat", 33, 0);
	Open(board);
	EXPECT_EQ(Rows(),
		(std::vector<RowText>{
			{1, nullptr, "１０００まで埋めるスレ ★１０００ ", 1000, 0, "", "1150001000.dat"},
			{2, nullptr, "括弧(テスト)のスレ ", 250, 0, "", "1150000250.dat"},
			{3, nullptr, "VIPPERが集まるスレ & 雑談 Part80 ", 80, 33, "", "1150000080.dat"},
			{4, nullptr, "【テスト】ひとつだけのスレ ", 1, 0, "", "1150000001.dat"},
		}));
	// Machi BBS writes its index another way.
	Open(BoardSim::Get().Board("kinki"));
	// The second board replaces the first one's rows. Here the titles have no trailing space and
	// the names end in .cgi.
	EXPECT_EQ(Rows(),
		(std::vector<RowText>{
			{1, nullptr, "括弧(テスト)のスレ", 250, 0, "", "1172000250.cgi"},
			{2, nullptr, "【テスト】ひとつだけのスレ", 1, 0, "", "1172000001.cgi"},
		}));
	WithLock(
		fWindow, [&] { EXPECT_STREQ(fPane->BoardUri(), BoardSim::Get().Board("kinki").c_str()); });
}

TEST_F(ThreadPaneTest, ArrowsCompareWithThePreviousListingAndTheFetchIsConditional)
{
	StartApp();
	OpenPane();
	BoardSim& sim = BoardSim::Get();
	std::string board = sim.Board("pinknanmin");
	// Both threads have a cache file with a read count but no earlier place, so the first listing
	// has nothing to compare with. That listing stores the places the next one uses.
	CacheFile(board, "1161000080.dat", 80, 0);
	CacheFile(board, "1161000001.dat", 1, 0);

	Open(board);
	std::vector<RowText> first = Rows();
	ASSERT_EQ(first.size(), 2u);
	EXPECT_EQ(first[0].arrow, nullptr); // never listed before
	EXPECT_EQ(first[1].arrow, nullptr);

	// A new response moves the second thread to the top of the board.
	std::string key = first[1].dat.substr(0, first[1].dat.find('.'));
	// The key is the file name without its extension: "1161000001.dat" gives "1161000001".
	sim.Control("append?board=pinknanmin&key=" + key + "&count=1");
	// Cleared after the append, so that the headers and status checked below belong to the
	// refresh.
	sim.ClearRequests();
	Refresh();
	std::vector<RowText> second = Rows();
	ASSERT_EQ(second.size(), 2u);
	EXPECT_EQ(second[0].dat, first[1].dat);
	EXPECT_EQ(second[0].res, first[1].res + 1);
	// The thread went from place 2 to 1 and the other from 1 to 2, hence one arrow up and one
	// down.
	EXPECT_EQ(second[0].arrow, Arrow(PositionArrow::kUp));
	EXPECT_EQ(second[1].dat, first[0].dat);
	EXPECT_EQ(second[1].arrow, Arrow(PositionArrow::kDown));
	std::string requests = sim.RequestsJson();
	EXPECT_NE(requests.find("\"If-Modified-Since\""), std::string::npos);
	EXPECT_NE(requests.find("\"status\": 200"), std::string::npos);

	// Unchanged on the server: 304, and the local copy gives the same rows.
	sim.ClearRequests();
	Refresh();
	EXPECT_NE(sim.RequestsJson().find("\"status\": 304"), std::string::npos);
	std::vector<RowText> third = Rows();
	ASSERT_EQ(third.size(), 2u);
	EXPECT_EQ(third[0].dat, second[0].dat);
	// The second listing stored its own places in turn, so an unchanged order now gives equal
	// arrows, not the up and down of before.
	EXPECT_EQ(third[0].arrow, Arrow(PositionArrow::kEqual));
	EXPECT_EQ(third[1].arrow, Arrow(PositionArrow::kEqual));
}

// One off-line situation: the state before, the buttons pressed, and what must be left afterwards.
struct OfflineCase {
	const char* name;
	bool localCopy;
	bool refresh; // the menu's reload instead of opening the board
	// Button indexes in the order the alerts come up. In {1, 0} the 1 declines to go on-line and
	// the 0 dismisses the error that follows.
	std::vector<int32> answers;
	// The exact texts expected, in order; an extra alert fails the case as much as a missing one.
	std::vector<std::string> alerts;
	size_t rows;
	bool fetches;
	bool offlineAfter;
};

void PrintTo(const OfflineCase& c, std::ostream* out)
{
	*out << c.name;
}

class OfflineTest
	: public ThreadPaneTest
	, public ::testing::WithParamInterface<OfflineCase> {};

TEST_P(OfflineTest, QuestionsAndOutcome)
{
	const OfflineCase& c = GetParam();
	StartApp();
	OpenPane();
	BoardSim& sim = BoardSim::Get();
	std::string board = sim.Board("news4vip");
	if (c.localCopy) {
		// Opening the board on-line is what leaves the local copy behind; StartApp has switched
		// off-line mode off.
		Open(board);
		ASSERT_EQ(Rows().size(), 4u);
	}
	theSettings->SetBool(kSETTING_OFFLINE, true);
	// Requests and alerts of the preparation are dropped here, so the checks see just the off-line
	// step.
	sim.ClearRequests();
	HeadlessHost::ClearAlertTexts();
	// The answers are queued beforehand because an alert blocks its caller until a button is
	// chosen, and Open and Refresh wait for the worker.
	for (int32 answer : c.answers)
		HeadlessHost::AnswerNextAlert(answer);
	if (c.refresh)
		Refresh();
	else
		Open(board);

	EXPECT_EQ(HeadlessHost::AlertTexts(), c.alerts);
	EXPECT_EQ(Rows().size(), c.rows);
	// A case that stays off-line must not send a single request, even one that fails.
	EXPECT_EQ(!sim.RequestLines().empty(), c.fetches);
	EXPECT_EQ(theSettings->GetBool(kSETTING_OFFLINE, false), c.offlineAfter);
}

// The two refresh cases both have a local copy. Declining to connect still ends with 0 rows, while
// agreeing fetches 4 rows and leaves off-line mode switched off.
INSTANTIATE_TEST_SUITE_P(Panes, OfflineTest,
	::testing::Values(
		OfflineCase{"NoCopyCancel", false, false, {1, 0},
			{"オフラインでエラーが発生しました。", "ファイルをロードできません"}, 0, false, true},
		OfflineCase{"NoCopyGoOnline", false, false, {0}, {"オフラインでエラーが発生しました。"}, 4,
			true, false},
		OfflineCase{"CopyNoQuestion", true, false, {}, {}, 4, false, true},
		OfflineCase{"RefreshStayOffline", true, true, {1, 0},
			{"オフラインです。", "サーバーに接続できません"}, 0, false, true},
		OfflineCase{"RefreshGoOnline", true, true, {0}, {"オフラインです。"}, 4, true, false}),
	[](const auto& info) { return std::string(info.param.name); });

TEST_F(ThreadPaneTest, UnreachableServerSaysSoAndLeavesTheListEmpty)
{
	StartApp();
	OpenPane();
	// Fills the list with another board first, so that the empty list at the end shows the old
	// rows were removed.
	Open(BoardSim::Get().Board("news4vip"));
	HeadlessHost::AnswerNextAlert(0);
	Open("127.0.0.1:1/none/");
	EXPECT_EQ(HeadlessHost::AlertTexts(), std::vector<std::string>{"サーバーに接続できません"});
	EXPECT_TRUE(Rows().empty());
}

TEST_F(ThreadPaneTest, IndexAboveTheAnswerCapIsRefusedAndSaysSo)
{
	StartApp();
	OpenPane();
	BoardSim& sim = BoardSim::Get();
	// The simulator announces 70000000 bytes, more than 64 MB (67108864), so the pane has to
	// refuse on the announced length; the real index is tiny.
	sim.Control(
		"fault?kind=wrong_content_length&value=70000000&path=/news4vip/subject.txt&count=1");
	HeadlessHost::AnswerNextAlert(0);
	Open(sim.Board("news4vip"));
	EXPECT_EQ(HeadlessHost::AlertTexts(),
		std::vector<std::string>{"スレッド一覧が大きすぎるため取得できませんでした（上限 64MB）"});
	EXPECT_TRUE(Rows().empty());
}

TEST_F(ThreadPaneTest, InvokingARowOpensTheThread)
{
	StartApp();
	OpenPane();
	std::string board = BoardSim::Get().Board("news4vip");
	CacheFile(board, "1150000250.dat", 120, 0);
	Open(board);
	// No row has been chosen yet, so there is no query to report; after the thread is opened there
	// is one.
	WithLock(fWindow, [&] { EXPECT_FALSE(fPane->CurrentQuery(nullptr)); });

	BPoint where;
	WithLock(fWindow, [&] {
		BRect rect;
		ASSERT_TRUE(fPane->GetRowRect(fPane->RowAt(1), &rect));
		where = BPoint(rect.left + 100, rect.top + rect.Height() / 2);
	});
	// Two clicks on the same spot make the double click that invokes the row. The point is in the
	// coordinates of the row area, not of the pane.
	HeadlessHost::Click(fPane->RowAreaView(), where);
	HeadlessHost::Click(fPane->RowAreaView(), where);
	ASSERT_TRUE(fThread->WaitFor(kMSG_OPEN_THREAD));
	// Index 0 exists because WaitFor has just seen one such message.
	BMessage open = fThread->Received(kMSG_OPEN_THREAD)[0];
	EXPECT_EQ(open.GetInt32(kFIELD_NO, 0), 2);
	EXPECT_EQ(open.GetInt32(kFIELD_READ, 0), 120);
	EXPECT_STREQ(open.GetString(kFIELD_TITLE, ""), "括弧(テスト)のスレ ");
	EXPECT_STREQ(open.GetString(kFIELD_DAT, ""), "1150000250.dat");
	// One side is a std::string, so this compares contents, not pointers.
	EXPECT_EQ(open.GetString(kFIELD_HOST, ""), board);
	EXPECT_EQ(open.GetString(kFIELD_URL, ""), board + "1150000250.dat");
	WithLock(fWindow, [&] { EXPECT_TRUE(fPane->CurrentQuery(nullptr)); });
}

TEST_F(ThreadPaneTest, ARequestedThreadIsOpenedOnceListed)
{
	StartApp();
	OpenPane();
	BoardSim& sim = BoardSim::Get();
	struct Case {
		std::string board;
		const char* dat;
		bool opens;
		size_t rows;
	} cases[] = {
		{sim.Board("news4vip"), "1150000080.dat", true, 4},
		{sim.Board("news4vip"), "1150000081.dat", false, 4},
		{sim.Board("emptyb"), "1150000080.dat", false, 0},
	};
	// An empty index, from the local copy.
	WriteFile(fHome.Settings() / kCACHE_DIR_NAME / sim.Board("emptyb") / kSUBJECT_FILE_NAME, "");
	// The recording view keeps its messages across the cases, so the expected number is a running
	// total.
	size_t opened = 0;
	for (const Case& c : cases) {
		SCOPED_TRACE(c.board + c.dat);
		HeadlessHost::ClearAlertTexts();
		reset_beep_count();
		// A thread that is not listed raises one alert, which needs its answer ready before Open
		// starts waiting.
		if (!c.opens)
			HeadlessHost::AnswerNextAlert(0);
		// Off-line just for the case with 0 rows, so that its index comes from the empty file
		// written above and not from the simulator.
		theSettings->SetBool(kSETTING_OFFLINE, c.rows == 0);
		Open(c.board, c.dat);
		EXPECT_EQ(Rows().size(), c.rows);
		if (c.opens) {
			opened++;
			ASSERT_TRUE(fThread->WaitFor(kMSG_OPEN_THREAD, opened));
			EXPECT_STREQ(
				fThread->Received(kMSG_OPEN_THREAD).back().GetString(kFIELD_DAT, ""), c.dat);
			// The opened thread must be both selected and focused, as if the user had picked it.
			WithLock(fWindow, [&] {
				ASSERT_NE(fPane->CurrentSelection(), nullptr);
				EXPECT_EQ(fPane->CurrentSelection(), fPane->FocusRow());
			});
			EXPECT_TRUE(HeadlessHost::AlertTexts().empty());
		} else {
			EXPECT_EQ(beep_count(), 1);
			EXPECT_EQ(
				HeadlessHost::AlertTexts(), std::vector<std::string>{"指定スレがありません。"});
			WithLock(fWindow, [&] { EXPECT_EQ(fPane->CurrentSelection(), nullptr); });
		}
		// Checked in each case: a thread that was not found must not have produced a message
		// either.
		EXPECT_EQ(fThread->Received(kMSG_OPEN_THREAD).size(), opened);
	}
}

TEST_F(ThreadPaneTest, FindWrapsAndIncludesTheSelectedRow)
{
	StartApp();
	OpenPane();
	Open(BoardSim::Get().Board("news4vip"));
	// The search starts below the selected row, wraps at the end and looks at the selected row
	// last. From row 3, "スレ" wraps to row 0; from row 1, "括弧" goes all the way round and finds row
	// 1 again, the one title that has it.
	struct Case {
		int32 selected; // -1: none
		const char* text;
		int32 found; // -1: beep
	} cases[] = {
		{-1, "スレ", 0},
		{0, "スレ", 1},
		{3, "スレ", 0},
		{1, "括弧", 1},
		{2, "テスト", 3},
		{-1, "存在しない", -1},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(std::string(c.text) + " from " + std::to_string(c.selected));
		WithLock(fWindow, [&] {
			// Each case starts from its own selection, not from the row the previous case found.
			fPane->DeselectAll();
			if (c.selected >= 0)
				fPane->SetFocusRow(c.selected, true);
		});
		reset_beep_count();
		BMessage find(kMSG_FIND);
		find.AddString(kFIELD_FINDTHIS, c.text);
		SendAndSettle(fPane, &find);
		WithLock(fWindow, [&] {
			BRow* selection = fPane->CurrentSelection();
			// A failed search is recognised by its single beep; the selection is not examined
			// then.
			if (c.found < 0) {
				EXPECT_EQ(beep_count(), 1);
			} else {
				EXPECT_EQ(beep_count(), 0);
				ASSERT_NE(selection, nullptr);
				EXPECT_EQ(fPane->IndexOf(selection), c.found);
				EXPECT_EQ(fPane->FocusRow(), selection);
			}
		});
	}
}

TEST_F(ThreadPaneTest, UpdatesChangeOnlyTheNamedThread)
{
	StartApp();
	OpenPane();
	Open(BoardSim::Get().Board("news4vip"));
	// The pane is not reloaded between cases, so each one builds on the rows the previous one
	// left. With 300 read against 250 listed both counts become 300; with 12 against 1000 the
	// listed count stays.
	struct Case {
		const char* dat;
		int32 threadNo;
		int32 row; // -1: no row changes
		int32 res;
		int32 read;
	} cases[] = {
		{"1150000250.dat", 300, 1, 300, 300}, // more than listed: raised
		{"1150001000.dat", 12, 0, 1000, 12}, // fewer: the count stays
		{"50000250.dat", 7, -1, 0, 0}, // part of a name is another thread
		{"9999999999.dat", 5, -1, 0, 0},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.dat);
		std::vector<RowText> before = Rows();
		BMessage update(kMSG_UPDATE_THREADCOUNT);
		update.AddString(kFIELD_DAT, c.dat);
		update.AddInt32(kFIELD_THREAD_NO, c.threadNo);
		SendAndSettle(fPane, &update);
		std::vector<RowText> after = Rows();
		// The expected rows are the earlier snapshot with one row edited, so a change to any other
		// row or field fails too. The update also turns the arrow of the named row to equal.
		if (c.row >= 0) {
			before[size_t(c.row)].res = c.res;
			before[size_t(c.row)].read = c.read;
			before[size_t(c.row)].arrow = Arrow(PositionArrow::kEqual);
		}
		EXPECT_EQ(after, before);
	}
}

TEST_F(ThreadPaneTest, ThreadsFromThePastLogStoreCarryTheirMark)
{
	StartApp();
	OpenPane();
	std::string board = BoardSim::Get().Board("news4vip");
	// Both files store the very place their thread will be listed at, 2 and 3, so both would get
	// the equal arrow. The attribute written next is what makes the first one differ.
	CacheFile(board, "1150000250.dat", 250, 2);
	const int32 pastLog = 1;
	BNode((fHome.Settings() / kCACHE_DIR_NAME / board / "1150000250.dat").c_str())
		.WriteAttr(DAT_ATTR_PASTLOG, B_INT32_TYPE, 0, &pastLog, sizeof(pastLog));
	CacheFile(board, "1150000080.dat", 80, 3);
	Open(board);
	const BBitmap* mark = nullptr;
	WithLock(fWindow, [&] { mark = fPane->PastLogMark(); });
	ASSERT_NE(mark, nullptr);
	std::vector<RowText> rows = Rows();
	ASSERT_EQ(rows.size(), 4u);
	EXPECT_EQ(rows[1].arrow, mark);
	EXPECT_EQ(rows[2].arrow, Arrow(PositionArrow::kEqual));

	// A thread the thread pane just found in the store is marked at once;
	// one read as usual gets the usual arrow.
	for (bool fell : {true, false}) {
		// This thread is the fourth row and has no cache file here, so the mark can come from the
		// message alone. The second round shows that the mark is taken away again.
		BMessage update(kMSG_UPDATE_THREADCOUNT);
		update.AddString(kFIELD_DAT, "1150000001.dat");
		update.AddInt32(kFIELD_THREAD_NO, 1);
		update.AddBool(kFIELD_PAST_LOG, fell);
		SendAndSettle(fPane, &update);
		EXPECT_EQ(Rows()[3].arrow, fell ? mark : Arrow(PositionArrow::kEqual));
	}
}

// A saved column state in comparable form. Index i of ids, widths and visible describes one
// column; sortIds and ascending are a separate pair, in order of sort priority.
struct Layout {
	std::vector<int32> ids;
	std::vector<float> widths;
	std::vector<bool> visible;
	std::vector<int32> sortIds;
	std::vector<bool> ascending;
	bool operator==(const Layout&) const = default;
};

// A BMessage holds several values under one name, so each loop asks for the next index until none
// is left.
Layout LayoutOf(const BMessage& state)
{
	Layout layout;
	int32 id;
	for (int32 i = 0; state.FindInt32("ID", i, &id) == B_OK; i++) {
		layout.ids.push_back(id);
		layout.widths.push_back(state.GetFloat("width", -1));
		float width;
		if (state.FindFloat("width", i, &width) == B_OK)
			layout.widths.back() = width;
		bool visible = false;
		state.FindBool("visible", i, &visible);
		layout.visible.push_back(visible);
	}
	for (int32 i = 0; state.FindInt32("sortID", i, &id) == B_OK; i++) {
		bool ascending = false;
		state.FindBool("sortascending", i, &ascending);
		layout.sortIds.push_back(id);
		layout.ascending.push_back(ascending);
	}
	return layout;
}

TEST_F(ThreadPaneTest, DefaultColumnsAndTheirStateAcrossRuns)
{
	StartApp();
	OpenPane();
	Layout defaults;
	WithLock(fWindow, [&] {
		BMessage state;
		fPane->SaveState(&state);
		defaults = LayoutOf(state);
		EXPECT_TRUE(state.GetBool("sortingenabled", false));
	});
	// Expected widths are measured with the font in use at run time, so the test does not depend
	// on which font is installed.
	float no = 3 * be_plain_font->StringWidth("No.");
	float wide = be_plain_font->StringWidth("あ");
	float res = 2 * be_plain_font->StringWidth("新着");
	float read = 2 * be_plain_font->StringWidth("既得");
	float date = 2 * be_plain_font->StringWidth("9999/99/99");
	// 未読 (its own field, after the others) stands beside 既得.
	EXPECT_EQ(defaults,
		(Layout{{0, 1, 2, 3, 4, COL_UNREAD, 5, 6}, {no, 16, 20 * wide, res, read, read, date, 0},
			{true, true, true, true, true, true, true, true}, {COL_NO}, {true}}));

	// The user's layout: moved, resized, hidden, sorted otherwise.
	Layout changed;
	WithLock(fWindow, [&] {
		fPane->MoveColumn(fPane->ColumnForField(COL_RES), 0);
		fPane->ColumnForField(COL_THREADNAME)->SetWidth(15 * wide);
		fPane->SetColumnVisible(COL_DATE, false);
		// The first call replaces the sort columns with the response count, descending; the second
		// adds the number, ascending, as the second key.
		fPane->SetSortColumn(fPane->ColumnForField(COL_RES), false, false);
		fPane->SetSortColumn(fPane->ColumnForField(COL_NO), true, true);
		BMessage state;
		fPane->SaveState(&state);
		changed = LayoutOf(state);
	});
	// If the edits had no effect, finding the same layout later would prove nothing.
	ASSERT_NE(changed, defaults);
	// Closing the window is what makes the pane store its layout, so this must come before the
	// settings are read.
	CloseWindow(fWindow);

	// The store keeps it until the next start, which shows it again.
	BMessage stored;
	ASSERT_EQ(theSettings->GetMessage(kSETTING_THREADLIST, &stored), B_OK);
	EXPECT_EQ(LayoutOf(stored), changed);
	// The private folders belong to the fixture and outlast the application, so the second one
	// reads what the first one saved. StartApp overwrites fApp, so the old object has to be
	// deleted first.
	delete fApp;
	StartApp();
	OpenPane();
	WithLock(fWindow, [&] {
		BMessage state;
		fPane->SaveState(&state);
		EXPECT_EQ(LayoutOf(state), changed);
	});
}

TEST_F(ThreadPaneTest, ADamagedColumnStateIsIgnored)
{
	StartApp();
	BMessage junk;
	// Unknown column ids, a negative width given for just one of them, a string where a bool
	// belongs and an unknown sort column.
	junk.AddInt32("ID", 42);
	junk.AddInt32("ID", -3);
	junk.AddFloat("width", -100);
	junk.AddString("visible", "yes");
	junk.AddInt32("sortID", 99);
	// Stored before the pane is opened, since the pane takes its layout from the settings.
	theSettings->SetMessage(kSETTING_THREADLIST, &junk);
	OpenPane();
	Open(BoardSim::Get().Board("prog"));
	EXPECT_EQ(Rows().size(), 2u);
	// Still the 8 default columns: none lost and none added for the unknown ids.
	WithLock(fWindow, [&] { EXPECT_EQ(fPane->CountColumns(), 8); });
}

TEST_F(ThreadPaneTest, AWorkerStoppedBeforeItsFirstRowLeavesOnlyTheNextBoard)
{
	StartApp();
	OpenPane();
	BoardSim& sim = BoardSim::Get();
	BMessage first(kMSG_OPEN_BOARD);
	first.AddString(kFIELD_URI, sim.Board("news4vip").c_str());
	BMessage second(kMSG_OPEN_BOARD);
	second.AddString(kFIELD_URI, sim.Board("prog").c_str());
	// Holding the lock keeps the first worker waiting for it; the second
	// open must stop it there and wait for it without a deadlock.
	WithLock(fWindow, [&] {
		fPane->OpenBoard(&first);
		fPane->OpenBoard(&second);
	});
	// Called after the lock is released, because the second worker needs it to add its rows.
	WaitForRows();
	std::vector<RowText> rows = Rows();
	// Two rows, both of the second board: the stopped worker added none of the 4 threads of the
	// first.
	ASSERT_EQ(rows.size(), 2u);
	EXPECT_EQ(rows[0].dat, "1152000080.dat");
	EXPECT_EQ(rows[1].dat, "1152000001.dat");

	// Closing the window while a worker waits for its lock.
	ASSERT_TRUE(fWindow->Lock());
	fPane->OpenBoard(&first);
	// The window is quit directly here, not through CloseWindow, so it must leave the list by hand
	// or TearDown would use a deleted window.
	std::erase(fWindows, fWindow);
	// Quit() is called with the lock still held, so the pane has to stop its worker while that
	// worker waits for this very lock. Reaching the next line shows there was no deadlock.
	fWindow->Quit();
	EXPECT_TRUE(Settle());
}

} // namespace
} // namespace panes
