#pragma once
// Shared fixtures of the pane tests: the headless host, a private settings
// folder per test, the board simulator on loopback (one per test program),
// the application object with a window layer that only asks questions, and
// views that stand in for the panes a message is addressed to.

#include "BoardListView.h"
#include "BoardSimProcess.h"
#include "StrayAlerts.h"
#include "TestEnv.h"
#include "Zizarodo.h"

#include <HeadlessHost.h>
#include <Message.h>
#include <View.h>
#include <Window.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace panes {

// A fresh XDG_CONFIG_HOME and XDG_DATA_HOME for the lifetime of the guard.
using TempHome = zztest::TempHome;

// The board simulator with its demo world, started on first use and
// stopped when the test program ends.
class BoardSim {
public:
	static BoardSim& Get();

	int Port() const { return fProcess.Port(); }
	// "127.0.0.1:PORT"
	std::string Host() const { return fProcess.Host(); }
	// A board URI of the demo world: "127.0.0.1:PORT/" + dir + "/".
	std::string Board(const char* dir) const { return fProcess.BoardUri(dir); }
	// A control call (path with its query, no leading '/'); the JSON answer.
	std::string Control(const std::string& pathAndQuery) const
	{
		return fProcess.Control("/" + pathAndQuery);
	}
	// Request lines the simulator recorded since the last ClearRequests.
	std::vector<std::string> RequestLines() const;
	// Header lines (raw "Name: value") of every recorded request.
	std::string RequestsJson() const { return Control("requests"); }
	void ClearRequests() const { Control("requests/clear"); }
	// Whether the demo world has the 実データ board: the simulator writes
	// it only when the real documents are beside the repository.
	bool ServesRealBoard() const { return fProcess.ServesRealBoard(); }

private:
	BoardSim();

	zztest::BoardSimProcess fProcess;
};

// The window layer of the tests: no main window; questions are modal
// alerts, which the tests answer through the headless host.
class PanesShell : public AppShell {
public:
	int32 Ask(const char* title, const char* text, const char* button0,
		const char* button1 = nullptr, const char* button2 = nullptr) override;
};

// A view that keeps copies of the messages it receives.
class RecordingView : public BView {
public:
	RecordingView(BRect frame, const char* name);

	void MessageReceived(BMessage* message) override;
	std::vector<BMessage> Received(uint32 what = 0);
	// Waits (bounded) until a message of that kind has arrived.
	bool WaitFor(uint32 what, size_t count = 1);

private:
	std::mutex fMutex;
	std::condition_variable fArrived;
	std::vector<BMessage> fReceived;
};

// Per test: private folders, the application with the simulator as menu
// source, on-line by default, and helpers for windows.
class PanesTest : public ::testing::Test {
protected:
	void SetUp() override;
	void TearDown() override;

	// Creates the application (readers from factory, or the standard three).
	void StartApp(ReaderFactory readers = nullptr);
	a2chViewer* App() const { return fApp; }
	// Opens a window holding view (taken over), shown and settled.
	BWindow* OpenWindow(
		BView* view, BRect frame = BRect(40, 40, 639, 439), const char* title = "panes");
	void CloseWindow(BWindow* window);

	TempHome fHome;
	a2chViewer* fApp = nullptr;
	std::vector<BWindow*> fWindows;
	// Some tests call the panes on their own thread, where an alert would
	// stop them for good.
	zzalerts::Watchdog fAlertWatch;
};

bool Settle();
void WithLock(BWindow* window, const std::function<void()>& fn);
void SendAndSettle(BHandler* target, BMessage* message);
std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& bytes);
// Shift_JIS/UTF-8 aside, the demo world's menu text as this test wrote it.
std::string MenuPage(
	const std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>>&
		categories);

} // namespace panes
