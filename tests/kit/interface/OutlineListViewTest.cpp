// BOutlineListView (and the BListView under it): the two index spaces,
// expanding and collapsing, removal of one item, invocation and selection
// messages, the keyboard, the latch, and what a selected row looks like.

#include "ViewsTestSupport.h"

#include <ListItem.h>
#include <OutlineListView.h>
#include "list/OutlineModel.h"

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32 kOutlineInvoke = FourCC("MBIV");
constexpr uint32 kSelect = FourCC("MSEL");

std::vector<std::string> Labels(const std::vector<BListItem*>& items)
{
	std::vector<std::string> labels;
	for (BListItem* item : items)
		labels.push_back(static_cast<BStringItem*>(item)->Text());
	return labels;
}

using Labels_t = std::vector<std::string>;

// Keeps the invocations that reach the list itself.
class RecordingOutline : public BOutlineListView {
public:
	RecordingOutline(BRect frame)
		: BOutlineListView(frame, "BoardList", B_SINGLE_SELECTION_LIST, B_FOLLOW_ALL,
			B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE)
	{}

	void MessageReceived(BMessage* message) override
	{
		if (message->what == kOutlineInvoke)
			fInvoked.push_back(*message);
		else
			BOutlineListView::MessageReceived(message);
	}

	std::vector<BMessage> fInvoked;
};

TEST(OutlineModelTest, ReverseAddUnderKeepsPageOrderAndCollapseHidesOnlyFromTheVisibleList)
{
	// Categories appended, boards inserted under them from the last to the
	// first, as a menu page is read backwards.
	std::vector<std::unique_ptr<BStringItem>> items;
	auto make = [&](const char* label) {
		items.push_back(std::make_unique<BStringItem>(label));
		return items.back().get();
	};
	OutlineModel model;
	BStringItem* news = make("ニュース");
	BStringItem* tech = make("技術");
	model.Add(news);
	model.Add(tech);
	for (const char* board : {"速報3", "速報2", "速報1"})
		model.AddUnder(make(board), news);
	for (const char* board : {"プログラム", "ハード"})
		model.AddUnder(make(board), tech);
	BStringItem* deep = make("深い");
	model.AddUnder(deep, model.FullAt(model.FullIndexOf(tech) + 1));

	const Labels_t all = {
		"ニュース", "速報1", "速報2", "速報3", "技術", "ハード", "深い", "プログラム"};
	EXPECT_EQ(Labels(model.Visible()), all);
	EXPECT_EQ(deep->OutlineLevel(), 2u);
	EXPECT_EQ(model.Superitem(deep), model.FullAt(5));
	EXPECT_EQ(model.CountSubitems(tech, true), 2);
	EXPECT_EQ(model.CountSubitems(tech, false), 3);

	model.Collapse(news);
	EXPECT_EQ(
		Labels(model.Visible()), (Labels_t{"ニュース", "技術", "ハード", "深い", "プログラム"}));
	EXPECT_EQ(model.CountFull(), 8);
	EXPECT_FALSE(model.FullAt(2)->IsItemVisible());

	// A collapsed middle level hides its own subitems, and expanding the
	// top again keeps them hidden.
	model.Collapse(model.FullAt(5));
	model.Collapse(tech);
	model.Expand(tech);
	EXPECT_EQ(Labels(model.Visible()), (Labels_t{"ニュース", "技術", "ハード", "プログラム"}));

	// Removing a category removes exactly it: its boards stay, now under
	// the category before them.
	model.Expand(news);
	model.Expand(model.FullAt(5));
	BListItem* removed = model.Remove(model.FullIndexOf(tech));
	EXPECT_EQ(removed, tech);
	EXPECT_EQ(Labels(model.Visible()),
		(Labels_t{"ニュース", "速報1", "速報2", "速報3", "ハード", "深い", "プログラム"}));
	EXPECT_EQ(model.Superitem(model.FullAt(4)), news);
}

class OutlineListViewTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		fWindow = new ViewsWindow();
		fList = new RecordingOutline(BRect(0, 0, 200, 280));
		fWindow->AddChild(fList);
		for (int c = 0; c < 3; c++) {
			auto* category = new BStringItem(("カテゴリ" + std::to_string(c)).c_str());
			fList->AddItem(category);
			for (int b = 3; b >= 1; b--)
				fList->AddUnder(
					new BStringItem(("板" + std::to_string(c) + std::to_string(b)).c_str()),
					category);
		}
		fList->SetInvocationMessage(new BMessage(kOutlineInvoke));
		fList->SetSelectionMessage(new BMessage(kSelect));
		fList->MakeFocus(true);
	}
	void TearDown() override
	{
		std::vector<BListItem*> items;
		WithLock(fWindow, [&] {
			while (BListItem* item = fList->RemoveItem(int32(0)))
				items.push_back(item);
		});
		CloseWindow(fWindow);
		for (BListItem* item : items)
			delete item;
	}

	BPoint RowPoint(int32 index)
	{
		BPoint point;
		WithLock(fWindow, [&] {
			BRect frame = fList->ItemFrame(index);
			point = BPoint(frame.left + 60, (frame.top + frame.bottom) / 2);
		});
		return point;
	}

	int32 Selection()
	{
		int32 index = -2;
		WithLock(fWindow, [&] { index = fList->CurrentSelection(); });
		return index;
	}

	ViewsWindow* fWindow;
	RecordingOutline* fList;
};

TEST_F(OutlineListViewTest, DoubleClickAndEnterInvokeWithIndexAndSource)
{
	ShowAndSettle(fWindow);
	HeadlessHost::Click(fList, RowPoint(2));
	HeadlessHost::Click(fList, RowPoint(2));
	ASSERT_TRUE(Settle());
	std::vector<BMessage> invoked = fWindow->Received(kOutlineInvoke);
	ASSERT_EQ(invoked.size(), 1u);
	EXPECT_EQ(invoked[0].GetInt32("index", -1), 2);
	EXPECT_EQ(invoked[0].GetPointer("source", nullptr), static_cast<BView*>(fList));
	EXPECT_FALSE(fWindow->Received(kSelect).empty());

	// Enter invokes the selection, at the target set: the list itself.
	WithLock(fWindow, [&] { fList->SetTarget(fList); });
	HeadlessHost::AdvanceClock(2000000);
	const char enter[] = {char(B_ENTER), 0};
	HeadlessHost::KeyDown(enter);
	ASSERT_TRUE(Settle());
	EXPECT_EQ(fWindow->Received(kOutlineInvoke).size(), 1u)
		<< "went to the window instead of the list";
	WithLock(fWindow, [&] {
		ASSERT_EQ(fList->fInvoked.size(), 1u);
		EXPECT_EQ(fList->fInvoked[0].GetInt32("index", -1), 2);
	});
}

TEST_F(OutlineListViewTest, KeyboardMovesTheSelectionAndFoldsTheOutline)
{
	ShowAndSettle(fWindow);
	const char down[] = {char(B_DOWN_ARROW), 0};
	const char up[] = {char(B_UP_ARROW), 0};
	const char left[] = {char(B_LEFT_ARROW), 0};
	const char right[] = {char(B_RIGHT_ARROW), 0};
	const char end[] = {char(B_END), 0};
	const char home[] = {char(B_HOME), 0};
	struct Step {
		const char* key;
		int32 selection;
		int32 visible;
	};
	const Step steps[] = {
		{down, 0, 12}, // nothing selected: the first item
		{down, 1, 12},
		{left, 0, 12}, // on a board: up to its category
		{left, 0, 9}, // on an expanded category: collapse it
		{down, 1, 9}, // the next category
		{up, 0, 9},
		{right, 0, 12}, // expand again
		{end, 11, 12},
		{home, 0, 12},
	};
	for (const auto& [key, selection, visible] : steps) {
		HeadlessHost::KeyDown(key);
		ASSERT_TRUE(Settle());
		EXPECT_EQ(Selection(), selection) << "key " << int(uint8(key[0]));
		WithLock(fWindow, [&] {
			EXPECT_EQ(fList->CountItems(), visible);
			EXPECT_EQ(fList->FullListCountItems(), 12);
		});
	}
}

