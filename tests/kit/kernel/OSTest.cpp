/*
 * Checks the kernel kit's threads, semaphores and clocks through their C functions, using real
 * threads. Small entry functions give the spawned threads a known result, and the tests read it
 * back with `wait_for_thread()`, which also starts a thread that was never resumed. Data handed to
 * a thread lives on the test's stack, so a test has to wait for the thread before it returns.
 * Where timing matters, a gate or a polled waiter count sets the order.
 */
#include <OS.h>

#include "KitTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

namespace {

// Seven differs from B_OK and from the 0 the tests preset, so reading it back proves that the exit
// value was delivered.
int32 ReturnSeven(void*)
{
	return 7;
}

int32 RecordOwnId(void* data)
{
	*static_cast<std::atomic<thread_id>*>(data) = find_thread(nullptr);
	return B_OK;
}

// Keeps its thread alive until the test opens the gate, then ends with a value other than B_OK.
int32 WaitAtGate(void* data)
{
	static_cast<Gate*>(data)->Wait();
	return B_INTERRUPTED;
}

} // namespace

TEST(OSTest, SpawnedThreadsStartSuspendedAndKeepNameAndPriority)
{
	std::atomic<thread_id> seen{-1};
	thread_id thread = spawn_thread(RecordOwnId, "BoardListReader", B_NORMAL_PRIORITY, &seen);
	ASSERT_GE(thread, 0);
	thread_info info;
	ASSERT_EQ(get_thread_info(thread, &info), B_OK);
	EXPECT_EQ(info.state, B_THREAD_SUSPENDED);
	EXPECT_STREQ(info.name, "BoardListReader");
	EXPECT_EQ(info.priority, B_NORMAL_PRIORITY);
	EXPECT_EQ(find_thread("BoardListReader"), thread);
	// Still the preset -1, which is no valid id: the entry function has not run before the resume.
	EXPECT_EQ(seen.load(), -1);

	ASSERT_EQ(resume_thread(thread), B_OK);
	status_t exitValue = -1;
	ASSERT_EQ(wait_for_thread(thread, &exitValue), B_OK);
	EXPECT_EQ(exitValue, B_OK);
	EXPECT_EQ(seen.load(), thread); // find_thread(nullptr) inside it
	EXPECT_EQ(resume_thread(thread), B_BAD_THREAD_ID);
}

TEST(OSTest, WaitingOnAnEndedThreadAnswersAtOnceAndRepeatedly)
{
	thread_id thread = spawn_thread(ReturnSeven, "quick", B_NORMAL_PRIORITY, nullptr);
	ASSERT_EQ(resume_thread(thread), B_OK);
	status_t exitValue = 0;
	ASSERT_EQ(wait_for_thread(thread, &exitValue), B_OK);
	EXPECT_EQ(exitValue, 7);
	// The race of every stop protocol: the thread is gone before the wait.
	EXPECT_EQ(get_thread_info(thread, nullptr), B_BAD_THREAD_ID);
	// Cleared so that the second wait has to deliver the 7 again.
	exitValue = 0;
	EXPECT_EQ(wait_for_thread(thread, &exitValue), B_OK);
	EXPECT_EQ(exitValue, 7);
	EXPECT_EQ(wait_for_thread(999999999, &exitValue), B_BAD_THREAD_ID);
}

TEST(OSTest, WaitForThreadStartsASuspendedThread)
{
	thread_id thread = spawn_thread(ReturnSeven, "never resumed", B_LOW_PRIORITY, nullptr);
	status_t exitValue = 0;
	// Nothing resumes this thread, so the wait would never return if it did not start it.
	ASSERT_EQ(wait_for_thread(thread, &exitValue), B_OK);
	EXPECT_EQ(exitValue, 7);
}

TEST(OSTest, ThreadInfoTracksALiveThreadUntilItEnds)
{
	Gate gate;
	thread_id thread = spawn_thread(WaitAtGate, "ListReader", B_NORMAL_PRIORITY, &gate);
	resume_thread(thread);
	thread_info info;
	ASSERT_EQ(get_thread_info(thread, &info), B_OK);
	// The thread cannot end before the gate opens, so this holds whether or not it has reached the
	// gate yet.
	EXPECT_EQ(info.state, B_THREAD_RUNNING);
	gate.Open();
	status_t exitValue;
	ASSERT_EQ(wait_for_thread(thread, &exitValue), B_OK);
	EXPECT_EQ(exitValue, B_INTERRUPTED);
	EXPECT_EQ(get_thread_info(thread, &info), B_BAD_THREAD_ID);
}

