// The main window: its panes and menus, the commands it routes, files
// dropped on it and the bookmark folder it shows.

#include "AppTestSupport.h"

#include <Application.h>
#include "BoardItem.h"
#include "BoardListView.h"
#include "BoardOutLineListView.h"
#include <ColumnTypes.h>
#include "DisplayThreadView.h"
#include "K2chTextView.h"
#include <Menu.h>
#include <MenuBar.h>
#include <MenuItem.h>
#include <Node.h>
#include <Roster.h>
#include "StatusBarView.h"
#include <StorageDefs.h>
#include "ThreadListView.h"
#include "mainWindow.h"
#include "messages.h"
#include "setting.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace zzapp;

namespace {

// Both the expected value for shifted shortcuts and the mask they are compared through, so other
// modifier bits an item reports are ignored.
constexpr uint32 kShiftCommand = B_SHIFT_KEY | B_COMMAND_KEY;

// Call it with the window locked. With nothing selected the index is negative, ItemAt() gives null
// and the result is "". The text belongs to the item, so copy it if it must outlast the lock.
const char* SelectedBoard(mainWindow* window)
{
	BoardOutLineListView* outline = window->BoardPane()->OutLineView();
	auto* item = static_cast<BoardItem*>(outline->ItemAt(outline->CurrentSelection()));
	return item != nullptr ? item->Text() : "";
}

// Field 2 of a row is taken to be the title, and the cast is unchecked: a change to the thread
// list's columns must be carried over here and to RowTitle().
std::string SelectedTitle(mainWindow* window)
{
	BRow* row = window->ThreadListPane()->CurrentSelection();
	if (row == nullptr)
		return "";
	return static_cast<BStringField*>(row->GetField(2))->String();
}

// Gives "" for an index past the end, so a caller can notice a list that is too short.
std::string RowTitle(mainWindow* window, int32 index)
{
	BRow* row = window->ThreadListPane()->RowAt(index);
	return row != nullptr ? static_cast<BStringField*>(row->GetField(2))->String() : "";
}

} // namespace

TEST_F(AppTest, PanesSitInTheirPlacesUnderTheirNames)
{
	UseSimulator(true);
	Start();
	mainWindow* window = Window();
	WithLock(window, [&] {
		BRect bounds = window->Bounds();
		// BRect edges are inclusive: bottom - 13 to bottom is 14 pixel rows, and a content view
		// ending at bottom - 14 meets the status bar without overlapping it.
		EXPECT_EQ(window->StatusBar()->Frame(),
			BRect(0, bounds.bottom - 13, bounds.right - 14, bounds.bottom));
		BView* content = window->FindView("ContentView");
		// A failed ASSERT leaves the lambda, not the test. It keeps the lines below from using a
		// null view, but the code after WithLock still runs.
		ASSERT_NE(content, nullptr);
		EXPECT_EQ(content->Frame().bottom, bounds.bottom - 14);
		// Height() is bottom minus top, one less than the rows covered, so a bar in rows 0 to 19
		// has height 19 and the content starts at 20.
		EXPECT_EQ(content->Frame().top, window->KeyMenuBar()->Frame().Height() + 1);
		// The panes find each other by these names.
		EXPECT_EQ(window->FindView("ThreadListView"), window->ThreadListPane());
		EXPECT_EQ(window->FindView("Display Thread"), window->ThreadPane());
		EXPECT_EQ(window->FindView("2ch:TextView"), window->ThreadPane()->TextView());
		EXPECT_EQ(window->CurrentFocus(), window->BoardPane()->OutLineView());
	});
	// The boards arrive after the window is up; waiting for them puts a filled list in the
	// picture.
	ASSERT_TRUE(WaitFor(window, [&] { return HasBoards(window); }));
	fs::create_directories(ZZ_APP_SHOTS);
	EXPECT_EQ(HeadlessHost::WritePNG(window, ZZ_APP_SHOTS "/main-window.png"), B_OK);
}

