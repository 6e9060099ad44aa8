// BTextView in a window on the headless host: positions, styles, line
// queries after a new width, the clipboard, the input method, the mouse and
// the keyboard, and what it paints.

#include "ViewsTestSupport.h"

#include <AppDefs.h>
#include <Clipboard.h>
#include <InterfacePrivate.h>
#include <ScrollBar.h>
#include <ScrollView.h>
#include <TextView.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string Japanese(int characters, int seed = 0)
{
	const char* kana[] = {"あ", "い", "う", "え", "お", "か", "き", "く", "漢", "字", "テ", "ス"};
	std::string text;
	for (int i = 0; i < characters; i++)
		text += kana[(i + seed) % 12];
	return text;
}

text_run_array* OneRun(const BFont* font, rgb_color color)
{
	text_run_array* runs = BTextView::AllocRunArray(1);
	runs->runs[0].offset = 0;
	runs->runs[0].font = *font;
	runs->runs[0].color = color;
	return runs;
}

class TextViewTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		fWindow = new ViewsWindow(BRect(100, 100, 499, 399));
		fView = new BTextView(BRect(0, 0, 300, 250), "text", BRect(3, 3, 290, 247), B_FOLLOW_ALL,
			B_WILL_DRAW | B_NAVIGABLE);
		fWindow->AddChild(fView);
	}
	void TearDown() override { CloseWindow(fWindow); }

	// The window point of a text offset (the middle of its caret, a hair
	// to the right, so that the nearest boundary is that offset).
	BPoint PointFor(int32 offset)
	{
		BPoint point;
		WithLock(fWindow, [&] {
			float height = 0;
			point = fView->PointAt(offset, &height);
			point += BPoint(0.5f, height / 2);
		});
		return point;
	}

	void ExpectSelection(int32 start, int32 finish)
	{
		int32 a = -1, b = -1;
		WithLock(fWindow, [&] { fView->GetSelection(&a, &b); });
		EXPECT_EQ(a, start);
		EXPECT_EQ(b, finish);
	}

	std::string Text()
	{
		std::string text;
		WithLock(fWindow, [&] { text = fView->Text(); });
		return text;
	}

	ViewsWindow* fWindow;
	BTextView* fView;
};

TEST_F(TextViewTest, OffsetsAndPointsRoundTripAcrossWrappedLinesWhileScrolled)
{
	std::string text;
	for (int k = 0; k < 30; k++)
		text += std::to_string(k + 1) + " : " + Japanese(45, k) + "\n";
	WithLock(fWindow, [&] {
		fView->SetText(text.c_str());
		fView->ScrollTo(BPoint(0, 400));
	});
	ShowAndSettle(fWindow);

	WithLock(fWindow, [&] {
		BRect textRect = fView->TextRect();
		ASSERT_GT(fView->CountLines(), 60) << "the responses should wrap";
		for (int32 line = 0; line < fView->CountLines(); line++)
			ASSERT_LE(fView->LineWidth(line), textRect.Width() + 0.5f) << "line " << line;

		for (int32 offset = 0; offset <= fView->TextLength(); offset++) {
			if ((uint8(text[size_t(std::min<int32>(offset, int32(text.size()) - 1))]) & 0xC0)
					== 0x80
				&& offset < fView->TextLength())
				continue;
			float height = 0;
			BPoint point = fView->PointAt(offset, &height);
			ASSERT_GE(point.x, textRect.left);
			ASSERT_LE(point.x, textRect.right + 1);
			ASSERT_EQ(fView->OffsetAt(point + BPoint(0.5f, height / 2)), offset)
				<< "offset " << offset;
		}
		// The line of an offset is the one its point lies on.
		int32 offset = int32(text.find("15 : "));
		EXPECT_EQ(fView->LineAt(fView->PointAt(offset) + BPoint(1, 1)), fView->LineAt(offset));
		EXPECT_EQ(fView->OffsetAt(fView->LineAt(offset)), offset);
	});
}

