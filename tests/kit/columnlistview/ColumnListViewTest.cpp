// BColumnListView: sort order as rows come in, sorting from the header,
// the saved layout, dragging columns, hiding them from the header menu,
// invocation and the selection colours.

#include "ViewsTestSupport.h"

#include <ColumnListView.h>
#include <InterfacePrivate.h>
#include <Menu.h>
#include <MenuItem.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr uint32 kInvoke = FourCC("MTHL");

// Logical field numbers, which tie a column to its field in each row. They match the positions
// only until a column is moved, so the tests look columns up by field.
enum { kNo, kTitle, kNew, kDat };

// A list shaped like the thread list: number, title, count, a hidden
// zero-width column.
BColumnListView* MakeList(BRect frame = BRect(0, 0, 380, 280))
{
	auto* list = new BColumnListView(frame, "ThreadListView", B_FOLLOW_ALL,
		B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE, B_FANCY_BORDER, false);
	// The numbers after the title are width, minimum and maximum: this column starts at 40 and can
	// grow to 60, limits that the resize and clamp checks below rely on.
	list->AddColumn(new BIntegerColumn("No.", 40, 0, 60, B_ALIGN_LEFT), kNo);
	list->AddColumn(
		new BStringColumn("タイトル", 200, 0, 400, B_TRUNCATE_END, B_ALIGN_LEFT), kTitle);
	list->AddColumn(new BIntegerColumn("新着", 50, 0, 100, B_ALIGN_LEFT), kNew);
	list->AddColumn(new BStringColumn("", 0, 0, 0, B_TRUNCATE_END, B_ALIGN_LEFT), kDat);
	list->SetSelectionMode(B_SINGLE_SELECTION_LIST);
	return list;
}

BRow* MakeRow(int32 number, const char* title, int32 count)
{
	// Each field must have the kind its column expects, and Numbers() casts the kNo field to
	// BIntegerField without checking.
	BRow* row = new BRow(18);
	row->SetField(new BIntegerField(number), kNo);
	row->SetField(new BStringField(title), kTitle);
	row->SetField(new BIntegerField(count), kNew);
	row->SetField(new BStringField((std::to_string(number) + ".dat").c_str()), kDat);
	return row;
}

// The "No." values in display order.
std::vector<int32> Numbers(BColumnListView* list)
{
	std::vector<int32> numbers;
	for (int32 k = 0; k < list->CountRows(); k++)
		numbers.push_back(static_cast<BIntegerField*>(list->RowAt(k)->GetField(kNo))->Value());
	return numbers;
}

void Fill(BColumnListView* list)
{
	// The order of arrival, 3 1 5 2 4, differs from each sorted order tested. The counts 10 and 5
	// appear twice, so a sort by count leaves ties for a second key or the arrival order to
	// settle.
	const struct {
		int32 number;
		const char* title;
		int32 count;
	} rows[] = {
		{3, "いろは", 10},
		{1, "あいう", 5},
		{5, "abc", 10},
		{2, "かきく", 5},
		{4, "ABD", 7},
	};
	for (const auto& [number, title, count] : rows)
		list->AddRow(MakeRow(number, title, count));
}

