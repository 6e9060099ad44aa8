// The thread view's context menu "Zozo Poper": its items per condition,
// and what the copying and searching items do.

#include "LinkTestSupport.h"

#include "GoogleURL.h"
#include "messages.h"

#include <Clipboard.h>
#include <Menu.h>
#include <MenuItem.h>

namespace {

// Drives the thread view's context menu the way a user does and checks what it offers and does.
// Each menu test loads lines into the view, finds the pointer position from a text offset,
// right-clicks there, and gets the open menu back. The menu is then ended in one of three ways: an
// item is clicked, its message is posted to the view, or Escape is pressed. Results are read from
// the clipboard, the launched URLs or the rendered response numbers. A test must end one menu
// before it opens the next, because the pane's window waits while a menu is up.
constexpr char kGoogle[] = "Googleで検索。";
constexpr char kLast[] = "最新100スレ表示。";
constexpr char kTop[] = "最初から100スレ表示。";
constexpr char kPrev[] = "前100スレ表示。";
constexpr char kNext[] = "次100スレ表示。";
constexpr char kAll[] = "全スレ表示。";

// Response 1 holds both the Japanese text and the link, and later ones hold "body k" with k
// counted from 1, so a test can aim at a response by searching for its text. Thread(3) gives the
// link line, "body 2" and "body 3".
std::vector<std::string> Thread(int32 count)
{
	std::vector<std::string> lines;
	for (int32 k = 1; k <= count; k++) {
		std::string body = k == 1 ? "日本 http://example.com/x end" : "body " + std::to_string(k);
		lines.push_back(LinkTest::Line("名無し", "", body));
	}
	return lines;
}

// Answers an empty string both when the clipboard can't be locked and when it holds no plain text,
// so a test comparing against real text fails in either case.
std::string Clipboard()
{
	std::string text;
	if (!be_clipboard->Lock())
		return text;
	const void* data = nullptr;
	ssize_t size = 0;
	// The data pointer belongs to the clipboard's message, so the bytes are copied out before
	// Unlock. The length comes from size because the data need not end in a null.
	if (be_clipboard->Data()->FindData("text/plain", B_MIME_TYPE, &data, &size) == B_OK)
		text.assign(static_cast<const char*>(data), size_t(size));
	be_clipboard->Unlock();
	return text;
}

} // namespace

// Fixture that opens, reads and ends the context menu. The BMenu pointer it hands out is for use
// only until Choose, Deliver or Dismiss has closed the menu.
class ContextMenuTest : public LinkTest {
protected:
	// Right-clicks at where and answers the open menu (the pane's window
	// waits in the menu until it closes).
	BMenu* OpenMenu(BPoint where)
	{
		HeadlessHost::Click(View(), where, B_SECONDARY_MOUSE_BUTTON);
		BWindow* menuWindow = HeadlessHost::OpenMenuWindow();
		if (menuWindow == nullptr)
			return nullptr;
		// The menu is looked up by its view name; a missing view or one that is not a BMenu gives
		// null, which callers assert on before use.
		return dynamic_cast<BMenu*>(HeadlessHost::FindView(menuWindow, "Zozo Poper"));
	}

	// The labels, "-" for a separator.
	static std::vector<std::string> Labels(BMenu* menu)
	{
		std::vector<std::string> labels;
		BWindow* window = menu->Window();
		// The items belong to the menu window's thread, so they are read under its lock. Lock
		// fails if the window has gone, and the list then stays empty.
		if (window == nullptr || !window->Lock())
			return labels;
		for (int32 k = 0; k < menu->CountItems(); k++) {
			const char* label = menu->ItemAt(k)->Label();
			labels.push_back(label != nullptr && *label != '\0' ? label : "-");
		}
		window->Unlock();
		return labels;
	}

	// Picks an item with a real click, so it also covers the path from the pointer to the item. If
	// two items share a label, the later one is clicked.
	static void Choose(BMenu* menu, const std::string& label)
	{
		BWindow* window = menu->Window();
		ASSERT_NE(window, nullptr);
		// A default BRect is invalid, so a label that matches nothing is caught by the IsValid
		// check below instead of clicking at the corner.
		BRect frame;
		ASSERT_TRUE(window->Lock());
		for (int32 k = 0; k < menu->CountItems(); k++) {
			const char* itemLabel = menu->ItemAt(k)->Label();
			if (itemLabel != nullptr && label == itemLabel)
				frame = menu->ItemAt(k)->Frame();
		}
		// The lock must be released before the click, since the menu's window needs it to handle
		// the mouse events.
		window->Unlock();
		ASSERT_TRUE(frame.IsValid()) << label;
		HeadlessHost::Click(menu, BPoint(frame.left + 10, frame.top + frame.Height() / 2));
		WaitClosed();
	}

