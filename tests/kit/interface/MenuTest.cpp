// Menus: bar menus, shortcuts, MenusBeginning, pop-up Go() and menu fields.

#include "InterfaceTestSupport.h"

#include <AppDefs.h>
#include <Menu.h>
#include <MenuBar.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <OS.h>
#include <PopUpMenu.h>

#include <atomic>
#include <thread>

namespace {

// Has a bar with three menus, 0 file, 1 edit and 2 view, whose item indexes the tests rely on. The
// member pointers are only for lookup: the bar owns the menus and the window owns the bar.
class MenuWindowUnderTest : public RecordingWindow {
public:
	MenuWindowUnderTest() : RecordingWindow(BRect(100, 100, 499, 399), "menus", B_DOCUMENT_WINDOW)
	{
		bar = new BMenuBar(Bounds(), "bar");
		file = new BMenu("ファイル");
		file->AddItem(new BMenuItem("新規ウインドウ", new BMessage(FourCC("MNEW")), 'N'));
		file->AddSeparatorItem();
		// Ends up at index 2, since the separator takes index 1.
		offline = new BMenuItem("オフライン", new BMessage(FourCC("MOFF")));
		file->AddItem(offline);
		bar->AddItem(file);
		edit = new BMenu("編集");
		copy = new BMenuItem("コピー", new BMessage(B_COPY), 'C');
		edit->AddItem(copy);
		reload =
			new BMenuItem("再読込", new BMessage(FourCC("MTRF")), 'R', B_SHIFT_KEY | B_COMMAND_KEY);
		edit->AddItem(reload);
		// Shares the letter R with reload above; only the Shift bit tells the two shortcuts apart.
		plainReload = new BMenuItem("スレ再読込", new BMessage(FourCC("MRFR")), 'R');
		edit->AddItem(plainReload);
		edit->AddItem(new BMenuItem("全てを展開", new BMessage(FourCC("MBEA")), '+'));
		edit->AddItem(new BMenuItem("全てを省略", new BMessage(FourCC("MBCA")), '-'));
		bar->AddItem(edit);
		BMenu* view = new BMenu("表示");
		sizes = new BMenu("文字の大きさ");
		sizes->SetRadioMode(true);
		for (const char* label : {"小", "中", "大"})
			sizes->AddItem(new BMenuItem(label, new BMessage(FourCC("SIZE"))));
		// Marks the middle size, so that a later choice has a mark to take away.
		sizes->ItemAt(1)->SetMarked(true);
		view->AddItem(sizes);
		bar->AddItem(view);
		AddChild(bar);
	}
	void MenusBeginning() override
	{
		beginnings++;
		// The edit items follow the state at the moment a menu opens.
		copy->SetEnabled(copyEnabled.load());
	}
	void MenusEnded() override { endings++; }

	BMenuBar* bar;
	BMenu* file;
	BMenu* edit;
	BMenuItem* offline;
	BMenuItem* copy;
	BMenuItem* reload;
	BMenuItem* plainReload;
	BMenu* sizes;
	std::atomic<int> beginnings{0};
	std::atomic<int> endings{0};
	// Written by the test thread and read by the window thread in MenusBeginning(), hence atomic.
	std::atomic<bool> copyEnabled{true};
};

struct MenuFixture : ::testing::Test {
	void SetUp() override
	{
		window = new MenuWindowUnderTest;
		ShowAndSettle(window);
	}
	void TearDown() override { CloseWindow(window); }

	// Clicks the bar title at index and answers the menu window.
	BWindow* OpenBarMenu(int32 index)
	{
		BRect frame;
		// The frame is read under the lock, but the click is sent after it is released, because
		// the window needs its lock to handle the click.
		WithLock(window, [&] { frame = window->bar->ItemAt(index)->Frame(); });
		HeadlessHost::Click(window->bar, BPoint(frame.left + 4, frame.top + 4));
		EXPECT_TRUE(Settle());
		return HeadlessHost::OpenMenuWindow();
	}
	void ClickItem(BMenu* menu, int32 index)
	{
		BRect frame;
		// An open menu sits in a window of its own with its own lock, so the item frame is read
		// under that one. The pointer is null when the menu is closed.
		BWindow* menuWindow = menu->Window();
		ASSERT_NE(menuWindow, nullptr);
		WithLock(menuWindow, [&] { frame = menu->ItemAt(index)->Frame(); });
		HeadlessHost::Click(menu, BPoint(frame.left + 10, frame.top + frame.Height() / 2));
		ASSERT_TRUE(Settle());
	}

