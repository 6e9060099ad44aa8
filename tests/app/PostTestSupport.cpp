/*
 * Drives the post window from the test's thread while the program's windows run in their own. A
 * test opens a thread, presses the write button to get the post window, then posts and answers the
 * alerts until the window hides; the simulator's record shows what was sent. A post holds its
 * window's lock until its alerts are answered, so the waits try the lock for a limited time and
 * poll against a deadline. Views are looked up under a lock and clicked after its release.
 */
#include "PostTestSupport.h"

#include <Alert.h>
#include <Application.h>
#include <PictureButton.h>
#include <Button.h>
#include "DisplayThreadView.h"
#include "K2chTextView.h"
#include "NetTestSupport.h"
#include "StatusBarView.h"
#include "ThreadWriteWindow.h"
#include "mainWindow.h"
#include "messages.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace zzapp {

namespace {

using Clock = std::chrono::steady_clock;

// Compares pointers only and never looks inside the window, so it can be asked about an alert that
// is already deleted.
bool IsShown(BWindow* window)
{
	std::vector<BWindow*> shown = HeadlessHost::Windows();
	return std::find(shown.begin(), shown.end(), window) != shown.end();
}

} // namespace

void PostTest::SetUp()
{
	AppTest::SetUp();
	UseSimulator(false);
	Start();
	// Alerts from the start are dropped, so a test sees only those it causes.
	HeadlessHost::ClearAlertTexts();
}

BMessage PostTest::ThreadMessage(const char* board, const char* dat, const char* title) const
{
	BMessage open(kMSG_OPEN_THREAD);
	std::string host = fSim.BoardUri(board);
	open.AddInt32(kFIELD_NO, 1);
	open.AddInt32(kFIELD_READ, 0);
	open.AddString(kFIELD_TITLE, title);
	open.AddString(kFIELD_DAT, dat);
	open.AddString(kFIELD_HOST, host.c_str());
	// The two parts are joined as they are, with no separator added between the board's address
	// and the dat name.
	open.AddString(kFIELD_URL, (host + dat).c_str());
	return open;
}

void PostTest::OpenThread(const char* board, const char* dat, const char* title)
{
	BMessage open = ThreadMessage(board, dat, title);
	DisplayThreadView* pane = Window()->ThreadPane();
	Window()->PostMessage(&open, pane);
	// The pane may still show an earlier thread, so the dat name is compared as well. Only then do
	// a finished load and a nonempty text speak for the requested thread.
	ASSERT_TRUE(WaitFor(Window(), [&] {
		const BMessage* current = pane->CurrentMessage();
		return current != nullptr && std::strcmp(current->GetString(kFIELD_DAT, ""), dat) == 0
			&& !pane->TextView()->IsLoading() && pane->TextView()->TextLength() > 0;
	})) << dat;
}

ThreadWriteWindow* PostTest::PressWriteButton(const char* title)
{
	BView* button = Window()->StatusBar()->WriteButton();
	HeadlessHost::Click(button, CenterOf(button));
	// The result is nullptr when the window does not appear in time, so callers have to check it.
	return WaitForPostWindow(title);
}

ThreadWriteWindow* PostTest::FindPostWindow()
{
	// The post window is the program's only one of its class; it may be
	// hidden, so every looper is looked at.
	for (int32 i = 0; i < be_app->CountWindows(); i++) {
		if (auto* post = dynamic_cast<ThreadWriteWindow*>(be_app->WindowAt(i)))
			return post;
	}
	return nullptr;
}