TEST_F(OutlineListViewTest, LatchTogglesAndHiddenSelectionIsDropped)
{
	ShowAndSettle(fWindow);
	HeadlessHost::Click(fList, RowPoint(2));
	ASSERT_TRUE(Settle());
	EXPECT_EQ(Selection(), 2);

	BPoint latch;
	WithLock(fWindow, [&] {
		BRect rect = fList->LatchRect(0);
		ASSERT_TRUE(rect.IsValid());
		EXPECT_FALSE(fList->LatchRect(1).IsValid()) << "a board has no latch";
		latch = BPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
	});
	HeadlessHost::AdvanceClock(2000000);
	HeadlessHost::Click(fList, latch);
	ASSERT_TRUE(Settle());
	WithLock(fWindow, [&] {
		EXPECT_FALSE(fList->IsExpanded(0));
		EXPECT_EQ(fList->CountItems(), 9);
		EXPECT_EQ(fList->CurrentSelection(), -1) << "a hidden item stays selected";
		EXPECT_FALSE(fList->FullListItemAt(2)->IsSelected());
		EXPECT_EQ(fList->FullListIndexOf(fList->ItemAt(1)), 4);
		fList->Expand(fList->FullListItemAt(0));
		EXPECT_EQ(fList->CountItems(), 12);
	});
}

TEST_F(OutlineListViewTest, SelectedRowIsFilledWithTheDarkenedLowColour)
{
	WithLock(fWindow, [&] { fList->Select(1); });
	ShowAndSettle(fWindow);
	BRect selected, other;
	WithLock(fWindow, [&] {
		selected = fList->ConvertToWindow(fList->ItemFrame(1));
		other = fList->ConvertToWindow(fList->ItemFrame(2));
	});
	rgb_color fill = tint_color(make_color(255, 255, 255), B_HIGHLIGHT_BACKGROUND_TINT);
	// The label covers part of the row; the fill covers most of the rest.
	int32 area = int32((selected.Width() + 1) * (selected.Height() + 1));
	EXPECT_GT(CountPixelsOf(fWindow, selected, fill), area / 2);
	EXPECT_EQ(CountPixelsOf(fWindow, other, fill), 0);
	// The indented label of a board is drawn right of its category's.
	EXPECT_GT(CountPixelsNot(fWindow, selected, fill), 0);
}

} // namespace

// #pragma mark - bulk operations against the one-by-one ones

namespace {

// Everything the two index spaces show of an outline: each item of the full
// list with its level and flags, then the rows shown with their frames and
// selection.
std::vector<std::string> Snapshot(const BOutlineListView& outline)
{
	std::vector<std::string> lines;
	for (int32 i = 0; i < outline.FullListCountItems(); i++) {
		BListItem* item = outline.FullListItemAt(i);
		lines.push_back(std::string("full ") + static_cast<BStringItem*>(item)->Text() + " level "
			+ std::to_string(item->OutlineLevel()) + (item->IsItemVisible() ? " shown" : " hidden")
			+ (item->HasSubitems() ? " latch" : "") + (item->IsSelected() ? " selected" : ""));
	}
	for (int32 i = 0; i < outline.CountItems(); i++) {
		BRect frame = outline.ItemFrame(i);
		lines.push_back(std::string("row ") + static_cast<BStringItem*>(outline.ItemAt(i))->Text()
			+ " " + std::to_string(frame.top) + "-" + std::to_string(frame.bottom));
	}
	lines.push_back("selection " + std::to_string(outline.CurrentSelection()));
	return lines;
}

// A menu-like outline: categories (every third one collapsed) with boards,
// some boards with a collapsed or open level below them.
struct OutlineCopy {
	std::vector<std::unique_ptr<BStringItem>> items;
	BOutlineListView outline{BRect(0, 0, 199, 299), "outline"};

	OutlineCopy()
	{
		for (int c = 0; c < 12; c++) {
			make("カテゴリ" + std::to_string(c), 0, c % 3 != 1);
			for (int b = 0; b < c % 5; b++) {
				make("板" + std::to_string(c) + "-" + std::to_string(b), 1, b != 1);
				if (b % 2 == 1)
					make("下" + std::to_string(c) + "-" + std::to_string(b), 2, true);
			}
		}
	}
	~OutlineCopy() { outline.MakeEmpty(); }

	void make(const std::string& label, uint32 level, bool expanded)
	{
		items.push_back(std::make_unique<BStringItem>(label.c_str(), level, expanded));
	}
};

} // namespace

