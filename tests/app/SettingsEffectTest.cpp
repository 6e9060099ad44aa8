// What the display settings change once applied in the preferences
// window: the fonts of the three panes, how many responses a page shows,
// where a newly opened thread starts, and the on-line switch that applying
// writes back.

#include "PrefTestSupport.h"

#include "BoardListView.h"
#include "BoardOutLineListView.h"
#include "DisplayFonts.h"
#include "DisplayThreadView.h"
#include "K2chTextView.h"
#include <PictureButton.h>
#include "StatusBarView.h"
#include "ThreadListView.h"
#include "Zizarodo.h"
#include "messages.h"
#include "setting.h"

#include <string>
#include <vector>

using namespace zzapp;

namespace {

// Several expectations below rest on this thread having exactly 1000 responses, such as 951 to
// 1000 for the last page of 50.
constexpr char kDat1000[] = "1150001000.dat";

class SettingsEffectTest : public PrefTest {
protected:
	SettingsEffectTest()
	{
		// The constructor runs before SetUp(), so the base fixture has both values before a test
		// body begins.
		fOffline = false;
		fRecord = false;
	}

	K2chTextView* Text() { return Window()->ThreadPane()->TextView(); }

	// Opens a thread of the demo board as the thread list does, and waits
	// until it is shown.
	void OpenThread(const char* dat, int32 read = 0)
	{
		mainWindow* window = Window();
		// The message goes straight to the thread pane, so a test can claim any read count without
		// a matching row in the thread list.
		BMessage open(kMSG_OPEN_THREAD);
		open.AddInt32(kFIELD_NO, 1);
		open.AddInt32(kFIELD_READ, read);
		open.AddString(kFIELD_TITLE, "スレ");
		open.AddString(kFIELD_DAT, dat);
		open.AddString(kFIELD_HOST, fSim.BoardUri("news4vip").c_str());
		window->PostMessage(&open, window->ThreadPane());
		// ASSERT_TRUE returns from the function it stands in, which is why this helper has to stay
		// void.
		ASSERT_TRUE(
			WaitFor(window, [&] { return Text()->CountResponses() > 0 && !Text()->IsLoading(); }));
	}
	// The first and last rendered response numbers.
	std::pair<int32, int32> Rendered()
	{
		std::pair<int32, int32> range;
		WithLock(Window(), [&] {
			// CurrentPosition() counts the responses before the page, so the first number is one
			// more. The last follows from how many starts were rendered: position 249 with 100
			// starts gives {250, 349}.
			int32 first = Text()->CurrentPosition() + 1;
			range = {first, first + int32(Text()->ResponseStarts().size()) - 1};
		});
		return range;
	}
	void Command(uint32 what)
	{
		Window()->PostMessage(what, Window()->ThreadPane());
		// The check afterwards reads the rendered page, so the pane must have finished loading
		// before this returns.
		ASSERT_TRUE(WaitFor(Window(), [&] { return !Text()->IsLoading(); }));
	}
	// Opens the preferences, runs change on them and presses OK.
	void ChangePrefs(const std::function<void(PrefWindow*)>& change)
	{
		PrefWindow* prefs = Open();
		ASSERT_NE(prefs, nullptr);
		change(prefs);
		Press(prefs, 2);
		// The thread pane may still be rendering when the window is gone, so wait for it as well
		// before the caller looks at the text.
		Settle();
		ASSERT_TRUE(WaitFor(Window(), [&] { return !Text()->IsLoading(); }));
	}
};

} // namespace

