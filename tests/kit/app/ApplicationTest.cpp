/*
 * Exercises the kit's application object: the order in which its message loop calls the hooks, the
 * windows it lists, how it puts a quit request to them, and how pulses follow the clock. TestApp
 * logs the hooks that run, while StandInWindow enters the application's window list in its
 * constructor and leaves it in its destructor. The application must therefore exist before the
 * first window and outlive the last. Where a test needs a certain interleaving of threads, it
 * holds them at gates.
 */
#include <Application.h>

#include <AppDefs.h>
#include <MessageRunner.h>
#include <OS.h>
#include <StorageDefs.h>

#include "KitTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <vector>

namespace {

constexpr uint32 kPing = FourCC("PING");
constexpr const char* kSignature = "application/x-vnd.Vavoz-Zizarodo";

class TestApp : public BApplication {
public:
	TestApp() : BApplication(kSignature) {}

	void ReadyToRun() override
	{
		events.push_back("ready");
		if (readyGate != nullptr)
			readyGate->Open();
		// Posting goes through the queue and so through QuitRequested, unlike quitOnPing, which
		// calls Quit directly and never asks.
		if (quitWhenReady)
			PostMessage(B_QUIT_REQUESTED);
	}
	void ArgvReceived(int32 argc, char** argv) override
	{
		// Arguments are joined by single spaces, so "zizarodo" and "file name" become "argv
		// zizarodo file name"; the log does not show where one argument ends.
		std::string event = "argv";
		for (int32 i = 0; i < argc; i++)
			event += std::string(" ") + argv[i];
		events.push_back(event);
	}
	void RefsReceived(BMessage* message) override
	{
		entry_ref ref;
		message->FindRef("refs", &ref);
		events.push_back(std::string("refs ") + ref.name);
	}
	void AboutRequested() override { events.push_back("about"); }
	void Pulse() override { pulses++; }
	void MessageReceived(BMessage* message) override
	{
		if (message->what == kPing) {
			events.push_back("ping");
			if (quitOnPing)
				Quit();
			return;
		}
		BApplication::MessageReceived(message);
	}
	bool QuitRequested() override
	{
		quitRequests++;
		return BApplication::QuitRequested();
	}

	// A plain vector, so read it only once Run has returned or from the application's thread;
	// pulses is atomic because a test reads it while Run is going on another thread.
	std::vector<std::string> events;
	std::atomic<int> pulses{0};
	int quitRequests = 0;
	bool quitWhenReady = false;
	bool quitOnPing = false;
	Gate* readyGate = nullptr;
};

// Stands in for a window: a looper that registers with the application.
class StandInWindow : public BLooper {
public:
	explicit StandInWindow(const char* name, bool agree = true) : BLooper(name), fAgree(agree)
	{
		be_app->RegisterWindow(AsWindow(), this);
	}
	~StandInWindow() override
	{
		// Runs before the window is unregistered, so a callback that blocks here keeps the window
		// in the application's list with its teardown unfinished.
		if (onDestroy)
			onDestroy();
		be_app->UnregisterWindow(AsWindow());
	}
	bool QuitRequested() override
	{
		asked++;
		// Noted at the moment of asking, since the window may be gone by the time the test looks.
		currentWasNull = CurrentMessage() == nullptr;
		return fAgree;
	}
	void MessageReceived(BMessage* message) override
	{
		// Passes on every message that gets here, whatever its code, and does not call the base
		// class.
		if (onMessage)
			onMessage(message);
	}
	// The object is no BWindow: the pointer serves as an identity to compare, and calling BWindow
	// members through it would be undefined.
	BWindow* AsWindow() { return reinterpret_cast<BWindow*>(this); }

	std::function<void(BMessage*)> onMessage;
	std::function<void()> onDestroy;
	std::atomic<int> asked{0};
	std::atomic<bool> currentWasNull{false};

private:
	bool fAgree;
};

} // namespace

