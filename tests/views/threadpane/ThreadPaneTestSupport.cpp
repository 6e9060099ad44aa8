/*
 * Runs a thread pane in a real window against a simulated board and lets the test thread follow
 * what happens. Tests post messages to the pane; the window thread records the pane's answers
 * under a mutex and signals a condition variable on which the waiting methods sleep. Opening a
 * thread polls the loader and then lets the window settle, so the view can be read straight
 * afterwards, with the window locked. Settings and simulator are created before the window and
 * released after it.
 */
#include "ThreadPaneTestSupport.h"

#include "HeadlessEnvironment.h"

#include "DisplayThreadView.h"
#include "K2chTextView.h"
#include "TSettings.h"
#include "messages.h"
#include "setting.h"

#include "StrayAlerts.h"

#include <Application.h>
#include <HeadlessHost.h>
#include <Node.h>

#include <chrono>
#include <cstdlib>

namespace {

// Runs during static initialisation, ahead of main and of any test. Nothing reads the variable; it
// exists for the call.
[[maybe_unused]] const auto* sEnvironment =
	zztest::InstallHeadlessEnvironment("application/x-vnd.zz-test-threadpane");

} // namespace

// #pragma mark - PaneWindow

PaneWindow::PaneWindow(BRect frame)
	: BWindow(frame, "Zizarodo", B_DOCUMENT_WINDOW, B_ASYNCHRONOUS_CONTROLS)
{
	fPane = new DisplayThreadView(Bounds());
	AddChild(fPane);
}

PaneWindow::PaneWindow(BRect frame, BRect paneFrame)
	: BWindow(frame, "Zizarodo", B_DOCUMENT_WINDOW, B_ASYNCHRONOUS_CONTROLS)
{
	fPane = new DisplayThreadView(paneFrame);
	// Resized before it is attached: a pane made 999 by 799 for a window of 399 by 299 enters the
	// window already at 399 by 299.
	fPane->ResizeTo(Bounds().Width(), Bounds().Height());
	AddChild(fPane);
}

K2chTextView* PaneWindow::Text() const
{
	return fPane->TextView();
}

void PaneWindow::MessageReceived(BMessage* message)
{
	switch (message->what) {
	case kMSG_STATUS_MESSAGE:
	case kMSG_UPDATE_THREADCOUNT:
	case kMSG_THREAD_END: {
		std::lock_guard<std::mutex> guard(fMutex);
		// Stored as a copy, because the looper deletes the message after dispatching it. These
		// three codes end here and do not reach BWindow.
		fReceived.push_back(*message);
		fArrived.notify_all();
		return;
	}
	default:
		BWindow::MessageReceived(message);
	}
}

std::vector<BMessage> PaneWindow::Received(uint32 what)
{
	std::lock_guard<std::mutex> guard(fMutex);
	// Hands out copies, so the caller can read them without the mutex while more messages arrive.
	std::vector<BMessage> result;
	for (const BMessage& message : fReceived)
		if (message.what == what)
			result.push_back(message);
	return result;
}

void PaneWindow::ClearReceived()
{
	std::lock_guard<std::mutex> guard(fMutex);
	fReceived.clear();
}

std::vector<std::string> PaneWindow::StatusTexts()
{
	std::vector<std::string> texts;
	// Received takes the mutex itself, so it must not be held here: std::mutex cannot be locked
	// twice by one thread.
	for (const BMessage& message : Received(kMSG_STATUS_MESSAGE))
		texts.push_back(message.GetString(kFIELD_MESSAGE, "(none)"));
	return texts;
}

bool PaneWindow::WaitFor(uint32 what, size_t count, bigtime_t timeout)
{
	std::unique_lock<std::mutex> guard(fMutex);
	// Counts everything since the last ClearReceived, so waiting for a new message needs the
	// earlier count plus one. Returns at once if enough are there, false on timeout. Don't call it
	// with the window locked, or the window thread cannot deliver anything.
	return fArrived.wait_for(guard, std::chrono::microseconds(timeout), [&] {
		size_t seen = 0;
		for (const BMessage& message : fReceived)
			if (message.what == what)
				seen++;
		return seen >= count;
	});
}

bool PaneWindow::WaitForStatus(const std::string& text, bigtime_t timeout)
{
	std::unique_lock<std::mutex> guard(fMutex);
	return fArrived.wait_for(guard, std::chrono::microseconds(timeout), [&] {
		// An equal text recorded earlier also satisfies the wait.
		for (const BMessage& message : fReceived)
			if (message.what == kMSG_STATUS_MESSAGE
				&& text == message.GetString(kFIELD_MESSAGE, ""))
				return true;
		return false;
	});
}

// #pragma mark - ThreadPaneTest

void ThreadPaneTest::SetUp()
{
	fSettings = std::make_unique<TSettings>((fHome.SettingsFolder() + "settings").c_str());
	SetOffline(false);
	fSim = std::make_unique<BoardSim>();
	ASSERT_TRUE(fSim->Started());
	// BRect edges are inclusive, so 639 by 479 makes a window of 640 by 480 pixels.
	fWindow = new PaneWindow(BRect(40, 40, 40 + 639, 40 + 479));
	fWindow->Show();
	ASSERT_TRUE(HeadlessHost::WaitIdle());
	HeadlessHost::ClearAlertTexts();
}