	MenuWindowUnderTest* window;
};

TEST_F(MenuFixture, ChoosingAnItemDeliversItsMessageWithSourceAndIndexToTheWindow)
{
	BWindow* menuWindow = OpenBarMenu(0);
	ASSERT_NE(menuWindow, nullptr);
	EXPECT_EQ(window->beginnings, 1);
	ClickItem(window->file, 2);
	auto received = window->Received(FourCC("MOFF"));
	ASSERT_EQ(received.size(), 1u);
	EXPECT_EQ(received[0].GetPointer("source"), window->offline);
	EXPECT_EQ(received[0].GetInt32("index", -1), 2);
	EXPECT_GT(received[0].GetInt64("when", 0), 0);
	EXPECT_EQ(HeadlessHost::OpenMenuWindow(0), nullptr) << "the menu closed";
	EXPECT_EQ(window->endings, 1);
	WithLock(window, [&] { EXPECT_EQ(window->file->Window(), nullptr); });
}

TEST_F(MenuFixture, MenusBeginningRunsBeforeTheMenuOpensAndDisabledItemsStayQuiet)
{
	// Set before the menu opens, because MenusBeginning() copies it to the item just then.
	window->copyEnabled = false;
	ASSERT_NE(OpenBarMenu(1), nullptr);
	WithLock(window->edit->Window(), [&] { EXPECT_FALSE(window->copy->IsEnabled()); });
	ClickItem(window->edit, 0);
	EXPECT_TRUE(window->Received(B_COPY).empty());
	EXPECT_NE(HeadlessHost::OpenMenuWindow(0), nullptr)
		<< "a disabled item does not close the menu";
	// Escape closes what the click left open, and still no message may arrive.
	HeadlessHost::KeyDown("\x1b");
	ASSERT_TRUE(Settle());
	EXPECT_EQ(HeadlessHost::OpenMenuWindow(0), nullptr);
	EXPECT_TRUE(window->Received(B_COPY).empty());
}

TEST_F(MenuFixture, ShortcutsUseCtrlAndShiftCtrlAndSeeMenusBeginning)
{
	const uint32 ctrl = B_COMMAND_KEY | B_CONTROL_KEY;
	struct Case {
		const char* key;
		uint32 modifiers;
		uint32 expected;
	};
	const Case cases[] = {
		{"n", ctrl, FourCC("MNEW")},
		{"r", ctrl, FourCC("MRFR")},
		{"R", ctrl | B_SHIFT_KEY, FourCC("MTRF")},
		{"c", ctrl, B_COPY},
		// '+' needs Shift on US and JIS layouts; the keypad's does not.
		{"+", ctrl | B_SHIFT_KEY, FourCC("MBEA")},
		{"+", ctrl, FourCC("MBEA")},
		{"-", ctrl, FourCC("MBCA")},
	};
	for (const auto& [key, mods, expected] : cases) {
		// Counted before and after, because MBEA is expected twice in the table.
		size_t before = window->Received(expected).size();
		HeadlessHost::KeyDown(key, mods);
		ASSERT_TRUE(Settle());
		EXPECT_EQ(window->Received(expected).size(), before + 1) << key;
	}
	EXPECT_EQ(window->Received(FourCC("MRFR")).size(), 1u) << "Shift+Ctrl+R is not Ctrl+R";
	// One call per shortcut: the table has seven rows.
	EXPECT_EQ(window->beginnings, 7);
	// Shift with a character that has no Shift of its own is still Shift.
	HeadlessHost::KeyDown("r", ctrl | B_SHIFT_KEY);
	ASSERT_TRUE(Settle());
	EXPECT_EQ(window->Received(FourCC("MTRF")).size(), 2u);
	EXPECT_EQ(window->Received(FourCC("MRFR")).size(), 1u);
	window->beginnings = 7;
	// Disabled in MenusBeginning: the shortcut does nothing.
	window->copyEnabled = false;
	HeadlessHost::KeyDown("c", ctrl);
	ASSERT_TRUE(Settle());
	// The one copy comes from the table above, when the item was still enabled.
	EXPECT_EQ(window->Received(B_COPY).size(), 1u);
	// A plain key is not a shortcut.
	HeadlessHost::KeyDown("n");
	ASSERT_TRUE(Settle());
	EXPECT_EQ(window->Received(FourCC("MNEW")).size(), 1u);
}

TEST_F(MenuFixture, SubmenusCascadeInTheirOwnWindowsAndRadioItemsMarkWhenChosen)
{
	BWindow* first = OpenBarMenu(2);
	ASSERT_NE(first, nullptr);
	BMenu* view = window->bar->SubmenuAt(2);
	BRect itemFrame;
	WithLock(first, [&] { itemFrame = view->ItemAt(0)->Frame(); });
	// Pointing at the item opens its submenu beside it.
	HeadlessHost::MouseMove(view, BPoint(itemFrame.left + 10, itemFrame.top + 4));
	ASSERT_TRUE(Settle());
	BWindow* second = HeadlessHost::OpenMenuWindow();
	ASSERT_NE(second, nullptr);
	EXPECT_NE(second, first);
	EXPECT_EQ(window->sizes->Window(), second);
	// The submenu may overlap its parent's right edge by up to 4 pixels.
	WithLock(second, [&] { EXPECT_GE(second->Frame().left, first->Frame().right - 4); });
	ClickItem(window->sizes, 2);
	auto received = window->Received(FourCC("SIZE"));
	ASSERT_EQ(received.size(), 1u);
	// The index counts within the submenu that holds the item, not in the menu above it.
	EXPECT_EQ(received[0].GetInt32("index", -1), 2);
	EXPECT_EQ(HeadlessHost::OpenMenuWindow(0), nullptr) << "every level closed";
	WithLock(window, [&] {
		EXPECT_TRUE(window->sizes->ItemAt(2)->IsMarked());
		EXPECT_FALSE(window->sizes->ItemAt(1)->IsMarked());
	});
}

TEST_F(MenuFixture, ClickOutsideClosesTheMenuWithoutChoosing)
{
	ASSERT_NE(OpenBarMenu(0), nullptr);
	// Lies outside the window, which ends at (499, 399), so no item and no bar title gets the
	// click.
	HeadlessHost::ClickAt(BPoint(900, 700));
	ASSERT_TRUE(Settle());
	EXPECT_EQ(HeadlessHost::OpenMenuWindow(0), nullptr);
	EXPECT_TRUE(window->Received(FourCC("MOFF")).empty());
	EXPECT_EQ(window->endings, 1);
}

// A view that opens a pop-up menu synchronously from MouseDown.
class PopUpView : public BView {
public:
	PopUpView() : BView(BRect(0, 100, 399, 299), "popup-owner", B_FOLLOW_NONE, 0)
	{
		menu = new BPopUpMenu("Zozo Poper", false, false);
		menu->AddItem(new BMenuItem("コピー", new BMessage(FourCC("PCPY"))));
		menu->AddItem(new BMenuItem("ブラウザで開く", new BMessage(FourCC("PWEB"))));
	}
	// The pop-up is never added to a menu or a bar, so the view has to delete it.
	~PopUpView() override { delete menu; }
	void MouseDown(BPoint where) override
	{
		// Blocks the window thread until a choice or a cancel. Go() takes a screen point, here 5
		// to the left of the pointer and 10 above it.
		BMenuItem* item = menu->Go(ConvertToScreen(where - BPoint(5, 10)), true);
		chosen = item;
		// Raised only after Go() is back, so 0 shows that it still blocks.
		returned++;
	}
	BPopUpMenu* menu;
	BMenuItem* chosen = nullptr;
	int returned = 0;
};

TEST_F(MenuFixture, PopUpGoBlocksItsCallerAndAnswersTheChosenItem)
{
	auto* owner = new PopUpView;
	WithLock(window, [&] { window->AddChild(owner); });
	ASSERT_TRUE(Settle());
	HeadlessHost::Click(owner, BPoint(50, 50));
	BWindow* menuWindow = HeadlessHost::OpenMenuWindow();
	ASSERT_NE(menuWindow, nullptr);
	// The owner's thread is inside Go(): its lock is held.
	EXPECT_NE(window->LockWithTimeout(100000), B_OK);
	EXPECT_EQ(owner->returned, 0);
	// The menu window runs on its own thread, so it can take the click while the owner is blocked.
	ClickItem(owner->menu, 1);
	ASSERT_TRUE(Settle());
	WithLock(window, [&] {
		EXPECT_EQ(owner->returned, 1);
		EXPECT_EQ(owner->chosen, owner->menu->ItemAt(1));
	});
	// deliversMessage: the item's message went to the window that opened it.
	auto received = window->Received(FourCC("PWEB"));
	ASSERT_EQ(received.size(), 1u);
	EXPECT_EQ(received[0].GetInt32("index", -1), 1);

	// Escape answers nullptr.
	HeadlessHost::Click(owner, BPoint(60, 50));
	ASSERT_NE(HeadlessHost::OpenMenuWindow(), nullptr);
	HeadlessHost::KeyDown("\x1b");
	ASSERT_TRUE(Settle());
	WithLock(window, [&] {
		EXPECT_EQ(owner->returned, 2);
		// chosen held the item of the first round, so null shows that the second Go() really wrote
		// it.
		EXPECT_EQ(owner->chosen, nullptr);
	});
}

TEST_F(MenuFixture, MenuFieldMarksTheChosenItemAndShowsItsLabel)
{
	auto* menu = new BPopUpMenu("BBSName");
	const char* names[] = {"2ch", "BBSPINK", "まちBBS"};
	for (const char* name : names)
		menu->AddItem(new BMenuItem(name, new BMessage(FourCC("BBSC"))));
	menu->ItemAt(0)->SetMarked(true);
	auto* field = new BMenuField(BRect(1, 100, 250, 119), "bbs", "", menu);
	WithLock(window, [&] {
		window->AddChild(field);
		field->SetDivider(0);
		menu->SetTargetForItems(field->Parent());
	});
	ASSERT_TRUE(Settle());
	HeadlessHost::Click(field, BPoint(20, 10));
	ASSERT_NE(HeadlessHost::OpenMenuWindow(), nullptr);
	// Keyboard: down twice and Enter chooses the third item.
	HeadlessHost::KeyDown("\x1f");
	// The first press lands on the first item, so three presses reach index 2.
	HeadlessHost::KeyDown("\x1f");
	HeadlessHost::KeyDown("\x1f");
	HeadlessHost::KeyDown("\n");
	ASSERT_TRUE(Settle());
	WithLock(window, [&] {
		EXPECT_EQ(menu->FindMarked(), menu->ItemAt(2));
		EXPECT_FALSE(menu->ItemAt(0)->IsMarked());
	});
	EXPECT_EQ(window->Received(FourCC("BBSC")).size(), 1u);
	EXPECT_EQ(window->Received(FourCC("BBSC"))[0].GetPointer("source"), menu->ItemAt(2));
}

TEST(MenuModel, FindItemSearchesSubmenusAndItemsOwnTheirSubmenus)
{
	// The model works without a window. root lives on the stack and takes its items and submenus
	// with it when it goes.
	BMenu root("root");
	auto* sub = new BMenu("お気に入り");
	sub->AddItem(new BMenuItem("板", new BMessage(FourCC("Book"))));
	root.AddItem(new BMenuItem("トップ", new BMessage(FourCC("TOP "))));
	root.AddItem(sub);
	EXPECT_EQ(root.FindItem("板"), sub->ItemAt(0));
	EXPECT_EQ(root.FindItem(uint32(FourCC("Book"))), sub->ItemAt(0));
	EXPECT_STREQ(root.ItemAt(1)->Label(), "お気に入り");
	EXPECT_EQ(sub->Supermenu(), &root);
	// A submenu's index is that of the item that holds it: 0 is the plain item, 1 the submenu.
	EXPECT_EQ(root.IndexOf(sub), 1);
	// The cast picks the overload that takes an index, since a bare 0 could also mean a null
	// pointer.
	BMenuItem* removed = root.RemoveItem(int32(0));
	ASSERT_NE(removed, nullptr);
	EXPECT_EQ(removed->Menu(), nullptr);
	// RemoveItem() hands the item back to the caller, who must delete it.
	delete removed;
	EXPECT_EQ(root.CountItems(), 1);
	// The submenu's item moved from index 1 to 0 with the removal.
	root.ItemAt(0)->SetEnabled(false);
	EXPECT_FALSE(sub->ItemAt(0)->IsEnabled()) << "a disabled superitem disables its menu";
}

// #pragma mark - a window that goes away with its menus open

// Probe items record draws, and draws after any probe item was freed (the
// items of one window are freed together, so such a draw reads freed memory).
std::atomic<int> sProbeDraws{0};
std::atomic<int> sLateDraws{0};
std::atomic<bool> sProbesFreed{false};

class ProbeItem : public BMenuItem {
public:
	ProbeItem(const char* label) : BMenuItem(label, new BMessage(FourCC("PRBE"))) {}
	~ProbeItem() override { sProbesFreed = true; }
	void Draw() override
	{
		// The counters are globals, so recording a late draw reads nothing from the freed item
		// itself.
		sProbeDraws++;
		if (sProbesFreed.load())
			sLateDraws++;
		BMenuItem::Draw();
	}
};

BPopUpMenu* ProbeMenu(const char* name)
{
	auto* menu = new BPopUpMenu(name, true, false);
	menu->AddItem(new ProbeItem("一"));
	menu->AddItem(new ProbeItem("二"));
	return menu;
}

// A view that owns a pop-up and opens it from MouseDown: asynchronously,
// or synchronously (blocking its window) when sync is set.
class ContextView : public BView {
public:
	ContextView(BRect frame, bool sync)
		: BView(frame, "context", B_FOLLOW_NONE, B_WILL_DRAW), menu(ProbeMenu("context")),
		  fSync(sync)
	{}
	~ContextView() override { delete menu; }
	void MouseDown(BPoint where) override
	{
		// An asynchronous Go() returns at once with no choice, so its result counts only in the
		// synchronous case. The window stays free to handle messages meanwhile.
		BMenuItem* item = menu->Go(ConvertToScreen(where), false, false, !fSync);
		if (fSync)
			syncAnswer = item == nullptr ? 0 : 1;
	}
	BPopUpMenu* menu;
	// Static, so the test can still read it after the view is gone. -1 means that no synchronous
	// Go() has returned, 0 that nothing was chosen and 1 that an item was.
	static inline std::atomic<int> syncAnswer{-1};

private:
	bool fSync;
};

// Counts its menus still shown in a menu window when its destructor runs:
// by then every menu must have been let go.
class QuittingWindow : public BWindow {
public:
	explicit QuittingWindow(bool syncContext = false)
		: BWindow(BRect(100, 100, 499, 399), "quitting", B_DOCUMENT_WINDOW, 0)
	{
		bar = new BMenuBar(Bounds(), "bar");
		file = new BMenu("ファイル");
		file->AddItem(new ProbeItem("開く"));
		recent = new BMenu("最近のスレ");
		recent->AddItem(new ProbeItem("スレ一"));
		recent->AddItem(new ProbeItem("スレ二"));
		file->AddItem(recent);
		bar->AddItem(file);
		AddChild(bar);
		field = new BMenuField(BRect(10, 40, 200, 60), "field", "", ProbeMenu("板"));
		field->SetDivider(0);
		AddChild(field);
		context = new ContextView(BRect(10, 100, 300, 280), syncContext);
		AddChild(context);
	}
	// This body runs before the base class destroys the views, so the menu pointers are still
	// valid. The quit must have closed the menus by now, which makes held 0; each menu still in a
	// window adds one.
	~QuittingWindow() override
	{
		int held = 0;
		for (BMenu* menu : {file, recent, field->Menu(), static_cast<BMenu*>(context->menu)})
			held += menu->Window() != nullptr;
		heldAtDestruction = held;
	}
	BMenuBar* bar;
	BMenu* file;
	BMenu* recent;
	BMenuField* field;
	ContextView* context;
	// Static, because it is written while the window dies and read after that. -1 shows that the
	// destructor has not run.
	static inline std::atomic<int> heldAtDestruction{-1};
};

// There is no TearDown(): each test closes the window itself, and window must not be used
// afterwards.
struct MenuTeardown : ::testing::Test {
	void SetUp() override
	{
		// These are shared by the tests, so one test's frees and draws must not leak into the
		// next.
		sProbeDraws = 0;
		sLateDraws = 0;
		sProbesFreed = false;
		QuittingWindow::heldAtDestruction = -1;
		ContextView::syncAnswer = -1;
		// UsesSyncContext() is virtual and called from SetUp(), not from a constructor, so a
		// derived fixture's answer is used.
		window = new QuittingWindow(UsesSyncContext());
		ShowAndSettle(window);
	}
	virtual bool UsesSyncContext() const { return false; }