TEST_F(TextViewTest, RunsAndSelectionSurviveLaterAppends)
{
	rgb_color blue = make_color(0, 0, 255, 0);
	rgb_color green = make_color(0, 128, 0, 0);
	text_run_array* bold = OneRun(be_bold_font, make_color(0, 0, 0, 0));
	text_run_array* sage = OneRun(be_plain_font, blue);
	text_run_array* age = OneRun(be_plain_font, green);

	// One response as the thread view builds it; nullptr continues the
	// style in effect.
	struct Piece {
		const char* text;
		const text_run_array* runs;
		bool bold;
		rgb_color color;
	};
	const Piece response[] = {
		{"1", bold, true, make_color(0, 0, 0, 0)},
		{" : ", sage, false, blue},
		{"名無し", age, false, green},
		{" : ", sage, false, blue},
		{"2024/01/01 ID:abc", nullptr, false, blue},
		{"\n", nullptr, false, blue},
		{"本文です", bold, true, make_color(0, 0, 0, 0)},
		{"\n\n", nullptr, true, make_color(0, 0, 0, 0)},
	};
	WithLock(fWindow, [&] {
		for (int copy = 0; copy < 3; copy++) {
			for (const Piece& piece : response) {
				int32 at = fView->TextLength();
				fView->Insert(piece.text, piece.runs);
				if (copy == 0 && at == 0)
					fView->Select(0, 1);
			}
		}
	});
	ShowAndSettle(fWindow);

	WithLock(fWindow, [&] {
		int32 start, finish;
		fView->GetSelection(&start, &finish);
		EXPECT_EQ(start, 0);
		EXPECT_EQ(finish, 1);
		int32 at = 0;
		for (int copy = 0; copy < 3; copy++) {
			for (const Piece& piece : response) {
				for (int32 k = 0; k < int32(strlen(piece.text)); k++) {
					BFont font;
					rgb_color color;
					fView->GetFontAndColor(at + k, &font, &color);
					EXPECT_EQ(font.IsBold(), piece.bold)
						<< "\"" << piece.text << "\" copy " << copy;
					EXPECT_TRUE(color == piece.color) << "\"" << piece.text << "\" copy " << copy;
				}
				at += int32(strlen(piece.text));
			}
		}
		// The runs come back as they went in.
		int32 dateStart = int32(std::string(fView->Text()).find("2024"));
		text_run_array* runs = fView->RunArray(0, dateStart + 4);
		// "1", " : ", "名無し", then " : " and the date in one blue run.
		ASSERT_EQ(runs->count, 4);
		const int32 offsets[] = {0, 1, 4, 13};
		for (int32 k = 0; k < 4; k++)
			EXPECT_EQ(runs->runs[k].offset, offsets[k]);
		EXPECT_TRUE(runs->runs[3].color == blue);
		EXPECT_TRUE(runs->runs[0].font.IsBold());
		BTextView::FreeRunArray(runs);
	});
	BTextView::FreeRunArray(bold);
	BTextView::FreeRunArray(sage);
	BTextView::FreeRunArray(age);
}

TEST_F(TextViewTest, LineQueriesAfterAWidthChangeMatchAFreshView)
{
	std::string text;
	for (int k = 0; k < 400; k++)
		text += std::to_string(k) + " " + Japanese(k % 60, k) + "\n";
	WithLock(fWindow, [&] { fView->SetText(text.c_str()); });
	ShowAndSettle(fWindow);

	int32 wideLines = 0;
	WithLock(fWindow, [&] {
		wideLines = fView->CountLines();
		fView->SetTextRect(BRect(3, 3, 150, 247));
	});
	BTextView fresh(BRect(0, 0, 300, 250), "fresh", BRect(3, 3, 150, 247), B_FOLLOW_NONE, 0);
	fresh.SetText(text.c_str());
	WithLock(fWindow, [&] {
		EXPECT_GT(fView->CountLines(), wideLines);
		EXPECT_EQ(fView->CountLines(), fresh.CountLines());
		for (size_t at = 0; at < text.size(); at += 997) {
			int32 offset = int32(at) - int32(at % 3);
			EXPECT_EQ(fView->LineAt(offset), fresh.LineAt(offset)) << "offset " << offset;
		}
		int32 last = fresh.CountLines() - 1;
		EXPECT_FLOAT_EQ(fView->TextHeight(0, last), fresh.TextHeight(0, last));
		EXPECT_FLOAT_EQ(fView->TextHeight(10, 20), fresh.TextHeight(10, 20));
		EXPECT_FLOAT_EQ(fView->LineHeight(5), fresh.LineHeight(5));
	});
}

