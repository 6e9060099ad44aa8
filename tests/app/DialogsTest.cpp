// The find and jump dialogs as a user meets them: opened from the menus
// and the keyboard, their controls, what they send and when they stay, and
// the positions they remember from one run to the next.

#include "AppTestSupport.h"

#include "BoardItem.h"
#include "BoardListView.h"
#include "BoardOutLineListView.h"
#include <Button.h>
#include "DisplayThreadView.h"
#include "FindWindow.h"
#include "JumpWindow.h"
#include "K2chTextView.h"
#include <RadioButton.h>
#include "TSettings.h"
#include <TextControl.h>
#include <TextInput.h>
#include "Zizarodo.h"
#include "mainWindow.h"
#include "messages.h"
#include "setting.h"

#include <climits>
#include <cstring>
#include <string>
#include <vector>

using namespace zzapp;

namespace {

// Both modifier bits are sent together with each shortcut here: f for find, g for find again and
// the comma for jump.
constexpr uint32 kCtrl = B_COMMAND_KEY | B_CONTROL_KEY;

// One child of a dialog's "ContentView" as the user sees it.
struct Child {
	std::string kind;
	std::string name;
	std::string label;
	BRect frame;
	// The control's message code, or 0 for a view that is not a control.
	uint32 what;
	// Compares every member, so comparing two lists checks order, labels, frames and message codes
	// at once.
	bool operator==(const Child&) const = default;
};

// Lets a failed comparison print readable rows. The message code is written as its four bytes in
// memory order, so on a little-endian machine a four-character code reads backwards.
std::ostream& operator<<(std::ostream& out, const Child& c)
{
	return out << c.kind << " '" << c.name << "' '" << c.label << "' (" << c.frame.left << ","
			   << c.frame.top << "," << c.frame.right << "," << c.frame.bottom << ") "
			   << std::string(reinterpret_cast<const char*>(&c.what), 4);
}

// Lists the children in the order they were added, which the expected tables rely on. An ASSERT
// inside the lambda leaves only the lambda; the list then stays empty and the caller's comparison
// fails.
std::vector<Child> ChildrenOf(BWindow* window)
{
	std::vector<Child> children;
	WithLock(window, [&] {
		BView* content = window->FindView("ContentView");
		ASSERT_NE(content, nullptr);
		EXPECT_EQ(content->Frame(), window->Bounds());
		for (int32 i = 0; i < content->CountChildren(); i++) {
			BView* view = content->ChildAt(i);
			auto* control = dynamic_cast<BControl*>(view);
			std::string kind = dynamic_cast<BTextControl*>(view) ? "text"
				: dynamic_cast<BRadioButton*>(view)				 ? "radio"
				: dynamic_cast<BButton*>(view)					 ? "button"
																 : "other";
			children.push_back({kind, view->Name(), control != nullptr ? control->Label() : "",
				view->Frame(), control != nullptr ? control->Command() : 0});
		}
	});
	return children;
}

// The dialog titled title, shown and idle.
BWindow* ShownDialog(const char* title)
{
	// The first Settle lets the request that opens the dialog be handled, the second lets the
	// dialog finish its own work. The result is nullptr when no window has that title.
	Settle();
	BWindow* dialog = HeadlessHost::FindWindow(title);
	if (dialog != nullptr)
		Settle();
	return dialog;
}

bool IsShown(BWindow* window)
{
	// A dialog hides or shows in answer to messages, so those are let through before its state is
	// read.
	Settle();
	bool shown = false;
	WithLock(window, [&] { shown = !window->IsHidden(); });
	return shown;
}

BTextControl* Input(BWindow* dialog)
{
	// Gives nullptr when the view is absent or is not a text control.
	return dynamic_cast<BTextControl*>(HeadlessHost::FindView(dialog, "input"));
}

// Clicks the dialog's control labelled label.
void ClickControl(BWindow* dialog, const char* label)
{
	// The search runs under the dialog's lock and the click follows after it, so the dialog's
	// thread is free to handle the click. Should two controls share a label, the last one is
	// taken.
	BControl* found = nullptr;
	WithLock(dialog, [&] {
		BView* content = dialog->FindView("ContentView");
		for (int32 i = 0; i < content->CountChildren(); i++) {
			auto* control = dynamic_cast<BControl*>(content->ChildAt(i));
			if (control != nullptr && std::strcmp(control->Label(), label) == 0)
				found = control;
		}
	});
	ASSERT_NE(found, nullptr) << label;
	HeadlessHost::Click(found, BPoint(5, 5));
	Settle();
}

// Returns the text of the selected row, or an empty string when nothing is selected. Callers hold
// the window's lock, as the outline belongs to the window thread.
std::string SelectedBoard(mainWindow* window)
{
	BoardOutLineListView* outline = window->BoardPane()->OutLineView();
	int32 index = outline->CurrentSelection();
	return index >= 0 ? static_cast<BoardItem*>(outline->ItemAt(index))->Text() : "";
}

} // namespace

