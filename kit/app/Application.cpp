// BApplication: the looper of the main thread, and the list of windows.
//
// Run() loops on the calling thread and returns after Quit(). The default
// QuitRequested() asks each window in creation order with the window
// locked, quits those that agree and waits for every window, including those
// that were already quitting on their own, until its destructor has run.

#include "Application.h"

#include "AppDefs.h"
#include "LooperControl.h"
#include "MessageRunner.h"
#include <OS.h>

#include <algorithm>
#include <chrono>

BApplication* be_app = nullptr;

namespace {

std::mutex sHookMutex;

std::function<void(BApplication*)>& StartupHook()
{
	static auto* sHook = new std::function<void(BApplication*)>;
	return *sHook;
}

std::function<void(const BCursor*)>& CursorHook()
{
	static auto* sHook = new std::function<void(const BCursor*)>;
	return *sHook;
}

} // namespace

BApplication::BApplication(const char* signature)
	: BLooper(signature ? signature : "application"), fSignature(signature ? signature : "")
{
	if (be_app != nullptr)
		debugger("only one BApplication may exist at a time");
	be_app = this;
	be_app_messenger = BMessenger(this);
	std::function<void(BApplication*)> hook;
	{
		std::lock_guard<std::mutex> guard(sHookMutex);
		hook = StartupHook();
	}
	if (hook)
		hook(this);
}

BApplication::BApplication(const char* signature, status_t* error) : BApplication(signature)
{
	if (error != nullptr)
		*error = B_OK;
}

BApplication::~BApplication()
{
	{
		// A window that is quitting unregisters from its own thread at the
		// end of its destructor; wait for those, so none of them reads the
		// application while it goes away.
		std::unique_lock<std::mutex> lock(fWindowMutex);
		fWindowGone.wait_for(lock, std::chrono::seconds(10), [this] {
			for (const WindowEntry& entry : fWindows) {
				std::shared_ptr<LooperControl> control =
					looper_registry::ForToken(entry.looperToken);
				if (control && control->quitting.load())
					return false;
			}
			return true;
		});
	}
	delete fPulseRunner;
	fPulseRunner = nullptr;
	be_app_messenger = BMessenger();
	if (be_app == this)
		be_app = nullptr;
}

void BApplication::SetStartupHook(std::function<void(BApplication*)> hook)
{
	std::lock_guard<std::mutex> guard(sHookMutex);
	StartupHook() = std::move(hook);
}

void BApplication::SetCursorHook(std::function<void(const BCursor*)> hook)
{
	std::lock_guard<std::mutex> guard(sHookMutex);
	CursorHook() = std::move(hook);
}

void BApplication::SetCursor(const BCursor* cursor)
{
	std::function<void(const BCursor*)> hook;
	{
		std::lock_guard<std::mutex> guard(sHookMutex);
		hook = CursorHook();
	}
	if (hook)
		hook(cursor);
}

thread_id BApplication::Run()
{
	thread_id self = find_thread(nullptr);
	{
		std::lock_guard<std::mutex> guard(fControl->queueMutex);
		if (fControl->running)
			return B_ALREADY_RUNNING;
		if (fControl->stopped)
			return self; // Quit() came before Run()
	}
	SetThread(self);
	PostMessage(B_READY_TO_RUN);
	RunLoop();
	FinishOwnLoop();
	return self;
}

void BApplication::Quit()
{
	fQuitDone.store(true);
	if (Thread() >= 0 && find_thread(nullptr) == Thread()) {
		// The loop ends after this dispatch; Run() returns, nothing is deleted.
		BLooper::Quit();
		return;
	}
	fControl->quitting.store(true);
	{
		std::lock_guard<std::mutex> guard(fControl->queueMutex);
		fControl->stopped = true;
	}
	fControl->queueCondition.notify_all();
}

void BApplication::DispatchMessage(BMessage* message, BHandler* handler)
{
	if (handler != this) {
		BLooper::DispatchMessage(message, handler);
		return;
	}
	switch (message->what) {
	case B_QUIT_REQUESTED:
		if (!fQuitDone.load() && QuitRequested())
			Quit();
		break;
	case B_READY_TO_RUN:
		ReadyToRun();
		break;
	case B_ARGV_RECEIVED: {
		std::vector<char*> argv;
		const char* argument;
		for (int32 i = 0; message->FindString("argv", i, &argument) == B_OK; i++)
			argv.push_back(const_cast<char*>(argument));
		argv.push_back(nullptr);
		ArgvReceived(int32(argv.size() - 1), argv.data());
		break;
	}
	case B_REFS_RECEIVED:
		RefsReceived(message);
		break;
	case B_ABOUT_REQUESTED:
		AboutRequested();
		break;
	case B_PULSE:
		Pulse();
		break;
	default:
		BLooper::DispatchMessage(message, handler);
		break;
	}
}