TEST(ColumnListSortTest, FirstColumnAscendingByDefaultAndLateRowsLandInPlace)
{
	BColumnListView* list = MakeList();
	Fill(list);
	EXPECT_EQ(Numbers(list), (std::vector<int32>{1, 2, 3, 4, 5}));
	// Starts as the opposite of the expected answer, so the check passes only if SortColumnAt()
	// writes it.
	bool ascending = false;
	EXPECT_EQ(list->SortColumnAt(0, &ascending), list->ColumnForField(kNo));
	EXPECT_TRUE(ascending);

	list->AddRow(MakeRow(0, "zero", 1));
	list->AddRow(MakeRow(9, "nine", 1));
	list->AddRow(MakeRow(3, "three again", 1));
	EXPECT_EQ(Numbers(list), (std::vector<int32>{0, 1, 2, 3, 3, 4, 5, 9}));
	// Equal rows keep the order they came in.
	EXPECT_STREQ(
		static_cast<BStringField*>(list->RowAt(4)->GetField(kTitle))->String(), "three again");

	// Two keys: count descending, then number ascending.
	list->SetSortColumn(list->ColumnForField(kNew), false, false);
	// The second argument says whether the key is added or replaces those already set; the third
	// is the direction. With false above and true here, the count stays the first key and the
	// number settles its ties: 3 and 5 (count 10), 4 (7), 1 and 2 (5), then 0, 3 and 9 (1).
	list->SetSortColumn(list->ColumnForField(kNo), true, true);
	EXPECT_EQ(Numbers(list), (std::vector<int32>{3, 5, 4, 1, 2, 0, 3, 9}));

	// A row whose value changes moves to its new place.
	BRow* row = list->RowAt(0);
	// This is number 3 with count 10, the top row. A count of 0 is below the 1s, so under the
	// descending key it belongs last. UpdateRow() follows the change so that the list can place
	// the row again.
	static_cast<BIntegerField*>(row->GetField(kNew))->SetValue(0);
	list->UpdateRow(row);
	EXPECT_EQ(list->RowAt(list->CountRows() - 1), row);
	delete list;
}

TEST(ColumnListStateTest, SavedLayoutAndSortKeysRestoreExactly)
{
	BColumnListView* original = MakeList();
	Fill(original);
	// The layout is changed in every way that is saved: order, a fractional width, a width over
	// the limit, a hidden column and two sort keys with different directions.
	original->MoveColumn(original->ColumnForField(kNew), 0);
	original->ColumnForField(kTitle)->SetWidth(123.5f);
	original->ColumnForField(kNo)->SetWidth(1000); // clamped to its maximum
	original->SetColumnVisible(kTitle, false);
	original->SetSortColumn(original->ColumnForField(kNew), false, false);
	original->SetSortColumn(original->ColumnForField(kTitle), true, true);
	BMessage saved;
	original->SaveState(&saved);

	BColumnListView* restored = MakeList();
	Fill(restored);
	// The list already has its rows and default sort, so loading must replace the keys and also
	// sort the existing rows again.
	restored->LoadState(&saved);
	BMessage again;
	restored->SaveState(&again);

	ASSERT_EQ(restored->CountColumns(), original->CountColumns());
	for (int32 k = 0; k < original->CountColumns(); k++) {
		BColumn* a = original->ColumnAt(k);
		BColumn* b = restored->ColumnAt(k);
		EXPECT_EQ(a->LogicalFieldNum(), b->LogicalFieldNum()) << "position " << k;
		EXPECT_EQ(a->Width(), b->Width()) << "position " << k;
		EXPECT_EQ(a->IsVisible(), b->IsVisible()) << "position " << k;
	}
	EXPECT_EQ(original->ColumnForField(kNo)->Width(), 60);
	ASSERT_EQ(restored->CountSortColumns(), 2);
	for (int32 n = 0; n < 2; n++) {
		// The two flags start out different, so they cannot agree merely because neither call
		// wrote them.
		bool a = false, b = true;
		EXPECT_EQ(original->SortColumnAt(n, &a)->LogicalFieldNum(),
			restored->SortColumnAt(n, &b)->LogicalFieldNum());
		EXPECT_EQ(a, b);
	}
	EXPECT_EQ(Numbers(restored), Numbers(original));

	// The saved message itself, field by field.
	for (const char* name : {"ID", "width", "visible", "sortID", "sortascending"}) {
		type_code type;
		int32 count = 0, countAgain = 0;
		ASSERT_EQ(saved.GetInfo(name, &type, &count), B_OK) << name;
		again.GetInfo(name, &type, &countAgain);
		EXPECT_EQ(count, countAgain) << name;
	}
	// Entries are saved in display order, so the first ID is the column that was moved to the
	// front.
	EXPECT_EQ(saved.GetInt32("ID", -1), kNew);
	EXPECT_TRUE(saved.GetBool("sortingenabled", false));
	delete original;
	delete restored;
}

