/*
 * Opens the board pane in a real window and turns its outline into plain values that tests can
 * compare. DemoMenu() gives the menu expected of a service, Expected() flattens it into rows, and
 * Snapshot() reads the same kind of rows from the live outline. The fixture's input helpers go
 * through simulated clicks and then wait. Outline items belong to the window's thread, so they are
 * read under the window lock, while clicks and waits run without it.
 */
#pragma once
// The board pane in a window beside a stand-in for the thread list, and
// what the tests compare its outline with.

#include "PanesTestSupport.h"

#include "BBSHandler.h"
#include "BoardItem.h"
#include "BoardOutLineListView.h"
#include "TSettings.h"
#include "messages.h"
#include "setting.h"

#include <AppDefs.h>
#include <Beep.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <Menu.h>

namespace panes {

struct Entry {
	std::string label;
	std::string uri;
	uint32 level;
	bool operator==(const Entry&) const = default;
};

// Lets gtest print readable rows when a comparison fails. It has to stay in the namespace of Entry
// to be found.
inline std::ostream& operator<<(std::ostream& out, const Entry& e)
{
	return out << "{" << e.label << ", " << e.uri << ", " << e.level << "}";
}

using Menu = std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>>;

// Flattens the menu in outline order: each category at level 0 with an empty uri, then its boards
// at level 1. A category with two boards gives three rows with levels 0, 1, 1.
inline std::vector<Entry> Expected(const Menu& menu)
{
	std::vector<Entry> entries;
	for (const auto& [category, boards] : menu) {
		entries.push_back({category, "", 0});
		for (const auto& [name, uri] : boards)
			entries.push_back({name, uri, 1});
	}
	return entries;
}

// The three services of the demo world's menu; the 実データ category is
// there when the simulator serves that board.
inline Menu DemoMenu(const char* service)
{
	BoardSim& sim = BoardSim::Get();
	if (strcmp(service, "２ちゃんねる") == 0) {
		Menu menu = {
			{"ニュース",
				{{"ニュー速VIP", sim.Board("news4vip")}, {"ニュース速報+", sim.Board("newsplus")}}},
			{"ＰＣ等", {{"プログラマー", sim.Board("prog")}, {"空き地", sim.Board("emptyb")}}}};
		// Added last, so the indexes of the other rows are the same with and without this board.
		if (sim.ServesRealBoard())
			menu.push_back({"実データ", {{"実データ", sim.Board("real")}}});
		return menu;
	}
	if (strcmp(service, "PINKちゃんねる") == 0) {
		return {{"大人の時間",
			{{"pink初心者", sim.Board("pinkqa")}, {"ぴんく難民", sim.Board("pinknanmin")}}}};
	}
	// Reached for every other name, so a misspelled service also gets this menu.
	return {{"まちＢＢＳ",
		{{"東京", sim.Board("tokyo")}, {"神奈川", sim.Board("kana")},
			{"近畿", sim.Board("kinki")}}}};
}

class BoardPaneTest : public PanesTest {
protected:
	// The pane on the left, a stand-in for the thread list on the right.
	void OpenPane()
	{
		auto* root = new BView(BRect(0, 0, 599, 399), "root", B_FOLLOW_ALL, 0);
		fPane = new BoardListView(BRect(0, 0, 249, 399));
		fThreads = new RecordingView(BRect(250, 0, 599, 399), "ThreadListView");
		root->AddChild(fPane);
		root->AddChild(fThreads);
		fWindow = OpenWindow(root);
		WaitForFill();
	}

	// Waits in three steps: let the window handle what starts the reader, wait for the reader's
	// thread to end, then let the window handle what the thread sent it. Dropping the last step
	// could show an outline that is not yet filled.
	void WaitForFill()
	{
		ASSERT_TRUE(Settle());
		thread_id worker = 0;
		// Just the id is fetched under the lock. Waiting with the window locked could deadlock
		// with a worker that needs the window.
		WithLock(fWindow, [&] { worker = fPane->ReaderThread(); });
		if (worker > 0)
			wait_for_thread(worker, nullptr);
		ASSERT_TRUE(Settle());
	}

	BoardOutLineListView* Outline() const { return fPane->OutLineView(); }

	// Walks the full list, so boards in collapsed categories are included. A null uri becomes "",
	// matching what Expected() gives for a category.
	std::vector<Entry> Snapshot()
	{
		std::vector<Entry> entries;
		WithLock(fWindow, [&] {
			for (int32 i = 0; i < Outline()->FullListCountItems(); i++) {
				auto* item = static_cast<BoardItem*>(Outline()->FullListItemAt(i));
				entries.push_back({item->Text(), item->Uri() != nullptr ? item->Uri() : "",
					item->OutlineLevel()});
			}
		});
		return entries;
	}

	// Picks a service from the pop-up menu, as the user does.
	void ChooseService(const char* name)
	{
		HeadlessHost::Click(fPane->ServiceField(), BPoint(20, 9));
		ASSERT_TRUE(Settle());
		ASSERT_NE(HeadlessHost::OpenMenuWindow(), nullptr);
		BMenu* menu = fPane->ServiceField()->Menu();
		BRect frame;
		// An open menu lives in a window of its own, so that window is locked here rather than
		// fWindow.
		WithLock(menu->Window(), [&] { frame = menu->FindItem(name)->Frame(); });
		HeadlessHost::Click(menu, BPoint(frame.left + 10, frame.top + frame.Height() / 2));
		WaitForFill();
	}

	// The caller must hold the window lock. Answers the first match in the full list: for "実データ",
	// which names both a category and its board, that is the category. The pointer does not
	// outlive a refill of the outline.
	BoardItem* ItemNamed(const char* label)
	{
		for (int32 i = 0; i < Outline()->FullListCountItems(); i++) {
			auto* item = static_cast<BoardItem*>(Outline()->FullListItemAt(i));
			if (strcmp(item->Text(), label) == 0)
				return item;
		}
		return nullptr;
	}

	// Double-clicks the visible row of an item.
	void DoubleClick(const char* label)
	{
		BPoint where;
		// IndexOf counts visible rows, so the item's category has to be expanded. The clicks come
		// after the lock is released, since the window's thread must be free to handle them.
		WithLock(fWindow, [&] {
			BRect frame = Outline()->ItemFrame(Outline()->IndexOf(ItemNamed(label)));
			where = BPoint(frame.left + 30, frame.top + frame.Height() / 2);
		});
		HeadlessHost::Click(Outline(), where);
		HeadlessHost::Click(Outline(), where);
		ASSERT_TRUE(Settle());
	}

	BWindow* fWindow = nullptr;
	BoardListView* fPane = nullptr;
	RecordingView* fThreads = nullptr;
};

} // namespace panes