void BApplication::MessageReceived(BMessage* message)
{
	BLooper::MessageReceived(message);
}

void BApplication::ReadyToRun()
{}
void BApplication::ArgvReceived(int32, char**)
{}
void BApplication::RefsReceived(BMessage*)
{}
void BApplication::AboutRequested()
{}
void BApplication::Pulse()
{}

void BApplication::SetPulseRate(bigtime_t rate)
{
	delete fPulseRunner;
	fPulseRunner = nullptr;
	fPulseRate = rate;
	if (rate > 0) {
		BMessage pulse(B_PULSE);
		fPulseRunner = new BMessageRunner(BMessenger(this), &pulse, rate);
	}
}

bool BApplication::QuitRequested()
{
	// A window that agreed and was told to quit is never asked again. Each
	// window is reached through its looper token: a window that quits on its
	// own thread may be deleted at any moment after the snapshot, and the
	// registry, not the pointer, tells whether it still exists.
	std::vector<int32> asked;
	for (;;) {
		std::vector<WindowEntry> windows;
		uint64 generation;
		{
			std::lock_guard<std::mutex> guard(fWindowMutex);
			windows = fWindows;
			generation = fWindowGeneration;
		}
		if (windows.empty())
			return true;

		// Locking fails for a window that is quitting or gone: skip it here
		// and wait for it below, never ask it again.
		BLooper* window = nullptr;
		int32 windowToken = -1;
		for (size_t i = 0; i < windows.size(); i++) {
			const int32 token = windows[i].looperToken;
			if (std::find(asked.begin(), asked.end(), token) != asked.end())
				continue;
			if (fWindowWalkSeam)
				fWindowWalkSeam(token);
			if (BLooper* locked = BLooper::LockLooper(token)) {
				window = locked;
				windowToken = token;
				break;
			}
		}

		if (window != nullptr) {
			// Locked, so alive until Quit() hands it to its own thread.
			if (!window->AskQuitRequested()) {
				window->Unlock();
				return false;
			}
			asked.push_back(windowToken);
			int32 depth = UnlockFully();
			window->Quit();
			RelockFully(depth);
			continue;
		}

		int32 depth = UnlockFully();
		{
			std::unique_lock<std::mutex> guard(fWindowMutex);
			// The timed wait only matters for a window deleted without
			// unregistering, which is dropped below.
			fWindowGone.wait_for(guard, std::chrono::milliseconds(100),
				[&] { return fWindowGeneration != generation; });
			if (fWindowGeneration == generation) {
				std::erase_if(fWindows, [](const WindowEntry& entry) {
					return looper_registry::ForToken(entry.looperToken) == nullptr;
				});
			}
		}
		RelockFully(depth);
	}
}

int32 BApplication::CountWindows() const
{
	std::lock_guard<std::mutex> guard(fWindowMutex);
	return int32(fWindows.size());
}

void BApplication::SetWindowWalkSeam(std::function<void(int32)> seam)
{
	fWindowWalkSeam = std::move(seam);
}

BWindow* BApplication::WindowAt(int32 index) const
{
	std::lock_guard<std::mutex> guard(fWindowMutex);
	if (index < 0 || size_t(index) >= fWindows.size())
		return nullptr;
	return fWindows[size_t(index)].window;
}

void BApplication::RegisterWindow(BWindow* window, BLooper* looper)
{
	if (window == nullptr || looper == nullptr)
		return;
	std::lock_guard<std::mutex> guard(fWindowMutex);
	fWindows.push_back(WindowEntry{window, looper->Token()});
}

void BApplication::UnregisterWindow(BWindow* window)
{
	std::lock_guard<std::mutex> guard(fWindowMutex);
	for (auto it = fWindows.begin(); it != fWindows.end(); ++it) {
		if (it->window == window) {
			fWindows.erase(it);
			fWindowGeneration++;
			fWindowGone.notify_all();
			return;
		}
	}
}