TEST(ColumnListStateTest, DamagedStateIsSkippedNotObeyed)
{
	BColumnListView* list = MakeList();
	Fill(list);
	// The fields are parallel arrays: the ID, width and visible with the same index describe one
	// column, and sortID and sortascending pair up in the same way. Leaving values out at the end
	// therefore leaves the last entries incomplete.
	BMessage state;
	state.AddInt32("ID", 77); // no such column
	state.AddFloat("width", 10);
	state.AddBool("visible", false);
	state.AddInt32("ID", kTitle);
	state.AddFloat("width", std::nanf("")); // not a width
	state.AddBool("visible", true);
	state.AddInt32("ID", kNew); // no width, no visibility
	state.AddString("sortingenabled", "yes"); // wrong type
	state.AddInt32("sortID", 42);
	state.AddInt32("sortID", kTitle);
	state.AddBool("sortascending", false);
	list->LoadState(&state);

	EXPECT_EQ(list->CountColumns(), 4);
	EXPECT_EQ(list->ColumnAt(1)->LogicalFieldNum(), kTitle);
	EXPECT_EQ(list->ColumnAt(2)->LogicalFieldNum(), kNew);
	// The width MakeList() gave it: the entry with NaN must not touch it.
	EXPECT_EQ(list->ColumnForField(kTitle)->Width(), 200);
	EXPECT_TRUE(list->IsColumnVisible(kNew));
	ASSERT_EQ(list->CountSortColumns(), 1);
	bool ascending = true;
	// The only direction, false, has index 0 and belongs to the unknown key 42. Key kTitle has
	// index 1 and no direction, so it must come out ascending and not inherit its neighbour's
	// false.
	EXPECT_EQ(list->SortColumnAt(0, &ascending)->LogicalFieldNum(), kTitle);
	EXPECT_TRUE(ascending) << "the direction of the key that was skipped";
	delete list;
}

TEST(ColumnListStateTest, SortKeysNamingNoColumnLeaveTheKeysAsTheyAre)
{
	// Otherwise the list would come up unsorted and save no key, and the
	// start after would sort by its default again.
	BColumnListView* list = MakeList();
	Fill(list);
	// Title descending is neither the default sort nor the direction in the message, so any
	// partial use of the message would show.
	list->SetSortColumn(list->ColumnForField(kTitle), false, false);
	BMessage state;
	state.AddBool("sortingenabled", true);
	state.AddInt32("sortID", 42);
	state.AddBool("sortascending", true);
	list->LoadState(&state);
	ASSERT_EQ(list->CountSortColumns(), 1);
	bool ascending = true;
	EXPECT_EQ(list->SortColumnAt(0, &ascending)->LogicalFieldNum(), kTitle);
	EXPECT_FALSE(ascending);
	delete list;
}

// Puts a filled list into a window for tests that need real input and drawing. The window owns the
// list once it is added, so TearDown() closes only the window. The helpers take the window's lock
// for each look at the list, and input is sent without holding it.
class ColumnListViewTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		fWindow = new ViewsWindow();
		fList = MakeList();
		Fill(fList);
		fWindow->AddChild(fList);
		fList->SetInvocationMessage(new BMessage(kInvoke));
	}
	void TearDown() override { CloseWindow(fWindow); }

	// A point in the header over a column's title (or on its right edge).
	BPoint HeaderPoint(int32 field, bool edge = false)
	{
		BPoint point;
		WithLock(fWindow, [&] {
			float left, right;
			fList->GetColumnEdges(fList->ColumnForField(field), &left, &right);
			point = BPoint(edge ? right : (left + right) / 2, fList->HeaderHeight() / 2);
		});
		return point;
	}

	BPoint RowPoint(int32 index)
	{
		// The index is a display position, so the point must be asked for again after a sort or a
		// scroll.
		BPoint point;
		WithLock(fWindow, [&] {
			BRect rect;
			fList->GetRowRect(fList->RowAt(index), &rect);
			point = BPoint(20, (rect.top + rect.bottom) / 2);
		});
		return point;
	}

	void ClickHeader(int32 field, bool shift = false)
	{
		// Moves the clock on so that two clicks on the same title count as separate clicks and not
		// as a double-click.
		HeadlessHost::AdvanceClock(2000000);
		set_current_modifiers(shift ? uint32(B_SHIFT_KEY) : 0u);
		HeadlessHost::Click(fList->HeaderView(), HeaderPoint(field));
		// The modifiers are global state; left set, they would turn the next plain click into a
		// shift-click.
		set_current_modifiers(0);
		ASSERT_TRUE(Settle());
	}

	std::vector<int32> Order()
	{
		std::vector<int32> numbers;
		WithLock(fWindow, [&] { numbers = Numbers(fList); });
		return numbers;
	}

	ViewsWindow* fWindow;
	BColumnListView* fList;
};

