/*
 * Ends a worker in a fixed order, then returns the semaphore, lowers the flag for the next worker
 * and restores the lock's depth.
 */
#include "WorkerStop.h"

#include <Window.h>

void StopWorker(BWindow* window, std::atomic<bool>& stopFlag, sem_id stopSem, thread_id& thread)
{
	if (thread == 0)
		return;
	int32 depth = window != nullptr ? window->UnlockFully() : 0;
	stopFlag.store(true, std::memory_order_release);
	acquire_sem(stopSem);
	wait_for_thread(thread, nullptr);
	thread = 0;
	release_sem(stopSem);
	stopFlag.store(false, std::memory_order_release);
	if (depth > 0)
		window->RelockFully(depth);
}