TEST(JumpNumberTest, ReadsTheNumberTheTextStartsWith)
{
	// Reading stops at the first character that is not part of the number, so "1 2" gives 1. Text
	// without a number gives 0, the same as "0", and values beyond 32 bits are clamped:
	// 99999999999 becomes 2147483647.
	const struct {
		const char* text;
		int32 number;
	} cases[] = {
		{"25", 25},
		{"25abc", 25},
		{"  +7x", 7},
		{"0", 0},
		{"-3", -3},
		{"abc", 0},
		{"", 0},
		{"1 2", 1},
		{"99999999999", INT32_MAX},
		{"-99999999999", INT32_MIN},
	};
	for (const auto& [text, number] : cases)
		EXPECT_EQ(JumpWindow::ReadNumber(text), number) << '"' << text << '"';
}

TEST_F(AppTest, TheFindDialogSearchesThePaneChosenLast)
{
	UseSimulator(true);
	Start();
	mainWindow* window = Window();
	ASSERT_TRUE(WaitFor(window, [&] { return HasBoards(window); }));

	ChooseMenuItem(window, "編集", "検索");
	BWindow* find = ShownDialog("Find");
	ASSERT_NE(find, nullptr);
	WithLock(find, [&] {
		EXPECT_EQ(find->Frame(), BRect(300, 200, 523, 299));
		// The flags say that the user can neither close nor resize the dialog.
		EXPECT_TRUE(find->Flags() & B_NOT_CLOSABLE);
		EXPECT_TRUE(find->Flags() & B_NOT_RESIZABLE);
		ASSERT_NE(find->DefaultButton(), nullptr);
		EXPECT_STREQ(find->DefaultButton()->Label(), "OK");
	});
	// The order matters beyond this comparison: further down the radio buttons are fetched by
	// index, 2 for スレ and 4 for 板一覧.
	const std::vector<Child> expected = {
		{"text", "input", "", BRect(10, 9, 209, 29), kFINDTEXT},
		{"button", "", "OK", BRect(143, 62, 217, 94), kOKBUTTON},
		{"radio", "", "スレ", BRect(18, 37, 68, 54), kRADIO1},
		{"radio", "", "スレ一覧", BRect(18, 58, 92, 75), kRADIO2},
		{"radio", "", "板一覧", BRect(18, 81, 80, 98), kRADIO3},
	};
	EXPECT_EQ(ChildrenOf(find), expected);
	// The folder for the pictures may not exist yet; creating one that does exist is no error.
	std::filesystem::create_directories(ZZ_APP_SHOTS);
	EXPECT_EQ(HeadlessHost::WritePNG(find, ZZ_APP_SHOTS "/find.png"), B_OK);
	BTextControl* input = Input(find);
	WithLock(find, [&] {
		EXPECT_TRUE(input->TextView()->IsFocus());
		// A divider at 0 leaves no room for a label, so the input takes the whole width.
		EXPECT_EQ(input->Divider(), 0);
		EXPECT_STREQ(input->Text(), "");
	});

	// An empty field sends nothing and the dialog stays.
	std::string before;
	WithLock(window, [&] { before = SelectedBoard(window); });
	ClickControl(find, "OK");
	EXPECT_TRUE(IsShown(find));

	ClickControl(find, "板一覧");
	HeadlessHost::TypeText("プログラマー", find);
	// Enter goes to the default button, so this is the keyboard's way of pressing OK.
	HeadlessHost::KeyDown("\n", 0, find);
	EXPECT_FALSE(IsShown(find));
	WithLock(window, [&] { EXPECT_EQ(SelectedBoard(window), "プログラマー"); });

	// Shown again from the keyboard: the text and the pane are as they were.
	HeadlessHost::Activate(window);
	// The main window is activated first because the shortcut is meant for it and not for the
	// dialog.
	HeadlessHost::KeyDown("f", kCtrl, window);
	// Getting the same pointer back shows that OK only hid the dialog, which is why its text and
	// radio buttons can survive.
	EXPECT_EQ(ShownDialog("Find"), find);
	EXPECT_TRUE(IsShown(find));
	WithLock(find, [&] {
		EXPECT_STREQ(input->Text(), "プログラマー");
		// The stored target and the visible buttons are checked separately, since either could
		// change without the other.
		EXPECT_EQ(static_cast<FindWindow*>(find)->FindTarget(), FIND_IN_BOARDLIST);
		BView* content = find->FindView("ContentView");
		EXPECT_EQ(static_cast<BControl*>(content->ChildAt(4))->Value(), B_CONTROL_ON);
		EXPECT_EQ(static_cast<BControl*>(content->ChildAt(2))->Value(), B_CONTROL_OFF);
	});
	// A search from the dialog without a change finds the same board again
	// (the only one of that name).
	ClickControl(find, "OK");
	EXPECT_FALSE(IsShown(find));
	WithLock(window, [&] { EXPECT_EQ(SelectedBoard(window), "プログラマー"); });
}