TEST_F(SettingsEffectTest, FontsApplyToThePanesAndTheTopResponseStays)
{
	OpenThread(kDat1000);
	// Scroll away from the beginning first. At response 1 the later check would also pass if the
	// new font had thrown the text back to its start.
	BMessage jump(kMSG_JUMP);
	jump.AddInt32(kFIELD_JUMP, 40);
	Window()->PostMessage(&jump);
	Settle();
	int32 top = 0;
	WithLock(Window(), [&] { top = Text()->TopResponse(); });
	ASSERT_EQ(top, 40);
	float oldHeight = 0;
	// The height is taken before the change; only a fresh layout of the same lines can make it
	// larger later.
	WithLock(Window(), [&] { oldHeight = Text()->TextHeight(0, Text()->CountLines()); });

	const char* family = "DejaVu Serif";
	// The family has to be in the font menus for Choose() to find it, so leave before the
	// preferences are opened.
	if (!IsFontFamilyInstalled(family))
		GTEST_SKIP() << family << " is not installed";
	ChangePrefs([&](PrefWindow* prefs) {
		SelectPage(prefs, 1);
		BView* page = Page(prefs, 1);
		// The menus come in pairs of family and size: board list, thread list, thread text. The
		// three sizes 16, 14 and 20 differ, so a size that reached the wrong pane would show.
		Choose(static_cast<BMenuField*>(page->ChildAt(0)), family);
		Choose(static_cast<BMenuField*>(page->ChildAt(1)), "16");
		Choose(static_cast<BMenuField*>(page->ChildAt(2)), family);
		Choose(static_cast<BMenuField*>(page->ChildAt(3)), "14");
		Choose(static_cast<BMenuField*>(page->ChildAt(4)), family);
		Choose(static_cast<BMenuField*>(page->ChildAt(5)), "20");
	});
	WithLock(Window(), [&] {
		BFont font;
		rgb_color colour;
		// The offset lies a little inside the first response, not on its very first character.
		int32 body = Text()->ResponseStarts()[0] + 12;
		Text()->GetFontAndColor(body, &font, &colour);
		EXPECT_STREQ(font.Family(), family);
		EXPECT_EQ(font.Size(), 20);
		EXPECT_GT(Text()->TextHeight(0, Text()->CountLines()), oldHeight) << "laid out again";
		EXPECT_EQ(Text()->TopResponse(), 40) << "the same response stays at the top";

		BFont board;
		Window()->BoardPane()->OutLineView()->GetFont(&board);
		EXPECT_STREQ(board.Family(), family);
		EXPECT_EQ(board.Size(), 16);
		EXPECT_STREQ(Window()->ThreadListPane()->RowFont().Family(), family);
		EXPECT_EQ(Window()->ThreadListPane()->RowFont().Size(), 14);
	});
	// The next start draws with them too.
	fApp->Close();
	// After a restart the fonts can come only from what was stored, no longer from the running
	// panes.
	Stop();
	Start();
	WithLock(Window(), [&] {
		BFont board;
		Window()->BoardPane()->OutLineView()->GetFont(&board);
		EXPECT_STREQ(board.Family(), family);
		// No thread is open after this start, so the text font is asked for directly instead of
		// being read from the text view.
		EXPECT_EQ(ThreadTextFont(false).Size(), 20);
	});
}

TEST_F(SettingsEffectTest, TheDisplayRangeSetsThePageSize)
{
	ChangePrefs([&](PrefWindow* prefs) {
		SelectPage(prefs, 1);
		auto* range = static_cast<BTextControl*>(Page(prefs, 1)->ChildAt(11));
		TypeInto(range, "");
		// With the old number selected, the typed 50 replaces it; otherwise the digits would be
		// added to it.
		WithLock(prefs, [&] { range->TextView()->SelectAll(); });
		HeadlessHost::TypeText("50", prefs);
		// Enter makes the text control take the typed value before OK is pressed.
		HeadlessHost::KeyDown("\n", 0, prefs);
		Settle();
	});
	EXPECT_EQ(Stored(DISPLAY_THREAD_RANGE), "50");
	OpenThread(kDat1000);
	EXPECT_EQ(Rendered(), std::make_pair(1, 50));
	// Despite the 100 in their names both commands go by the stored range: next moves from 1-50 to
	// 51-100, and last begins at 1000 - 50 + 1 = 951.
	Command(kMENU_THREAD_GO_NEXT100);
	EXPECT_EQ(Rendered(), std::make_pair(51, 100));
	Command(kMENU_THREAD_GO_LAST100);
	EXPECT_EQ(Rendered(), std::make_pair(951, 1000));
}

