// A worker fills a text view, an outline and a column list under the
// window lock, one piece at a time, while the window thread draws and
// handles input. Run it under ThreadSanitizer: nothing may race, and the
// result must be complete and in order.

#include "ViewsTestSupport.h"

#include <ColumnListView.h>
#include <ListItem.h>
#include <OutlineListView.h>
#include <TextView.h>

#include <atomic>
#include <random>
#include <string>
#include <thread>

namespace {

TEST(ConcurrentFillTest, WorkerFillsUnderTheLockWhileTheWindowHandlesInput)
{
	auto* window = new ViewsWindow(BRect(50, 50, 849, 549));
	auto* text = new BTextView(BRect(0, 0, 299, 499), "text", BRect(3, 3, 290, 490), B_FOLLOW_ALL,
		B_WILL_DRAW | B_NAVIGABLE);
	auto* outline = new BOutlineListView(BRect(300, 0, 499, 499), "outline");
	auto* list = new BColumnListView(BRect(500, 0, 799, 499), "list", B_FOLLOW_ALL,
		B_WILL_DRAW | B_NAVIGABLE, B_FANCY_BORDER, false);
	list->AddColumn(new BIntegerColumn("No.", 60, 0, 100), 0);
	list->AddColumn(new BStringColumn("タイトル", 200, 0, 400), 1);
	window->AddChild(text);
	window->AddChild(outline);
	window->AddChild(list);
	text->MakeEditable(false);
	ShowAndSettle(window);

	constexpr int kSteps = 300;
	std::atomic<bool> done{false};
	std::vector<BListItem*> items;
	std::string expected;
	std::thread worker([&] {
		std::mt19937 random(7);
		BListItem* category = nullptr;
		for (int i = 0; i < kSteps; i++) {
			std::string head = std::to_string(i + 1) + " : 名無しさん : 2024/01/01\n";
			std::string body = "本文の行です。" + std::to_string(i) + "\n\n";
			ASSERT_TRUE(window->Lock());
			text->Insert(head.c_str());
			text->Insert(body.c_str());
			if (i % 4 == 0) {
				category = new BStringItem(("カテゴリ" + std::to_string(i)).c_str());
				outline->AddItem(category);
			} else {
				BListItem* board = new BStringItem(("板" + std::to_string(i)).c_str());
				outline->AddUnder(board, category);
				items.push_back(board);
			}
			if (i % 4 == 0)
				items.push_back(category);
			BRow* row = new BRow(18);
			row->SetField(new BIntegerField(int32(random() % 1000)), 0);
			row->SetField(new BStringField("スレッド"), 1);
			list->AddRow(row);
			window->Unlock();
			expected += head + body;
		}
		done = true;
	});

	// Meanwhile: clicks, keys, scrolling and selection on the window thread.
	const char down[] = {char(B_DOWN_ARROW), 0};
	for (int round = 0; !done; round++) {
		HeadlessHost::Click(round % 3 == 0 ? static_cast<BView*>(text)
				: round % 3 == 1		   ? static_cast<BView*>(outline)
										   : list->RowAreaView(),
			BPoint(20, 10 + (round * 37) % 400));
		HeadlessHost::KeyDown(down);
		HeadlessHost::Wheel(text, 0, 2);
		HeadlessHost::AdvanceClock(600000);
		Settle();
	}
	worker.join();
	ASSERT_TRUE(Settle());

	WithLock(window, [&] {
		EXPECT_EQ(std::string(text->Text()), expected);
		EXPECT_EQ(outline->FullListCountItems(), kSteps);
		EXPECT_EQ(list->CountRows(), kSteps);
		for (int32 k = 1; k < list->CountRows(); k++) {
			int32 a = static_cast<BIntegerField*>(list->RowAt(k - 1)->GetField(0))->Value();
			int32 b = static_cast<BIntegerField*>(list->RowAt(k)->GetField(0))->Value();
			ASSERT_LE(a, b) << "row " << k;
		}
		// The text view's geometry agrees with the text it ended with.
		int32 last = text->TextLength();
		EXPECT_EQ(text->OffsetAt(text->PointAt(last) + BPoint(0.5f, 1)), last);
		while (outline->RemoveItem(int32(0)) != nullptr) {
		}
	});
	CloseWindow(window);
	for (BListItem* item : items)
		delete item;
}

} // namespace
