// Controls: invocation fields, radio groups, picture buttons, the editor.

#include "InterfaceTestSupport.h"

#include <Button.h>
#include <Clipboard.h>
#include <Invoker.h>
#include <MenuItem.h>
#include <Picture.h>
#include <PictureButton.h>
#include <RadioButton.h>
#include <ScrollBar.h>
#include <ScrollView.h>
#include <TabView.h>
#include <TextControl.h>
#include <TextInput.h>

namespace {

struct ControlsFixture : ::testing::Test {
	void SetUp() override { window = new RecordingWindow(BRect(100, 100, 419, 339), "controls"); }
	// Closing the window also destroys the views a test added, so tests do not delete them.
	void TearDown() override { CloseWindow(window); }
	void Add(BView* view)
	{
		WithLock(window, [&] { window->AddChild(view); });
	}
	RecordingWindow* window;
};

TEST_F(ControlsFixture, InvocationCarriesWhenAndASourceThatTellsControlsFromItems)
{
	auto* button =
		new BButton(BRect(10, 10, 100, 35), "apply", "適用", new BMessage(FourCC("APLY")));
	Add(button);
	ShowAndSettle(window);
	HeadlessHost::Click(button, CenterOf(button));
	ASSERT_TRUE(Settle());
	auto received = window->Received(FourCC("APLY"));
	ASSERT_EQ(received.size(), 1u);
	EXPECT_GT(received[0].GetInt64("when", 0), 0);
	// The pointer travels as void*, so the expected side must be the BView part of the button for
	// the addresses to match.
	EXPECT_EQ(received[0].GetPointer("source"), static_cast<BView*>(button));
	// The invoker comes back from void* as a BInvoker first; the dynamic_casts then tell a control
	// from a menu item.
	auto* invoker = static_cast<BInvoker*>(received[0].GetPointer("be:invoker"));
	EXPECT_NE(dynamic_cast<BControl*>(invoker), nullptr);
	EXPECT_EQ(dynamic_cast<BMenuItem*>(invoker), nullptr);

	// A release outside the button does not invoke it.
	HeadlessHost::MouseDown(button, CenterOf(button));
	// Points are in the button's own coordinates: it is 90 wide and 25 high, so (200, 100) is well
	// outside.
	HeadlessHost::MouseMove(button, BPoint(200, 100));
	HeadlessHost::MouseUp(button, BPoint(200, 100));
	ASSERT_TRUE(Settle());
	// Received() keeps earlier messages, so one still means that only the first click counted.
	EXPECT_EQ(window->Received(FourCC("APLY")).size(), 1u);
}

TEST_F(ControlsFixture, RadioSiblingsSwitchEachOtherOffAndOnlyTheClickedOneReports)
{
	auto* box = new BView(BRect(0, 0, 300, 100), "group", B_FOLLOW_NONE, 0);
	BRadioButton* radios[3];
	for (int i = 0; i < 3; i++) {
		auto* message = new BMessage(FourCC("RADI"));
		message->AddInt32("n", i);
		radios[i] =
			new BRadioButton(BRect(10, 10 + 25 * i, 200, 30 + 25 * i), "r", "選択", message);
		box->AddChild(radios[i]);
	}
	auto* elsewhere =
		new BRadioButton(BRect(10, 200, 200, 220), "other", "別", new BMessage(FourCC("OTHR")));
	Add(box);
	Add(elsewhere);
	WithLock(window, [&] {
		radios[0]->SetValue(B_CONTROL_ON);
		elsewhere->SetValue(B_CONTROL_ON);
	});
	ShowAndSettle(window);
	HeadlessHost::Click(radios[2], BPoint(5, 10));
	ASSERT_TRUE(Settle());
	WithLock(window, [&] {
		EXPECT_EQ(radios[0]->Value(), B_CONTROL_OFF);
		EXPECT_EQ(radios[1]->Value(), B_CONTROL_OFF);
		EXPECT_EQ(radios[2]->Value(), B_CONTROL_ON);
		EXPECT_EQ(elsewhere->Value(), B_CONTROL_ON) << "another parent is another group";
		// A value set from code must switch the siblings off too, yet add nothing to the one
		// report counted below.
		radios[1]->SetValue(B_CONTROL_ON);
		EXPECT_EQ(radios[2]->Value(), B_CONTROL_OFF);
	});
	ASSERT_TRUE(Settle());
	auto reports = window->Received(FourCC("RADI"));
	ASSERT_EQ(reports.size(), 1u) << "SetValue sends nothing";
	EXPECT_EQ(reports[0].GetInt32("n", -1), 2);
}

TEST_F(ControlsFixture, TwoStatePictureButtonHasItsNewValueBeforeTheMessageArrives)
{
	struct Checker : BHandler {
		void MessageReceived(BMessage* message) override
		{
			// Reads the live button rather than the message, so the recorded value shows whether
			// the state changed before delivery.
			auto* button = static_cast<BPictureButton*>(message->GetPointer("source"));
			values.push_back(button->Value());
		}
		std::vector<int32> values;
	};
	BPicture off, on;
	auto* button = new BPictureButton(
		BRect(10, 10, 36, 22), "", &off, &on, new BMessage(FourCC("SOOF")), B_TWO_STATE_BUTTON);
	auto* checker = new Checker;
	Add(button);
	WithLock(window, [&] {
		// The handler joins the window first, because a target needs a looper to deliver through.
		window->AddHandler(checker);
		button->SetTarget(checker);
	});
	ShowAndSettle(window);
	HeadlessHost::Click(button, BPoint(5, 5));
	ASSERT_TRUE(Settle());
	HeadlessHost::AdvanceClock(1000000); // not a double click
	HeadlessHost::Click(button, BPoint(5, 5));
	ASSERT_TRUE(Settle());
	WithLock(window, [&] {
		EXPECT_EQ(checker->values, (std::vector<int32>{1, 0}));
		button->SetValue(1);
		// The test owns checker, so it leaves the window before the delete below. After that the
		// window thread no longer reaches values, and the test reads it without the lock.
		window->RemoveHandler(checker);
	});
	ASSERT_TRUE(Settle());
	EXPECT_EQ(checker->values.size(), 2u);
	delete checker;
}

TEST_F(ControlsFixture, TextControlEditsJapaneseTextAndUsesTheClipboard)
{
	auto* field =
		new BTextControl(BRect(10, 10, 300, 32), "name", "名前", "", new BMessage(FourCC("NAME")));
	Add(field);
	WithLock(window, [&] { field->MakeFocus(true); });
	ShowAndSettle(window);
	HeadlessHost::TypeText("名無しさん");
	// Backspace takes the whole last character, three bytes in UTF-8, and leaves 名無しさ before the
	// x.
	HeadlessHost::KeyDown("\b");
	HeadlessHost::KeyDown("x");
	ASSERT_TRUE(Settle());
	WithLock(window, [&] {
		EXPECT_STREQ(field->Text(), "名無しさx");
		TextInput* input = field->TextView();
		// Offsets count bytes. 名 takes three, so 0 to 3 covers just the first character.
		input->Select(0, 3); // inside the first character: widened to it
		int32 start, end;
		input->GetSelection(&start, &end);
		EXPECT_EQ(start, 0);
		EXPECT_EQ(end, 3);
	});
	// The shortcut posts B_COPY to the focus view: let it arrive first.
	HeadlessHost::KeyDown("c", B_COMMAND_KEY | B_CONTROL_KEY);
	ASSERT_TRUE(Settle());
	// Dropping the selection keeps the paste from replacing it: the caret sits after byte 3 and
	// the copied 名 goes in there, giving 名名無しさx.
	HeadlessHost::KeyDown("\x1d"); // right arrow: to the end of the selection
	HeadlessHost::KeyDown("v", B_COMMAND_KEY | B_CONTROL_KEY);
	ASSERT_TRUE(Settle());
	WithLock(window, [&] { EXPECT_STREQ(field->Text(), "名名無しさx"); });
	ASSERT_TRUE(be_clipboard->Lock());
	const void* data;
	ssize_t size;
	ASSERT_EQ(be_clipboard->Data()->FindData("text/plain", B_MIME_TYPE, &data, &size), B_OK);
	// The pointer leads into the clipboard's own message, so the bytes are compared before
	// Unlock(). Their length comes from size, not from a closing zero.
	EXPECT_EQ(std::string(static_cast<const char*>(data), size_t(size)), "名");
	be_clipboard->Unlock();

	// An input method's pre-edit shows in place; the commit is typed text.
	HeadlessHost::Preedit("かな");
	ASSERT_TRUE(Settle());
	WithLock(window, [&] { EXPECT_STREQ(field->TextView()->PreeditText(), "かな"); });
	HeadlessHost::Preedit("");
	HeadlessHost::TypeText("仮名");
	ASSERT_TRUE(Settle());
	WithLock(window, [&] {
		EXPECT_STREQ(field->TextView()->PreeditText(), "");
		// The paste left the caret after the second 名, at byte 6, so the committed text lands
		// there.
		EXPECT_STREQ(field->Text(), "名名仮名無しさx");
	});
}

TEST_F(ControlsFixture, TabViewAttachesOnlyTheSelectedPage)
{
	struct Page : BView {
		explicit Page(const char* name) : BView(BRect(0, 0, 10, 10), name, B_FOLLOW_ALL, 0) {}
		void AttachedToWindow() override { attached++; }
		int attached = 0;
	};
	auto* tabs = new BTabView(BRect(0, 0, 300, 200), "tabs");
	auto* first = new Page("接続");
	auto* second = new Page("表示");
	tabs->AddTab(first);
	tabs->AddTab(second);
	Add(tabs);
	WithLock(window, [&] {
		EXPECT_STREQ(tabs->TabAt(1)->Label(), "表示");
		EXPECT_EQ(tabs->Selection(), 0);
		EXPECT_EQ(first->Window(), window);
		EXPECT_EQ(second->Window(), nullptr);
		// first was attached when the tab view joined the window and is attached again by
		// Select(0), so it counts 2. second is attached once by Select(1) and then let go again.
		tabs->Select(1);
		tabs->Select(0);
		EXPECT_EQ(first->attached, 2);
		EXPECT_EQ(second->attached, 1);
		EXPECT_EQ(second->Window(), nullptr);
	});
}

TEST_F(ControlsFixture, ScrollViewAddsBarAndBorderOutsideItsTargetAndTheWheelScrollsThroughScrollTo)
{
	struct Target : BView {
		Target() : BView(BRect(3, 30, 183, 130), "BoardList", B_FOLLOW_ALL, B_WILL_DRAW) {}
		void ScrollTo(BPoint where) override
		{
			scrolls.push_back(where);
			BView::ScrollTo(where);
		}
		std::vector<BPoint> scrolls;
	};
	auto* target = new Target;
	auto* scroll = new BScrollView("BoardListScrollView", target, B_FOLLOW_ALL, 0, false, true);
	Add(scroll);
	// The target keeps its size, and two pixels of border go around it: 3 - 2 = 1, 30 - 2 = 28,
	// 130 + 2 = 132. The right edge is 183 + 2 plus the bar's width.
	EXPECT_EQ(scroll->Frame(), BRect(1, 28, 185 + B_V_SCROLL_BAR_WIDTH, 132));
	EXPECT_EQ(target->Frame().Width(), 180);
	BScrollBar* bar = scroll->ScrollBar(B_VERTICAL);
	ASSERT_NE(bar, nullptr);
	EXPECT_EQ(scroll->ScrollBar(B_HORIZONTAL), nullptr);
	WithLock(window, [&] {
		EXPECT_EQ(target->ScrollBar(B_VERTICAL), bar);
		bar->SetRange(0, 500);
		bar->SetSteps(10, 100);
	});
	ShowAndSettle(window);
	HeadlessHost::Wheel(target, 0, 2);
	ASSERT_TRUE(Settle());
	WithLock(window, [&] {
		ASSERT_EQ(target->scrolls.size(), 1u);
		// Two wheel units move three small steps each: 2 * 3 * 10 = 60, delivered as one
		// ScrollTo() call.
		EXPECT_EQ(target->scrolls[0], BPoint(0, 60));
		EXPECT_EQ(bar->Value(), 60);
		// A scroll of the target moves the bar without scrolling again.
		target->BView::ScrollTo(BPoint(0, 120));
		EXPECT_EQ(bar->Value(), 120);
		// The value is held to the range's maximum, 500, and the target follows the bar.
		bar->SetValue(9999);
		EXPECT_EQ(target->Bounds().top, 500);
	});
}

} // namespace
