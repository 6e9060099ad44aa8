#pragma once
// Threads and counting semaphores on pthreads. Thread and semaphore ids
// come from monotonic counters and are never reused during a run, so a
// stale id never names a new thread.

#include <SupportDefs.h>

typedef int32 thread_id;
typedef int32 sem_id;
typedef int32 (*thread_func)(void* data);

enum {
	B_LOW_PRIORITY = 5,
	B_NORMAL_PRIORITY = 10,
	B_DISPLAY_PRIORITY = 15,
	B_URGENT_DISPLAY_PRIORITY = 20,
	B_REAL_TIME_DISPLAY_PRIORITY = 100,
};

enum {
	B_TIMEOUT = 0x8,
	B_RELATIVE_TIMEOUT = 0x8,
	B_ABSOLUTE_TIMEOUT = 0x10,
	B_CAN_INTERRUPT = 0x1,
};

enum thread_state {
	B_THREAD_RUNNING = 1,
	B_THREAD_READY,
	B_THREAD_RECEIVING,
	B_THREAD_ASLEEP,
	B_THREAD_SUSPENDED,
	B_THREAD_WAITING,
};

struct thread_info {
	thread_id thread;
	char name[32];
	thread_state state;
	int32 priority;
};

// Creates a suspended thread; resume_thread starts it.
thread_id spawn_thread(thread_func func, const char* name, int32 priority, void* data);
status_t resume_thread(thread_id thread);
// Blocks until the thread has ended; safe on a thread that has already
// ended. B_BAD_THREAD_ID for an unknown id. A suspended thread is started.
status_t wait_for_thread(thread_id thread, status_t* exitValue);
// B_OK while the thread exists (suspended or running), B_BAD_THREAD_ID after.
status_t get_thread_info(thread_id thread, thread_info* info);
thread_id find_thread(const char* name); // nullptr: the calling thread
status_t rename_thread(thread_id thread, const char* name);

sem_id create_sem(int32 count, const char* name);
status_t delete_sem(sem_id sem);
status_t acquire_sem(sem_id sem);
// With B_RELATIVE_TIMEOUT and 0 it does not wait: B_WOULD_BLOCK when taken.
// After a positive timeout: B_TIMED_OUT. A deleted semaphore: B_BAD_SEM_ID.
status_t acquire_sem_etc(sem_id sem, int32 count, uint32 flags, bigtime_t timeout);
status_t release_sem(sem_id sem);
status_t release_sem_etc(sem_id sem, int32 count, uint32 flags);
status_t get_sem_count(sem_id sem, int32* count);
// Kit-internal (tests): how many threads are blocked on the semaphore.
status_t get_sem_waiters(sem_id sem, int32* waiters);

// Microseconds on a monotonic clock.
bigtime_t system_time();
// Microseconds since the epoch.
bigtime_t real_time_clock_usecs();
// real_time_clock_usecs() as it was when this process started (taken while
// the program is loaded, before main).
bigtime_t process_start_time_usecs();
status_t snooze(bigtime_t microseconds);
