/*
 * Checks that BLocker counts nested locks for its owner, shuts other threads out and wakes a
 * waiter on release. Each test holds the lock on the main thread, starts a second thread against
 * it and joins that thread before looking at the result.
 */
#include <Locker.h>

#include <OS.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(LockerTest, RecursiveForTheOwnerExclusiveForOthers)
{
	BLocker lock("test");
	ASSERT_TRUE(lock.Lock());
	ASSERT_TRUE(lock.Lock());
	EXPECT_TRUE(lock.IsLocked());
	EXPECT_EQ(lock.CountLocks(), 2);
	EXPECT_EQ(lock.LockingThreadId(), find_thread(nullptr));

	std::thread other([&] {
		EXPECT_FALSE(lock.IsLocked());
		// A timeout of 0 only tries; the next call has to wait its time out.
		EXPECT_EQ(lock.LockWithTimeout(0), B_TIMED_OUT);
		EXPECT_EQ(lock.LockWithTimeout(20000), B_TIMED_OUT);
		lock.Unlock(); // not the owner: ignored
	});
	other.join();
	EXPECT_EQ(lock.CountLocks(), 2);

	lock.Unlock();
	EXPECT_TRUE(lock.IsLocked()); // one Unlock per Lock
	lock.Unlock();
	EXPECT_FALSE(lock.IsLocked());
	EXPECT_EQ(lock.LockingThreadId(), -1);
}

TEST(LockerTest, WaiterGetsTheLockOnceReleased)
{
	BLocker lock;
	ASSERT_TRUE(lock.Lock());
	std::atomic<bool> acquired{false};
	std::thread waiter([&] {
		ASSERT_TRUE(lock.Lock());
		acquired = true;
		lock.Unlock();
	});
	// The waiter cannot get past Lock() while this thread holds the lock, so this holds however
	// the threads are scheduled.
	EXPECT_FALSE(acquired.load());
	lock.Unlock();
	waiter.join();
	EXPECT_TRUE(acquired.load());
}

TEST(LockerTest, UnlockAllHandsTheLockOverAndRelockAllRestoresDepth)
{
	BLocker lock;
	lock.Lock();
	lock.Lock();
	lock.Lock();
	int32 depth = lock.UnlockAll();
	EXPECT_EQ(depth, 3);
	EXPECT_FALSE(lock.IsLocked());

	std::thread worker([&] {
		ASSERT_EQ(lock.LockWithTimeout(B_INFINITE_TIMEOUT), B_OK);
		lock.Unlock();
	});
	// Joined before RelockAll: were the lock taken back first, the worker could wait for ever and
	// so could this join.
	worker.join();

	lock.RelockAll(depth);
	EXPECT_EQ(lock.CountLocks(), 3);
	EXPECT_EQ(lock.UnlockAll(), 3);
	EXPECT_EQ(lock.UnlockAll(), 0);
}

TEST(LockerTest, AutolockHoldsForTheScope)
{
	BLocker lock;
	{
		BAutolock guard(lock);
		EXPECT_TRUE(guard.IsLocked());
		EXPECT_TRUE(lock.IsLocked());
	}
	EXPECT_FALSE(lock.IsLocked());
}
