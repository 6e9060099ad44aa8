// What a desktop user expects without reading a manual: Escape answers an
// alert with its harmless button, a text selection is the desktop's
// PRIMARY selection, F10 opens the menu bar for the arrow keys, and the
// next start shows the service, board and thread of the last run.

#include "AppTestSupport.h"

#include <Alert.h>
#include "AlertKeys.h"
#include "BBSHandler.h"
#include "BoardListView.h"
#include "BoardOutLineListView.h"
#include <Clipboard.h>
#include <ColumnTypes.h>
#include "DisplayThreadView.h"
#include <InterfaceDefs.h>
#include "K2chTextView.h"
#include <Menu.h>
#include <MenuBar.h>
#include <MenuField.h>
#include <MenuItem.h>
#include "SubjectLoader.h"
#include "TSettings.h"
#include "ThreadListView.h"
#include "Zizarodo.h"
#include "mainWindow.h"
#include "messages.h"
#include "setting.h"

#include <chrono>
#include <cstring>
#include <thread>
#include <string>

using namespace zzapp;

namespace {

// The response window of the thread pane is rendered and no fetch is on
// its way.
bool ThreadShown(mainWindow* window)
{
	// Text left from an earlier thread also has a length, so the length counts only once neither
	// the fetch nor the rendering is running.
	K2chTextView* text = window->ThreadPane()->TextView();
	return !window->ThreadPane()->IsFetching() && !text->IsLoading() && text->TextLength() > 0;
}

// Sends two clicks to the same spot in the row, 60 pixels in from its left edge and halfway down.
void DoubleClickRow(mainWindow* window, int32 index)
{
	ThreadListView* list = window->ThreadListPane();
	BRect rect;
	// The row is measured under the window's lock, but the clicks go out after it is released,
	// because the window thread needs that lock to handle them.
	WithLock(window, [&] { list->GetRowRect(list->RowAt(index), &rect); });
	BPoint where(rect.left + 60, rect.top + rect.Height() / 2);
	HeadlessHost::Click(list->RowAreaView(), where);
	HeadlessHost::Click(list->RowAreaView(), where);
}

// Picks a service as a user does, by opening the menu field and clicking the item. A failed ASSERT
// leaves only this helper, so the calling test goes on.
void ChooseService(mainWindow* window, const char* service)
{
	BoardListView* pane = window->BoardPane();
	HeadlessHost::Click(pane->ServiceField(), BPoint(20, 9));
	Settle();
	// The item can be measured only once the menu is open, since the next steps lock the menu's
	// own window.
	ASSERT_NE(HeadlessHost::OpenMenuWindow(), nullptr);
	BMenu* menu = pane->ServiceField()->Menu();
	BRect frame;
	// The menu lives in a window of its own, so that window is locked here and not the main one.
	WithLock(menu->Window(), [&] { frame = menu->FindItem(service)->Frame(); });
	HeadlessHost::Click(menu, BPoint(frame.left + 10, frame.top + frame.Height() / 2));
	// The reader's name is compared first: boards alone prove nothing, as those of the service
	// shown before would count too.
	ASSERT_TRUE(WaitFor(window, [&] {
		return std::strcmp(pane->CurrentReader()->GetName(), service) == 0 && HasBoards(window);
	}));
}

BMenu* TopMenu(mainWindow* window, int32 index)
{
	BMenu* menu = nullptr;
	WithLock(window, [&] { menu = window->KeyMenuBar()->SubmenuAt(index); });
	return menu;
}

// The topmost open menu is menu (waiting a while for it to become so).
// Told apart by the window's title, the menu's name: the menu's own
// window pointer is written by the window thread that opens it.
bool MenuOpen(BMenu* menu)
{
	// The sleeps add up to 300 times 10 ms, so a menu that never opens costs at least three
	// seconds before the result is false.
	const std::string name = menu->Name();
	for (int tries = 0; tries < 300; tries++) {
		if (HeadlessHost::OpenMenuTitle() == name)
			return true;
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	return false;
}

} // namespace

// Checks the button choice by labels alone, without opening an alert. The expected index is not
// tied to a position: キャンセル wins at index 1, while OK wins at index 0 in one alert and at index 1
// in another.
TEST(AlertKeysTest, EscapeTakesTheHarmlessButtonOfEachAlert)
{
	// Every alert of the program, by its buttons.
	const struct {
		const char* what;
		// An alert has up to three buttons; nullptr fills the places it does not use.
		const char* labels[3];
		// Index of the button Escape should press, or -1 when no button is harmless, as with 保存
		// and 破棄.
		int32 escape;
	} alerts[] = {
		{"on-line error question", {"オンラインにする", "キャンセル", nullptr}, 1},
		{"off-line error question", {"オフラインにする", "キャンセル", nullptr}, 1},
		{"off-line notice before a fetch", {"オンラインにする", "OK", nullptr}, 1},
		{"thread pane's off-line error", {"OK", "オンラインにする", nullptr}, 0},
		{"notices", {"OK", nullptr, nullptr}, 0},
		{"missing thread", {"Oh!", nullptr, nullptr}, 0},
		{"two buttons that both act", {"保存", "破棄", nullptr}, -1},
	};
	for (const auto& alert : alerts) {
		EXPECT_EQ(
			EscapeButtonIndex(alert.labels[0], alert.labels[1], alert.labels[2]), alert.escape)
			<< alert.what;
	}
}

TEST_F(AppTest, EscapeAnswersTheOffLineQuestionsWithoutChangingTheSetting)
{
	// The argument true starts the program off-line, which is what makes opening an uncached board
	// raise the question.
	UseSimulator(true);
	Start();
	ASSERT_TRUE(WaitFor(Window(), [&] { return HasBoards(Window()); }));
	// The recorded texts are compared as a whole at the end, so anything shown during the start
	// must be dropped first.
	HeadlessHost::ClearAlertTexts();
	// Off-line with nothing cached: the program asks whether to go on-line.
	OpenBoard(Window(), "ニュー速VIP");
	BAlert* question = HeadlessHost::WaitForAlert();
	ASSERT_NE(question, nullptr);
	HeadlessHost::KeyDown("\x1b", 0, question);
	// Then it says the list cannot be loaded.
	for (int tries = 0; HeadlessHost::AlertTexts().size() < 2 && tries < 500; tries++)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	// The loop above waits for the second text before this asks for an alert. Asking at once could
	// return the question again while it is still closing.
	BAlert* notice = HeadlessHost::WaitForAlert();
	ASSERT_NE(notice, nullptr);
	HeadlessHost::KeyDown("\x1b", 0, notice);
	ASSERT_TRUE(Settle());
	// Comparing the whole list checks the order and also that no third alert appeared.
	EXPECT_EQ(HeadlessHost::AlertTexts(),
		(std::vector<std::string>{
			"オフラインでエラーが発生しました。", "ファイルをロードできません"}));
	EXPECT_TRUE(StoredOffLine()) << "キャンセル, not オンラインにする";
	// Escape has to close the alert as well as answer it, so no alert may be left among the
	// windows.
	for (BWindow* window : HeadlessHost::Windows())
		EXPECT_EQ(dynamic_cast<BAlert*>(window), nullptr) << "an alert stayed open";
}

TEST_F(AppTest, SelectingTextSetsThePrimarySelection)
{
	UseSimulator(false);
	Start();
	ShowBoard(Window(), "ニュー速VIP");
	DoubleClickRow(Window(), 0);
	ASSERT_TRUE(WaitFor(Window(), [&] { return ThreadShown(Window()); }));
	K2chTextView* text = Window()->ThreadPane()->TextView();
	// A drag from the first point to the second, made of separate press, move and release events,
	// selects text across lines.
	HeadlessHost::MouseDown(text, BPoint(12, 6));
	HeadlessHost::MouseMove(text, BPoint(160, 40));
	HeadlessHost::MouseUp(text, BPoint(160, 40));
	ASSERT_TRUE(Settle());
	std::string selected;
	WithLock(Window(), [&] {
		// The offsets count bytes and end is exclusive, so end - start is the length to copy.
		int32 start, end;
		text->GetSelection(&start, &end);
		selected.assign(text->Text() + start, size_t(end - start));
	});
	// Without this check an empty selection would match an empty clipboard and the test would pass
	// for nothing.
	ASSERT_FALSE(selected.empty());
	std::string primary;
	ASSERT_TRUE(be_selection->Lock());
	// The data found stays owned by the clipboard's message, so it is copied into primary before
	// the unlock. If there is no text, primary stays empty and the comparison below fails.
	const void* bytes = nullptr;
	ssize_t size = 0;
	if (be_selection->Data()->FindData("text/plain", B_MIME_TYPE, &bytes, &size) == B_OK)
		primary.assign(static_cast<const char*>(bytes), size_t(size));
	be_selection->Unlock();
	EXPECT_EQ(primary, selected);
}

TEST_F(AppTest, F10OpensTheFirstMenuAndTheArrowsWalkTheBar)
{
	UseSimulator(true);
	Start();
	ASSERT_TRUE(Settle());
	// F10 goes to the main window; the arrow keys after it should walk the open menus: 0, 1, 2 and
	// back to 1.
	HeadlessHost::FunctionKey(B_F10_KEY, 0, Window());
	ASSERT_TRUE(MenuOpen(TopMenu(Window(), 0))) << "ファイル opens";
	// KeyDown takes a string, so each arrow key code is wrapped as one character and a terminating
	// zero.
	const char right[] = {char(B_RIGHT_ARROW), 0};
	const char left[] = {char(B_LEFT_ARROW), 0};
	HeadlessHost::KeyDown(right);
	EXPECT_TRUE(MenuOpen(TopMenu(Window(), 1))) << "then 編集";
	HeadlessHost::KeyDown(right);
	EXPECT_TRUE(MenuOpen(TopMenu(Window(), 2)));
	HeadlessHost::KeyDown(left);
	EXPECT_TRUE(MenuOpen(TopMenu(Window(), 1)));
	HeadlessHost::KeyDown("\x1b");
	ASSERT_TRUE(Settle());
	EXPECT_EQ(HeadlessHost::OpenMenuWindow(0), nullptr) << "Escape closes the menus";
	// Any other function key is no shortcut.
	HeadlessHost::FunctionKey(B_F9_KEY, 0, Window());
	ASSERT_TRUE(Settle());
	EXPECT_EQ(HeadlessHost::OpenMenuWindow(0), nullptr);
}

TEST_F(AppTest, TheNextStartShowsTheLastServiceBoardAndThread)
{
	UseSimulator(false);
	Start();
	ASSERT_TRUE(WaitFor(Window(), [&] { return HasBoards(Window()); }));
	// まちBBS and 東京 are chosen by hand, so that the second start has a choice of its own to
	// restore.
	ChooseService(Window(), "まちBBS");
	ShowBoard(Window(), "東京");
	DoubleClickRow(Window(), 0);
	ASSERT_TRUE(WaitFor(Window(), [&] { return ThreadShown(Window()); }));
	// These copies outlive the first run; the message and the window they come from do not.
	std::string board, dat, title;
	WithLock(Window(), [&] {
		const BMessage* shown = Window()->ThreadPane()->CurrentMessage();
		board = shown->GetString(kFIELD_HOST, "");
		dat = shown->GetString(kFIELD_DAT, "");
		title = Window()->Title();
	});
	fApp->Close();
	BMessage stored;
	// The file is read after Close and before the second start, so a failure here points at
	// storing and a failure further down at restoring.
	ASSERT_TRUE(ReadSettingsFile(SettingsFile(), &stored));
	EXPECT_STREQ(stored.GetString(kSETTING_LAST_SERVICE, ""), "まちBBS");
	EXPECT_EQ(stored.GetString(kSETTING_LAST_BOARD, ""), board);
	EXPECT_EQ(stored.GetString(kSETTING_LAST_THREAD, ""), dat);

	Stop();
	Start();
	// No thread is shown right after the start, so the message may still be null. The wait also
	// covers the thread list, which has to fill for the restored board.
	ASSERT_TRUE(WaitFor(Window(), [&] {
		const BMessage* shown = Window()->ThreadPane()->CurrentMessage();
		return shown != nullptr && dat == shown->GetString(kFIELD_DAT, "") && ThreadShown(Window())
			&& Window()->ThreadListPane()->CountRows() > 0;
	}));
	WithLock(Window(), [&] {
		EXPECT_STREQ(Window()->BoardPane()->CurrentReader()->GetName(), "まちBBS");
		EXPECT_EQ(Window()->ThreadListPane()->BoardUri(), board);
		EXPECT_EQ(Window()->Title(), title);
	});
}
