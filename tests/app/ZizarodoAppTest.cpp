// The program as a user starts, reads and quits it: first start, the
// board-menu cache, quitting and starting again, the notices and the
// questions about working off-line.

#include "AppTestSupport.h"

#include <Alert.h>
#include "BoardItem.h"
#include "BoardListView.h"
#include "BoardOutLineListView.h"
#include <Button.h>
#include <Font.h>
#include <Menu.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <PictureButton.h>
#include <SplitPane.h>
#include "StatusBarView.h"
#include "TSettings.h"
#include "ThreadListView.h"
#include "Zizarodo.h"
#include "mainWindow.h"
#include <OS.h>
#include "setting.h"

#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace zzapp;

namespace {

// The full list also holds the items under collapsed categories, so the result does not depend on
// what is expanded. Without an outline the result is empty.
std::vector<std::string> OutlineLabels(mainWindow* window)
{
	std::vector<std::string> labels;
	BoardOutLineListView* outline = window->BoardPane()->OutLineView();
	for (int32 i = 0; outline != nullptr && i < outline->FullListCountItems(); i++)
		labels.push_back(static_cast<BoardItem*>(outline->FullListItemAt(i))->Text());
	return labels;
}

} // namespace

TEST_F(AppTest, FirstStartOpensOffLineAtTheDefaultFrameWithTheServicesInOrder)
{
	// An earlier run left the board menus but no settings file, so the first
	// start needs no network.
	SeedMenuCache(fSim);
	// Taken after the seeding, so only requests made by the start itself can raise the count.
	int menuRequests = fSim.CountRequests("/bbsmenu.html");
	ASSERT_FALSE(fs::exists(SettingsFile()));
	Start();
	mainWindow* window = Window();
	ASSERT_NE(window, nullptr);
	ASSERT_TRUE(WaitFor(window, [&] { return HasBoards(window); }));

	font_height height;
	be_plain_font->GetHeight(&height);
	// Both positions follow the plain font, so the test holds whatever font is installed. With
	// ascent 10, descent 3 and leading 0 the horizontal bar is at 6 * 17 = 102; with an "あ" 12
	// wide the vertical one is at 9 * 12 + 26 = 134.
	const float hpos = 6 * (height.ascent + height.descent + height.leading + 4);
	const float vpos = 9 * be_plain_font->StringWidth("あ") + 12 + 14;
	WithLock(window, [&] {
		EXPECT_EQ(window->Frame(), BRect(50, 30, 620, 400));
		EXPECT_EQ(window->HSplitPane()->GetBarPosition(), BPoint(0, hpos));
		EXPECT_EQ(window->VSplitPane()->GetBarPosition(), BPoint(vpos, 0));
		EXPECT_EQ(window->StatusBar()->OnOffButton()->Value(), kOFFLINE);
		EXPECT_STREQ(window->StatusBar()->Text(), "Zizarodoへようこそ！");

		BMenu* services = window->BoardPane()->ServiceField()->Menu();
		std::vector<std::string> names;
		for (int32 i = 0; i < services->CountItems(); i++)
			names.push_back(services->ItemAt(i)->Label());
		EXPECT_EQ(names, (std::vector<std::string>{"２ちゃんねる", "PINKちゃんねる", "まちBBS"}));
		// The first service is the marked one; the settings saved at quit name it "2ch".
		EXPECT_EQ(services->FindMarkedIndex(), 0);
	});
	std::vector<std::string> labels = OutlineLabels(window);
	ASSERT_FALSE(labels.empty());
	EXPECT_EQ(labels[0], "ニュース");
	EXPECT_EQ(fSim.CountRequests("/bbsmenu.html"), menuRequests) << "the menu came from the cache";
	EXPECT_TRUE(StoredOffLine());
	InspectMenuItem(
		window, "ファイル", "オフライン", [](BMenuItem* item) { EXPECT_TRUE(item->IsMarked()); });
	// The off-line picture: the red lamp at the left end of the status bar.
	rgb_color lamp;
	// The default frame is 370 high, so the pixel is at (5, 364): 13 up from the bottom to the top
	// of the bar, then 7 down into the picture.
	WithLock(window, [&] {
		lamp = HeadlessHost::PixelAt(window, BPoint(5, window->Bounds().bottom - 13 + 1 + 6));
	});
	EXPECT_GT(lamp.red, 150);
	EXPECT_LT(lamp.green, 60);

	Stop();
	// The file did not exist before the start, so all that is read here was written by this run.
	BMessage saved;
	ASSERT_TRUE(ReadSettingsFile(SettingsFile(), &saved)) << "the settings file is written at quit";
	BRect frame;
	EXPECT_EQ(saved.FindRect(kSETTING_WINDOW_RECT, &frame), B_OK);
	EXPECT_EQ(frame, BRect(50, 30, 620, 400));
	// The fallback is the opposite of the expected value, so a missing key fails the test instead
	// of passing unseen.
	EXPECT_TRUE(saved.GetBool(kSETTING_OFFLINE, false));
	EXPECT_STREQ(saved.GetString(kSETTING_BBS_NAME, ""), "2ch");
}