TEST_F(SettingsEffectTest, TheDisplayModeDecidesWhereANewThreadStarts)
{
	// The stored default: from the last read response.
	OpenThread(kDat1000, 250);
	// The last read response is itself shown again as the first one, and a page of 100 from there
	// ends at 250 + 100 - 1 = 349.
	EXPECT_EQ(Rendered(), std::make_pair(250, 349));
	// The first two modes ignore the read count of 250. The third starts at the read response, at
	// 1 when nothing was read, and with 1000 read only the last response is left to show.
	const struct {
		int32 radio; // child index on the display page
		int32 read;
		std::pair<int32, int32> shown;
	} cases[] = {
		{8, 250, {1, 100}}, // 1から
		{9, 250, {901, 1000}}, // 最後から
		{10, 0, {1, 100}}, // 既読から, nothing read yet
		{10, 1000, {1000, 1000}},
	};
	for (const auto& [radio, read, shown] : cases) {
		ChangePrefs([&](PrefWindow* prefs) {
			SelectPage(prefs, 1);
			// The point is in the radio button's own coordinates, near its left top corner.
			HeadlessHost::Click(Page(prefs, 1)->ChildAt(radio), BPoint(5, 5));
			Settle();
		});
		OpenThread(kDat1000, read);
		EXPECT_EQ(Rendered(), shown) << "radio " << radio << ", read " << read;
	}
}

TEST_F(SettingsEffectTest, ApplyingPutsBackTheOffLineSwitchOfTheCopyAndTheSwitchFollows)
{
	ASSERT_FALSE(StoredOffLine());
	// The window takes its copy of the settings here, while the program is still on-line. Opened
	// after the switch below, it would hold the off-line value and the test would prove nothing.
	PrefWindow* prefs = Open();
	ASSERT_NE(prefs, nullptr);
	// The status bar's switch, used while the window is open.
	HeadlessHost::Activate(Window());
	Window()->PostMessage(kMENU_FILE_OFFLINE);
	Settle();
	ASSERT_TRUE(StoredOffLine());
	WithLock(Window(), [&] { EXPECT_EQ(Window()->StatusBar()->OnOffButton()->Value(), kOFFLINE); });

	// The edit touches only the proxy, so the off-line value that changes back can come only from
	// the rest of the copy being written with it.
	TypeInto(static_cast<BTextControl*>(Page(prefs, 0)->FindView("proxy")), "x");
	// Button 1 applies, where ChangePrefs() presses button 2 for OK.
	Press(prefs, 1);
	Settle();
	EXPECT_FALSE(StoredOffLine()) << "the copy's value";
	WithLock(Window(), [&] { EXPECT_EQ(Window()->StatusBar()->OnOffButton()->Value(), kONLINE); });
}

TEST_F(SettingsEffectTest, ANewBoardListSourceIsReadOnTheNextRefresh)
{
	// Let the start's own board list arrive first, so that the refresh below has an outline to
	// keep.
	ASSERT_TRUE(WaitFor(Window(), [&] { return HasBoards(Window()); }));
	// The address is given without a scheme and points to a path under /moved/, which lets its
	// requests be counted apart from those for the usual menu.
	std::string source = "127.0.0.1:" + std::to_string(fSim.Port()) + "/moved/bbsmenu.html";
	ChangePrefs([&](PrefWindow* prefs) {
		auto* field = static_cast<BTextControl*>(Page(prefs, 0)->FindView("BBSSource"));
		TypeInto(field, "");
		WithLock(prefs, [&] { field->TextView()->SelectAll(); });
		HeadlessHost::TypeText(source.c_str(), prefs);
		Settle();
	});
	EXPECT_EQ(Stored(kSETTING_BBS_SOURCE), source);
	EXPECT_EQ(fSim.CountRequests("/moved/"), 0) << "nothing is fetched before the refresh";
	// The refresh is the first use of the new source; storing it alone sends no request.
	ChooseMenuItem(Window(), "板一覧", "再読込");
	Settle();
	EXPECT_TRUE(WaitFor(Window(), [&] { return fSim.CountRequests("/moved/bbsmenu.html") > 0; }));
	// The simulator has no menu there: the outline keeps what it showed.
	EXPECT_TRUE(WaitFor(Window(), [&] { return HasBoards(Window()); }));
}
