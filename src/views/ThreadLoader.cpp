#include "ThreadLoader.h"

#include <Looper.h>

ThreadLoader::~ThreadLoader()
{
	RequestStop();
	WaitFor(nullptr);
	if (fYieldSem >= 0)
		delete_sem(fYieldSem);
}

void ThreadLoader::RequestStop()
{
	fCancel.store(true);
	if (fYieldSem >= 0)
		release_sem(fYieldSem);
}

void ThreadLoader::Yield(BLooper* looper, BHandler* handler, uint32 what, bool now) const
{
	if (looper == nullptr || fYieldSem < 0 || StopRequested())
		return;
	if (!now && (system_time() - fLastYield < kSlice || looper->CountMessagesQueued() == 0))
		return;
	// Forget replies to earlier yields and stop requests: this one waits
	// for its own.
	while (acquire_sem_etc(fYieldSem, 1, B_RELATIVE_TIMEOUT, 0) == B_OK) {
	}
	if (StopRequested() || looper->PostMessage(what, handler) != B_OK)
		return;
	acquire_sem(fYieldSem);
	fLastYield = system_time();
}

void ThreadLoader::Resume() const
{
	if (fYieldSem >= 0)
		release_sem(fYieldSem);
}

status_t ThreadLoader::Start(
	const char* name, int32 priority, std::function<void(const ThreadLoader&)> body)
{
	// The previous worker has ended its body; reap it before reusing fBody.
	WaitFor(nullptr);
	fBody = std::move(body);
	if (fYieldSem < 0)
		fYieldSem = create_sem(0, "loader yield");
	// Cleared here, not in the worker: a stop asked for before the worker
	// runs must not be lost.
	fCancel.store(false);
	fLastYield = system_time();
	thread_id thread = spawn_thread(Entry, name, priority, this);
	if (thread < 0)
		return thread;
	fSpawned = thread;
	fThread.store(thread);
	status_t status = resume_thread(thread);
	if (status != B_OK) {
		fThread.store(0);
		fSpawned = 0;
	}
	return status;
}

void ThreadLoader::WaitFor(BLooper* looper, const std::function<void(bool released)>& between)
{
	if (fSpawned <= 0)
		return;
	// Answers 0 when the caller does not hold the lock.
	int32 depth = looper != nullptr ? looper->UnlockFully() : 0;
	if (between)
		between(true);
	status_t ignored;
	wait_for_thread(fSpawned, &ignored);
	fSpawned = 0;
	if (between)
		between(false);
	if (depth > 0)
		looper->RelockFully(depth);
}

int32 ThreadLoader::Entry(void* data)
{
	ThreadLoader* self = static_cast<ThreadLoader*>(data);
	self->fBody(*self);
	self->fThread.store(0);
	return 0;
}