TEST_F(AppTest, TheBoardMenuIsFetchedOnceThenReadFromItsCache)
{
	UseSimulator(true);
	Start();
	ASSERT_TRUE(WaitFor(Window(), [&] { return HasBoards(Window()); }));
	// Keep the labels of the fetched menu; the second start has to build the same outline from the
	// cached file.
	std::vector<std::string> fetched = OutlineLabels(Window());
	EXPECT_EQ(fSim.CountRequests("/bbsmenu.html"), 1);
	Stop();
	EXPECT_TRUE(fs::is_regular_file(fHome.Settings() / kBBS_DIR_NAME / "２ちゃんねる"));

	Start();
	ASSERT_TRUE(WaitFor(Window(), [&] { return HasBoards(Window()); }));
	EXPECT_EQ(OutlineLabels(Window()), fetched);
	// The simulator goes on counting across both starts, so a total of 1 means the second start
	// sent no request of its own.
	EXPECT_EQ(fSim.CountRequests("/bbsmenu.html"), 1) << "the second start reads the cache";
}

TEST_F(AppTest, QuitAndStartAgainRestoreTheFrameAndBothBars)
{
	UseSimulator(true);
	Start();
	mainWindow* window = Window();
	ASSERT_TRUE(WaitFor(window, [&] { return HasBoards(window); }));
	// The user drags both bars; the window manager moves and resizes the
	// window.
	BPoint vBar, hBar;
	// The grab points are read under the window's lock, which is released before the mouse events
	// are sent. The vertical bar is caught 50 below its top, the horizontal one 100 from its left
	// end.
	WithLock(window, [&] {
		BRect bar = window->VSplitPane()->BarFrame();
		vBar = BPoint(bar.left + bar.Width() / 2, bar.top + 50);
		bar = window->HSplitPane()->BarFrame();
		hBar = BPoint(bar.left + 100, bar.top + bar.Height() / 2);
	});
	HeadlessHost::MouseDown(window->VSplitPane(), vBar);
	// Each bar is dragged only along the axis it can move on: this one 40 to the right, the other
	// 30 down.
	HeadlessHost::MouseMove(window->VSplitPane(), vBar + BPoint(40, 0));
	HeadlessHost::MouseUp(window->VSplitPane(), vBar + BPoint(40, 0));
	Settle();
	HeadlessHost::MouseDown(window->HSplitPane(), hBar);
	HeadlessHost::MouseMove(window->HSplitPane(), hBar + BPoint(0, 30));
	HeadlessHost::MouseUp(window->HSplitPane(), hBar + BPoint(0, 30));
	Settle();
	BPoint vPos, hPos;
	WithLock(window, [&] {
		window->MoveTo(120, 90);
		window->ResizeTo(700, 500);
		// Read after the resize, because the next start is compared with the bars as they stood at
		// quit, not as the drag left them.
		vPos = window->VSplitPane()->GetBarPosition();
		hPos = window->HSplitPane()->GetBarPosition();
	});
	Settle();
	BRect frame;
	WithLock(window, [&] { frame = window->Frame(); });
	// Width and height are added to the corner: 120 + 700 = 820 and 90 + 500 = 590.
	EXPECT_EQ(frame, BRect(120, 90, 820, 590));
	// The settings still hold the positions from the start. Without this check, a drag that missed
	// the bar would let the comparison after the restart pass with default positions.
	EXPECT_NE(vPos.x, theSettings->GetPoint(kSETTING_V_SPLITTER_POINT).x) << "the bar moved";
	EXPECT_NE(hPos.y, theSettings->GetPoint(kSETTING_H_SPLITTER_POINT).y) << "the bar moved";

	// The program is ended through its own menu as a user would do it, so the test waits for it to
	// end instead of calling Stop().
	ChooseMenuItem(window, "ファイル", "終了");
	fApp->WaitUntilEnded();
	Start();
	// The old pointer belonged to the program that ended, so the window has to be asked for again.
	window = Window();
	ASSERT_NE(window, nullptr);
	WithLock(window, [&] {
		EXPECT_EQ(window->Frame(), frame);
		EXPECT_EQ(window->VSplitPane()->GetBarPosition(), vPos);
		EXPECT_EQ(window->HSplitPane()->GetBarPosition(), hPos);
	});
}

