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
// looper is deleted there.

#include "Handler.h"
#include "Locker.h"
#include "Message.h"
#include "OS.h"

#include <condition_variable>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

class BMessenger;

class BLooper : public BHandler {
public:
	explicit BLooper(const char* name = nullptr, int32 priority = B_NORMAL_PRIORITY,
		int32 portCapacity = 200);
	~BLooper() override;

	// Queues a copy; never blocks on the receiver. The target must belong to
	// this looper (B_MISMATCHED_VALUES otherwise); nullptr means the
	// preferred handler (the looper itself unless set).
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
	bool IsQuitting() const { return fQuitting; }
	int32 CountMessagesQueued() const;

	// Releases every hold the calling thread has on the lock and answers the
	// depth; used by a dispatching thread that must wait for a worker which
	// needs the lock. RelockAll takes it back.
	int32 UnlockFully();
	void RelockFully(int32 depth);

	// Registry: locks the looper with that token if it is still alive.
	static BLooper* LockLooper(int32 token);
	static bool IsAlive(const BLooper* looper);
	static BLooper* LooperForThread(thread_id thread);
	// True when every live looper has an empty queue and is not dispatching.
	// Waits up to timeout µs; the headless host's tests use it.
	static bool WaitUntilAllIdle(bigtime_t timeout);

protected:
	// Runs the loop on the calling thread (BApplication::Run uses it).
	void RunLoop();
	// Delivers one queued message; false once the queue was told to stop.
	bool DispatchNext();
	// Hook for subclasses before the lock is released after a dispatch
	// (windows redraw there).
	virtual void DispatchFinished();
	void SetThread(thread_id thread) { fThread = thread; }

private:
	struct Queued;
	static int32 LoopEntry(void* data);
	void EnqueueCopy(const BMessage& message, int32 targetToken, bool preferred,
		int32 replyLooperToken, int32 replyHandlerToken);
	friend class BMessenger;

	BLocker fLock;
	mutable std::mutex fQueueMutex;
	std::condition_variable fQueueCondition;
	std::deque<BMessage*> fQueue;
	std::vector<BHandler*> fHandlers;
	BHandler* fPreferred = nullptr;
	BMessage* fCurrentMessage = nullptr;
	thread_id fThread = -1;
	int32 fPriority;
	bool fQuitting = false;
	bool fRunning = false;
	bool fDispatching = false;
};
