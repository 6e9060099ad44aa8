// The board pane: the outline filled by each service's reader from the
// simulator's menu or from the menu cache, the service menu, invocation,
// bookmarks, find, expand/collapse and the bookmark description.

#include "BoardPaneFixture.h"

namespace panes {
namespace {

TEST_F(BoardPaneTest, EachServiceShowsItsSliceOfTheMenuAndSwitching)
{
	StartApp();
	BoardSim::Get().ClearRequests();
	OpenPane();
	// No cache yet: the first service fetched the menu.
	EXPECT_EQ(
		BoardSim::Get().RequestLines(), std::vector<std::string>{"GET /bbsmenu.html HTTP/1.0"});
	EXPECT_EQ(Snapshot(), Expected(DemoMenu("２ちゃんねる")));

	for (const char* service : {"PINKちゃんねる", "まちBBS", "２ちゃんねる"}) {
		SCOPED_TRACE(service);
		ChooseService(service);
		EXPECT_EQ(Snapshot(), Expected(DemoMenu(service)));
		WithLock(fWindow, [&] {
			EXPECT_STREQ(fPane->CurrentReader()->GetName(), service);
			EXPECT_STREQ(fPane->ServiceField()->Menu()->FindMarked()->Label(), service);
		});
	}
	// Nothing leaks from the replaced outlines.
	WithLock(fWindow, [&] { EXPECT_EQ(BoardItem::CountLive(), Outline()->FullListCountItems()); });

	// Choosing the service already shown starts nothing and keeps the items.
	BListItem* first = nullptr;
	thread_id worker = 0;
	WithLock(fWindow, [&] {
		first = Outline()->FullListItemAt(0);
		worker = fPane->ReaderThread();
	});
	ChooseService("２ちゃんねる");
	WithLock(fWindow, [&] {
		EXPECT_EQ(Outline()->FullListItemAt(0), first);
		EXPECT_EQ(fPane->ReaderThread(), worker);
	});
}

TEST_F(BoardPaneTest, CacheFileFillsTheOutlineAndRefreshWithoutNetworkKeepsIt)
{
	StartApp();
	// The menu cache is the whole page, as UTF-8.
	Menu cached = {
		{"雑談", {{"雑談系", "cache.example/zatsu/"}, {"なんでも", "cache.example/any/"}}},
		{"趣味", {{"将棋", "cache.example/shogi/"}}}};
	WriteFile(fHome.Settings() / kBBS_DIR_NAME / "２ちゃんねる", MenuPage(cached));
	// Nothing listens there: any fetch would fail.
	theSettings->SetString(kSETTING_BBS_SOURCE, "127.0.0.1:1/bbsmenu.html");
	OpenPane();
	EXPECT_EQ(Snapshot(), Expected(cached));

	BListItem* first = nullptr;
	WithLock(fWindow, [&] { first = Outline()->FullListItemAt(0); });
	BMessage refresh(kMENU_BOARDLIST_REFREASH);
	SendAndSettle(fPane, &refresh);
	WaitForFill();
	EXPECT_EQ(Snapshot(), Expected(cached));
	WithLock(fWindow, [&] { EXPECT_EQ(Outline()->FullListItemAt(0), first); });

	// With the network back, refreshing always asks the server.
	std::string source = BoardSim::Get().Host() + "/bbsmenu.html";
	theSettings->SetString(kSETTING_BBS_SOURCE, source.c_str());
	SendAndSettle(fPane, &refresh);
	WaitForFill();
	EXPECT_EQ(Snapshot(), Expected(DemoMenu("２ちゃんねる")));
}

TEST_F(BoardPaneTest, EveryServiceComesBackFromItsMenuCacheWithoutNetwork)
{
	StartApp();
	OpenPane();
	ChooseService("PINKちゃんねる");
	ChooseService("まちBBS");
	CloseWindow(fWindow);
	// The readers write their menus when the application goes.
	delete fApp;
	for (const char* service : {"２ちゃんねる", "PINKちゃんねる", "まちBBS"})
		EXPECT_TRUE(std::filesystem::exists(fHome.Settings() / kBBS_DIR_NAME / service)) << service;

	StartApp();
	theSettings->SetString(kSETTING_BBS_SOURCE, "127.0.0.1:1/bbsmenu.html");
	BoardSim::Get().ClearRequests();
	OpenPane();
	EXPECT_EQ(Snapshot(), Expected(DemoMenu("２ちゃんねる")));
	for (const char* service : {"PINKちゃんねる", "まちBBS"}) {
		SCOPED_TRACE(service);
		ChooseService(service);
		EXPECT_EQ(Snapshot(), Expected(DemoMenu(service)));
	}
	EXPECT_TRUE(BoardSim::Get().RequestLines().empty());
}

TEST_F(BoardPaneTest, InvokingBoardsAndCategories)
{
	StartApp();
	OpenPane();
	BoardSim& sim = BoardSim::Get();

	DoubleClick("ニュー速VIP");
	ASSERT_TRUE(fThreads->WaitFor(kMSG_OPEN_BOARD));
	DoubleClick("プログラマー");
	ASSERT_TRUE(fThreads->WaitFor(kMSG_OPEN_BOARD, 2));
	std::vector<BMessage> opened = fThreads->Received(kMSG_OPEN_BOARD);
	ASSERT_EQ(opened.size(), 2u);
	EXPECT_EQ(opened[0].GetString(kFIELD_URI, ""), sim.Board("news4vip"));
	EXPECT_EQ(opened[1].GetString(kFIELD_URI, ""), sim.Board("prog"));
	EXPECT_FALSE(opened[1].HasData(kFIELD_DAT));
	WithLock(fWindow, [&] {
		// Only the board opened last wears the red ball.
		EXPECT_EQ(ItemNamed("プログラマー")->Type(), BOARD_SELECTED);
		EXPECT_EQ(ItemNamed("ニュー速VIP")->Type(), BOARD_NORMAL);
		EXPECT_EQ(Outline()->OpenedBoard(), ItemNamed("プログラマー"));
	});

	// A category opens and closes; no board is opened for it.
	DoubleClick("ニュース");
	WithLock(fWindow, [&] { EXPECT_FALSE(ItemNamed("ニュース")->IsExpanded()); });
	DoubleClick("ニュース");
	WithLock(fWindow, [&] { EXPECT_TRUE(ItemNamed("ニュース")->IsExpanded()); });
	EXPECT_EQ(fThreads->Received(kMSG_OPEN_BOARD).size(), 2u);

	// After a rebuild the old opened board is forgotten.
	BMessage refresh(kMENU_BOARDLIST_REFREASH);
	SendAndSettle(fPane, &refresh);
	WaitForFill();
	WithLock(fWindow, [&] { EXPECT_EQ(Outline()->OpenedBoard(), nullptr); });
	DoubleClick("空き地");
	ASSERT_TRUE(fThreads->WaitFor(kMSG_OPEN_BOARD, 3));
	WithLock(fWindow, [&] { EXPECT_EQ(ItemNamed("空き地")->Type(), BOARD_SELECTED); });
}

TEST_F(BoardPaneTest, BookmarksOpenTheBoardAndTheThread)
{
	StartApp();
	OpenPane();
	BoardSim& sim = BoardSim::Get();
	struct Case {
		std::string url;
		bool opens;
		std::string uri;
		const char* dat; // nullptr: no "dat" field
	} cases[] = {
		{sim.Board("prog") + "1160000010.dat", true, sim.Board("prog"), "1160000010.dat"},
		{sim.Board("kinki"), false, "", nullptr}, // another service's board
		{sim.Board("emptyb"), true, sim.Board("emptyb"), nullptr},
		{"no-slash-at-all", false, "", nullptr},
		{"elsewhere.example/x/", false, "", nullptr},
	};
	size_t expected = 0;
	for (const Case& c : cases) {
		SCOPED_TRACE(c.url);
		// Collapse first: a bookmark opens the board's category.
		WithLock(fWindow, [&] { Outline()->ExpandOrCollaspse(false); });
		BMessage bookmark(kMSG_BOOKMARK);
		bookmark.AddString(kFIELD_URL, c.url.c_str());
		SendAndSettle(Outline(), &bookmark);
		ASSERT_TRUE(Settle());
		if (!c.opens) {
			EXPECT_EQ(fThreads->Received(kMSG_OPEN_BOARD).size(), expected);
			continue;
		}
		expected++;
		ASSERT_TRUE(fThreads->WaitFor(kMSG_OPEN_BOARD, expected));
		BMessage open = fThreads->Received(kMSG_OPEN_BOARD).back();
		EXPECT_EQ(open.GetString(kFIELD_URI, ""), c.uri);
		if (c.dat != nullptr)
			EXPECT_STREQ(open.GetString(kFIELD_DAT, ""), c.dat);
		else
			EXPECT_FALSE(open.HasData(kFIELD_DAT));
		WithLock(fWindow, [&] {
			auto* board = static_cast<BoardItem*>(Outline()->ItemAt(Outline()->CurrentSelection()));
			ASSERT_NE(board, nullptr);
			EXPECT_EQ(board->Uri(), c.uri);
			EXPECT_EQ(board->Type(), BOARD_SELECTED);
		});
	}
}

TEST_F(BoardPaneTest, MovedBoardTakesItsCacheAndOldBookmarksFindIt)
{
	StartApp();
	BoardSim& sim = BoardSim::Get();
	// The cached menu lists プログラマー on a host the board has left.
	const std::string oldUri = "127.0.0.1:1/prog/";
	Menu cached = DemoMenu("２ちゃんねる");
	cached[1].second[0].second = oldUri;
	WriteFile(fHome.Settings() / kBBS_DIR_NAME / "２ちゃんねる", MenuPage(cached));
	const auto oldFolder = fHome.Settings() / kCACHE_DIR_NAME / "127.0.0.1:1" / "prog";
	WriteFile(oldFolder / "1160000010.dat", "名無し<><>2006/10/05<>cached<>スレ\n");
	OpenPane();
	EXPECT_EQ(Snapshot(), Expected(cached));

	BMessage refresh(kMENU_BOARDLIST_REFREASH);
	SendAndSettle(fPane, &refresh);
	WaitForFill();
	EXPECT_EQ(Snapshot(), Expected(DemoMenu("２ちゃんねる")));
	const auto newFolder = fHome.Settings() / kCACHE_DIR_NAME / sim.Host() / "prog";
	EXPECT_EQ(ReadFile(newFolder / "1160000010.dat"), "名無し<><>2006/10/05<>cached<>スレ\n");
	EXPECT_FALSE(std::filesystem::exists(oldFolder));

	BMessage bookmark(kMSG_BOOKMARK);
	bookmark.AddString(kFIELD_URL, (oldUri + "1160000010.dat").c_str());
	SendAndSettle(fPane, &bookmark);
	ASSERT_TRUE(fThreads->WaitFor(kMSG_OPEN_BOARD, 1));
	BMessage open = fThreads->Received(kMSG_OPEN_BOARD).back();
	EXPECT_EQ(open.GetString(kFIELD_URI, ""), sim.Board("prog"));
	EXPECT_STREQ(open.GetString(kFIELD_DAT, ""), "1160000010.dat");
}

TEST_F(BoardPaneTest, FindWrapsSkipsTheSelectionAndBeeps)
{
	StartApp();
	OpenPane();
	// Full list: 0 ニュース 1 ニュー速VIP 2 ニュース速報+ 3 ＰＣ等 4 プログラマー
	// 5 空き地, then 6 実データ(category) 7 実データ(board) when served
	struct Case {
		int32 selected; // full index selected first, -1 for none
		const char* text;
		int32 found; // -2: nothing
	};
	std::vector<Case> cases = {
		{-1, "ニュース", 0}, // a category matches
		{0, "ニュース", 2}, // the next one after the selection
		{2, "ニュース", 0}, // wraps to the top
		{5, "VIP", 1},
		{4, "プログラマー", -2}, // only the selected item has it
		{-1, "存在しない", -2},
	};
	if (BoardSim::Get().ServesRealBoard())
		cases.push_back({0, "実データ", 6});
	for (const Case& c : cases) {
		SCOPED_TRACE(std::string(c.text) + " from " + std::to_string(c.selected));
		WithLock(fWindow, [&] {
			Outline()->ExpandOrCollaspse(false);
			if (c.selected >= 0) {
				BListItem* item = Outline()->FullListItemAt(c.selected);
				if (BListItem* category = Outline()->Superitem(item))
					Outline()->Expand(category);
				Outline()->Select(Outline()->IndexOf(item));
			} else {
				Outline()->DeselectAll();
			}
		});
		reset_beep_count();
		BMessage find(kMSG_FIND);
		find.AddString(kFIELD_FINDTHIS, c.text);
		SendAndSettle(fPane, &find);
		WithLock(fWindow, [&] {
			if (c.found == -2) {
				EXPECT_EQ(beep_count(), 1);
				EXPECT_EQ(Outline()->FullListCurrentSelection(), c.selected);
			} else {
				EXPECT_EQ(beep_count(), 0);
				EXPECT_EQ(Outline()->FullListCurrentSelection(), c.found);
				// A found board's category was opened to show it.
				BListItem* found = Outline()->FullListItemAt(c.found);
				ASSERT_NE(found, nullptr);
				EXPECT_TRUE(found->IsItemVisible());
			}
		});
	}
}

TEST_F(BoardPaneTest, ExpandAndCollapseEverything)
{
	StartApp();
	OpenPane();
	// Categories alone, then categories and boards.
	const Menu menu = DemoMenu("２ちゃんねる");
	const int32 all = static_cast<int32>(Expected(menu).size());
	BMessage collapse(kMENU_BOARDLIST_COLLAPSEALL);
	SendAndSettle(fPane, &collapse);
	WithLock(fWindow, [&] { EXPECT_EQ(Outline()->CountItems(), static_cast<int32>(menu.size())); });
	BMessage expand(kMENU_BOARDLIST_EXPANDALL);
	SendAndSettle(fPane, &expand);
	WithLock(fWindow, [&] { EXPECT_EQ(Outline()->CountItems(), all); });
}

TEST_F(BoardPaneTest, CurrentQueryDescribesTheSelectedBoard)
{
	StartApp();
	OpenPane();
	WithLock(fWindow, [&] {
		EXPECT_FALSE(Outline()->CurrentQuery(nullptr));
		Outline()->Select(Outline()->IndexOf(ItemNamed("ＰＣ等")));
		EXPECT_FALSE(Outline()->CurrentQuery(nullptr));
		Outline()->Select(Outline()->IndexOf(ItemNamed("空き地")));
		BMessage query(kMSG_QUERY);
		ASSERT_TRUE(Outline()->CurrentQuery(&query));
		EXPECT_EQ(query.GetString(kFIELD_URL, ""), BoardSim::Get().Board("emptyb"));
		EXPECT_STREQ(query.GetString(kFIELD_TITLE, ""), "空き地");
	});
}

} // namespace
} // namespace panes