TEST_F(TextViewTest, TextAtTheTopStaysPutWhileFarParagraphsSettle)
{
	std::string text;
	for (int k = 0; k < 1200; k++)
		text += "#" + std::to_string(k) + " " + Japanese(20 + k % 40, k) + "\n";
	WithLock(fWindow, [&] {
		fView->SetText(text.c_str());
		fView->ScrollTo(BPoint(0, 9000));
	});
	ShowAndSettle(fWindow);

	auto paragraphAtTop = [&] {
		int32 offset = fView->OffsetAt(fView->Bounds().LeftTop() + BPoint(5, 2));
		return int32(std::count(text.begin(), text.begin() + offset, '\n'));
	};
	int32 before = -1;
	WithLock(fWindow, [&] {
		fView->SetTextRect(BRect(3, 3, 170, 247));
		before = paragraphAtTop();
	});
	// The background layout runs through every paragraph meanwhile.
	ASSERT_TRUE(Settle());
	BTextView fresh(BRect(0, 0, 300, 250), "fresh", BRect(3, 3, 170, 247), B_FOLLOW_NONE, 0);
	fresh.SetText(text.c_str());
	WithLock(fWindow, [&] {
		EXPECT_EQ(paragraphAtTop(), before);
		EXPECT_EQ(fView->CountLines(), fresh.CountLines());
	});
}

// A long text appended piece by piece, as the thread pane does: what lands
// far below the view is estimated at first; once the background layout has
// run, positions, lines and hit tests are those of a view that laid out
// everything, and the text at the top of a scrolled view has not moved.
TEST_F(TextViewTest, AppendsFarBelowTheViewSettleToExactPositions)
{
	ShowAndSettle(fWindow);
	std::string text;
	std::vector<int32> starts;
	auto append = [&](int from, int to) {
		WithLock(fWindow, [&] {
			for (int k = from; k < to; k++) {
				starts.push_back(int32(text.size()));
				std::string head = std::to_string(k + 1) + " : 名無し : 2024/01/01\n";
				std::string body = Japanese(10 + k * 7 % 90, k) + "\n\n";
				fView->Insert(head.c_str());
				fView->Insert(body.c_str());
				text += head + body;
			}
		});
	};
	append(0, 300);
	auto paragraphAtTop = [&] {
		int32 offset = fView->OffsetAt(fView->Bounds().LeftTop() + BPoint(5, 2));
		return int32(std::count(text.begin(), text.begin() + offset, '\n'));
	};
	int32 top = -1;
	WithLock(fWindow, [&] { fView->ScrollTo(BPoint(0, 3000)); });
	ASSERT_TRUE(Settle());
	WithLock(fWindow, [&] { top = paragraphAtTop(); });
	append(300, 700);
	ASSERT_TRUE(Settle());

	BTextView fresh(BRect(0, 0, 300, 250), "fresh", BRect(3, 3, 290, 247), B_FOLLOW_NONE, 0);
	fresh.SetText(text.c_str());
	int32 lines = fresh.CountLines();
	WithLock(fWindow, [&] {
		EXPECT_EQ(paragraphAtTop(), top);
		EXPECT_EQ(fView->CountLines(), lines);
		for (size_t k = 0; k < starts.size(); k += 23) {
			int32 offset = starts[k] + 3;
			EXPECT_EQ(fView->PointAt(offset), fresh.PointAt(offset)) << "response " << k + 1;
			EXPECT_EQ(fView->LineAt(offset), fresh.LineAt(offset)) << "response " << k + 1;
			float height = 0;
			BPoint point = fView->PointAt(offset, &height) + BPoint(0.5f, height / 2);
			EXPECT_EQ(fView->OffsetAt(point), offset) << "response " << k + 1;
		}
		EXPECT_FLOAT_EQ(fView->TextHeight(0, lines - 1), fresh.TextHeight(0, lines - 1));
	});
}

