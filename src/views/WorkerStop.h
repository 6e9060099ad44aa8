#pragma once
// Stopping a list pane's filling worker: raise its stop flag, wait on the
// stop semaphore and for the thread, with the window's lock released
// meanwhile, because the worker needs that lock to finish its step.

#include <OS.h>

#include <atomic>

class BWindow;

// Does nothing when thread is 0; sets it to 0 once the worker has ended.
void StopWorker(BWindow* window, std::atomic<bool>& stopFlag, sem_id stopSem, thread_id& thread);
