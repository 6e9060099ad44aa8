/*
 * Runs each pane test against a real application object and live windows, with one simulator
 * process shared by the whole test program. StartApp points the settings at the simulator's menu
 * and OpenWindow shows the pane; after that the test acts through messages or under the window
 * lock, and settles before it looks at results. Messages a pane sends out end up in a
 * RecordingView, whose own mutex lets the test thread read them without the window lock. Windows
 * have to be gone before the application is deleted, which is the order TearDown keeps.
 */
#include "PanesTestSupport.h"

#include "HeadlessEnvironment.h"

#include "NetUtil.h"
#include "TSettings.h"
#include "setting.h"

#include <Alert.h>
#include <Beep.h>
#include <Looper.h>
#include <Messenger.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace panes {

namespace {

// The initializer is there for its effect: it runs during static initialization, ahead of main and
// of every test. Nothing reads the pointer.
[[maybe_unused]] const auto* sEnvironment = zztest::InstallHeadlessEnvironment();

} // namespace

// #pragma mark - BoardSim

BoardSim& BoardSim::Get()
{
	// Built on the first call and destroyed at program exit, so a test that never asks for it
	// starts no process.
	static BoardSim sim;
	return sim;
}

BoardSim::BoardSim()
{
	// This runs once per program, so the failure is recorded in whichever test asked first.
	if (!fProcess.Started())
		ADD_FAILURE() << "the board simulator did not start";
}

std::vector<std::string> BoardSim::RequestLines() const
{
	std::string json = RequestsJson();
	std::vector<std::string> lines;
	// The JSON is searched as plain text, so the spacing and quotes here must match the
	// simulator's output exactly.
	const std::string key = "\"request_line\": \"";
	for (size_t at = json.find(key); at != std::string::npos; at = json.find(key, at + 1)) {
		size_t start = at + key.size();
		size_t end = json.find('"', start);
		lines.push_back(json.substr(start, end - start));
	}
	return lines;
}

// #pragma mark - PanesShell

int32 PanesShell::Ask(const char* title, const char* text, const char* button0, const char* button1,
	const char* button2)
{
	// Go() blocks until a button is chosen and then deletes the alert, hence no delete here.
	return (new BAlert(title, text, button0, button1, button2))->Go();
}

// #pragma mark - RecordingView

RecordingView::RecordingView(BRect frame, const char* name)
	: BView(frame, name, B_FOLLOW_ALL, B_WILL_DRAW)
{
	SetViewColor(255, 255, 255);
}

void RecordingView::MessageReceived(BMessage* message)
{
	std::lock_guard<std::mutex> guard(fMutex);
	// A copy is kept because the looper deletes the message after dispatching it.
	fReceived.push_back(*message);
	fArrived.notify_all();
}

std::vector<BMessage> RecordingView::Received(uint32 what)
{
	std::lock_guard<std::mutex> guard(fMutex);
	std::vector<BMessage> result;
	for (const BMessage& message : fReceived) {
		if (what == 0 || message.what == what)
			result.push_back(message);
	}
	return result;
}

bool RecordingView::WaitFor(uint32 what, size_t count)
{
	std::unique_lock<std::mutex> lock(fMutex);
	// The predicate counts from the first message ever kept, including those that came before the
	// call. To wait for another message, pass the new total as count.
	return fArrived.wait_for(lock, std::chrono::seconds(20), [&] {
		size_t seen = 0;
		for (const BMessage& message : fReceived)
			seen += message.what == what ? 1 : 0;
		return seen >= count;
	});
}

// #pragma mark - PanesTest

void PanesTest::SetUp()
{
	reset_beep_count();
	HeadlessHost::ClearAlertTexts();
}

void PanesTest::StartApp(ReaderFactory readers)
{
	fApp = new a2chViewer(new PanesShell, std::move(readers));
	std::string source = BoardSim::Get().Host() + "/bbsmenu.html";
	theSettings->SetString(kSETTING_BBS_SOURCE, source.c_str());
	theSettings->SetBool(kSETTING_OFFLINE, false);
}

BWindow* PanesTest::OpenWindow(BView* view, BRect frame, const char* title)
{
	auto* window = new BWindow(frame, title, B_TITLED_WINDOW, 0);
	view->ResizeTo(frame.Width(), frame.Height());
	WithLock(window, [&] { window->AddChild(view); });
	window->Show();
	EXPECT_TRUE(Settle());
	fWindows.push_back(window);
	return window;
}

void PanesTest::CloseWindow(BWindow* window)
{
	// Taken off the list first, so TearDown cannot close it again and its loop ends even if the
	// lock is not obtained. Quit() deletes the window, so no Unlock follows.
	std::erase(fWindows, window);
	if (zzalerts::LockWithin(window, 20000000))
		window->Quit();
	Settle();
}

void PanesTest::TearDown()
{
	while (!fWindows.empty())
		CloseWindow(fWindows.back());
	delete fApp;
	fApp = nullptr;
}

// #pragma mark - helpers

bool Settle()
{
	return zzalerts::SettleWithin(20000000);
}

void WithLock(BWindow* window, const std::function<void()>& fn)
{
	// Without the lock fn is not run, and variables it would have set keep their initial values.
	if (!zzalerts::LockWithin(window, 20000000))
		return;
	fn();
	window->Unlock();
}

void SendAndSettle(BHandler* target, BMessage* message)
{
	EXPECT_EQ(BMessenger(target).SendMessage(message), B_OK);
	EXPECT_TRUE(Settle());
}

std::string ReadFile(const std::filesystem::path& path)
{
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
	std::filesystem::create_directories(path.parent_path());
	std::ofstream out(path, std::ios::binary | std::ios::trunc);
	out.write(bytes.data(), std::streamsize(bytes.size()));
}

std::string MenuPage(
	const std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>>&
		categories)
{
	std::ostringstream page;
	page << "<HTML><BODY><font size=2>\n";
	for (const auto& [category, boards] : categories) {
		page << "\n<BR><BR><B>" << category << "</B><BR>\n";
		for (const auto& [name, uri] : boards)
			page << "<A HREF=http://" << uri << ">" << name << "</A><br>\n";
	}
	page << "\n<BR><BR><B>大人の時間</B><BR>\n</font></BODY></HTML>\n";
	return page.str();
}

} // namespace panes