	// The menus are on screen and drawn before the window goes.
	void ExpectMenusShown(size_t levels)
	{
		ASSERT_TRUE(Settle());
		// One window per open level plus the quitting window itself: a bar menu with an open
		// submenu gives 2 + 1 = 3.
		EXPECT_EQ(HeadlessHost::Windows().size(), levels + 1);
		// Without a first draw, the later check for zero late draws would prove nothing.
		EXPECT_GT(sProbeDraws.load(), 0);
	}
	// After the window is gone: no menu window left, no probe drawn late.
	void ExpectAllGone(bool windowTracksMenus = true)
	{
		ASSERT_TRUE(Settle());
		EXPECT_EQ(HeadlessHost::FindWindow("quitting", 0), nullptr);
		EXPECT_EQ(HeadlessHost::OpenMenuWindow(0), nullptr);
		// A menu run by a foreign thread may still be in its window when the destructor counts, so
		// that case skips the count.
		if (windowTracksMenus) {
			EXPECT_EQ(QuittingWindow::heldAtDestruction.load(), 0);
		}
		// Proves that the items really went away, so the zero below is about freed items.
		EXPECT_TRUE(sProbesFreed.load());
		EXPECT_EQ(sLateDraws.load(), 0);
	}
	void QuitFromOwnThread()
	{
		// Posted rather than called, so the window's own thread does the quitting; CloseWindow()
		// does it from the test thread.
		BMessenger(window).SendMessage(B_QUIT_REQUESTED);
		ASSERT_TRUE(Settle());
	}