TEST_F(AppTest, FindAgainRepeatsTheDialogsSearchAndDoesNothingBefore)
{
	UseSimulator(true);
	Start();
	mainWindow* window = Window();
	ASSERT_TRUE(WaitFor(window, [&] { return HasBoards(window); }));
	std::string before;
	// The selection before the shortcut is the reference: find again with no earlier search must
	// leave it alone.
	WithLock(window, [&] { before = SelectedBoard(window); });
	HeadlessHost::KeyDown("g", kCtrl, window);
	Settle();
	WithLock(window, [&] { EXPECT_EQ(SelectedBoard(window), before); });

	HeadlessHost::KeyDown("f", kCtrl, window);
	BWindow* find = ShownDialog("Find");
	ASSERT_NE(find, nullptr);
	ClickControl(find, "板一覧");
	// Several boards have ニュース in their name, so the search has another match to move on to.
	HeadlessHost::TypeText("ニュース", find);
	ClickControl(find, "OK");
	std::string first;
	WithLock(window, [&] { first = SelectedBoard(window); });
	ASSERT_NE(first.find("ニュース"), std::string::npos);
	// Find again is chosen from the menu this time; the shortcut was used above.
	ChooseMenuItem(window, "編集", "次検索");
	Settle();
	WithLock(window, [&] {
		// The second match must differ from the first and still contain the searched text, so
		// neither standing still nor moving to any other row passes.
		std::string second = SelectedBoard(window);
		EXPECT_NE(second, first);
		EXPECT_NE(second.find("ニュース"), std::string::npos) << second;
	});
}

TEST_F(AppTest, TheJumpDialogShowsTheResponseAndRefusesWhatIsNotANumber)
{
	UseSimulator(false);
	Start();
	mainWindow* window = Window();
	ASSERT_TRUE(WaitFor(window, [&] { return HasBoards(window); }));
	K2chTextView* text = window->ThreadPane()->TextView();
	// The message goes straight to the thread pane with the fields for one thread, so the test
	// needs no board or thread list.
	BMessage open(kMSG_OPEN_THREAD);
	open.AddInt32(kFIELD_NO, 1);
	open.AddInt32(kFIELD_READ, 0);
	open.AddString(kFIELD_TITLE, "１０００まで埋めるスレ");
	open.AddString(kFIELD_DAT, "1150001000.dat");
	open.AddString(kFIELD_HOST, fSim.BoardUri("news4vip").c_str());
	window->PostMessage(&open, window->ThreadPane());
	// All 1000 responses have to be in place before jumping, or a jump to 950 could fail just for
	// lack of data.
	ASSERT_TRUE(
		WaitFor(window, [&] { return text->CountResponses() == 1000 && !text->IsLoading(); }));

	ChooseMenuItem(window, "スレ", "ジャンプ");
	BWindow* jump = ShownDialog("Jump");
	ASSERT_NE(jump, nullptr);
	WithLock(jump, [&] {
		EXPECT_EQ(jump->Frame(), BRect(300, 200, 520, 281));
		ASSERT_NE(jump->DefaultButton(), nullptr);
		EXPECT_STREQ(jump->DefaultButton()->Label(), "OK");
	});
	const std::vector<Child> expected = {
		{"text", "input", "ジャンプする行番号：", BRect(15, 12, 198, 31), kJUMPTEXT},
		{"button", "", "OK", BRect(143, 50, 217, 69), kOKBUTTON},
		{"button", "", "Cansel", BRect(50, 50, 124, 69), kCANSELBUTTON},
	};
	EXPECT_EQ(ChildrenOf(jump), expected);
	std::filesystem::create_directories(ZZ_APP_SHOTS);
	EXPECT_EQ(HeadlessHost::WritePNG(jump, ZZ_APP_SHOTS "/jump.png"), B_OK);
	BTextControl* input = Input(jump);
	// The control is 183 wide, from 15 to 198; the label takes 123 of that and leaves 60 for the
	// input.
	WithLock(jump, [&] { EXPECT_EQ(input->Divider(), 123); });

	// Each showing selects the old text, so typing replaces it.
	auto type = [&](const char* typed) {
		HeadlessHost::Activate(window);
		HeadlessHost::KeyDown(",", kCtrl, window);
		ASSERT_EQ(ShownDialog("Jump"), jump);
		HeadlessHost::TypeText(typed, jump);
		Settle();
		WithLock(jump, [&] { EXPECT_STREQ(input->Text(), typed); });
	};
	// Zero, a negative number and a word all fail to name a response. Each must leave the dialog
	// open, the thread where it was and the whole text selected, for "abc" from 0 to 3.
	for (const char* refused : {"0", "-3", "abc"}) {
		type(refused);
		ClickControl(jump, "OK");
		EXPECT_TRUE(IsShown(jump)) << refused;
		WithLock(jump, [&] {
			int32 start = -1, finish = -1;
			input->TextView()->GetSelection(&start, &finish);
			EXPECT_EQ(start, 0) << refused;
			EXPECT_EQ(finish, int32(std::strlen(refused))) << refused;
		});
		WithLock(window, [&] { EXPECT_EQ(text->CurrentPosition(), 0) << refused; });
		// The dialog has to be hidden again so that the next round tests a fresh showing, with the
		// old text selected.
		ClickControl(jump, "Cansel");
		EXPECT_FALSE(IsShown(jump));
	}

	// Works out which response is at the top of the view. It takes the text offset 8 pixels below
	// the top edge and the last response starting at or before it. That index counts from the
	// first response in the text, so CurrentPosition is added: 0 + 24 + 1 gives 25, and 949 + 0 +
	// 1 gives 950.
	auto topResponse = [&] {
		int32 number = 0;
		WithLock(window, [&] {
			int32 offset = text->OffsetAt(BPoint(10, text->Bounds().top + 8));
			const std::vector<int32>& starts = text->ResponseStarts();
			for (size_t k = 0; k < starts.size() && starts[k] <= offset; k++)
				number = text->CurrentPosition() + int32(k) + 1;
		});
		return number;
	};
	// Only the leading number counts, so this jumps to 25 although letters follow.
	type("25abc");
	HeadlessHost::KeyDown("\n", 0, jump);
	EXPECT_FALSE(IsShown(jump));
	ASSERT_TRUE(WaitFor(window, [&] { return !text->IsLoading(); }));
	EXPECT_EQ(topResponse(), 25);
	// The position is still 0: response 25 was already in the text and was reached by scrolling.
	WithLock(window, [&] { EXPECT_EQ(text->CurrentPosition(), 0); });

	type("950");
	ClickControl(jump, "OK");
	EXPECT_FALSE(IsShown(jump));
	// Here the text itself starts anew at response 950, whose index is 949. Waiting for that
	// position avoids measuring the old text.
	ASSERT_TRUE(
		WaitFor(window, [&] { return text->CurrentPosition() == 949 && !text->IsLoading(); }));
	EXPECT_EQ(topResponse(), 950);
}