TEST_F(ColumnListViewTest, HeaderClicksSortReverseAndAddKeys)
{
	ShowAndSettle(fWindow);
	ClickHeader(kTitle);
	// Titles: ASCII letters fold case, then kana in code point order.
	EXPECT_EQ(Order(), (std::vector<int32>{5, 4, 1, 3, 2}));
	// A second click on the same title keeps the key and turns its direction round, which gives
	// the previous order backwards.
	ClickHeader(kTitle);
	EXPECT_EQ(Order(), (std::vector<int32>{2, 3, 1, 4, 5}));

	ClickHeader(kNew);
	// A plain click on another title drops the title key and starts ascending. Ties fall back to
	// the order in which the rows were added, not to the order last shown: 1 came before 2 and 3
	// before 5, though 2 was above 1 until this click.
	EXPECT_EQ(Order(), (std::vector<int32>{1, 2, 4, 3, 5}));
	ClickHeader(kNo, true);
	ClickHeader(kNo, true); // the second shift-click reverses that key
	// Count ascending stays the first key, and the number, now descending, settles the ties: 2 1
	// (count 5), 4 (7), 5 3 (10).
	EXPECT_EQ(Order(), (std::vector<int32>{2, 1, 4, 5, 3}));
	WithLock(fWindow, [&] {
		ASSERT_EQ(fList->CountSortColumns(), 2);
		bool ascending = true;
		EXPECT_EQ(fList->SortColumnAt(1, &ascending)->LogicalFieldNum(), kNo);
		EXPECT_FALSE(ascending);
	});
}

TEST_F(ColumnListViewTest, DraggingResizesAndMovesColumns)
{
	ShowAndSettle(fWindow);
	BView* header = fList->HeaderView();
	BPoint edge = HeaderPoint(kNo, true);
	HeadlessHost::MouseDown(header, edge);
	HeadlessHost::MouseMove(header, edge + BPoint(10, 0));
	// Offsets count from where the button went down, not from the last move: 40 + 15 gives 55,
	// whereas adding up both moves would give 65.
	HeadlessHost::MouseMove(header, edge + BPoint(15, 0));
	HeadlessHost::MouseUp(header, edge + BPoint(15, 0));
	ASSERT_TRUE(Settle());
	WithLock(fWindow, [&] { EXPECT_EQ(fList->ColumnForField(kNo)->Width(), 55); });

	// Past its maximum the column stops growing.
	edge = HeaderPoint(kNo, true);
	HeadlessHost::MouseDown(header, edge);
	// This asks for 55 + 80 = 135, far beyond the maximum of 60.
	HeadlessHost::MouseMove(header, edge + BPoint(80, 0));
	HeadlessHost::MouseUp(header, edge + BPoint(80, 0));
	ASSERT_TRUE(Settle());
	WithLock(fWindow, [&] { EXPECT_EQ(fList->ColumnForField(kNo)->Width(), 60); });

	// Drag "新着" over the left half of "No.": it moves in front.
	BPoint title = HeaderPoint(kNew);
	// The column is now 60 wide, so its middle is at 30 and the target at 20, inside the left
	// half.
	BPoint target = HeaderPoint(kNo) - BPoint(10, 0);
	HeadlessHost::MouseDown(header, title);
	HeadlessHost::MouseMove(header, BPoint((title.x + target.x) / 2, title.y));
	HeadlessHost::MouseMove(header, target);
	HeadlessHost::MouseUp(header, target);
	ASSERT_TRUE(Settle());
	WithLock(fWindow, [&] {
		EXPECT_EQ(fList->ColumnAt(0)->LogicalFieldNum(), kNew);
		EXPECT_EQ(fList->ColumnAt(1)->LogicalFieldNum(), kNo);
		// A move is no click: the sort stays.
		EXPECT_EQ(fList->SortColumnAt(0)->LogicalFieldNum(), kNo);
	});
}