// Text far from the view keeps estimated heights while it is appended;
// once the text has been still for a moment the idle layout settles them,
// and the scroll bar then covers the text's true height.
TEST_F(TextViewTest, FarTextSettlesOnceTheTextIsStill)
{
	auto* view = new BTextView(
		BRect(0, 0, 280, 250), "long", BRect(3, 3, 270, 247), B_FOLLOW_NONE, B_WILL_DRAW);
	fWindow->AddChild(new BScrollView("scroll", view, B_FOLLOW_NONE, 0, false, true));
	ShowAndSettle(fWindow);
	auto maxScroll = [&] {
		float minimum = 0, maximum = 0;
		view->ScrollBar(B_VERTICAL)->GetRange(&minimum, &maximum);
		return maximum;
	};
	WithLock(fWindow, [&] {
		for (int k = 0; k < 600; k++) {
			std::string response =
				std::to_string(k + 1) + " : 名無し\n" + Japanese(10 + k * 7 % 90, k) + "\n\n";
			view->Insert(response.c_str());
		}
	});
	ASSERT_TRUE(Settle());
	float before = 0;
	WithLock(fWindow, [&] { before = maxScroll(); });
	HeadlessHost::AdvanceClock(1000000);
	ASSERT_TRUE(Settle());
	WithLock(fWindow, [&] {
		float settled = maxScroll();
		int32 lines = view->CountLines();
		float exact = 2 * view->TextRect().top + view->TextHeight(0, lines - 1)
			- (view->Bounds().Height() + 1);
		EXPECT_NE(before, exact) << "the far text was laid out before the text was still";
		EXPECT_FLOAT_EQ(settled, exact);
	});
}

// Text a worker appends in sight is estimated and laid out by the window
// when it draws: drawn once, in its final place, not drawn with the
// estimates and then again.
TEST_F(TextViewTest, TextAWorkerAppendsIsLaidOutAndDrawnOnce)
{
	class CountingText : public BTextView {
	public:
		CountingText()
			: BTextView(BRect(0, 0, 280, 250), "counting", BRect(3, 3, 270, 247), B_FOLLOW_NONE,
				  B_WILL_DRAW)
		{}
		void Draw(BRect update) override
		{
			fDraws++;
			BTextView::Draw(update);
		}
		std::atomic<int> fDraws{0};
	};
	auto* view = new CountingText;
	WithLock(fWindow, [&] { fWindow->AddChild(view); });
	ShowAndSettle(fWindow);
	int before = view->fDraws;
	std::thread worker([&] {
		WithLock(fWindow, [&] {
			// Wrapped lines, so that the estimates are off.
			for (int k = 0; k < 6; k++)
				view->Insert((std::to_string(k) + " " + Japanese(30 + k * 9, k) + "\n").c_str());
		});
	});
	worker.join();
	ASSERT_TRUE(Settle());
	EXPECT_EQ(view->fDraws, before + 1);
	BTextView fresh(BRect(0, 0, 280, 250), "fresh", BRect(3, 3, 270, 247), B_FOLLOW_NONE, 0);
	WithLock(fWindow, [&] {
		fresh.SetText(view->Text());
		EXPECT_EQ(view->PointAt(view->TextLength()), fresh.PointAt(fresh.TextLength()));
	});
}