	// Closes the menu and hands the item's message to the view, as the
	// menu would: for items whose effect is checked, without depending on
	// where the pointer lands in a menu that is still opening.
	void Deliver(BMenu* menu, const std::string& label)
	{
		// A default BMessage has a what of 0. It stays 0 if no item has the label or the item
		// carries no message, and the check below relies on that.
		BMessage message;
		BWindow* window = menu->Window();
		ASSERT_NE(window, nullptr);
		ASSERT_TRUE(window->Lock());
		for (int32 k = 0; k < menu->CountItems(); k++) {
			const char* itemLabel = menu->ItemAt(k)->Label();
			if (itemLabel != nullptr && label == itemLabel && menu->ItemAt(k)->Message())
				message = *menu->ItemAt(k)->Message();
		}
		window->Unlock();
		ASSERT_NE(message.what, 0u) << label;
		// The menu goes first because the pane's window waits in it and could not handle the
		// posted message. The message was copied by value above, so it does not depend on the item
		// any more.
		Dismiss();
		ASSERT_EQ(fWindow->PostMessage(&message, View()), B_OK);
		ASSERT_TRUE(HeadlessHost::WaitIdle());
	}

	static void Dismiss()
	{
		HeadlessHost::KeyDown("\x1b");
		WaitClosed();
	}

	// The menu window may still be on screen for a moment after the item's
	// message went out; the next right click must not land in it.
	static void WaitClosed()
	{
		// Polls every 10 ms, at most 500 times, so a menu that stays open fails the test after
		// about 5 seconds instead of hanging it.
		for (int k = 0; k < 500 && HeadlessHost::OpenMenuWindow(0) != nullptr; k++)
			snooze(10000);
		ASSERT_EQ(HeadlessHost::OpenMenuWindow(0), nullptr);
		ASSERT_TRUE(HeadlessHost::WaitIdle());
	}
};

TEST_F(ContextMenuTest, ItemsFollowSelectionModeResponseAndRange)
{
	struct Case {
		const char* what;
		int32 responses;
		bool select;
		const char* pointAt; // text under the pointer; null: below the text
		std::vector<std::string> labels;
	};
	// Each row changes what decides the items: a selection adds the search, Copy and the
	// separator, a link adds its copy item, and pointing below the text drops "Copy Thread". The
	// previous and next items need a partial view, which 150 responses give and 3 do not.
	const Case cases[] = {
		{"whole, over a response", 3, false, "body 2", {kLast, kTop, kAll, "Copy Thread"}},
		{"whole, selection, over a link", 3, true, "example.com",
			{kGoogle, "Copy", "-", kLast, kTop, kAll, "Copy Thread", "Copy Link Location"}},
		{"partial, over a response", 150, false, "body 7",
			{kLast, kTop, kPrev, kNext, kAll, "Copy Thread"}},
		{"whole, below the text", 3, false, nullptr, {kLast, kTop, kAll}},
	};
	for (const auto& [what, responses, select, pointAt, labels] : cases) {
		// A thread that fits in one window turns the view to the whole mode.
		WithLock([&] { View()->SetDispmode(DISP_PARTIAL_THREAD); });
		LoadLines(Thread(responses));
		BPoint where(20, 0);
		// The selection is set after loading and cleared explicitly when unwanted, so the row
		// before can't leave one behind.
		WithLock([&] {
			if (select)
				View()->Select(0, 1);
			else
				View()->Select(0, 0);
			if (pointAt == nullptr)
				where.y = View()->PointAt(View()->TextLength()).y + 30;
		});
		// The offset is moved one byte in, so the pointer is inside the text and not on its
		// leading edge.
		if (pointAt != nullptr)
			where = PointOver(OffsetOf(pointAt) + 1);
		BMenu* menu = OpenMenu(where);
		ASSERT_NE(menu, nullptr) << what;
		EXPECT_EQ(Labels(menu), labels) << what;
		Dismiss();
	}
}

TEST_F(ContextMenuTest, TheMenuOpensAtThePointerMinusFiveByTen)
{
	LoadLines(Thread(3));
	BPoint where = PointOver(OffsetOf("body 2"));
	// Converted before the menu opens, while the pane's window is still free to be locked. A
	// pointer at screen (300, 200) must give a menu whose corner is at (295, 190).
	BPoint screen;
	WithLock([&] { screen = View()->ConvertToScreen(where); });
	BMenu* menu = OpenMenu(where);
	ASSERT_NE(menu, nullptr);
	BWindow* window = menu->Window();
	ASSERT_TRUE(window->Lock());
	BPoint leftTop = window->Frame().LeftTop();
	window->Unlock();
	EXPECT_EQ(leftTop, screen - BPoint(5, 10));
	Dismiss();
}

