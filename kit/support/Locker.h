#pragma once
// BLocker: a recursive lock. The owning thread may lock again; each Lock
// needs one Unlock. Lock answers false only when the lock can no longer be
// taken (the locker is being destroyed).

#include "SupportDefs.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

class BLocker {
public:
	BLocker();
	explicit BLocker(const char* name);
	~BLocker();

	bool Lock();
	// B_OK, B_TIMED_OUT (timeout in µs; 0 = try once) or B_BAD_VALUE when
	// the locker is being destroyed.
	status_t LockWithTimeout(bigtime_t timeout);
	void Unlock();
	bool IsLocked() const; // by the calling thread
	int32 CountLocks() const; // nesting depth of the owner
	std::thread::id LockingThread() const;
	// The owner's kit thread id (find_thread), or -1 when unlocked.
	int32 LockingThreadId() const;
	const char* Name() const { return fName; }

	// Releases every nested hold of the calling thread and answers the depth,
	// so a caller can hand the lock to another thread and take it back with
	// RelockAll. Used by loopers that wait for a worker.
	int32 UnlockAll();
	void RelockAll(int32 depth);

private:
	mutable std::mutex fMutex;
	std::condition_variable fCondition;
	std::thread::id fOwner;
	int32 fOwnerThread = -1;
	int32 fCount = 0;
	int32 fWaiters = 0;
	bool fDestroying = false;
	const char* fName;
};

// Holds a BLocker (or anything with Lock/Unlock) for a scope.
template<typename T> class BAutolock {
public:
	explicit BAutolock(T* target) : fTarget(target), fLocked(target && target->Lock()) {}
	explicit BAutolock(T& target) : BAutolock(&target) {}
	~BAutolock()
	{
		if (fLocked)
			fTarget->Unlock();
	}
	bool IsLocked() const { return fLocked; }
	BAutolock(const BAutolock&) = delete;
	BAutolock& operator=(const BAutolock&) = delete;

private:
	T* fTarget;
	bool fLocked;
};