// Walks the live menu bar beside a table of the expected tree, by position. Adding, removing or
// moving an item needs the same change in the table.
TEST_F(AppTest, MenusHoldEveryCommandWithItsShortcut)
{
	UseSimulator(true);
	Start();
	mainWindow* window = Window();
	struct Item {
		const char* label; // nullptr: a separator
		char shortcut;
		uint32 modifiers;
	};
	// An empty {} zeroes an Item, so its label is null and it stands for a separator.
	const struct {
		const char* menu;
		std::vector<Item> items;
	} tree[] = {
		{"ファイル",
			{{"新規ウインドウ", 'N', 0}, {}, {"閉じる", 'W', 0}, {}, {"オフライン", 0, 0}, {},
				{"Zizarodoについて…", 0, 0}, {}, {"終了", 'Q', 0}}},
		{"編集",
			{{"切り取り", 'X', 0}, {"コピー", 'C', 0}, {"貼り付け", 'V', 0}, {},
				{"全てを選択", 'A', 0}, {}, {"検索", 'F', 0}, {"次検索", 'G', 0}, {},
				{"設定…", 0, 0}}},
		{"板一覧", {{"再読込", 0, 0}, {}, {"全てを展開", '+', 0}, {"全てを省略", '-', 0}}},
		{"スレ一覧", {{"再読込", 'R', kShiftCommand}}},
		{"スレ",
			{{"再読込", 'R', 0}, {}, {"書き込み", 0, 0}, {"スレ立て", 0, 0}, {},
				{"ジャンプ", ',', 0}, {"webブラウザで開く", 0, 0}, {},
				{"最初から100スレ表示。", 'S', kShiftCommand},
				{"最新100スレ表示。", 'E', kShiftCommand}, {"前100を表示", 'P', kShiftCommand},
				{"次100スレ表示。", 'N', kShiftCommand}, {}, {"新着へ移動", 'J', 0}}},
		{"お気に入り", {{"お気に入りに追加", 0, 0}, {"お気に入りを表示", 0, 0}, {}}},
		{"ヘルプ", {{"ヘルプ", 0, 0}}},
	};
	WithLock(window, [&] {
		BMenuBar* bar = window->KeyMenuBar();
		// Must be an ASSERT: the loop counts by the bar's items and would run past the end of the
		// table if there were more.
		ASSERT_EQ(bar->CountItems(), int32(std::size(tree)));
		for (int32 m = 0; m < bar->CountItems(); m++) {
			const auto& [title, items] = tree[m];
			EXPECT_STREQ(bar->ItemAt(m)->Label(), title);
			BMenu* menu = bar->SubmenuAt(m);
			// Guards items[i] in the same way. The exact count also means that no bookmark may
			// follow the last separator of the bookmark menu in this run.
			ASSERT_EQ(menu->CountItems(), int32(items.size())) << title;
			for (int32 i = 0; i < menu->CountItems(); i++) {
				BMenuItem* item = menu->ItemAt(i);
				const Item& expected = items[size_t(i)];
				SCOPED_TRACE(std::string(title) + " " + std::to_string(i));
				if (expected.label == nullptr) {
					EXPECT_TRUE(item->IsSeparator());
					continue;
				}
				EXPECT_STREQ(item->Label(), expected.label);
				uint32 modifiers = 0;
				EXPECT_EQ(item->Shortcut(&modifiers), expected.shortcut);
				if (expected.shortcut != 0) {
					// An entry with modifiers 0, such as 'N', requires that neither the Shift nor
					// the Command bit is reported.
					EXPECT_EQ(modifiers & kShiftCommand, expected.modifiers);
				}
			}
		}
	});
}

