#pragma once
// BApplication: the process's one looper that runs on the main thread.
// Windows register themselves with it so that QuitRequested can ask each
// of them and WindowAt lists them in creation order.

#include "Looper.h"
#include "Messenger.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

class BCursor;
class BWindow;

class BApplication : public BLooper {
public:
	explicit BApplication(const char* signature);
	BApplication(const char* signature, status_t* error);
	~BApplication() override;

	// Runs the loop on the calling thread until Quit(). B_READY_TO_RUN is
	// queued behind whatever was posted before Run().
	thread_id Run() override;
	// Ends Run(); quit requests arriving after it are ignored.
	void Quit() override;
	// Asks every window (locked, QuitRequested called directly), quits those
	// that agreed and waits until each has been destroyed, including windows
	// that were already quitting. True only if all agreed; it stops at the
	// first window that refuses. The application's own lock is released
	// while it waits for a window, so a window's teardown may lock it.
	bool QuitRequested() override;

	void MessageReceived(BMessage* message) override;
	void DispatchMessage(BMessage* message, BHandler* handler) override;
	virtual void ReadyToRun();
	virtual void ArgvReceived(int32 argc, char** argv);
	virtual void RefsReceived(BMessage* message);
	virtual void AboutRequested();
	virtual void Pulse();
	void SetPulseRate(bigtime_t rate);

	// The pointer shape over this application's windows where a view has
	// none of its own; nullptr is the system default. The shape is copied.
	void SetCursor(const BCursor* cursor);

	const char* Signature() const { return fSignature.c_str(); }
	status_t InitCheck() const { return B_OK; }

	int32 CountWindows() const;
	BWindow* WindowAt(int32 index) const;

	// Kit-internal: windows register at construction and leave in their
	// destructor. QuitRequested reaches a window only through its looper's
	// token (the registry knows when that looper is gone), never through a
	// pointer that its own thread may have deleted meanwhile.
	void RegisterWindow(BWindow* window, BLooper* looper);
	void UnregisterWindow(BWindow* window);

	// Test seam: called on the application's thread during QuitRequested,
	// after it took its snapshot of the windows and before it tries to lock
	// the window whose looper has that token. Set it before quitting.
	void SetWindowWalkSeam(std::function<void(int32 looperToken)> seam);

	// Kit-internal: the interface kit installs a hook so that the system
	// fonts exist from the constructor on, and the host can start.
	static void SetStartupHook(std::function<void(BApplication*)> hook);
	// Kit-internal: SetCursor() is passed on to the interface kit's hook
	// (this kit knows nothing of displays); without one it does nothing.
	static void SetCursorHook(std::function<void(const BCursor*)> hook);

private:
	struct WindowEntry {
		BWindow* window; // only handed out (WindowAt), never dereferenced
		int32 looperToken;
	};
	std::string fSignature;
	mutable std::mutex fWindowMutex;
	std::condition_variable fWindowGone;
	std::vector<WindowEntry> fWindows;
	uint64 fWindowGeneration = 0; // moves whenever a window leaves
	std::atomic<bool> fQuitDone{false};
	std::function<void(int32)> fWindowWalkSeam;
	bigtime_t fPulseRate = 0;
	class BMessageRunner* fPulseRunner = nullptr;
};

extern BApplication* be_app;