TEST(OutlineBulkTest, AppendingAndRangeRemovalGiveTheListsOfTheOneByOneOperations)
{
	OutlineCopy bulk, single;
	// Filled from the top (the constant-time append) against filled from
	// the bottom, each insert at the front rebuilding the whole outline.
	for (auto& item : bulk.items)
		ASSERT_TRUE(bulk.outline.AddItem(item.get()));
	for (size_t k = single.items.size(); k-- > 0;)
		ASSERT_TRUE(single.outline.AddItem(single.items[k].get(), 0));
	EXPECT_FALSE(bulk.outline.AddItem(bulk.items[3].get())) << "an item is in the list once";
	ASSERT_EQ(Snapshot(bulk.outline), Snapshot(single.outline));
	ASSERT_GT(bulk.outline.CountItems(), 0);
	EXPECT_LT(bulk.outline.CountItems(), bulk.outline.FullListCountItems()) << "some are hidden";

	// Folding afterwards sees the same outline in both.
	for (OutlineCopy* copy : {&bulk, &single}) {
		copy->outline.Expand(copy->outline.FullListItemAt(4));
		copy->outline.Collapse(copy->outline.FullListItemAt(0));
	}
	ASSERT_EQ(Snapshot(bulk.outline), Snapshot(single.outline));

	// Ranges at the front, in the middle (from inside a subtree, with the
	// selected row) and at the end.
	const struct {
		int32 from, count;
	} ranges[] = {{0, 3}, {5, 7}, {0, 0}, {2, 1}};
	for (const auto& [from, count] : ranges) {
		SCOPED_TRACE(std::to_string(from) + "+" + std::to_string(count));
		for (OutlineCopy* copy : {&bulk, &single})
			copy->outline.Select(copy->outline.CountItems() > 2 ? 2 : 0);
		ASSERT_TRUE(bulk.outline.RemoveItems(from, count));
		for (int32 k = 0; k < count; k++)
			ASSERT_NE(single.outline.RemoveItem(from), nullptr);
		EXPECT_EQ(Snapshot(bulk.outline), Snapshot(single.outline));
	}
	const int32 rest = bulk.outline.FullListCountItems();
	EXPECT_FALSE(bulk.outline.RemoveItems(rest - 1, 2)) << "a range past the end removes nothing";
	ASSERT_TRUE(bulk.outline.RemoveItems(rest - 4, 4));
	for (int32 k = 0; k < 4; k++)
		single.outline.RemoveItem(rest - 4);
	EXPECT_EQ(Snapshot(bulk.outline), Snapshot(single.outline));
	// Removed items keep no latch from the list they left.
	for (auto& item : bulk.items) {
		if (bulk.outline.FullListIndexOf(item.get()) < 0) {
			EXPECT_FALSE(item->HasSubitems()) << item->Text();
		}
	}
}

TEST(OutlineBulkTest, ListRangeRemovalMatchesRemovingOneByOne)
{
	std::vector<std::unique_ptr<BStringItem>> items[2];
	BListView bulk(BRect(0, 0, 199, 299), "bulk", B_MULTIPLE_SELECTION_LIST);
	BListView single(BRect(0, 0, 199, 299), "single", B_MULTIPLE_SELECTION_LIST);
	BListView* lists[2] = {&bulk, &single};
	for (int i = 0; i < 2; i++) {
		for (int k = 0; k < 20; k++) {
			items[i].push_back(std::make_unique<BStringItem>(("項目" + std::to_string(k)).c_str()));
			lists[i]->AddItem(items[i].back().get());
		}
		lists[i]->Select(3, 5);
		lists[i]->Select(12, true);
	}
	auto state = [](const BListView& list) {
		std::vector<std::string> lines;
		for (int32 k = 0; k < list.CountItems(); k++) {
			lines.push_back(std::string(static_cast<BStringItem*>(list.ItemAt(k))->Text())
				+ (list.IsItemSelected(k) ? " selected " : " ")
				+ std::to_string(list.ItemFrame(k).top));
		}
		return lines;
	};
	const struct {
		int32 from, count;
	} ranges[] = {{4, 6}, {0, 1}, {8, 5}};
	for (const auto& [from, count] : ranges) {
		SCOPED_TRACE(std::to_string(from) + "+" + std::to_string(count));
		ASSERT_TRUE(bulk.RemoveItems(from, count));
		for (int32 k = 0; k < count; k++)
			ASSERT_NE(single.RemoveItem(from), nullptr);
		EXPECT_EQ(state(bulk), state(single));
	}
	EXPECT_EQ(bulk.CountItems(), 8);
	EXPECT_FALSE(bulk.RemoveItems(7, 2));
	for (int i = 0; i < 2; i++) {
		for (auto& item : items[i])
			EXPECT_TRUE(lists[i]->HasItem(item.get()) || !item->IsSelected()) << item->Text();
	}
}
