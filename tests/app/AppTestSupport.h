#pragma once
// What the app-level tests share: the board simulator as a child process,
// the real program running in this process on the headless host (its
// application thread started per test, with a private settings folder from
// TempHome), and helpers that drive it the way a user does: menus, clicks,
// alerts, and waits for what appears on screen.

#include <HeadlessHost.h>
#include "BoardSimProcess.h"
#include "TestEnv.h"
#include <Message.h>
#include <Messenger.h>
#include <Rect.h>

#include <sys/types.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <memory>
#include <thread>
#include <vector>

class BMenuItem;
class BView;
class BWindow;
class TSettings;
class a2chViewer;
class mainWindow;

namespace zzapp {

// The board simulator with its demo world, on a free loopback port.
class BoardSim {
public:
	bool IsRunning() const { return fProcess.Started(); }
	int Port() const { return fProcess.Port(); }
	// The folder of the world it serves (WORLD/BOARD/dat/KEY.dat).
	std::filesystem::path World() const { return fProcess.World(); }
	// The board-menu address for the "BBSSource" setting.
	std::string MenuSource() const { return fProcess.Host() + "/bbsmenu.html"; }
	// A board's URI as the demo menu links it ("127.0.0.1:PORT/dir/").
	std::string BoardUri(const char* dir) const { return fProcess.BoardUri(dir); }
	// The body of a control request (GET, parameters in the query).
	std::string Control(const std::string& target) const { return fProcess.Control(target); }
	// How many requests so far had a target starting with prefix.
	int CountRequests(const std::string& prefix) const;

private:
	zztest::BoardSimProcess fProcess;
};

// Writes keys into the settings file before the program starts (no store
// may exist then); the store saves when edit returns.
void EditSettingsFile(
	const std::filesystem::path& file, const std::function<void(TSettings&)>& edit);
// Reads the settings file the program left, into message.
bool ReadSettingsFile(const std::filesystem::path& file, BMessage* message);
// Fills the board-menu cache of all three services from the simulator, as
// an earlier run would have left it.
void SeedMenuCache(const BoardSim& sim);

// The program, started on its own application thread as main() runs it.
class RunningApp {
public:
	// files are handed over as main() hands its arguments: posted before
	// the message loop runs, without waiting for anything.
	explicit RunningApp(const std::vector<std::string>& files = {});
	~RunningApp();
	RunningApp(const RunningApp&) = delete;
	RunningApp& operator=(const RunningApp&) = delete;

	mainWindow* Window() const { return fWindow; }
	a2chViewer* App() const { return fApp; }
	// Closes the main window as its close box does and waits until the
	// program has ended (settings written).
	void Close();
	// Waits until the program has ended by itself (the user chose 終了).
	void WaitUntilEnded();
	bool IsRunning() const { return fThread.joinable(); }

private:
	a2chViewer* fApp = nullptr;
	mainWindow* fWindow = nullptr;
	// Still safe to use after the window has gone.
	BMessenger fWindowMessenger;
	std::thread fThread;
};

// Waits until the loopers are idle.
bool Settle();
// Runs fn with the window locked.
void WithLock(BWindow* window, const std::function<void()>& fn);
// Waits until condition (checked with window locked) holds; false after
// timeout.
bool WaitFor(BWindow* window, const std::function<bool()>& condition, bigtime_t timeout = 20000000);
BPoint CenterOf(BView* view);
// Opens the menu-bar menu titled menu and clicks the item labelled item.
// It does not wait: the command may open an alert, which keeps a looper
// busy until it is answered.
void ChooseMenuItem(BWindow* window, const char* menu, const char* item);
// Opens the menu-bar menu titled menu, runs inspect on its item labelled
// item (with the menu's window locked) and closes the menu again.
void InspectMenuItem(BWindow* window, const char* menu, const char* item,
	const std::function<void(BMenuItem*)>& inspect);
// The board outline is filled and its worker has ended (window locked).
bool HasBoards(mainWindow* window);
// Opens the board and waits until its rows are listed.
void ShowBoard(mainWindow* window, const char* name);
// Double-clicks the shown board labelled name in the outline; the opening
// goes on after it returns (it may ask questions).
void OpenBoard(mainWindow* window, const char* name);
// The "OffLine" setting as the running program holds it.
bool StoredOffLine();

// A private settings folder and a simulator per test.
class AppTest : public ::testing::Test {
protected:
	void SetUp() override { ASSERT_TRUE(fSim.IsRunning()) << "the board simulator did not start"; }

	std::filesystem::path SettingsFile() const { return fHome.Settings() / "settings"; }
	// A settings file that reads the board menu from the simulator.
	void UseSimulator(bool offline);
	void Start(const std::vector<std::string>& files = {})
	{
		fApp = std::make_unique<RunningApp>(files);
	}
	void Stop() { fApp.reset(); }
	mainWindow* Window() const { return fApp->Window(); }

	zztest::TempHome fHome;
	BoardSim fSim;
	std::unique_ptr<RunningApp> fApp;
};

// The text of the not-implemented notice, as the user must see it.
extern const char* const kNotImplementedText;

} // namespace zzapp