TEST_F(TextViewTest, ClipboardMessagesCutCopyAndPaste)
{
	WithLock(fWindow, [&] {
		fView->SetText("前半と後半");
		fView->MakeFocus(true);
		fView->Select(3, 9); // "半と"
	});
	ShowAndSettle(fWindow);

	auto clipboardText = [] {
		std::string text;
		if (be_clipboard->Lock()) {
			const void* data = nullptr;
			ssize_t size = 0;
			if (be_clipboard->Data()->FindData("text/plain", B_MIME_TYPE, &data, &size) == B_OK)
				text.assign(static_cast<const char*>(data), size_t(size));
			be_clipboard->Unlock();
		}
		return text;
	};

	HeadlessHost::KeyDown("c", B_COMMAND_KEY | B_CONTROL_KEY);
	ASSERT_TRUE(Settle());
	EXPECT_EQ(clipboardText(), "半と");

	fWindow->PostMessage(B_CUT, fView);
	ASSERT_TRUE(Settle());
	EXPECT_EQ(Text(), "前後半");
	ExpectSelection(3, 3);

	WithLock(fWindow, [&] { fView->Select(9, 9); });
	fWindow->PostMessage(B_PASTE, fView);
	ASSERT_TRUE(Settle());
	EXPECT_EQ(Text(), "前後半半と");
	ExpectSelection(15, 15);

	// Not editable: cut and paste leave the text alone, copy still copies.
	WithLock(fWindow, [&] {
		fView->MakeEditable(false);
		fView->Select(0, 3);
	});
	fWindow->PostMessage(B_CUT, fView);
	fWindow->PostMessage(B_PASTE, fView);
	ASSERT_TRUE(Settle());
	EXPECT_EQ(Text(), "前後半半と");
	EXPECT_EQ(clipboardText(), "半と");
	fWindow->PostMessage(B_COPY, fView);
	ASSERT_TRUE(Settle());
	EXPECT_EQ(clipboardText(), "前");
}

TEST_F(TextViewTest, InputMethodShowsThePreeditAndCommitsAtTheCaret)
{
	WithLock(fWindow, [&] {
		fView->SetText("前後");
		fView->MakeFocus(true);
		fView->Select(3, 3);
	});
	ShowAndSettle(fWindow);
	float plainX = PointFor(3).x;

	HeadlessHost::Preedit("なか");
	ASSERT_TRUE(Settle());
	EXPECT_EQ(Text(), "前後");
	WithLock(fWindow, [&] { EXPECT_STREQ(fView->InputMethodText(), "なか"); });
	// The pre-edit sits at the caret and pushes what follows aside.
	EXPECT_GT(PointFor(3).x, plainX + 20);

	HeadlessHost::Preedit("");
	HeadlessHost::TypeText("中");
	ASSERT_TRUE(Settle());
	EXPECT_EQ(Text(), "前中後");
	ExpectSelection(6, 6);
	EXPECT_NEAR(PointFor(9).x - PointFor(6).x, PointFor(3).x - PointFor(0).x, 1.0f);
}

TEST_F(TextViewTest, PointerSelectsByDragWordAndShiftClick)
{
	const char* text = "abc 123漢字です def\n二行目";
	WithLock(fWindow, [&] { fView->SetText(text); });
	ShowAndSettle(fWindow);

	// Drag from the start to the middle of "123".
	HeadlessHost::MouseDown(fView, PointFor(0));
	HeadlessHost::MouseMove(fView, PointFor(3));
	HeadlessHost::MouseMove(fView, PointFor(5));
	HeadlessHost::MouseUp(fView, PointFor(5));
	ASSERT_TRUE(Settle());
	ExpectSelection(0, 5);

	// Double clicks: digits next to kanji are a word of their own, and so
	// are the kanji and the kana.
	struct Case {
		int32 click;
		int32 start;
		int32 finish;
	};
	const Case words[] = {{5, 4, 7}, {10, 7, 13}, {14, 13, 19}, {21, 20, 23}, {1, 0, 3}};
	for (const auto& [click, start, finish] : words) {
		HeadlessHost::AdvanceClock(2000000);
		HeadlessHost::Click(fView, PointFor(click));
		HeadlessHost::Click(fView, PointFor(click));
		ASSERT_TRUE(Settle());
		ExpectSelection(start, finish);
	}

	// A click, then a shift-click further on, selects between them; a
	// shift-click before the first click's place selects backwards from it.
	HeadlessHost::AdvanceClock(2000000);
	HeadlessHost::Click(fView, PointFor(2));
	ASSERT_TRUE(Settle());
	ExpectSelection(2, 2);
	for (const auto& [click, start, finish] : {Case{10, 2, 10}, Case{1, 1, 2}}) {
		HeadlessHost::AdvanceClock(2000000);
		// Pointer events carry the modifiers held when they are made.
		set_current_modifiers(B_SHIFT_KEY);
		HeadlessHost::Click(fView, PointFor(click));
		set_current_modifiers(0);
		ASSERT_TRUE(Settle());
		ExpectSelection(start, finish);
	}
}