	QuittingWindow* window;
};

TEST_F(MenuTeardown, QuittingClosesCascadedBarMenusBeforeTheViewsAreDestroyed)
{
	BRect title;
	WithLock(window, [&] { title = window->bar->ItemAt(0)->Frame(); });
	HeadlessHost::Click(window->bar, BPoint(title.left + 4, title.top + 4));
	BWindow* first = HeadlessHost::OpenMenuWindow();
	ASSERT_NE(first, nullptr);
	ASSERT_TRUE(Settle());
	BRect item;
	WithLock(first, [&] { item = window->file->ItemAt(1)->Frame(); });
	// Item 1 holds the submenu, so pointing at it opens the second level.
	HeadlessHost::MouseMove(window->file, BPoint(item.left + 10, item.top + 4));
	ExpectMenusShown(2);
	WithLock(window, [&] { EXPECT_NE(window->recent->Window(), nullptr); });
	CloseWindow(window); // from this thread, window locked
	ExpectAllGone();
}

TEST_F(MenuTeardown, QuitRequestedWhileABarMenuIsOpen)
{
	BRect title;
	WithLock(window, [&] { title = window->bar->ItemAt(0)->Frame(); });
	HeadlessHost::Click(window->bar, BPoint(title.left + 4, title.top + 4));
	ASSERT_NE(HeadlessHost::OpenMenuWindow(), nullptr);
	ExpectMenusShown(1);
	QuitFromOwnThread();
	ExpectAllGone();
}

TEST_F(MenuTeardown, QuittingClosesAMenuFieldsMenu)
{
	HeadlessHost::Click(window->field, BPoint(20, 10));
	ASSERT_NE(HeadlessHost::OpenMenuWindow(), nullptr);
	ExpectMenusShown(1);
	QuitFromOwnThread();
	ExpectAllGone();
}

TEST_F(MenuTeardown, QuittingClosesAnAsynchronousPopUpItsViewOwns)
{
	HeadlessHost::Click(window->context, BPoint(40, 40));
	ASSERT_NE(HeadlessHost::OpenMenuWindow(), nullptr);
	ExpectMenusShown(1);
	// Works because the asynchronous Go() left the window thread free; a blocked one would hold
	// the lock.
	CloseWindow(window);
	ExpectAllGone();
}

TEST_F(MenuTeardown, DeletingAPopUpEndsAGoRunningOnAnotherThread)
{
	// The window does not know about a Go() on a thread of its own: the
	// menu's destructor closes it when the view deletes it.
	BPoint where;
	WithLock(window, [&] { where = window->context->ConvertToScreen(BPoint(40, 40)); });
	// Point and menu are fetched here, so the worker touches neither the view nor its window's
	// lock.
	BPopUpMenu* menu = window->context->menu;
	std::atomic<int> answered{-1};
	std::thread worker([&] { answered = menu->Go(where) == nullptr ? 0 : 1; });
	ASSERT_NE(HeadlessHost::OpenMenuWindow(), nullptr);
	ExpectMenusShown(1);
	// Quitting destroys the view, whose destructor deletes the menu, and that ends the worker's
	// Go().
	CloseWindow(window);
	// Joined before the answer is read; the lambda also holds references to locals of this test.
	worker.join();
	EXPECT_EQ(answered.load(), 0) << "Go() answers nullptr";
	ExpectAllGone(false);
}

struct MenuTeardownSync : MenuTeardown {
	bool UsesSyncContext() const override { return true; }
};

TEST_F(MenuTeardownSync, AQuitRequestWaitsForASynchronousGoOnTheWindowsThread)
{
	HeadlessHost::Click(window->context, BPoint(40, 40));
	ASSERT_NE(HeadlessHost::OpenMenuWindow(), nullptr);
	// The window is inside Go() (no Settle: it is busy until Go() returns);
	// the request is handled after it.
	BMessenger(window).SendMessage(B_QUIT_REQUESTED);
	// Escape ends Go(), which frees the window thread to take the waiting quit request from its
	// queue.
	HeadlessHost::KeyDown("\x1b");
	ASSERT_TRUE(Settle());
	EXPECT_EQ(ContextView::syncAnswer.load(), 0);
	ExpectAllGone();
}

} // namespace