TEST(ApplicationTest, RunDeliversTheStartMessagesToTheirHooks)
{
	TestApp app;
	EXPECT_EQ(be_app, &app);
	EXPECT_TRUE(be_app_messenger.IsValid());
	EXPECT_EQ(BMessenger(kSignature), be_app_messenger);

	BMessage argv(B_ARGV_RECEIVED);
	argv.AddString("argv", "zizarodo");
	argv.AddString("argv", "file name");
	app.PostMessage(&argv);
	entry_ref ref(1, 2, "bookmark");
	BMessage refs(B_REFS_RECEIVED);
	refs.AddRef("refs", &ref);
	app.PostMessage(&refs);
	app.PostMessage(B_ABOUT_REQUESTED);
	// Everything posted before Run waits in the queue, which is why "ready" is expected last,
	// after the four hooks these messages reach.
	be_app_messenger.SendMessage(kPing);
	app.quitWhenReady = true;

	EXPECT_EQ(app.Run(), find_thread(nullptr)); // on the calling thread
	EXPECT_EQ(app.events,
		(std::vector<std::string>{
			"argv zizarodo file name", "refs bookmark", "about", "ping", "ready"}));
	EXPECT_EQ(app.quitRequests, 1);
	EXPECT_EQ(app.PostMessage(kPing), B_BAD_HANDLER); // after Quit
}

TEST(ApplicationTest, QuitRequestsAfterQuitAreIgnored)
{
	TestApp app;
	// The ping calls Quit while both quit requests are still queued behind it; a count of 0 shows
	// that they were dropped rather than answered.
	app.quitOnPing = true;
	app.PostMessage(kPing);
	app.PostMessage(B_QUIT_REQUESTED);
	app.PostMessage(B_QUIT_REQUESTED);
	app.Run();
	EXPECT_EQ(app.quitRequests, 0);
	EXPECT_EQ(app.events, (std::vector<std::string>{"ping"}));
}

TEST(ApplicationTest, StartupHookRunsInTheConstructor)
{
	BApplication* seen = nullptr;
	BApplication::SetStartupHook([&](BApplication* app) { seen = app; });
	{
		TestApp app;
		EXPECT_EQ(seen, &app);
	}
	// The hook is static and holds a reference to the local variable, so it has to be cleared
	// before the test returns.
	BApplication::SetStartupHook(nullptr);
	EXPECT_EQ(be_app, nullptr);
	EXPECT_FALSE(be_app_messenger.IsValid());
}

TEST(ApplicationTest, WindowsAreListedInCreationOrder)
{
	TestApp app;
	auto* first = new StandInWindow("first");
	auto* second = new StandInWindow("second");
	EXPECT_EQ(app.CountWindows(), 2);
	EXPECT_EQ(app.WindowAt(0), first->AsWindow());
	EXPECT_EQ(app.WindowAt(1), second->AsWindow());
	EXPECT_EQ(app.WindowAt(2), nullptr);
	// These loopers were never run, so Quit, which needs the lock, deletes the object right here
	// and the next window moves up to index 0.
	first->Lock();
	first->Quit();
	EXPECT_EQ(app.WindowAt(0), second->AsWindow());
	second->Lock();
	second->Quit();
	EXPECT_EQ(app.CountWindows(), 0);
}

TEST(ApplicationTest, QuitRequestedAsksEveryWindowAndWaitsForTheirDestructors)
{
	TestApp app;
	std::vector<StandInWindow*> windows;
	std::atomic<int> destroyedCount{0};
	for (const char* name : {"main", "preferences", "post"}) {
		auto* window = new StandInWindow(name);
		window->onDestroy = [&] { destroyedCount++; };
		window->Run();
		windows.push_back(window);
	}
	// Called directly, the way the default B_QUIT_REQUESTED handling does.
	EXPECT_TRUE(app.BApplication::QuitRequested());
	// Read without any polling: the count is already 3 only if QuitRequested waited for each
	// destructor to run.
	EXPECT_EQ(destroyedCount.load(), 3);
	EXPECT_EQ(app.CountWindows(), 0);
}