TEST(OSTest, ThreadIdsAreNeverReused)
{
	std::set<thread_id> ids;
	for (int i = 0; i < 50; i++) {
		thread_id thread = spawn_thread(ReturnSeven, "short", B_NORMAL_PRIORITY, nullptr);
		ASSERT_GE(thread, 0);
		// `insert()` reports false for an id already in the set. Each thread has ended before the
		// next is spawned, which is when an id could be handed out again.
		ASSERT_TRUE(ids.insert(thread).second);
		ASSERT_EQ(wait_for_thread(thread, nullptr), B_OK);
	}
	// Threads the kit did not start get their own, distinct ids.
	thread_id self = find_thread(nullptr);
	EXPECT_EQ(find_thread(nullptr), self);
	thread_id foreign = -1;
	std::thread other([&] { foreign = find_thread(nullptr); });
	// The join also makes the plain variable `foreign` readable here without a race.
	other.join();
	EXPECT_GE(foreign, 0);
	EXPECT_NE(foreign, self);
	EXPECT_EQ(ids.count(foreign), 0u);
	EXPECT_EQ(wait_for_thread(foreign, nullptr), B_OK); // it has ended
}

TEST(OSTest, SemaphoreCountsAndTimeouts)
{
	sem_id sem = create_sem(1, "BoardListReader_sem");
	ASSERT_GE(sem, 0);
	EXPECT_EQ(acquire_sem_etc(sem, 1, B_RELATIVE_TIMEOUT, 0), B_OK);
	// No waiting at all with a zero timeout.
	EXPECT_EQ(acquire_sem_etc(sem, 1, B_RELATIVE_TIMEOUT, 0), B_WOULD_BLOCK);
	// Timeouts are in microseconds, so this waits 10 ms. The failed acquires take nothing: the
	// count is still 0, and releasing 2 below makes it exactly 2.
	EXPECT_EQ(acquire_sem_etc(sem, 1, B_RELATIVE_TIMEOUT, 10000), B_TIMED_OUT);
	EXPECT_EQ(acquire_sem_etc(sem, 1, B_ABSOLUTE_TIMEOUT, system_time() + 1000), B_TIMED_OUT);
	EXPECT_EQ(release_sem_etc(sem, 2, 0), B_OK);
	int32 count;
	EXPECT_EQ(get_sem_count(sem, &count), B_OK);
	EXPECT_EQ(count, 2);
	EXPECT_EQ(acquire_sem_etc(sem, 2, B_RELATIVE_TIMEOUT, 0), B_OK);
	EXPECT_EQ(acquire_sem_etc(sem, 0, 0, 0), B_BAD_VALUE);
	EXPECT_EQ(delete_sem(sem), B_OK);
	EXPECT_EQ(delete_sem(sem), B_BAD_SEM_ID);
	EXPECT_EQ(acquire_sem(sem), B_BAD_SEM_ID);
	EXPECT_EQ(release_sem(sem), B_BAD_SEM_ID);
	EXPECT_EQ(create_sem(-1, "bad"), B_BAD_VALUE);
	sem_id next = create_sem(0, "next");
	EXPECT_NE(next, sem); // ids are not reused either
	delete_sem(next);
}

TEST(OSTest, ReleaseWakesAWaiterAndDeleteWakesAllWithAnError)
{
	sem_id sem = create_sem(0, "ListReader_sem");
	status_t first = B_ERROR;
	std::thread waiter([&] { first = acquire_sem(sem); });
	// The release may come before the waiter blocks. The count then stays at 1 until the waiter
	// takes it, so both orders end with B_OK and a count of 0.
	ASSERT_EQ(release_sem(sem), B_OK);
	waiter.join();
	EXPECT_EQ(first, B_OK);

	std::atomic<int> woken{0};
	// Preset to B_OK so that the errors expected below can only come from the two acquires.
	std::atomic<status_t> results[2] = {B_OK, B_OK};
	std::thread a([&] {
		results[0] = acquire_sem(sem);
		woken++;
	});
	std::thread b([&] {
		results[1] = acquire_sem_etc(sem, 1, B_RELATIVE_TIMEOUT, B_INFINITE_TIMEOUT);
		woken++;
	});
	// Both threads must be blocked before the delete. One arriving later would get B_BAD_SEM_ID
	// just for using a deleted id, and the test would pass without any wake-up.
	ASSERT_TRUE(WaitUntil([&] {
		int32 waiters = 0;
		return get_sem_waiters(sem, &waiters) == B_OK && waiters == 2;
	}));
	EXPECT_EQ(woken.load(), 0);
	ASSERT_EQ(delete_sem(sem), B_OK);
	a.join();
	b.join();
	EXPECT_EQ(woken.load(), 2);
	EXPECT_EQ(results[0].load(), B_BAD_SEM_ID);
	EXPECT_EQ(results[1].load(), B_BAD_SEM_ID);
}

TEST(OSTest, ClocksMoveForward)
{
	bigtime_t before = system_time();
	EXPECT_EQ(snooze(1000), B_OK);
	EXPECT_GE(system_time() - before, 1000);
	// The cast makes the product 64 bits wide, as seconds turned into microseconds would overflow
	// an int32.
	EXPECT_GT(real_time_clock_usecs(), bigtime_t(1600000000) * 1000000);
}