TEST_F(ColumnListViewTest, HeaderMenuHidesAndShowsColumns)
{
	ShowAndSettle(fWindow);
	HeadlessHost::Click(fList->HeaderView(), HeaderPoint(kTitle), B_SECONDARY_MOUSE_BUTTON);
	BWindow* menu = HeadlessHost::OpenMenuWindow();
	ASSERT_NE(menu, nullptr);
	ASSERT_TRUE(Settle());
	// The items: one per named column, marked while shown.
	BView* menuView = nullptr;
	BPoint titleItem;
	WithLock(menu, [&] {
		menuView = menu->ChildAt(0);
		ASSERT_NE(menuView, nullptr);
		BMenu* items = dynamic_cast<BMenu*>(menuView);
		ASSERT_NE(items, nullptr);
		// There are four columns but three items, as kDat gets none. Item 1 is therefore still the
		// title column.
		ASSERT_EQ(items->CountItems(), 3);
		EXPECT_STREQ(items->ItemAt(1)->Label(), "タイトル");
		EXPECT_TRUE(items->ItemAt(1)->IsMarked());
		BRect frame = items->ItemAt(1)->Frame();
		// Item frames are in the menu's own coordinates, and the menu is the view clicked below,
		// so no conversion is needed.
		titleItem = BPoint((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
	});
	HeadlessHost::Click(menuView, titleItem);
	ASSERT_TRUE(Settle());
	WithLock(fWindow, [&] {
		EXPECT_FALSE(fList->IsColumnVisible(kTitle));
		float left, right;
		EXPECT_FALSE(fList->GetColumnEdges(fList->ColumnForField(kTitle), &left, &right));
		fList->GetColumnEdges(fList->ColumnForField(kNew), &left, &right);
		// 40 is the width of "No."; with the title still shown, the edge would be at 240.
		EXPECT_EQ(left, 40) << "the next column takes the hidden one's place";
	});
}

TEST_F(ColumnListViewTest, DoubleClickAndEnterInvokeAndFocusRowSelects)
{
	ShowAndSettle(fWindow);
	HeadlessHost::Click(fList->RowAreaView(), RowPoint(2));
	// No clock advance between the two clicks, so they make one double-click and send exactly one
	// message.
	HeadlessHost::Click(fList->RowAreaView(), RowPoint(2));
	ASSERT_TRUE(Settle());
	std::vector<BMessage> invoked = fWindow->Received(kInvoke);
	ASSERT_EQ(invoked.size(), 1u);
	EXPECT_EQ(invoked[0].GetPointer("source", nullptr), static_cast<BView*>(fList));
	WithLock(fWindow, [&] {
		EXPECT_EQ(fWindow->CurrentFocus(), fList) << "the list itself has the focus";
		EXPECT_EQ(fList->CurrentSelection(), fList->RowAt(2));
		// Passing a row asks for the selected row after it; nullptr means that row 2 was the only
		// one.
		EXPECT_EQ(fList->CurrentSelection(fList->RowAt(2)), nullptr);

		// Many rows, then the focus row far down: selected and in view.
		for (int32 k = 10; k < 60; k++)
			fList->AddRow(MakeRow(k, "more", 1));
		// Sorted by number, 1 to 5 fill positions 0 to 4 and 10 to 59 follow, so position 50 holds
		// number 55. In single selection mode, selecting it must release row 2.
		fList->SetFocusRow(fList->RowAt(50), true);
		fList->ScrollTo(fList->RowAt(50));
		EXPECT_EQ(fList->CurrentSelection(), fList->RowAt(50));
		EXPECT_FALSE(fList->RowAt(2)->IsSelected());
		BRect rect;
		fList->GetRowRect(fList->RowAt(50), &rect);
		EXPECT_TRUE(fList->RowAreaView()->Bounds().Contains(rect));
	});
	HeadlessHost::AdvanceClock(2000000);
	const char enter[] = {char(B_ENTER), 0};
	const char down[] = {char(B_DOWN_ARROW), 0};
	// Keys go to the focused view, which is the list. Down moves the selection from 50 to 51 and
	// Enter invokes that row, so the total of two messages includes the earlier double-click.
	HeadlessHost::KeyDown(down);
	HeadlessHost::KeyDown(enter);
	ASSERT_TRUE(Settle());
	EXPECT_EQ(fWindow->Received(kInvoke).size(), 2u);
	WithLock(fWindow, [&] { EXPECT_EQ(fList->CurrentSelection(), fList->RowAt(51)); });
}

TEST_F(ColumnListViewTest, RowsUseTheColoursSet)
{
	WithLock(fWindow, [&] {
		fList->SetColor(B_COLOR_BACKGROUND, make_color(255, 255, 255));
		fList->SetColor(B_COLOR_SELECTION, make_color(152, 152, 152));
		fList->SetFocusRow(1, true);
	});
	ShowAndSettle(fWindow);
	BRect selected, other;
	WithLock(fWindow, [&] {
		BRect rect;
		fList->GetRowRect(fList->RowAt(1), &rect);
		selected = fList->RowAreaView()->ConvertToWindow(rect.InsetByCopy(1, 1));
		fList->GetRowRect(fList->RowAt(3), &rect);
		other = fList->RowAreaView()->ConvertToWindow(rect);
		// Both rectangles end at the same x, so the one area computed below serves as the measure
		// for both rows.
		selected.right = other.right = fList->RowAreaView()->ConvertToWindow(BPoint(300, 0)).x;
	});
	// BRect edges are inclusive: from 0 to 9 the width is 9 but ten pixels are covered, hence the
	// + 1.
	int32 area = int32((selected.Width() + 1) * (selected.Height() + 1));
	// Two thirds and not all, because the text is drawn over the colour.
	EXPECT_GT(CountPixelsOf(fWindow, selected, make_color(152, 152, 152)), area * 2 / 3);
	EXPECT_GT(CountPixelsOf(fWindow, other, make_color(255, 255, 255)), area * 2 / 3);
	// (Antialiased text may hit that grey on a pixel or two.)
	EXPECT_LT(CountPixelsOf(fWindow, other, make_color(152, 152, 152)), area / 50);
}

// The focused list of a window that loses and regains the activation
// shows its selection in the colour of each state.
TEST_F(ColumnListViewTest, AFocusedListFollowsItsWindowsActivation)
{
	WithLock(fWindow, [&] {
		fList->SetSelectionMode(B_MULTIPLE_SELECTION_LIST);
		fList->SetColor(B_COLOR_SELECTION, make_color(152, 152, 152));
		fList->SetColor(B_COLOR_NON_FOCUS_SELECTION, make_color(200, 200, 200));
		fList->AddToSelection(fList->RowAt(1));
		// Focus is set before the window is shown, so that the first check sees a focused list in
		// an active window. Only the activation changes after that.
		fList->MakeFocus(true);
	});
	ShowAndSettle(fWindow);
	BRect selected;
	WithLock(fWindow, [&] {
		BRect rect;
		fList->GetRowRect(fList->RowAt(1), &rect);
		selected = fList->RowAreaView()->ConvertToWindow(rect.InsetByCopy(1, 1));
		selected.right = fList->RowAreaView()->ConvertToWindow(BPoint(300, 0)).x;
	});
	int32 area = int32((selected.Width() + 1) * (selected.Height() + 1));
	EXPECT_GT(CountPixelsOf(fWindow, selected, make_color(152, 152, 152)), area * 2 / 3);

	// Showing a second window takes the activation away. The list remains its own window's focus
	// view, yet its selection must change to the non-focus colour.
	auto* other = new ViewsWindow();
	ShowAndSettle(other);
	WithLock(fWindow, [&] { ASSERT_FALSE(fWindow->IsActive()); });
	EXPECT_GT(CountPixelsOf(fWindow, selected, make_color(200, 200, 200)), area * 2 / 3);

	fWindow->Activate();
	ASSERT_TRUE(Settle());
	WithLock(fWindow, [&] { ASSERT_TRUE(fWindow->IsActive()); });
	EXPECT_GT(CountPixelsOf(fWindow, selected, make_color(152, 152, 152)), area * 2 / 3);
	// The fixture closes only fWindow, so this test closes the window it made.
	CloseWindow(other);
}

} // namespace
