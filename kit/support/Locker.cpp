// BLocker: a recursive lock on a mutex and a condition variable. The
// destructor wakes every waiter (they answer false) and waits until they
// have left before the members go away.

#include "Locker.h"

#include <OS.h>

#include <chrono>

BLocker::BLocker() : BLocker("some BLocker")
{}

BLocker::BLocker(const char* name) : fName(name ? name : "")
{}

BLocker::~BLocker()
{
	std::unique_lock<std::mutex> guard(fMutex);
	fDestroying = true;
	fCondition.notify_all();
	fCondition.wait(guard, [this] { return fWaiters == 0; });
}

bool BLocker::Lock()
{
	return LockWithTimeout(B_INFINITE_TIMEOUT) == B_OK;
}

status_t BLocker::LockWithTimeout(bigtime_t timeout)
{
	const std::thread::id self = std::this_thread::get_id();
	// Before taking our mutex: the first call may take the thread registry's.
	const thread_id selfId = find_thread(nullptr);
	std::unique_lock<std::mutex> guard(fMutex);
	if (fDestroying)
		return B_BAD_VALUE;
	if (fCount > 0 && fOwner == self) {
		fCount++;
		return B_OK;
	}

	auto available = [this] { return fCount == 0 || fDestroying; };
	if (!available()) {
		if (timeout <= 0)
			return B_TIMED_OUT;
		fWaiters++;
		if (timeout == B_INFINITE_TIMEOUT || timeout > bigtime_t(1) << 50) {
			fCondition.wait(guard, available);
		} else {
			auto deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(timeout);
			fCondition.wait_until(guard, deadline, available);
		}
		fWaiters--;
		if (fDestroying) {
			// Let the destructor proceed once the last waiter has left.
			fCondition.notify_all();
			return B_BAD_VALUE;
		}
		if (fCount != 0)
			return B_TIMED_OUT;
	}
	fOwner = self;
	fOwnerThread = selfId;
	fCount = 1;
	return B_OK;
}

void BLocker::Unlock()
{
	std::lock_guard<std::mutex> guard(fMutex);
	if (fCount == 0 || fOwner != std::this_thread::get_id())
		return;
	if (--fCount == 0) {
		fOwner = std::thread::id();
		fOwnerThread = -1;
		fCondition.notify_all();
	}
}

bool BLocker::IsLocked() const
{
	std::lock_guard<std::mutex> guard(fMutex);
	return fCount > 0 && fOwner == std::this_thread::get_id();
}

int32 BLocker::CountLocks() const
{
	std::lock_guard<std::mutex> guard(fMutex);
	return fCount;
}

std::thread::id BLocker::LockingThread() const
{
	std::lock_guard<std::mutex> guard(fMutex);
	return fOwner;
}

int32 BLocker::LockingThreadId() const
{
	std::lock_guard<std::mutex> guard(fMutex);
	return fOwnerThread;
}

int32 BLocker::UnlockAll()
{
	std::lock_guard<std::mutex> guard(fMutex);
	if (fCount == 0 || fOwner != std::this_thread::get_id())
		return 0;
	int32 depth = fCount;
	fCount = 0;
	fOwner = std::thread::id();
	fOwnerThread = -1;
	fCondition.notify_all();
	return depth;
}

void BLocker::RelockAll(int32 depth)
{
	if (depth <= 0 || !Lock())
		return;
	std::lock_guard<std::mutex> guard(fMutex);
	fCount += depth - 1;
}