TEST_F(ContextMenuTest, CopyThreadOverTheLastResponseCopiesToTheEndOfTheText)
{
	LoadLines(Thread(3));
	// The start of the last response and the text are captured before the right click, because the
	// pane's window is busy once the menu is up.
	int32 last = 0;
	std::string text;
	WithLock([&] {
		last = View()->ResponseStarts().back();
		text = View()->Text();
	});
	BMenu* menu = OpenMenu(PointOver(OffsetOf("body 3")));
	ASSERT_NE(menu, nullptr);
	Deliver(menu, "Copy Thread");
	EXPECT_EQ(Clipboard(), text.substr(size_t(last)));
	EXPECT_EQ(Clipboard().rfind("3 : ", 0), 0u);

	// A middle response stops where the next begins.
	menu = OpenMenu(PointOver(OffsetOf("body 2")));
	ASSERT_NE(menu, nullptr);
	Deliver(menu, "Copy Thread");
	EXPECT_EQ(Clipboard().rfind("2 : ", 0), 0u);
	// The 8 bytes are the six of "body 2" and two newlines: the blank line before the next
	// response is part of the copy.
	EXPECT_EQ(Clipboard().substr(Clipboard().size() - 8), "body 2\n\n");
}

TEST_F(ContextMenuTest, CopyLinkLocationAndTheWebSearchForJapaneseText)
{
	LoadLines(Thread(3));
	BPoint overLink = PointOver(OffsetOf("example.com"));
	BMenu* menu = OpenMenu(overLink);
	ASSERT_NE(menu, nullptr);
	Deliver(menu, "Copy Link Location");
	EXPECT_EQ(Clipboard(), "http://example.com/x");

	// Offsets count UTF-8 bytes: two characters of three bytes each make the 6.
	int32 japanese = OffsetOf("日本");
	WithLock([&] { View()->Select(japanese, japanese + 6); });
	menu = OpenMenu(overLink);
	ASSERT_NE(menu, nullptr);
	Deliver(menu, kGoogle);
	// The selected text goes into the query as Shift_JIS bytes, 93 fa and 96 7b, not as the UTF-8
	// the view holds.
	EXPECT_EQ(HeadlessHost::Launched(),
		std::vector<std::string>{std::string("http://") + kSEARCH_HOST
			+ "/search?hl=ja&ie=Shift_JIS&q=%93%fa%96%7b&lr=lang_ja"});
}

TEST_F(ContextMenuTest, ThePagingItemsPageTheThread)
{
	LoadLines(Thread(250));
	EXPECT_EQ(RenderedNumbers(), Range(1, 100));
	// Loading already produced end messages, so the count is taken first and one more is awaited;
	// otherwise the wait could be satisfied by an old one.
	size_t ends = fWindow->Received(kMSG_THREAD_END).size();
	BMenu* menu = OpenMenu(PointOver(OffsetOf("body 7")));
	ASSERT_NE(menu, nullptr);
	Choose(menu, kAll);
	ASSERT_TRUE(fWindow->WaitFor(kMSG_THREAD_END, ends + 1));
	ASSERT_TRUE(HeadlessHost::WaitIdle());
	EXPECT_EQ(RenderedNumbers(), Range(1, 250));

	ends = fWindow->Received(kMSG_THREAD_END).size();
	menu = OpenMenu(PointOver(OffsetOf("body 7")));
	ASSERT_NE(menu, nullptr);
	// With all 250 responses shown the previous and next items are gone, though the thread is
	// longer than a page.
	EXPECT_EQ(Labels(menu), (std::vector<std::string>{kLast, kTop, kAll, "Copy Thread"}));
	Choose(menu, kLast);
	ASSERT_TRUE(fWindow->WaitFor(kMSG_THREAD_END, ends + 1));
	ASSERT_TRUE(HeadlessHost::WaitIdle());
	// The last hundred of 250 start at 250 - 100 + 1 = 151.
	EXPECT_EQ(RenderedNumbers(), Range(151, 250));
}

// Every byte is escaped, even plain letters, so "a" becomes %61; only the space differs, as a plus
// sign. Empty text still gives a complete URL with an empty q.
TEST(GoogleURL, FormEncodesTheShiftJisBytesOfTheText)
{
	const std::pair<const char*, const char*> cases[] = {
		{"日本", "%93%fa%96%7b"},
		{"a b", "%61+%62"},
		{"", ""},
	};
	for (const auto& [text, query] : cases)
		EXPECT_EQ(std::string(GoogleURL(text).String()),
			std::string("http://") + kSEARCH_HOST + "/search?hl=ja&ie=Shift_JIS&q=" + query
				+ "&lr=lang_ja")
			<< text;
}