ThreadWriteWindow* PostTest::WaitForPostWindow(const char* title)
{
	auto deadline = Clock::now() + std::chrono::seconds(20);
	while (Clock::now() < deadline) {
		for (BWindow* window : HeadlessHost::Windows()) {
			auto* post = dynamic_cast<ThreadWriteWindow*>(window);
			// The timeout is in microseconds, 0.1 s here, so a window busy with a post is skipped
			// and tried again in the next round.
			if (post == nullptr || post->LockWithTimeout(100000) != B_OK)
				continue;
			bool ready = !post->IsHidden() && std::strcmp(post->Title(), title) == 0;
			post->Unlock();
			if (ready)
				return post;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	// This marks the test as failed without ending it; the caller still gets nullptr.
	ADD_FAILURE() << "no post window titled " << title;
	return nullptr;
}

bool PostTest::WaitUntilHidden(ThreadWriteWindow* post)
{
	// Never waits for the lock itself: a post in progress holds it until
	// its alerts are answered.
	auto deadline = Clock::now() + std::chrono::seconds(20);
	while (Clock::now() < deadline) {
		if (post->LockWithTimeout(100000) == B_OK) {
			bool hidden = post->IsHidden();
			post->Unlock();
			if (hidden)
				return true;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	return false;
}

void PostTest::ClickButton(ThreadWriteWindow* post, int32 index)
{
	BView* button = nullptr;
	WithLock(post, [&] { button = post->FindView("ContentView")->ChildAt(index); });
	HeadlessHost::Click(button, CenterOf(button));
}

// The texts are cleared before the click, so the list holds this post's alerts alone. It is
// returned even when the post did not end in time.
std::vector<std::string> PostTest::PostAndAnswer(ThreadWriteWindow* post)
{
	HeadlessHost::ClearAlertTexts();
	ClickButton(post, 3);
	EXPECT_TRUE(AnswerUntilHidden(post)) << "the post did not end";
	return HeadlessHost::AlertTexts();
}

bool PostTest::AnswerUntilHidden(ThreadWriteWindow* post)
{
	// Waiting for the lock here would stall: the post gives it up only after its alerts are
	// answered, and this loop is what answers them. So the lock is tried without waiting, then an
	// alert is waited for briefly, in turn for up to a minute.
	auto deadline = Clock::now() + std::chrono::seconds(60);
	while (Clock::now() < deadline) {
		// The window's lock is held for the whole post, alerts included.
		if (post->LockWithTimeout(0) == B_OK) {
			bool hidden = post->IsHidden();
			post->Unlock();
			if (hidden)
				return true;
		}
		if (BAlert* alert = HeadlessHost::WaitForAlert(50000))
			ClickAlert(alert);
	}
	return false;
}

bool PostTest::WaitForStall()
{
	auto deadline = Clock::now() + std::chrono::seconds(20);
	while (Clock::now() < deadline) {
		// Returns as soon as the request is recorded, whether or not the post has ended. Requests
		// recorded earlier count too.
		if (fSim.CountRequests("/test/bbs.cgi") > 0)
			return true;
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	return false;
}

std::vector<std::string> PostTest::PostRequests() const
{
	// A record's raw bytes follow its seq; only posts carry a form.
	std::vector<std::string> posts;
	std::string listing = fSim.Control("/requests");
	const std::string key = "\"raw_b64\": \"";
	// Walks the listing from one key to the next. Base64 text has no quotation mark, so the next
	// one ends the value, and the search resumes there. A value without an end stops the walk.
	for (size_t at = listing.find(key); at != std::string::npos; at = listing.find(key, at)) {
		at += key.size();
		size_t end = listing.find('"', at);
		if (end == std::string::npos)
			break;
		std::string raw = Base64Decode(listing.substr(at, end - at));
		// Searching backwards from position 0 can match only at the start, which makes this a
		// prefix test.
		if (raw.rfind("POST /test/bbs.cgi ", 0) == 0)
			posts.push_back(raw);
		at = end;
	}
	return posts;
}

std::string PostTest::WorldFile(const char* relative) const
{
	// Binary mode keeps the bytes as they are in the file. A file that cannot be opened gives an
	// empty string.
	std::ifstream file(fSim.World() / relative, std::ios::binary);
	std::ostringstream text;
	text << file.rdbuf();
	return text.str();
}

void ClickAlert(BAlert* alert)
{
	BButton* ok = nullptr;
	WithLock(alert, [&] { ok = alert->ButtonAt(0); });
	HeadlessHost::Click(ok, CenterOf(ok));
	// Gone from the screen before the next one is looked for, so the
	// same alert is never clicked twice.
	auto deadline = Clock::now() + std::chrono::seconds(10);
	// After ten seconds this returns even if the alert is still there; callers are not told.
	while (IsShown(alert) && Clock::now() < deadline)
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// Takes the digits after the first "&time=", so "&time=123&a=b" gives "123". A value that does not
// start with a digit gives an empty string, the same as a missing field.
std::string TimeField(const std::string& request)
{
	size_t at = request.find("&time=");
	if (at == std::string::npos)
		return "";
	at += 6;
	size_t end = at;
	while (end < request.size() && request[end] >= '0' && request[end] <= '9')
		end++;
	return request.substr(at, end - at);
}

// Counts line ends, so a last line without one is left out: "a\nb" gives 1.
int CountLines(const std::string& text)
{
	return int(std::count(text.begin(), text.end(), '\n'));
}

} // namespace zzapp
