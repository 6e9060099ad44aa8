#pragma once
// BLooper: a thread with a FIFO message queue and a recursive lock that is
// held while a message is dispatched. Any thread may Lock() a looper; Lock()
// answers false when the looper is gone or quitting. Loopers are kept in a
// registry, so locking a stale pointer is safe (use LockLooper(token) or
// BMessenger when the pointer may be dangling).
//
// Lifecycle: construct, Run() spawns the thread (BApplication runs on the
// calling thread instead). Quit() called from the looper's own thread ends
// the loop and deletes the looper; called from another thread with the
// looper locked, it posts a quit, waits for the thread to end and the
// looper is deleted there. While it quits, only the holder of the lock and
// the looper's own thread (which runs the teardown) can lock it.

#include "Handler.h"
#include <Locker.h>
#include "Message.h"
#include <OS.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

class BMessenger;

class BLooper : public BHandler {
public:
	explicit BLooper(
		const char* name = nullptr, int32 priority = B_NORMAL_PRIORITY, int32 portCapacity = 200);
	~BLooper() override;

	// Queues a copy; never blocks on the receiver. The target must belong to
	// this looper (B_MISMATCHED_VALUES otherwise); nullptr means the
	// preferred handler (the looper itself unless set). The forms without a
	// handler target the looper itself. B_BAD_HANDLER once the looper is
	// gone or quitting.
	status_t PostMessage(uint32 command);
	status_t PostMessage(BMessage* message);
	status_t PostMessage(uint32 command, BHandler* handler, BHandler* replyTo = nullptr);
	status_t PostMessage(BMessage* message, BHandler* handler, BHandler* replyTo = nullptr);

	// Every message goes through here before it reaches its handler.
	virtual void DispatchMessage(BMessage* message, BHandler* handler);
	void MessageReceived(BMessage* message) override;
	BMessage* CurrentMessage() const { return fCurrentMessage; }
	BMessage* DetachCurrentMessage();

	void AddHandler(BHandler* handler);
	bool RemoveHandler(BHandler* handler);
	int32 CountHandlers() const;
	BHandler* HandlerAt(int32 index) const;
	int32 IndexOf(BHandler* handler) const;
	BHandler* PreferredHandler() const { return fPreferred; }
	void SetPreferredHandler(BHandler* handler);

	virtual thread_id Run();
	virtual void Quit();
	virtual bool QuitRequested();

	bool Lock();
	void Unlock();
	status_t LockWithTimeout(bigtime_t timeout);
	bool IsLocked() const;
	thread_id Thread() const { return fThread; }
	thread_id LockingThread() const;
	int32 CountLocks() const;
	bool IsQuitting() const;
	int32 CountMessagesQueued() const;

	// Releases every hold the calling thread has on the lock and answers the
	// depth; used by a dispatching thread that must wait for a worker which
	// needs the lock. RelockAll takes it back.
	int32 UnlockFully();
	void RelockFully(int32 depth);

	// Registry: locks the looper with that token if it is still alive;
	// nullptr when it is gone, quitting or (with a timeout) still busy.
	static BLooper* LockLooper(int32 token, bigtime_t timeout = B_INFINITE_TIMEOUT);
	// Locks `looper` if it is still alive, using the pointer only as a key:
	// for a worker whose looper may be gone (Lock() on a deleted object is
	// undefined). A token or a messenger also tells a new looper at the same
	// address from the old one; this does not.
	static bool LockIfAlive(const BLooper* looper);
	// Same caveat: a looper that must be reached later is kept as a
	// messenger, not as a pointer checked with this.
	static bool IsAlive(const BLooper* looper);
	static BLooper* LooperForThread(thread_id thread);
	// True when every running looper (but the caller's own) has an empty
	// queue and is not dispatching. Waits up to timeout µs; the headless
	// host's tests use it.
	static bool WaitUntilAllIdle(bigtime_t timeout);
	// Work running off every looper (a network fetch on a worker) that will
	// end by posting its result: while any is counted, the loopers are not
	// idle. Thread-safe; each +1 is matched by one -1 after the post.
	static void NoteBackgroundWork(int32 delta);

protected:
	// Runs the loop on the calling thread (BApplication::Run uses it).
	void RunLoop();
	// Delivers one queued message; false once the queue was told to stop.
	bool DispatchNext();
	// Hook for subclasses before the lock is released after a dispatch
	// (windows redraw there).
	virtual void DispatchFinished();
	void SetThread(thread_id thread);

private:
	friend class BMessenger;
	friend class BApplication;
	static int32 LoopEntry(void* data);
	BHandler* ResolveTarget(const BMessage* message);
	// Calls QuitRequested() as if outside a dispatch (CurrentMessage() null).
	bool AskQuitRequested();
	// For a loop that ran on the caller's thread and leaves the looper alive.
	void FinishOwnLoop();

	std::shared_ptr<struct LooperControl> fControl;
	std::vector<BHandler*> fHandlers;
	BHandler* fPreferred = nullptr;
	BMessage* fCurrentMessage = nullptr;
	bool fCurrentDetached = false;
	// Set by Quit() on the looper's own thread: the loop ends after the
	// current dispatch.
	bool fTerminate = false;
	std::atomic<thread_id> fThread{-1};
	int32 fPriority;
};