TEST_F(TextViewTest, KeyboardEditing)
{
	WithLock(fWindow, [&] {
		fView->SetText("");
		fView->MakeFocus(true);
	});
	ShowAndSettle(fWindow);

	const char kLeft[] = {char(B_LEFT_ARROW), 0};
	const char kRight[] = {char(B_RIGHT_ARROW), 0};
	const char kBackspace[] = {char(B_BACKSPACE), 0};
	const char kDelete[] = {char(B_DELETE), 0};
	const char kHome[] = {char(B_HOME), 0};
	const char kEnd[] = {char(B_END), 0};
	const char kEnter[] = {char(B_ENTER), 0};
	struct Step {
		const char* bytes;
		uint32 modifiers;
		const char* text;
		int32 start;
		int32 finish;
	};
	const Step steps[] = {
		{"a", 0, "a", 1, 1},
		{"あ", 0, "aあ", 4, 4},
		{"c", 0, "aあc", 5, 5},
		{kLeft, 0, "aあc", 4, 4},
		{kLeft, B_SHIFT_KEY, "aあc", 1, 4},
		{kBackspace, 0, "ac", 1, 1},
		{kEnter, 0, "a\nc", 2, 2},
		{kHome, 0, "a\nc", 2, 2},
		{kBackspace, 0, "ac", 1, 1},
		{kEnd, B_SHIFT_KEY, "ac", 1, 2},
		{"漢", 0, "a漢", 4, 4},
		{kHome, 0, "a漢", 0, 0},
		{kDelete, 0, "漢", 0, 0},
		{kRight, 0, "漢", 3, 3},
	};
	for (const auto& [bytes, modifiers, text, start, finish] : steps) {
		HeadlessHost::KeyDown(bytes, modifiers);
		ASSERT_TRUE(Settle());
		EXPECT_EQ(Text(), text) << "after key " << int(uint8(bytes[0]));
		ExpectSelection(start, finish);
	}
}

TEST_F(TextViewTest, PaintsJapaneseTextAndTheSelection)
{
	WithLock(fWindow, [&] {
		fView->SetText("漢字とかなのテスト\n二行目");
		fView->MakeFocus(true);
	});
	ShowAndSettle(fWindow);

	BRect firstLine;
	BRect secondLine;
	WithLock(fWindow, [&] {
		float height = 0;
		BPoint start = fView->PointAt(0, &height);
		BPoint end = fView->PointAt(27);
		firstLine =
			fView->ConvertToWindow(BRect(start.x, start.y, end.x - 1, start.y + height - 1));
		BPoint second = fView->PointAt(28, &height);
		secondLine =
			fView->ConvertToWindow(BRect(second.x, second.y, second.x + 60, second.y + height - 1));
	});
	rgb_color white = make_color(255, 255, 255);
	int32 ink = CountPixelsNot(fWindow, firstLine, white);
	EXPECT_GT(ink, int32(firstLine.Width() * firstLine.Height() / 20)) << "no text drawn";
	EXPECT_GT(CountPixelsNot(fWindow, secondLine, white), 0);

	// Selecting the first line highlights it (and leaves the second alone).
	WithLock(fWindow, [&] { fView->Select(0, 27); });
	ASSERT_TRUE(Settle());
	rgb_color highlight = tint_color(white, B_DARKEN_2_TINT);
	EXPECT_GT(CountPixelsOf(fWindow, firstLine, highlight),
		int32(firstLine.Width() * firstLine.Height() / 3));
	EXPECT_EQ(CountPixelsOf(fWindow, secondLine, highlight), 0);
}

} // namespace