TEST(ApplicationTest, QuitRequestedStopsAtTheFirstRefusal)
{
	TestApp app;
	auto* agrees = new StandInWindow("agrees");
	auto* refuses = new StandInWindow("refuses", false);
	auto* later = new StandInWindow("later");
	agrees->Run();
	refuses->Run();
	EXPECT_FALSE(app.BApplication::QuitRequested());
	// The first window agreed and is gone, which leaves two of three; the refusal kept the walk
	// from reaching the last one.
	EXPECT_EQ(app.CountWindows(), 2);
	EXPECT_EQ(app.WindowAt(0), refuses->AsWindow());
	EXPECT_EQ(refuses->asked.load(), 1);
	EXPECT_EQ(later->asked.load(), 0);
	// Both survivors must go while the application still exists, because their destructors
	// unregister with it. One is running and the other never ran; locking and then quitting
	// handles both.
	for (BLooper* window : {static_cast<BLooper*>(refuses), static_cast<BLooper*>(later)}) {
		ASSERT_TRUE(window->Lock());
		window->Quit();
	}
}

TEST(ApplicationTest, AWindowAlreadyQuittingIsWaitedForNotAsked)
{
	TestApp app;
	// The main window quits on its own thread, and its teardown is slow.
	auto* quitting = new StandInWindow("main");
	Gate inTeardown, finishTeardown;
	std::atomic<bool> quittingGone{false};
	// Starts at -1 so that a teardown that never got this far cannot pass for one that saw 0
	// requests.
	std::atomic<int> askedDuringTeardown{-1};
	quitting->onDestroy = [&] {
		inTeardown.Open();
		finishTeardown.Wait();
		// The last point at which the counter can be read, since the object is freed once its
		// destructor ends.
		askedDuringTeardown = quitting->asked.load();
		quittingGone = true;
	};
	quitting->onMessage = [&](BMessage*) { quitting->Quit(); };
	auto* other = new StandInWindow("other");
	std::atomic<bool> otherGone{false};
	other->onDestroy = [&] { otherGone = true; };
	quitting->Run();
	other->Run();
	quitting->PostMessage(kPing);
	// The window must already be in its destructor when the application starts asking, or it would
	// be asked like the others.
	ASSERT_TRUE(inTeardown.Wait());

	// QuitRequested blocks until the held window is gone, and this thread is the one that opens
	// the gate, so the call needs a thread of its own.
	auto answer = std::async(std::launch::async, [&] { return app.BApplication::QuitRequested(); });
	ASSERT_TRUE(WaitUntil([&] { return otherGone.load(); }));
	// Still waiting for the window that was quitting already.
	EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
	finishTeardown.Open();
	EXPECT_TRUE(answer.get());
	EXPECT_TRUE(quittingGone.load());
	EXPECT_EQ(askedDuringTeardown.load(), 0);
	EXPECT_EQ(app.CountWindows(), 0);
}