TEST_F(AppTest, DialogsOpenWhereTheyWereInTheLastRun)
{
	UseSimulator(true);
	Start();
	mainWindow* window = Window();
	HeadlessHost::KeyDown("f", kCtrl, window);
	BWindow* find = ShownDialog("Find");
	ASSERT_NE(find, nullptr);
	HeadlessHost::Activate(window);
	HeadlessHost::KeyDown(",", kCtrl, window);
	BWindow* jump = ShownDialog("Jump");
	ASSERT_NE(jump, nullptr);
	// Both places differ from the default of 300, 200, so a dialog that forgets its place is
	// noticed.
	WithLock(find, [&] { find->MoveTo(410, 120); });
	WithLock(jump, [&] { jump->MoveTo(33, 44); });
	// Jump is hidden and Find stays open, so closing the program has to store the place of a
	// dialog in either state.
	ClickControl(jump, "Cansel");
	fApp->Close();

	BMessage stored;
	ASSERT_TRUE(ReadSettingsFile(SettingsFile(), &stored));
	BPoint point;
	// Each place is stored under the dialog's title.
	ASSERT_EQ(stored.FindPoint("Find", &point), B_OK);
	EXPECT_EQ(point, BPoint(410, 120));
	ASSERT_EQ(stored.FindPoint("Jump", &point), B_OK);
	EXPECT_EQ(point, BPoint(33, 44)) << "a hidden dialog stores its place too";

	Stop();
	Start();
	HeadlessHost::KeyDown("f", kCtrl, Window());
	// The old pointers belong to the first run, so both dialogs are looked up again.
	find = ShownDialog("Find");
	ASSERT_NE(find, nullptr);
	WithLock(find, [&] { EXPECT_EQ(find->Frame().LeftTop(), BPoint(410, 120)); });
	HeadlessHost::Activate(Window());
	HeadlessHost::KeyDown(",", kCtrl, Window());
	jump = ShownDialog("Jump");
	ASSERT_NE(jump, nullptr);
	WithLock(jump, [&] { EXPECT_EQ(jump->Frame().LeftTop(), BPoint(33, 44)); });
}