// Moves the focus from the board list to the thread text and checks after each step which commands
// are enabled. The menus are inspected anew each time, since the state belongs to the moment.
TEST_F(AppTest, EditCommandsAndAddingABookmarkFollowTheFocus)
{
	UseSimulator(true);
	Start();
	mainWindow* window = Window();
	ASSERT_TRUE(WaitFor(window, [&] { return HasBoards(window); }));
	// The four edit commands are expected to switch together, while adding a bookmark has a state
	// of its own.
	auto expectMenus = [&](bool editing, bool bookmarkable) {
		for (const char* label : {"切り取り", "コピー", "貼り付け", "全てを選択"}) {
			InspectMenuItem(window, "編集", label,
				[&](BMenuItem* item) { EXPECT_EQ(item->IsEnabled(), editing) << label; });
		}
		InspectMenuItem(window, "お気に入り", "お気に入りに追加",
			[&](BMenuItem* item) { EXPECT_EQ(item->IsEnabled(), bookmarkable); });
	};
	{
		SCOPED_TRACE("the board list has the focus, nothing selected");
		expectMenus(false, false);
	}
	// One click selects a board without opening it.
	BoardOutLineListView* outline = window->BoardPane()->OutLineView();
	BRect row;
	// The frame is read under the lock, but the click is sent after the lock is released.
	WithLock(window, [&] { row = outline->ItemFrame(1); });
	HeadlessHost::Click(outline, BPoint(row.left + 30, row.top + row.Height() / 2));
	ASSERT_TRUE(Settle());
	{
		SCOPED_TRACE("a board is selected");
		expectMenus(false, true);
	}
	K2chTextView* text = window->ThreadPane()->TextView();
	HeadlessHost::Click(text, BPoint(20, 20));
	ASSERT_TRUE(Settle());
	WithLock(window, [&] { ASSERT_TRUE(text->IsFocus()); });
	{
		SCOPED_TRACE("the thread text has the focus");
		// Nothing here clears the board's selection, yet adding a bookmark must now be off: a
		// selected board is not enough without the focus.
		expectMenus(true, false);
	}
}

TEST_F(AppTest, FindReachesThePaneItNames)
{
	UseSimulator(false);
	Start();
	mainWindow* window = Window();
	ShowBoard(window, "ニュー速VIP");
	std::string second;
	std::string board;
	WithLock(window, [&] {
		second = RowTitle(window, 1);
		board = SelectedBoard(window);
	});
	// An empty title means the list has fewer than two rows or a blank one, and the search below
	// would have nothing to look for.
	ASSERT_FALSE(second.empty());
	// The find dialog sends its search to the application, which hands it
	// to the window.
	auto find = [&](const std::string& text, int32 target) {
		BMessage message(kMSG_FIND);
		message.AddString(kFIELD_FINDTHIS, text.c_str());
		message.AddInt32(kFIELD_TARGETVIEW, target);
		be_app->PostMessage(&message);
		ASSERT_TRUE(Settle());
	};
	// Dropping the last byte leaves a prefix of the title, so the find has to match part of a
	// title. Using row 1 keeps a find that merely selects the top row from passing, as long as the
	// two titles differ.
	find(second.substr(0, second.size() - 1), FIND_IN_THREADLIST);
	WithLock(window, [&] {
		EXPECT_EQ(SelectedTitle(window), second);
		EXPECT_EQ(SelectedBoard(window), board) << "the board list did not search";
	});
	find("プログラマー", FIND_IN_BOARDLIST);
	WithLock(window, [&] {
		EXPECT_STREQ(SelectedBoard(window), "プログラマー");
		// The title found by the previous search must still be selected, which shows that this
		// search left the other pane alone.
		EXPECT_EQ(SelectedTitle(window), second) << "the thread list did not search";
	});
	// "次検索" repeats the last search on the last pane.
	find("ニュース", FIND_IN_BOARDLIST);
	std::string first;
	// Copied into a string because the next search selects another item, and the comparison below
	// is between texts.
	WithLock(window, [&] { first = SelectedBoard(window); });
	be_app->PostMessage(kMENU_EDIT_FINDAGAIN);
	ASSERT_TRUE(Settle());
	WithLock(window, [&] {
		// The menu must hold at least two names containing the search text, or there would be no
		// other match to move on to.
		EXPECT_NE(first, SelectedBoard(window));
		EXPECT_NE(std::string(SelectedBoard(window)).find("ニュース"), std::string::npos);
	});
}

