// The post window in the running program: how it is built, how it is
// reached from the thread pane, and a reply posted to the board simulator
// with the cookie confirmation, the failures a post can meet, the bytes on
// the wire, and a main window that stays usable while a post hangs.

#include "PostTestSupport.h"

#include <Alert.h>
#include <Application.h>
#include <PictureButton.h>
#include <Button.h>
#include <Clipboard.h>
#include "DisplayThreadView.h"
#include "K2chTextView.h"
#include <ScrollBar.h>
#include <ScrollView.h>
#include "StatusBarView.h"
#include "TSettings.h"
#include <TextControl.h>
#include <TextInput.h>
#include <TextView.h>
#include "ThreadWriteWindow.h"
#include "WriteProtocol.h"
#include "mainWindow.h"
#include "messages.h"
#include "setting.h"

#include <cstring>
#include <string>
#include <vector>

using namespace zzapp;

namespace {

constexpr char kThreadTitle[] = "VIPPERが集まるスレ &amp; 雑談 Part80";

class PostWindowTest : public PostTest {};

TEST_F(PostWindowTest, IsBuiltAsLaidOut)
{
	auto* window = new ThreadWriteWindow;
	WithLock(window, [&] {
		EXPECT_STREQ(window->Title(), "WriteThread");
		EXPECT_EQ(window->Frame(), BRect(200, 100, 599, 299));
		EXPECT_EQ(window->Type(), B_TITLED_WINDOW);
		EXPECT_EQ(window->Flags(), B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE | B_ASYNCHRONOUS_CONTROLS);
		float minW, maxW, minH, maxH;
		window->GetSizeLimits(&minW, &maxW, &minH, &maxH);
		// 400 to 800 by 200 to 700 pixels, in Frame()'s measure.
		EXPECT_EQ(
			std::vector<float>({minW, maxW, minH, maxH}), std::vector<float>({399, 799, 199, 699}));

		ASSERT_EQ(window->CountChildren(), 1);
		BView* content = window->ChildAt(0);
		EXPECT_STREQ(content->Name(), "ContentView");
		EXPECT_EQ(content->Frame(), window->Bounds());
		EXPECT_EQ(content->ResizingMode(), uint32(B_FOLLOW_ALL));
		EXPECT_EQ(content->ViewColor(), ui_color(B_PANEL_BACKGROUND_COLOR));

		const uint32 kCorner = B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM;
		const uint32 kTopLeft = B_FOLLOW_LEFT | B_FOLLOW_TOP;
		const struct {
			const char* name;
			BRect frame; // of the text view for the scroll view
			const char* label;
			const char* text;
			uint32 command;
			uint32 resizing;
		} children[] = {
			{"name", BRect(6, 7, 325, 26), "名　前：", "Guest", kNAMETEXT, kTopLeft},
			{"mail", BRect(6, 30, 325, 49), "メール：", "sage", kMAILTEXT, kTopLeft},
			{"", BRect(6, 55, 380, 154), nullptr, "", 0, B_FOLLOW_ALL},
			{"", BRect(300, 172, 374, 191), "書き込む", nullptr, kOKBUTTON, kCorner},
			{"", BRect(225, 172, 299, 191), "取り消し", nullptr, kCANSELBUTTON, kCorner},
		};
		ASSERT_EQ(content->CountChildren(), 5);
		for (int32 i = 0; i < 5; i++) {
			const auto& [name, frame, label, text, command, resizing] = children[i];
			SCOPED_TRACE(i);
			BView* child = content->ChildAt(i);
			EXPECT_STREQ(child->Name(), name);
			EXPECT_EQ(child->ResizingMode(), resizing);
			if (auto* field = dynamic_cast<BTextControl*>(child)) {
				EXPECT_EQ(field->Frame(), frame);
				EXPECT_STREQ(field->Label(), label);
				EXPECT_STREQ(field->Text(), text);
				EXPECT_EQ(field->Divider(), 60);
				ASSERT_NE(field->Message(), nullptr);
				EXPECT_EQ(field->Message()->what, command);
			} else if (auto* button = dynamic_cast<BButton*>(child)) {
				EXPECT_EQ(button->Frame(), frame);
				EXPECT_STREQ(button->Label(), label);
				ASSERT_NE(button->Message(), nullptr);
				EXPECT_EQ(button->Message()->what, command);
			} else {
				auto* scroll = dynamic_cast<BScrollView*>(child);
				ASSERT_NE(scroll, nullptr);
				EXPECT_EQ(scroll->Border(), B_FANCY_BORDER);
				EXPECT_NE(scroll->ScrollBar(B_VERTICAL), nullptr);
				EXPECT_EQ(scroll->ScrollBar(B_HORIZONTAL), nullptr);
				auto* body = dynamic_cast<BTextView*>(scroll->Target());
				ASSERT_NE(body, nullptr);
				EXPECT_EQ(body, window->TextView());
				EXPECT_STREQ(body->Name(), "text");
				EXPECT_EQ(content->ConvertFromScreen(body->ConvertToScreen(body->Bounds())), frame);
				EXPECT_EQ(body->TextRect(), body->Bounds());
				EXPECT_STREQ(body->Text(), text);
				EXPECT_TRUE(body->IsEditable());
				EXPECT_EQ(body->Flags() & (B_NAVIGABLE | B_WILL_DRAW | B_PULSE_NEEDED),
					uint32(B_NAVIGABLE | B_WILL_DRAW | B_PULSE_NEEDED));
				EXPECT_EQ(body->ResizingMode(), uint32(B_FOLLOW_ALL));
			}
		}
		// A resize keeps the body's text rectangle on its bounds.
		window->ResizeTo(599, 399);
		EXPECT_EQ(window->TextView()->TextRect(), window->TextView()->Bounds());
		EXPECT_EQ(window->TextView()->Bounds().Width(), 374 + 200);
	});
	// Never shown, so it has no thread: Quit deletes it here.
	window->Lock();
	window->Quit();
}

TEST_F(PostWindowTest, TabInTheBodyFocusesTheWriteButton)
{
	OpenThread("news4vip", "1150000080.dat", kThreadTitle);
	ThreadWriteWindow* post = PressWriteButton(kThreadTitle);
	ASSERT_NE(post, nullptr);
	BView* name = nullptr;
	BView* mail = nullptr;
	BView* ok = nullptr;
	WithLock(post, [&] {
		name = static_cast<BTextControl*>(post->FindView("name"))->TextView();
		mail = static_cast<BTextControl*>(post->FindView("mail"))->TextView();
		ok = post->FindView("ContentView")->ChildAt(3);
		EXPECT_EQ(post->CurrentFocus(), post->TextView()) << "typing goes to the body first";
	});
	HeadlessHost::TypeText("abc", post);
	HeadlessHost::KeyDown("\t", 0, post);
	Settle();
	WithLock(post, [&] {
		EXPECT_EQ(post->CurrentFocus(), ok);
		EXPECT_STREQ(post->TextView()->Text(), "abc") << "no tab was inserted";
	});

	// Elsewhere Tab moves along as usual: name, mail, the body, 書き込む.
	HeadlessHost::Click(name, CenterOf(name));
	Settle();
	const BView* expected[] = {mail, post->TextView(), ok};
	for (const BView* next : expected) {
		HeadlessHost::KeyDown("\t", 0, post);
		Settle();
		WithLock(post, [&] { EXPECT_EQ(post->CurrentFocus(), next); });
	}
	WithLock(post, [&] { EXPECT_STREQ(post->TextView()->Text(), "abc"); });
}

TEST_F(PostWindowTest, ReachesTheApplicationOnlyWithAnOpenThread)
{
	// No thread yet: neither the button nor the menu item makes a window.
	StatusBarView* bar = Window()->StatusBar();
	HeadlessHost::Click(bar->WriteButton(), CenterOf(bar->WriteButton()));
	ChooseMenuItem(Window(), "スレ", "書き込み");
	Settle();
	EXPECT_EQ(FindPostWindow(), nullptr);
	EXPECT_TRUE(HeadlessHost::AlertTexts().empty());

	OpenThread("news4vip", "1150000080.dat", kThreadTitle);
	ChooseMenuItem(Window(), "スレ", "書き込み");
	ThreadWriteWindow* post = WaitForPostWindow(kThreadTitle);
	ASSERT_NE(post, nullptr);
	WithLock(post, [&] {
		EXPECT_EQ(std::string(post->CurrentHost()), fSim.BoardUri("news4vip"));
		EXPECT_STREQ(post->CurrentDat(), "1150000080.dat");
		EXPECT_STREQ(post->Cookie(), "");
	});

	// 取り消し hides it; the next request shows the same window with what
	// was typed, now aimed at the thread shown then.
	HeadlessHost::TypeText("下書き", post);
	ClickButton(post, 4);
	ASSERT_TRUE(WaitUntilHidden(post));
	OpenThread("prog", "1152000001.dat", "【テスト】ひとつだけのスレ");
	HeadlessHost::Click(bar->WriteButton(), CenterOf(bar->WriteButton()));
	ASSERT_EQ(WaitForPostWindow("【テスト】ひとつだけのスレ"), post);
	WithLock(post, [&] {
		EXPECT_STREQ(post->TextView()->Text(), "下書き");
		EXPECT_EQ(std::string(post->CurrentHost()), fSim.BoardUri("prog"));
		EXPECT_STREQ(post->CurrentDat(), "1152000001.dat");
	});
}

TEST_F(PostWindowTest, TheBodyTakesPastedTextAndALongReplyScrolls)
{
	OpenThread("news4vip", "1150000080.dat", kThreadTitle);
	ThreadWriteWindow* post = PressWriteButton(kThreadTitle);
	ASSERT_NE(post, nullptr);
	const std::string pasted = "貼り付けた>>1の文\n二行目";
	ASSERT_TRUE(be_clipboard->Lock());
	be_clipboard->Clear();
	be_clipboard->Data()->AddData("text/plain", B_MIME_TYPE, pasted.data(), ssize_t(pasted.size()));
	be_clipboard->Commit();
	be_clipboard->Unlock();
	HeadlessHost::KeyDown("v", B_COMMAND_KEY, post);
	Settle();
	WithLock(post, [&] { EXPECT_EQ(std::string(post->TextView()->Text()), pasted); });

	// Far more lines than the editor shows: the caret's line is scrolled
	// into view and the bar covers the whole body.
	for (int i = 0; i < 30; i++) {
		HeadlessHost::KeyDown("\n", 0, post);
		HeadlessHost::TypeText("長い返事", post);
	}
	Settle();
	WithLock(post, [&] {
		BTextView* body = post->TextView();
		BScrollBar* bar = static_cast<BScrollView*>(body->Parent())->ScrollBar(B_VERTICAL);
		float min, max;
		bar->GetRange(&min, &max);
		EXPECT_GT(max, 0);
		EXPECT_GT(body->Bounds().top, 0) << "the end of the body is shown";
		EXPECT_EQ(bar->Value(), body->Bounds().top);
		EXPECT_EQ(body->CountLines(), 32);
	});
}

TEST_F(PostWindowTest, ClosingStoresThePlaceAndTheNextWindowStartsThere)
{
	OpenThread("news4vip", "1150000080.dat", kThreadTitle);
	ThreadWriteWindow* post = PressWriteButton(kThreadTitle);
	ASSERT_NE(post, nullptr);
	HeadlessHost::TypeText("消える下書き", post);
	WithLock(post, [&] { post->MoveTo(320, 240); });
	post->PostMessage(B_QUIT_REQUESTED);
	Settle();
	BPoint stored;
	ASSERT_EQ(theSettings->GetPoint(kSETTING_THREADWRITEWINDOW, &stored), B_OK);
	EXPECT_EQ(stored, BPoint(320, 240));

	ThreadWriteWindow* again = PressWriteButton(kThreadTitle);
	ASSERT_NE(again, nullptr);
	WithLock(again, [&] {
		EXPECT_EQ(again->Frame().LeftTop(), BPoint(320, 240));
		EXPECT_EQ(again->Frame().Width(), 399) << "the size is not restored";
		EXPECT_STREQ(again->TextView()->Text(), "") << "a new window starts empty";
		EXPECT_STREQ(static_cast<BTextControl*>(again->FindView("name"))->Text(), "Guest");
	});
}

TEST_F(PostWindowTest, QuittingWithThePostWindowOpenStoresItsPlace)
{
	OpenThread("news4vip", "1150000080.dat", kThreadTitle);
	ThreadWriteWindow* post = PressWriteButton(kThreadTitle);
	ASSERT_NE(post, nullptr);
	WithLock(post, [&] { post->MoveTo(150, 90); });
	fApp->Close();
	BMessage stored;
	ASSERT_TRUE(ReadSettingsFile(SettingsFile(), &stored));
	BPoint place;
	ASSERT_EQ(stored.FindPoint(kSETTING_THREADWRITEWINDOW, &place), B_OK);
	EXPECT_EQ(place, BPoint(150, 90));
}

// #pragma mark - posting

TEST_F(PostWindowTest, AReplyGoesUpWithTheCookieAndTheThreadShowsIt)
{
	OpenThread("news4vip", "1150000080.dat", kThreadTitle);
	ThreadWriteWindow* post = PressWriteButton(kThreadTitle);
	ASSERT_NE(post, nullptr);
	fSim.Control("/requests/clear");

	// Through the input method: the pre-edit text shows at the caret
	// without being part of the body until it is committed.
	HeadlessHost::Preedit("てすと", post);
	Settle();
	WithLock(post, [&] {
		EXPECT_STREQ(post->TextView()->InputMethodText(), "てすと");
		EXPECT_STREQ(post->TextView()->Text(), "");
	});
	HeadlessHost::Preedit("", post);
	HeadlessHost::TypeText("テスト 書き込", post);
	HeadlessHost::KeyDown("\n", 0, post);
	HeadlessHost::TypeText("ok", post);
	Settle();

	std::vector<std::string> alerts = PostAndAnswer(post);
	EXPECT_EQ(alerts, (std::vector<std::string>{kPostingTerms, "書き込みました。"}));

	// The server took it as the 81st response, and the reloaded thread
	// pane shows it.
	std::string dat = WorldFile("news4vip/dat/1150000080.dat");
	EXPECT_EQ(CountLines(dat), 81);
	EXPECT_NE(dat.find("Guest<>sage<>"), std::string::npos);
	EXPECT_NE(
		dat.find("\x83\x65\x83\x58\x83\x67 \x8f\x91\x82\xab\x8d\x9e<br>ok<>"), std::string::npos);
	K2chTextView* text = Window()->ThreadPane()->TextView();
	EXPECT_TRUE(WaitFor(Window(), [&] {
		return !text->IsLoading() && std::strstr(text->Text(), "テスト 書き込") != nullptr;
	}));

	// Both attempts byte for byte: the second carries the cookie first.
	std::vector<std::string> requests = PostRequests();
	ASSERT_EQ(requests.size(), 2u);
	const std::string body =
		"&submit=%8f%91%82%ab%8d%9e%82%de&FROM=%47%75%65%73%74"
		"&mail=%73%61%67%65&MESSAGE=%83%65%83%58%83%67+%8f%91%82%ab%8d%9e%0a%6f%6b";
	const std::string cookie = post->Cookie();
	EXPECT_EQ(cookie.rfind("PON=boardsim", 0), 0u) << cookie;
	for (size_t i = 0; i < requests.size(); i++) {
		SCOPED_TRACE(i);
		std::string time = TimeField(requests[i]);
		ASSERT_FALSE(time.empty()) << requests[i];
		std::string form = "bbs=news4vip&key=1150000080&time=" + time + body;
		std::string host = "127.0.0.1:" + std::to_string(fSim.Port());
		EXPECT_EQ(requests[i],
			"POST /test/bbs.cgi HTTP/1.0\r\n"
			"Host:"
				+ host
				+ "\r\n"
				  "Content-length:"
				+ std::to_string(form.size())
				+ "\r\n"
				  "Referer: http://"
				+ host
				+ "/news4vip/index2.html\r\n"
				  "Content-Type: application/x-www-form-urlencoded\r\n"
				  "User-Agent: Monazilla/1.00 Zozo/20060529\r\n"
				  "Cookie: "
				+ (i == 0 ? std::string() : cookie)
				+ "; NAME=%47%75%65%73%74; MAIL=%73%61%67%65; hana=mogera\r\n"
				  "Connection: close\r\n"
				  "\r\n"
				+ form + "\r\n");
	}
	// The time field is the clock less 100 seconds.
	long sent = std::stol(TimeField(requests[0]));
	long now = long(::time(nullptr));
	EXPECT_LE(sent, now - 100);
	EXPECT_GT(sent, now - 100 - 120);

	// Reopened for another thread: the texts are the old ones, the reply
	// goes to the thread shown now, and the kept cookie makes one try do.
	WithLock(post, [&] { EXPECT_STREQ(post->TextView()->Text(), "テスト 書き込\nok"); });
	fSim.Control("/requests/clear");
	OpenThread("prog", "1152000001.dat", "【テスト】ひとつだけのスレ");
	HeadlessHost::Click(
		Window()->StatusBar()->WriteButton(), CenterOf(Window()->StatusBar()->WriteButton()));
	ASSERT_EQ(WaitForPostWindow("【テスト】ひとつだけのスレ"), post);
	WithLock(post, [&] { EXPECT_STREQ(post->TextView()->Text(), "テスト 書き込\nok"); });
	EXPECT_EQ(PostAndAnswer(post), std::vector<std::string>{"書き込みました。"});
	requests = PostRequests();
	ASSERT_EQ(requests.size(), 1u);
	EXPECT_NE(requests[0].find("\r\n\r\nbbs=prog&key=1152000001&time="), std::string::npos);
	EXPECT_NE(requests[0].find("\r\nReferer: http://127.0.0.1:" + std::to_string(fSim.Port())
				  + "/prog/index2.html\r\n"),
		std::string::npos);
	EXPECT_EQ(CountLines(WorldFile("prog/dat/1152000001.dat")), 2);
	EXPECT_EQ(CountLines(WorldFile("news4vip/dat/1150000080.dat")), 81);
	EXPECT_TRUE(WaitFor(Window(), [&] {
		return !text->IsLoading() && std::strstr(text->Text(), "テスト 書き込") != nullptr
			&& std::strstr(text->Text(), "2 : ") != nullptr;
	})) << "the reply shows in the thread now open";
}

TEST_F(PostWindowTest, EachFailureSaysWhatHappenedAndKeepsTheTexts)
{
	OpenThread("news4vip", "1150000080.dat", kThreadTitle);
	ThreadWriteWindow* post = PressWriteButton(kThreadTitle);
	ASSERT_NE(post, nullptr);
	HeadlessHost::TypeText("もう一度", post);
	const std::vector<std::string> terms = {kPostingTerms, kPostingTerms};
	const std::vector<std::string> commError = {"通信エラーです。"};
	const struct {
		const char* what;
		std::string fault; // a control call, or empty
		std::string host; // another board URI for the thread, or empty
		std::vector<std::string> alerts;
	} cases[] = {
		{"no address for the host", "", "127.0.0.1:99999/news4vip/", commError},
		{"refused", "/listen?accepting=false", "", commError},
		{"empty answer", "/fault?kind=refuse&path=/test/&count=1", "", commError},
		{"a 302", "/fault?kind=status&code=302&path=/test/&count=1", "", commError},
		{"2ch_X:error", "/fault?kind=post_answer&answer=error&count=1", "", {"書き込みエラー"}},
		{"an unknown page", "/fault?kind=post_answer&answer=nomarker&count=1", "", {}},
		{"a second cookie request", "/fault?kind=post_answer&answer=cookie&count=2", "", terms},
	};
	for (const auto& [what, fault, host, alerts] : cases) {
		SCOPED_TRACE(what);
		if (!fault.empty())
			fSim.Control(fault);
		BMessage thread = ThreadMessage("news4vip", "1150000080.dat", kThreadTitle);
		if (!host.empty())
			thread.ReplaceString(kFIELD_HOST, host.c_str());
		BMessage write(kMEG_WRITE_BUTTON);
		write.AddMessage(kFIELD_SURE, &thread);
		be_app->PostMessage(&write);
		// The window may still be shown from the last press (the first
		// case): it must have taken the new thread before the click.
		ASSERT_TRUE(Settle());
		ASSERT_EQ(WaitForPostWindow(kThreadTitle), post);
		int before = fSim.CountRequests("/news4vip/dat/");

		EXPECT_EQ(PostAndAnswer(post), alerts);
		fSim.Control("/listen?accepting=true");
		fSim.Control("/faults/clear");
		WithLock(post, [&] {
			EXPECT_TRUE(post->IsHidden());
			EXPECT_STREQ(post->TextView()->Text(), "もう一度");
			EXPECT_STREQ(static_cast<BTextControl*>(post->FindView("name"))->Text(), "Guest");
			EXPECT_STREQ(static_cast<BTextControl*>(post->FindView("mail"))->Text(), "sage");
		});
		Settle();
		EXPECT_EQ(fSim.CountRequests("/news4vip/dat/"), before) << "nothing was reloaded";
	}
	EXPECT_EQ(CountLines(WorldFile("news4vip/dat/1150000080.dat")), 80);
}

TEST_F(PostWindowTest, PressesMadeWhileAPostRunsDoNotPostAgain)
{
	OpenThread("news4vip", "1150000080.dat", kThreadTitle);
	ThreadWriteWindow* post = PressWriteButton(kThreadTitle);
	ASSERT_NE(post, nullptr);
	HeadlessHost::TypeText("一度だけ", post);
	BPoint button;
	WithLock(post, [&] {
		BView* ok = post->FindView("ContentView")->ChildAt(3);
		button = ok->ConvertToScreen(CenterOf(ok));
	});
	fSim.Control("/requests/clear");
	fSim.Control("/fault?kind=stall&seconds=30&path=/test/&count=1");
	ClickButton(post, 3);
	ASSERT_TRUE(WaitForStall());
	// An impatient user: two more presses while the window is busy.
	HeadlessHost::ClickAt(button);
	HeadlessHost::ClickAt(button);
	fSim.Control("/faults/clear");
	BAlert* alert = HeadlessHost::WaitForAlert(20000000);
	ASSERT_NE(alert, nullptr);
	EXPECT_STREQ(alert->Text(), "通信エラーです。");
	HeadlessHost::ClearAlertTexts();
	ClickAlert(alert);
	ASSERT_TRUE(AnswerUntilHidden(post));
	// A second post would keep the window busy on an alert of its own.
	EXPECT_TRUE(Settle());
	for (int i = 0; i < 4; i++) {
		if (BAlert* extra = HeadlessHost::WaitForAlert(0))
			ClickAlert(extra);
		Settle();
	}
	EXPECT_EQ(PostRequests().size(), 1u) << "the presses made meanwhile sent nothing";
	EXPECT_TRUE(HeadlessHost::AlertTexts().empty());
	EXPECT_EQ(CountLines(WorldFile("news4vip/dat/1150000080.dat")), 80);
}

TEST_F(PostWindowTest, TheMainWindowAnswersWhileAPostHangs)
{
	OpenThread("news4vip", "1150000080.dat", kThreadTitle);
	ThreadWriteWindow* post = PressWriteButton(kThreadTitle);
	ASSERT_NE(post, nullptr);
	HeadlessHost::TypeText("待つ", post);
	fSim.Control("/fault?kind=stall&seconds=30&path=/test/&count=1");
	ClickButton(post, 3);
	ASSERT_TRUE(WaitForStall());

	// The post window's thread waits on the server; the main window takes
	// a click on the on-line switch and the write button's request.
	bool offline = StoredOffLine();
	StatusBarView* bar = Window()->StatusBar();
	HeadlessHost::Click(bar->OnOffButton(), CenterOf(bar->OnOffButton()));
	EXPECT_TRUE(WaitFor(
		Window(), [&] { return StoredOffLine() != offline; }, 10000000));
	HeadlessHost::Click(bar->OnOffButton(), CenterOf(bar->OnOffButton()));
	EXPECT_TRUE(WaitFor(
		Window(), [&] { return StoredOffLine() == offline; }, 10000000));
	// The application too: asked for the post window meanwhile, it does
	// not wait for it, and goes on to show its notice for スレ立て.
	HeadlessHost::Click(bar->WriteButton(), CenterOf(bar->WriteButton()));
	ChooseMenuItem(Window(), "スレ", "スレ立て");
	BAlert* notice = HeadlessHost::WaitForAlert(10000000);
	ASSERT_NE(notice, nullptr);
	EXPECT_STREQ(notice->Text(), kNotImplementedText);
	ClickAlert(notice);
	EXPECT_NE(post->LockWithTimeout(0), B_OK) << "the post is still waiting";

	// The stalled answer ends empty: a communication error, and the
	// window comes back for the write request made meanwhile.
	fSim.Control("/faults/clear");
	BAlert* alert = HeadlessHost::WaitForAlert(20000000);
	ASSERT_NE(alert, nullptr);
	EXPECT_STREQ(alert->Text(), "通信エラーです。");
	ClickAlert(alert);
	ThreadWriteWindow* again = WaitForPostWindow(kThreadTitle);
	EXPECT_EQ(again, post);
	WithLock(post, [&] { EXPECT_STREQ(post->TextView()->Text(), "待つ"); });
}

} // namespace
