// Focus, Tab navigation and the default button.

#include "InterfaceTestSupport.h"

#include <Button.h>
#include <CheckBox.h>
#include <TextControl.h>
#include <TextInput.h>

namespace {

struct DialogFixture : ::testing::Test {
	void SetUp() override
	{
		window = new RecordingWindow(BRect(100, 100, 399, 249), "dialog");
		field = new BTextControl(
			BRect(10, 10, 280, 30), "input", "検索", "", new BMessage(FourCC("FIND")));
		check = new BCheckBox(
			BRect(10, 40, 200, 60), "check", "大文字小文字", new BMessage(FourCC("CHCK")));
		disabled =
			new BButton(BRect(10, 70, 90, 95), "disabled", "無効", new BMessage(FourCC("DISA")));
		ok = new BButton(BRect(200, 110, 280, 135), "ok", "OK", new BMessage(FourCC("OKAY")));
		WithLock(window, [&] {
			// Tab follows the order of these AddChild() calls: field, check, disabled, ok.
			window->AddChild(field);
			window->AddChild(check);
			window->AddChild(disabled);
			window->AddChild(ok);
			disabled->SetEnabled(false);
			ok->MakeDefault(true);
			// Focus comes last, because a view can take it only once it is in a window.
			field->MakeFocus(true);
		});
		ShowAndSettle(window);
	}
	void TearDown() override { CloseWindow(window); }

	BView* Focus()
	{
		BView* focus = nullptr;
		// focus stays null if the window cannot be locked, because WithLock() then skips the
		// lambda.
		WithLock(window, [&] { focus = window->CurrentFocus(); });
		return focus;
	}

	RecordingWindow* window;
	BTextControl* field;
	BCheckBox* check;
	BButton* disabled;
	BButton* ok;
};

TEST_F(DialogFixture, TabVisitsNavigableEnabledViewsInTreeOrderAndWraps)
{
	// The text control hands the focus to its inner text view, so that is what CurrentFocus()
	// answers.
	EXPECT_EQ(Focus(), field->TextView());
	HeadlessHost::KeyDown("\t");
	ASSERT_TRUE(Settle());
	EXPECT_EQ(Focus(), check);
	HeadlessHost::KeyDown("\t");
	ASSERT_TRUE(Settle());
	EXPECT_EQ(Focus(), ok) << "the disabled button is skipped";
	HeadlessHost::KeyDown("\t");
	ASSERT_TRUE(Settle());
	// ok is last in the tree, so the next Tab wraps to the field, and Shift+Tab from there wraps
	// back to ok.
	EXPECT_EQ(Focus(), field->TextView());
	HeadlessHost::KeyDown("\t", B_SHIFT_KEY);
	ASSERT_TRUE(Settle());
	EXPECT_EQ(Focus(), ok);
}

TEST_F(DialogFixture, EnterInTheFieldSendsOnlyTheFieldsMessage)
{
	HeadlessHost::TypeText("abc");
	HeadlessHost::KeyDown("\n");
	ASSERT_TRUE(Settle());
	// The field keeps Enter for itself; elsewhere the same key presses the default button, as the
	// next test shows.
	EXPECT_EQ(window->Received(FourCC("FIND")).size(), 1u);
	EXPECT_TRUE(window->Received(FourCC("OKAY")).empty());
	WithLock(window, [&] { EXPECT_STREQ(field->Text(), "abc"); });
}

TEST_F(DialogFixture, EnterElsewhereInvokesTheDefaultButton)
{
	// Takes the focus off the field, which would use up Enter.
	WithLock(window, [&] { check->MakeFocus(true); });
	HeadlessHost::KeyDown("\n");
	ASSERT_TRUE(Settle());
	auto okay = window->Received(FourCC("OKAY"));
	ASSERT_EQ(okay.size(), 1u);
	EXPECT_EQ(okay[0].GetPointer("source"), static_cast<BView*>(ok));
	// The focused check box does not take Enter for itself.
	EXPECT_TRUE(window->Received(FourCC("CHCK")).empty());
	// The same key must now add nothing: the count stays at 1 from the first press.
	WithLock(window, [&] { ok->SetEnabled(false); });
	HeadlessHost::KeyDown("\n");
	ASSERT_TRUE(Settle());
	EXPECT_EQ(window->Received(FourCC("OKAY")).size(), 1u)
		<< "a disabled default button stays quiet";
}

TEST_F(DialogFixture, FocusChangesCallTheVirtualMakeFocusOnBothViews)
{
	// Logs each call and passes it on, since the base class does the actual focus change.
	struct Watch : BView {
		Watch() : BView(BRect(0, 0, 5, 5), "watch", B_FOLLOW_NONE, B_NAVIGABLE) {}
		void MakeFocus(bool focus) override
		{
			calls.push_back(focus);
			BView::MakeFocus(focus);
		}
		std::vector<bool> calls;
	};
	auto* watch = new Watch;
	WithLock(window, [&] {
		window->AddChild(watch);
		watch->MakeFocus(true);
	});
	HeadlessHost::KeyDown("\t");
	ASSERT_TRUE(Settle());
	WithLock(window, [&] {
		// true comes from the explicit MakeFocus(), false from the Tab that moves the focus on to
		// another view.
		EXPECT_EQ(watch->calls, (std::vector<bool>{true, false}));
		EXPECT_FALSE(watch->IsFocus());
	});
}

} // namespace