TEST_F(AppTest, ADroppedBookmarkFileOpensItsBoard)
{
	UseSimulator(false);
	Start();
	mainWindow* window = Window();
	ASSERT_TRUE(WaitFor(window, [&] { return HasBoards(window); }));
	fs::path folder = fHome.Root() / "dropped";
	fs::create_directories(folder);
	auto bookmark = [&](const char* name, const std::string& url) {
		fs::path path = folder / name;
		// The file has to exist before BNode can attach an attribute to it. Its content stays
		// empty, as the address is in the attribute.
		std::ofstream(path).close();
		BNode node(path.string().c_str());
		// The extra byte stores the terminating zero with the string, and WriteAttr() returns the
		// bytes written: an address of 20 bytes gives 21.
		EXPECT_EQ(node.WriteAttr("META:url", B_STRING_TYPE, 0, url.c_str(), url.size() + 1),
			ssize_t(url.size() + 1));
		entry_ref ref;
		EXPECT_EQ(get_ref_for_path(path.string().c_str(), &ref), B_OK);
		return ref;
	};
	// Two files dropped at once: the first one is opened.
	entry_ref vip = bookmark("ニュー速VIP", fSim.BoardUri("news4vip"));
	entry_ref prog = bookmark("プログラマー", fSim.BoardUri("prog"));
	BMessage drop(B_SIMPLE_DATA);
	// The order of the refs matters: the board of the first one is expected to open.
	drop.AddRef(kFIELD_REFS, &vip);
	drop.AddRef(kFIELD_REFS, &prog);
	window->PostMessage(&drop);
	ASSERT_TRUE(WaitFor(window, [&] { return window->ThreadListPane()->CountRows() > 0; }));
	WithLock(window, [&] {
		EXPECT_EQ(window->ThreadListPane()->BoardUri(), fSim.BoardUri("news4vip"));
		BoardItem* opened = window->BoardPane()->OutLineView()->OpenedBoard();
		ASSERT_NE(opened, nullptr);
		EXPECT_STREQ(opened->Text(), "ニュー速VIP");
	});
}

TEST_F(AppTest, ShowingTheBookmarksHandsTheirFolderToTheFileManager)
{
	UseSimulator(true);
	fs::path script = fHome.Root() / "opener.sh";
	fs::path record = fHome.Root() / "opened.txt";
	{
		std::ofstream out(script);
		// The shell's printf repeats its format for each argument and >> appends, so every
		// argument of every launch leaves a line of its own in the record.
		out << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << record.string() << "'\n";
	}
	// Without execute permission the script could not be started as the opener.
	fs::permissions(script, fs::perms::owner_all);
	// The opener is static state of BRoster, so the old value is kept and put back once the launch
	// is over.
	std::string previous = BRoster::Opener();
	BRoster::SetOpener(script.string().c_str());
	Start();
	ChooseMenuItem(Window(), "お気に入り", "お気に入りを表示");
	ASSERT_TRUE(Settle());
	// The record is written by the launched script, so reading it before the launch has ended
	// could find it missing or incomplete.
	EXPECT_TRUE(BRoster::WaitForLaunched(20000000));
	BRoster::SetOpener(previous.c_str());
	std::ifstream in(record);
	std::string opened((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	// Comparing the whole record also rules out a second launch or an extra argument, as either
	// would add a line.
	EXPECT_EQ(opened, (fHome.Settings() / kBOOKMARK_SUBDIR_NAME).string() + "\n");
}