TEST_F(AppTest, CommandsNotYetThereShowTheNotice)
{
	UseSimulator(true);
	Start();
	mainWindow* window = Window();
	const struct {
		const char* menu;
		const char* item;
	} routes[] = {
		{"ファイル", "新規ウインドウ"},
		{"スレ", "スレ立て"},
		{"スレ", "webブラウザで開く"},
		{"ヘルプ", "ヘルプ"},
	};
	for (const auto& [menu, item] : routes) {
		SCOPED_TRACE(item);
		ChooseMenuItem(window, menu, item);
		BAlert* alert = HeadlessHost::WaitForAlert();
		ASSERT_NE(alert, nullptr);
		BButton* ok = nullptr;
		// The button is looked up under the alert's lock, but clicked after the lock is released,
		// so that the alert can handle the click.
		WithLock(alert, [&] {
			EXPECT_STREQ(alert->Title(), "Not Implemented.");
			EXPECT_STREQ(alert->Text(), kNotImplementedText);
			ASSERT_EQ(alert->CountButtons(), 1);
			ok = alert->ButtonAt(0);
			EXPECT_STREQ(ok->Label(), "OK");
		});
		HeadlessHost::Click(ok, CenterOf(ok));
		Settle();
		// The alert must be gone before the next turn, or the next wait could find this one and
		// pass for the wrong command.
		EXPECT_EQ(HeadlessHost::WaitForAlert(0), nullptr);
	}
	// The shortcut of "新規ウインドウ" takes the same road.
	HeadlessHost::ClearAlertTexts();
	// The answer is queued before the key is typed, so it is ready when the alert opens.
	HeadlessHost::AnswerNextAlert(0);
	HeadlessHost::KeyDown("n", B_COMMAND_KEY | B_CONTROL_KEY, window);
	Settle();
	// Comparing the whole list also shows that the shortcut raised the notice exactly once.
	EXPECT_EQ(HeadlessHost::AlertTexts(), std::vector<std::string>{kNotImplementedText});
}

TEST_F(AppTest, TheAboutBoxNamesTheVersion)
{
	UseSimulator(true);
	Start();
	// Texts of earlier alerts would stay in the list, which is compared as a whole below.
	HeadlessHost::ClearAlertTexts();
	HeadlessHost::AnswerNextAlert(0);
	ChooseMenuItem(Window(), "ファイル", "Zizarodoについて…");
	Settle();
	EXPECT_EQ(HeadlessHost::AlertTexts(), std::vector<std::string>{"Zizarodo ver. 20060529"});
}

TEST_F(AppTest, OpeningABoardOffLineWithoutACopyAsksToGoOnLine)
{
	// Cancelling keeps the program off-line and leads to a second alert about the file, so that
	// case needs two answers and leaves no rows. Going on-line needs one answer, fetches the list
	// and shows its rows.
	const struct {
		std::vector<int32> answers; // the question: 0 "オンラインにする", 1 "キャンセル"
		bool offlineAfter;
		bool rowsShown;
		std::vector<std::string> texts;
	} cases[] = {
		{{1, 0}, true, false, {"オフラインでエラーが発生しました。", "ファイルをロードできません"}},
		{{0}, false, true, {"オフラインでエラーが発生しました。"}},
	};
	for (const auto& [answers, offlineAfter, rowsShown, texts] : cases) {
		SCOPED_TRACE(answers[0]);
		// Each case begins with an empty settings directory, so neither a cached board nor the
		// on-line choice of the case before carries over. This has to come before UseSimulator()
		// and while no program is running.
		fs::remove_all(fHome.Settings());
		UseSimulator(true);
		Start();
		mainWindow* window = Window();
		ASSERT_TRUE(WaitFor(window, [&] { return HasBoards(window); }));
		HeadlessHost::ClearAlertTexts();
		// The answers are used in the order they are queued, one for each alert: {1, 0} cancels
		// the question and then closes the error.
		for (int32 answer : answers)
			HeadlessHost::AnswerNextAlert(answer);
		OpenBoard(window, "ニュー速VIP");
		// Rows are waited for only where they are expected; in the other case a wait would just
		// run out, and the row count is checked after Settle().
		if (rowsShown) {
			EXPECT_TRUE(WaitFor(window, [&] { return window->ThreadListPane()->CountRows() > 0; }));
		}
		Settle();
		EXPECT_EQ(HeadlessHost::AlertTexts(), texts);
		EXPECT_EQ(StoredOffLine(), offlineAfter);
		WithLock(window, [&] {
			EXPECT_EQ(window->ThreadListPane()->CountRows() > 0, rowsShown);
			// The switch follows the answer.
			EXPECT_EQ(
				window->StatusBar()->OnOffButton()->Value(), offlineAfter ? kOFFLINE : kONLINE);
		});
		InspectMenuItem(window, "ファイル", "オフライン",
			[&](BMenuItem* item) { EXPECT_EQ(item->IsMarked(), offlineAfter); });
		// The program must have ended before the next turn deletes its settings directory.
		Stop();
	}
}