void ThreadPaneTest::TearDown()
{
	Settle();
	// The pointer is still null if SetUp stopped at the simulator check. Quit needs the lock and
	// deletes the window, which must happen while settings and simulator still exist.
	if (fWindow != nullptr && fWindow->Lock())
		fWindow->Quit();
	HeadlessHost::WaitIdle();
	fSim.reset();
	fSettings.reset();
}

BMessage ThreadPaneTest::OpenMessage(
	const std::string& board, const std::string& dat, const std::string& title, int32 no) const
{
	BMessage open(kMSG_OPEN_THREAD);
	std::string uri = fSim->BoardUri(board);
	open.AddInt32(kFIELD_NO, no);
	open.AddInt32(kFIELD_READ, 0);
	open.AddString(kFIELD_TITLE, title.c_str());
	open.AddString(kFIELD_DAT, dat.c_str());
	open.AddString(kFIELD_HOST, uri.c_str());
	open.AddString(kFIELD_URL, (uri + dat).c_str());
	return open;
}

void ThreadPaneTest::Open(const BMessage& open)
{
	PostAndSettle(open);
	// Waits for the loader itself rather than for its end message: a load
	// that another command stopped and replaced posts no message of its
	// own, and one that was refused starts none.
	const bigtime_t deadline = system_time() + 20000000;
	for (;;) {
		bool loading = false;
		// The lock is held only for the question and not while sleeping, so the window thread can
		// go on working between polls.
		WithLock([&] { loading = fWindow->Text()->IsLoading(); });
		if (!loading)
			break;
		ASSERT_LT(system_time(), deadline) << "the thread pane is still loading after 20 s";
		snooze(2000);
	}
	// The loader may have posted its last messages just before it ended; this lets the window
	// handle them.
	ASSERT_TRUE(Settle());
}

void ThreadPaneTest::OpenThread(const std::string& board, const std::string& dat, int32 no)
{
	Open(OpenMessage(board, dat, "スレッド", no));
}

void ThreadPaneTest::Command(uint32 what)
{
	Open(BMessage(what));
}

void ThreadPaneTest::PostAndSettle(BMessage message)
{
	ASSERT_EQ(fWindow->PostMessage(&message, fWindow->Pane()), B_OK);
	ASSERT_TRUE(Settle());
}

bool ThreadPaneTest::Settle()
{
	return zzalerts::SettleWithin(10000000);
}

void ThreadPaneTest::SetOffline(bool offline)
{
	fSettings->SetBool(kSETTING_OFFLINE, offline);
}

std::string ThreadPaneTest::CachePath(const std::string& board, const std::string& dat) const
{
	return fHome.SettingsFolder() + kCACHE_DIR_NAME + "/" + fSim->BoardUri(board) + dat;
}

std::string ThreadPaneTest::WorldDat(const std::string& board, const std::string& dat) const
{
	return fSim->World() + "/" + board + "/dat/" + dat;
}

void ThreadPaneTest::WithLock(const std::function<void()>& fn)
{
	// If locking fails, fn does not run and callers keep their initial values, such as -1 in
	// CurrentPosition. An ASSERT inside fn leaves only fn, so the unlock below still happens.
	ASSERT_TRUE(fWindow->Lock());
	fn();
	fWindow->Unlock();
}

std::string ThreadPaneTest::ViewText()
{
	std::string text;
	WithLock([&] { text = fWindow->Text()->Text(); });
	return text;
}

std::vector<int32> ThreadPaneTest::RenderedNumbers()
{
	std::vector<int32> numbers;
	WithLock([&] {
		K2chTextView* view = fWindow->Text();
		const char* text = view->Text();
		for (int32 start : view->ResponseStarts())
			numbers.push_back(int32(strtol(text + start, nullptr, 10)));
	});
	return numbers;
}

int32 ThreadPaneTest::CurrentPosition()
{
	int32 position = -1;
	WithLock([&] { position = fWindow->Text()->CurrentPosition(); });
	return position;
}

std::string CodeText(uint32 what)
{
	// Highest byte first: 0x41424344 becomes "ABCD".
	return {char(what >> 24), char(what >> 16), char(what >> 8), char(what)};
}

std::vector<int32> Range(int32 first, int32 last)
{
	std::vector<int32> numbers;
	for (int32 k = first; k <= last; k++)
		numbers.push_back(k);
	return numbers;
}

int32 ReadInt32Attr(const std::string& path, const char* name, int32 fallback)
{
	BNode node(path.c_str());
	int32 value = fallback;
	// A failed read returns a negative error and a shorter attribute fewer than four bytes; both
	// give the fallback.
	if (node.ReadAttr(name, B_INT32_TYPE, 0, &value, sizeof(value)) != ssize_t(sizeof(value)))
		return fallback;
	return value;
}
