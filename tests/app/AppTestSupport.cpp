/*
 * Drives the real program from inside the test process: a simulator supplies the boards, and the
 * settings are written through the program's own store. RunningApp starts the application on a
 * thread of its own, waits until the application object exists, and keeps the window and a
 * messenger for ending it. The menu and board helpers read a frame under a window lock, release
 * the lock and only then click, because the looper needs the lock to handle the event. Settings
 * and menu caches have to be prepared before a RunningApp is made.
 */
#include "AppTestSupport.h"

#include "HeadlessEnvironment.h"

#include <AppDefs.h>
#include "BBS2chReader.h"
#include "BBSMachibbsReader.h"
#include "BBSPinkchReader.h"
#include "BoardItem.h"
#include "BoardListView.h"
#include "BoardOutLineListView.h"
#include "CommandLine.h"
#include <Menu.h>
#include <MenuBar.h>
#include <MenuItem.h>
#include <OS.h>
#include "TSettings.h"
#include "ThreadListView.h"
#include <View.h>
#include <Window.h>
#include "Zizarodo.h"
#include "ZizarodoShell.h"
#include "mainWindow.h"
#include "setting.h"
#include "StrayAlerts.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>

namespace zzapp {

const char* const kNotImplementedText = " .,ｨ'^i^ﾄ,､\n"
										"　/y'´⌒ ヽ\n"
										" i[》《]iノﾉ）)〉　まだ未実装ですわ。\n"
										"　|!|(i´ヮ｀ﾉ!\n"
										"　と{Zozo}7う\n"
										"　 /|i__i|｀ｨﾌ\n"
										"　 `~じヽ)~";

namespace {

// The call matters, not the pointer: initializing it installs the environment before gtest runs a
// test.
[[maybe_unused]] const auto* sEnvironment = zztest::InstallHeadlessEnvironment();

} // namespace

// #pragma mark - BoardSim

int BoardSim::CountRequests(const std::string& prefix) const
{
	std::string listing = Control("/requests");
	// The needle has no closing quote, which is what makes this a prefix match: "/news" also
	// counts "/news4vip/".
	std::string needle = "\"target\": \"" + prefix;
	int count = 0;
	for (size_t at = listing.find(needle); at != std::string::npos;
		 at = listing.find(needle, at + 1))
		count++;
	return count;
}

// #pragma mark - settings

void EditSettingsFile(
	const std::filesystem::path& file, const std::function<void(TSettings&)>& edit)
{
	std::filesystem::create_directories(file.parent_path());
	TSettings settings(file.string().c_str());
	settings.Load();
	// edit must not keep the reference, since the store is destroyed on return.
	edit(settings);
}

bool ReadSettingsFile(const std::filesystem::path& file, BMessage* message)
{
	std::ifstream in(file, std::ios::binary);
	std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	// A file that is missing reads as no bytes, so absent and empty files both give false without
	// reaching Unflatten.
	return !bytes.empty() && message->Unflatten(bytes.data(), bytes.size()) == B_OK;
}

void SeedMenuCache(const BoardSim& sim)
{
	// The readers fetch through the store; this one is a scratch copy kept
	// apart from the settings file the program will look for.
	std::filesystem::path scratch =
		std::filesystem::temp_directory_path() / ("zzapp-scratch-" + std::to_string(getpid()));
	{
		// The inner scope ends the store before the scratch file is removed; a save at its end
		// would otherwise put the file back.
		TSettings settings(scratch.string().c_str());
		settings.SetString(kSETTING_BBS_SOURCE, sim.MenuSource().c_str());
		// Declared after settings, so the readers are destroyed before the store they fetch
		// through.
		std::unique_ptr<BBSHandler> readers[] = {
			std::make_unique<BBS2chReader>(),
			std::make_unique<BBSPinkchReader>(),
			std::make_unique<BBSMachibbsReader>(),
		};
		for (auto& reader : readers)
			ASSERT_EQ(reader->LoadFromInet(), B_OK) << reader->GetName();
	}
	std::filesystem::remove(scratch);
}

void AppTest::UseSimulator(bool offline)
{
	EditSettingsFile(SettingsFile(), [&](TSettings& settings) {
		settings.SetString(kSETTING_BBS_SOURCE, fSim.MenuSource().c_str());
		settings.SetBool(kSETTING_OFFLINE, offline);
	});
}

// #pragma mark - RunningApp

RunningApp::RunningApp(const std::vector<std::string>& files)
{
	// The promise hands the pointer to the constructing thread, which blocks in get() until the
	// application exists and any files have been posted.
	std::promise<a2chViewer*> started;
	std::future<a2chViewer*> app = started.get_future();
	fThread = std::thread([&started, files] {
		// As main() does: start-up in the constructor, then the loop.
		auto* viewer = new a2chViewer(new ZizarodoShell);
		// The first entry takes the place of the program name, as in a real argv. The c_str()
		// pointers stay valid because files is the lambda's own copy.
		std::vector<const char*> argv{"zizarodo"};
		for (const std::string& file : files)
			argv.push_back(file.c_str());
		BMessage refs(B_REFS_RECEIVED);
		if (RefsFromArguments(int(argv.size()), argv.data(), &refs))
			viewer->PostMessage(&refs);
		// This has to come before Run(), which returns only when the program quits; the
		// constructor would otherwise wait in get() for the whole run.
		started.set_value(viewer);
		viewer->Run();
		// Deleted on its own thread, so whoever joins the thread returns only after the destructor
		// has finished.
		delete viewer;
	});
	fApp = app.get();
	fWindow = dynamic_cast<mainWindow*>(HeadlessHost::FindWindow("Zizarodo"));
	// gtest's fatal assertions cannot be used in a constructor, so the failure is only recorded.
	// The messenger then stays unset and Close() turns to the application instead.
	EXPECT_NE(fWindow, nullptr) << "the main window did not open";
	if (fWindow != nullptr)
		fWindowMessenger = BMessenger(fWindow);
	Settle();
}

RunningApp::~RunningApp()
{
	// A std::thread destroyed while joinable terminates the process. After Close() or
	// WaitUntilEnded() it is no longer joinable, and nothing is sent twice.
	if (IsRunning())
		Close();
}

void RunningApp::Close()
{
	// A window that already went (the user chose 終了) ignores this.
	if (fWindowMessenger.SendMessage(B_QUIT_REQUESTED) != B_OK && fApp != nullptr)
		BMessenger(fApp).SendMessage(B_QUIT_REQUESTED);
	fThread.join();
	fWindow = nullptr;
	fApp = nullptr;
}

void RunningApp::WaitUntilEnded()
{
	// Sends nothing and has no time limit: a program that was not told to quit blocks the test
	// here.
	fThread.join();
	fWindow = nullptr;
	fApp = nullptr;
}

// #pragma mark - helpers

bool Settle()
{
	return zzalerts::SettleWithin(20000000);
}

void WithLock(BWindow* window, const std::function<void()>& fn)
{
	// Without the lock after 20 seconds fn does not run and the caller is not told, so callers
	// start from values that show it, such as a null menu or an invalid frame. An ASSERT inside fn
	// leaves only fn, and Unlock() still runs.
	if (!zzalerts::LockWithin(window, 20000000))
		return;
	fn();
	window->Unlock();
}

bool WaitFor(BWindow* window, const std::function<bool()>& condition, bigtime_t timeout)
{
	auto deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(timeout);
	for (;;) {
		// Workers fill the panes between dispatches; the condition is read
		// with the window locked so it sees a whole step.
		HeadlessHost::WaitIdle(200000);
		bigtime_t left = std::chrono::duration_cast<std::chrono::microseconds>(
			deadline - std::chrono::steady_clock::now())
							 .count();
		bool met = false;
		// The time left can be negative after the idle wait; the floor of 1000 microseconds still
		// allows a last check.
		if (!zzalerts::LockWithin(window, left > 1000 ? left : 1000))
			return false;
		met = condition();
		window->Unlock();
		if (met)
			return true;
		// Tested after the condition, so even a timeout of 0 checks the condition once if the lock
		// is obtained.
		if (std::chrono::steady_clock::now() > deadline)
			return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
}

BPoint CenterOf(BView* view)
{
	BRect b = view->Bounds();
	return BPoint(b.left + b.Width() / 2, b.top + b.Height() / 2);
}

namespace {

// Opens the bar's menu titled title; nullptr when it is not there.
BMenu* OpenMenu(BWindow* window, const char* title)
{
	BMenuBar* bar = nullptr;
	BMenu* menu = nullptr;
	BRect frame;
	WithLock(window, [&] {
		bar = window->KeyMenuBar();
		for (int32 i = 0; bar != nullptr && i < bar->CountItems(); i++) {
			if (std::strcmp(bar->ItemAt(i)->Label(), title) == 0) {
				menu = bar->SubmenuAt(i);
				frame = bar->ItemAt(i)->Frame();
			}
		}
	});
	if (menu == nullptr) {
		ADD_FAILURE() << "no menu " << title;
		return nullptr;
	}
	HeadlessHost::Click(bar, BPoint(frame.left + 4, frame.top + 4));
	Settle();
	if (HeadlessHost::OpenMenuWindow() == nullptr) {
		ADD_FAILURE() << "menu " << title << " did not open";
		return nullptr;
	}
	return menu;
}

BMenuItem* ItemLabelled(BMenu* menu, const char* label)
{
	// The caller holds the lock of the menu's window. The first match wins, and submenus are not
	// searched.
	for (int32 i = 0; i < menu->CountItems(); i++) {
		if (std::strcmp(menu->ItemAt(i)->Label(), label) == 0)
			return menu->ItemAt(i);
	}
	return nullptr;
}

} // namespace

void ChooseMenuItem(BWindow* window, const char* title, const char* label)
{
	BMenu* menu = OpenMenu(window, title);
	if (menu == nullptr)
		return;
	// An open menu sits in a window of its own, so its items are read under that window's lock.
	BWindow* menuWindow = menu->Window();
	ASSERT_NE(menuWindow, nullptr);
	BRect frame;
	WithLock(menuWindow, [&] {
		BMenuItem* item = ItemLabelled(menu, label);
		ASSERT_NE(item, nullptr) << label;
		frame = item->Frame();
	});
	HeadlessHost::Click(menu, BPoint(frame.left + 10, frame.top + frame.Height() / 2));
}

void InspectMenuItem(BWindow* window, const char* title, const char* label,
	const std::function<void(BMenuItem*)>& inspect)
{
	BMenu* menu = OpenMenu(window, title);
	if (menu == nullptr)
		return;
	BWindow* menuWindow = menu->Window();
	ASSERT_NE(menuWindow, nullptr);
	WithLock(menuWindow, [&] {
		BMenuItem* item = ItemLabelled(menu, label);
		ASSERT_NE(item, nullptr) << label;
		inspect(item);
	});
	// Escape closes the menu without choosing an item.
	HeadlessHost::KeyDown("\x1b");
	Settle();
}

// The outline is filled and its worker has ended.
bool HasBoards(mainWindow* window)
{
	BoardOutLineListView* outline = window->BoardPane()->OutLineView();
	// A thread id alone does not show that the worker still runs; get_thread_info fails once it
	// has ended.
	thread_info info;
	thread_id worker = window->BoardPane()->ReaderThread();
	return outline != nullptr && outline->FullListCountItems() > 0
		&& (worker <= 0 || get_thread_info(worker, &info) != B_OK);
}

void OpenBoard(mainWindow* window, const char* name)
{
	BoardOutLineListView* outline = nullptr;
	BRect frame;
	WithLock(window, [&] {
		outline = window->BoardPane()->OutLineView();
		// CountItems() leaves out boards under collapsed headings. Such a board leaves frame as a
		// default BRect, which is invalid and fails the assertion below.
		for (int32 i = 0; i < outline->CountItems(); i++) {
			if (std::strcmp(static_cast<BoardItem*>(outline->ItemAt(i))->Text(), name) == 0)
				frame = outline->ItemFrame(i);
		}
	});
	ASSERT_TRUE(frame.IsValid()) << name << " is not shown";
	BPoint where(frame.left + 30, frame.top + frame.Height() / 2);
	HeadlessHost::Click(outline, where);
	HeadlessHost::Click(outline, where);
}

void ShowBoard(mainWindow* window, const char* name)
{
	ASSERT_TRUE(WaitFor(window, [&] { return HasBoards(window); }));
	OpenBoard(window, name);
	// At least one row is required, so a board without threads would time out here.
	ASSERT_TRUE(WaitFor(window, [&] {
		thread_info info;
		thread_id worker = window->ThreadListPane()->ReaderThread();
		return window->ThreadListPane()->CountRows() > 0
			&& (worker <= 0 || get_thread_info(worker, &info) != B_OK);
	}));
}

bool StoredOffLine()
{
	return theSettings != nullptr && theSettings->GetBool(kSETTING_OFFLINE);
}

} // namespace zzapp