TEST(MenuFieldSize, ANotFixedFieldsButtonFitsTheLabelItShows)
{
	auto* menu = new BPopUpMenu("");
	menu->AddItem(new BMenuItem("9", new BMessage(FourCC("SIZE"))));
	menu->AddItem(
		new BMenuItem("とても長い項目の名前ですとても長い", new BMessage(FourCC("SIZE"))));
	BMenuField field(BRect(0, 0, 699, 24), "mField", "サイズ:", menu);
	// The divider splits label and button, so the button starts at 110.
	field.SetDivider(110);
	EXPECT_EQ(field.MenuFrame().right, 699) << "fixed: up to the right edge";
	field.SetFixedSize(false);
	// The button shows the marked item, so the mark decides the width it needs.
	menu->ItemAt(0)->SetMarked(true);
	BRect small = field.MenuFrame();
	EXPECT_EQ(small.left, 110);
	EXPECT_LT(small.Width(), 80);
	EXPECT_GE(small.Width(), field.StringWidth("9"));
	menu->ItemAt(1)->SetMarked(true);
	BRect wide = field.MenuFrame();
	EXPECT_GT(wide.Width(), small.Width());
	EXPECT_GE(wide.Width(), field.StringWidth(menu->ItemAt(1)->Label()));
	// Only 200 - 110 = 90 is left for the button, less than the long label needs, so its right
	// edge stops at the frame.
	field.ResizeTo(200, 24);
	EXPECT_EQ(field.MenuFrame().right, 200) << "never wider than the frame";
}
