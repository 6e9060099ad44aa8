#pragma once
// ThreadLoader: one worker thread with a cooperative stop request, for
// views that fill themselves in the background. The body polls
// StopRequested() between units of work; RequestStop() asks and WaitFor()
// waits. A looper thread that holds its window lock must release it around
// the wait (the worker may be waiting for that lock): WaitFor does that.
//
// The looper's lock does not queue its waiters, so a worker that takes it
// back right after releasing it can starve the looper for its whole run.
// Yield() lets the looper dispatch what is queued before the worker goes
// on: it posts a message to a handler of the looper, whose reply (Resume)
// or a stop request lets the worker continue. It does so at most once a
// time slice, so that the looper's redraws gather the work of several
// units instead of following each one.
//
// Start, RequestStop, WaitFor and Resume are called from one thread (the
// window's); StopRequested and Yield from the worker.

#include <OS.h>

#include <atomic>
#include <functional>

class BHandler;
class BLooper;

class ThreadLoader {
public:
	// How long the worker may keep the looper waiting: the input latency
	// while it runs.
	static constexpr bigtime_t kSlice = 10000;

	ThreadLoader() = default;
	~ThreadLoader();

	ThreadLoader(const ThreadLoader&) = delete;
	ThreadLoader& operator=(const ThreadLoader&) = delete;

	// Spawns and starts the worker; any previous one must have ended.
	status_t Start(const char* name, int32 priority, std::function<void(const ThreadLoader&)> body);
	// Sets the stop request (and wakes a worker waiting in Yield).
	void RequestStop();
	// Waits for the worker to end. With looper given and held by the
	// caller, its lock is released for the wait and taken back after.
	// between(true) runs after releasing, between(false) before retaking.
	void WaitFor(BLooper* looper, const std::function<void(bool released)>& between = nullptr);

	bool StopRequested() const { return fCancel.load(); }
	// Worker: when a time slice has passed since the last yield and looper
	// has messages queued (or at once, with now), posts what to handler and
	// waits until the handler calls Resume (or a stop is requested).
	void Yield(BLooper* looper, BHandler* handler, uint32 what, bool now = false) const;
	// Handler of the message Yield posted.
	void Resume() const;

	// True while the body runs.
	bool IsRunning() const { return fThread.load() > 0; }
	thread_id Thread() const { return fThread.load(); }

private:
	static int32 Entry(void* data);

	std::function<void(const ThreadLoader&)> fBody;
	std::atomic<bool> fCancel{false};
	sem_id fYieldSem = -1;
	// The worker's own: when it last let the looper run.
	mutable bigtime_t fLastYield = 0;
	std::atomic<thread_id> fThread{0};
	// Kept until waited for, so a thread is always reaped.
	thread_id fSpawned = 0;
};