TEST_F(AppTest, AHostileSettingsFileStillOpensAUsableWindow)
{
	const float nan = std::nanf("");
	const float inf = INFINITY;
	EditSettingsFile(SettingsFile(), [&](TSettings& settings) {
		// The board source stays valid, so that boards can still appear and the window can be
		// shown to be usable.
		settings.SetString(kSETTING_BBS_SOURCE, fSim.MenuSource().c_str());
		// Neither a position nor a size can be worked out from these edges, as sums and
		// comparisons with NaN or infinities give no usable number.
		settings.SetRect(kSETTING_WINDOW_RECT, BRect(nan, 0, inf, -inf));
		settings.SetPoint(kSETTING_H_SPLITTER_POINT, BPoint(nan, nan));
		settings.SetPoint(kSETTING_V_SPLITTER_POINT, BPoint(-inf, inf));
		// Keys of the wrong type.
		settings.SetString(kSETTING_OFFLINE, "yes");
		settings.SetInt32(kSETTING_THREADLIST, 7);
	});
	Start();
	mainWindow* window = Window();
	ASSERT_NE(window, nullptr);
	ASSERT_TRUE(WaitFor(window, [&] { return HasBoards(window); }));
	// What no window can have falls back to the first start's geometry.
	font_height height;
	be_plain_font->GetHeight(&height);
	WithLock(window, [&] {
		// The expected frame and bar positions are those of a start without a settings file; the
		// bars are worked out from the plain font in the same way.
		EXPECT_EQ(window->Frame(), BRect(50, 30, 620, 400));
		EXPECT_EQ(window->HSplitPane()->GetBarPosition(),
			BPoint(0, 6 * (height.ascent + height.descent + height.leading + 4)));
		EXPECT_EQ(window->VSplitPane()->GetBarPosition(),
			BPoint(9 * be_plain_font->StringWidth("あ") + 12 + 14, 0));
	});
	// "OffLine" of the wrong type fell back to its default, off-line: the
	// board asks to go on-line first.
	EXPECT_TRUE(StoredOffLine());
	// Answer 0 goes on-line. Rows in the list then show that the board can be opened in spite of
	// the damaged settings.
	HeadlessHost::AnswerNextAlert(0);
	OpenBoard(window, "ニュー速VIP");
	EXPECT_TRUE(WaitFor(window, [&] { return window->ThreadListPane()->CountRows() > 0; }));
}

TEST_F(AppTest, StartUpRemovesStaleTemporariesOfInterruptedRewrites)
{
	// With the menus already cached, this start needs no network for its board list.
	SeedMenuCache(fSim);
	const fs::path settings = fHome.Settings();
	const fs::path board = settings / kCACHE_DIR_NAME / fSim.BoardUri("news4vip");
	fs::create_directories(board);
	// One time lies far before any start of the program and the other far after it, so the result
	// does not depend on when the test runs.
	const struct timespec old = {1000000000, 0};
	const struct timespec future = {4000000000, 0};
	// A file goes only if it lies in one of the first three directories, has sixteen hex digits
	// after the prefix and is old. Each of the last four entries breaks one of these rules or
	// lacks the prefix: too new, "note" for digits, an ordinary thread file, and the bookmark
	// directory.
	const struct {
		fs::path path;
		struct timespec when;
		bool removed;
	} files[] = {
		{settings / ".zkit-tmp-00000000000000aa", old, true}, // a settings rewrite
		{settings / kBBS_DIR_NAME / ".zkit-tmp-00000000000000bb", old, true},
		{board / ".zkit-tmp-00000000000000cc", old, true}, // a thread or an index
		{board / ".zkit-tmp-00000000000000dd", future, false}, // another instance's, under way
		{board / ".zkit-tmp-note", old, false},
		{board / "1150000080.dat", old, false},
		{settings / kBOOKMARK_SUBDIR_NAME / ".zkit-tmp-00000000000000ee", old, false},
	};
	for (const auto& file : files) {
		fs::create_directories(file.path.parent_path());
		std::ofstream(file.path) << "half";
		// The times are set after the file is written and closed, because writing would set the
		// modification time to now. The pair holds access and modification time, in that order.
		const struct timespec times[2] = {file.when, file.when};
		ASSERT_EQ(utimensat(AT_FDCWD, file.path.c_str(), times, 0), 0);
	}
	Start();
	ASSERT_NE(Window(), nullptr);
	// There is no wait before this check, so the clean-up has to be finished by the time the
	// window is there.
	for (const auto& file : files)
		EXPECT_EQ(fs::exists(file.path), !file.removed) << file.path;
}