TEST(ApplicationTest, AWindowDeletedByItsOwnThreadDuringTheWalkIsNeverTouched)
{
	// The window in the middle quits on its own thread and is deleted after
	// the application took its snapshot of the windows, just before it
	// would lock that window: the application must find it gone through the
	// registry, not call into the freed object.
	TestApp app;
	std::atomic<int> destroyed{0};
	// Each window's count is copied out in its destructor, as it cannot be read afterwards: -1
	// means not destroyed, 0 destroyed without being asked, 1 asked once.
	std::atomic<int> askedAtDestroy[3] = {-1, -1, -1};
	std::vector<StandInWindow*> windows;
	for (const char* name : {"main", "quits itself", "post"}) {
		auto* window = new StandInWindow(name);
		const size_t index = windows.size();
		window->onDestroy = [&, window, index] {
			askedAtDestroy[index] = window->asked.load();
			destroyed++;
		};
		window->Run();
		windows.push_back(window);
	}
	StandInWindow* quitter = windows[1];
	quitter->onMessage = [quitter](BMessage*) { quitter->Quit(); };
	// Token and thread are fetched now because the window is already deleted when they are last
	// used.
	const int32 quitterToken = quitter->Token();
	const thread_id quitterThread = quitter->Thread();
	int quitterTurns = 0;
	int destroyedBefore = -1;
	app.SetWindowWalkSeam([&](int32 token) {
		// The turn is counted only when the token matches, so the final value of 1 means the walk
		// came to this window exactly once.
		if (token != quitterToken || quitterTurns++ > 0)
			return;
		destroyedBefore = destroyed.load();
		ASSERT_EQ(quitter->PostMessage(kPing), B_OK);
		// Its loop deletes it; only then may the walk go on.
		ASSERT_EQ(wait_for_thread(quitterThread, nullptr), B_OK);
	});
	EXPECT_TRUE(app.BApplication::QuitRequested());
	app.SetWindowWalkSeam(nullptr);
	EXPECT_EQ(quitterTurns, 1) << "the seam reached the window that quits itself";
	EXPECT_EQ(destroyedBefore, 1) << "it went while the walk was between two windows";
	EXPECT_EQ(destroyed.load(), 3);
	EXPECT_EQ(askedAtDestroy[0].load(), 1);
	EXPECT_EQ(askedAtDestroy[1].load(), 0) << "a window that quit on its own is not asked";
	EXPECT_EQ(askedAtDestroy[2].load(), 1);
	EXPECT_EQ(app.CountWindows(), 0);
}

TEST(ApplicationTest, AWindowIsAskedAsIfOutsideADispatch)
{
	// A window in the middle of a stop protocol (lock handed away inside a
	// dispatch) still sees CurrentMessage() null when the application asks.
	TestApp app;
	auto* window = new StandInWindow("busy", false);
	Gate unlocked, resume, finished;
	std::atomic<bool> currentRestored{false};
	window->onMessage = [&](BMessage* message) {
		// Giving up every level of the lock lets the application lock the window while this
		// dispatch is still unfinished; the depth is kept so that the same nesting can be
		// restored.
		int32 depth = window->UnlockFully();
		unlocked.Open();
		resume.Wait();
		window->RelockFully(depth);
		currentRestored = window->CurrentMessage() == message;
		finished.Open();
	};
	window->Run();
	window->PostMessage(kPing);
	ASSERT_TRUE(unlocked.Wait());
	// The handler waits at the resume gate throughout this call, so the question truly arrives in
	// mid-dispatch.
	EXPECT_FALSE(app.BApplication::QuitRequested());
	EXPECT_EQ(window->asked.load(), 1);
	EXPECT_TRUE(window->currentWasNull.load());
	resume.Open();
	ASSERT_TRUE(finished.Wait());
	EXPECT_TRUE(currentRestored.load());
	// The window refused, so it is still running and has to be ended by hand.
	ASSERT_TRUE(window->Lock());
	window->Quit();
}

TEST(ApplicationTest, PulsesFollowTheVirtualClock)
{
	// Switched on before the application exists and off after it is destroyed, so its pulses run
	// on the virtual clock from start to end.
	BMessageRunner::UseVirtualClock(true);
	{
		TestApp app;
		Gate ready;
		app.readyGate = &ready;
		app.SetPulseRate(500000);
		std::thread runner([&] { app.Run(); });
		ASSERT_TRUE(ready.Wait());
		// At a rate of 500000 the pulses fall due at 500000, 1000000 and 1500000: stopping at
		// 1499999 gives two, and one step more brings the third.
		BMessageRunner::AdvanceVirtualClock(1499999);
		// Moving the clock only makes pulses due; the loopers must go idle before the count is
		// final.
		ASSERT_TRUE(BLooper::WaitUntilAllIdle(20000000));
		EXPECT_EQ(app.pulses.load(), 2);
		BMessageRunner::AdvanceVirtualClock(1);
		ASSERT_TRUE(BLooper::WaitUntilAllIdle(20000000));
		EXPECT_EQ(app.pulses.load(), 3);
		app.PostMessage(B_QUIT_REQUESTED);
		// Run has to return on its thread before the application leaves scope.
		runner.join();
	}
	BMessageRunner::UseVirtualClock(false);
}
