// Counting semaphores. Each lives in a shared record so that a waiter keeps
// it alive across delete_sem, which wakes every waiter with B_BAD_SEM_ID.

#include "OS.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace {

// mutex guards count, waiters and deleted. deleted only ever goes from false to true.
struct Semaphore {
	std::mutex mutex;
	std::condition_variable changed;
	int32 count = 0;
	int32 waiters = 0;
	bool deleted = false;
	std::string name;
};

// Its mutex guards the map and nextId. No function here holds it together with a semaphore's
// mutex, so the two cannot deadlock.
struct Registry {
	std::mutex mutex;
	std::map<sem_id, std::shared_ptr<Semaphore>> sems;
	sem_id nextId = 1;
};

Registry& registry()
{
	// Never freed, so threads still running while the process exits find a valid registry.
	static Registry* sRegistry = new Registry;
	return *sRegistry;
}

// The returned reference outlives the registry lock. delete_sem may run in between, so acquire and
// release check deleted again under the semaphore's own mutex.
std::shared_ptr<Semaphore> Find(sem_id id)
{
	Registry& r = registry();
	std::lock_guard<std::mutex> guard(r.mutex);
	auto it = r.sems.find(id);
	return it == r.sems.end() ? nullptr : it->second;
}

} // namespace

sem_id create_sem(int32 count, const char* name)
{
	if (count < 0)
		return B_BAD_VALUE;
	auto sem = std::make_shared<Semaphore>();
	sem->count = count;
	sem->name = name ? name : "";
	Registry& r = registry();
	std::lock_guard<std::mutex> guard(r.mutex);
	// Running out is an error rather than a wrap to ids already handed out.
	if (r.nextId == INT32_MAX)
		return B_NO_MORE_SEMS;
	sem_id id = r.nextId++;
	r.sems[id] = sem;
	return id;
}

status_t delete_sem(sem_id id)
{
	std::shared_ptr<Semaphore> sem;
	{
		Registry& r = registry();
		std::lock_guard<std::mutex> guard(r.mutex);
		auto it = r.sems.find(id);
		if (it == r.sems.end())
			return B_BAD_SEM_ID;
		sem = it->second;
		// Erased first so that no new caller finds it; the flag below then reaches those that
		// already hold a reference.
		r.sems.erase(it);
	}
	std::lock_guard<std::mutex> guard(sem->mutex);
	sem->deleted = true;
	sem->changed.notify_all();
	return B_OK;
}

status_t acquire_sem(sem_id id)
{
	return acquire_sem_etc(id, 1, 0, 0);
}

// Takes all count units or none: with 2 available, a request for 3 waits and leaves the 2 for
// others.
status_t acquire_sem_etc(sem_id id, int32 count, uint32 flags, bigtime_t timeout)
{
	if (count < 1)
		return B_BAD_VALUE;
	std::shared_ptr<Semaphore> sem = Find(id);
	if (!sem)
		return B_BAD_SEM_ID;

	std::unique_lock<std::mutex> guard(sem->mutex);
	auto ready = [&] { return sem->deleted || sem->count >= count; };
	if (!ready()) {
		sem->waiters++;
		// Declared after guard, so it is destroyed first and every return path lowers waiters with
		// the mutex still held.
		struct Leave {
			int32& waiters;
			~Leave() { waiters--; }
		} leave{sem->waiters};
		if ((flags & B_RELATIVE_TIMEOUT) != 0 && timeout != B_INFINITE_TIMEOUT) {
			if (timeout <= 0)
				return B_WOULD_BLOCK;
			auto deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(timeout);
			if (!sem->changed.wait_until(guard, deadline, ready))
				return B_TIMED_OUT;
		} else if ((flags & B_ABSOLUTE_TIMEOUT) != 0 && timeout != B_INFINITE_TIMEOUT) {
			// An absolute deadline is on system_time()'s clock.
			auto deadline =
				std::chrono::steady_clock::time_point(std::chrono::microseconds(timeout));
			if (!sem->changed.wait_until(guard, deadline, ready))
				return B_TIMED_OUT;
		} else {
			sem->changed.wait(guard, ready);
		}
	}
	// ready is also true for a deleted semaphore, and deletion wins even if enough units are
	// there.
	if (sem->deleted)
		return B_BAD_SEM_ID;
	sem->count -= count;
	return B_OK;
}

status_t release_sem(sem_id id)
{
	return release_sem_etc(id, 1, 0);
}

status_t release_sem_etc(sem_id id, int32 count, uint32)
{
	if (count < 1)
		return B_BAD_VALUE;
	std::shared_ptr<Semaphore> sem = Find(id);
	if (!sem)
		return B_BAD_SEM_ID;
	std::lock_guard<std::mutex> guard(sem->mutex);
	if (sem->deleted)
		return B_BAD_SEM_ID;
	// Written as a subtraction because the sum could overflow: at INT32_MAX - 1, releasing 1
	// passes and releasing 2 is refused.
	if (sem->count > INT32_MAX - count)
		return B_BAD_VALUE;
	sem->count += count;
	// Waiters may want different counts. Waking just one could pick a waiter that needs more than
	// there is, while another could have gone on.
	sem->changed.notify_all();
	return B_OK;
}

status_t get_sem_count(sem_id id, int32* count)
{
	if (count == nullptr)
		return B_BAD_VALUE;
	std::shared_ptr<Semaphore> sem = Find(id);
	if (!sem)
		return B_BAD_SEM_ID;
	std::lock_guard<std::mutex> guard(sem->mutex);
	*count = sem->count;
	return B_OK;
}

status_t get_sem_waiters(sem_id id, int32* waiters)
{
	if (waiters == nullptr)
		return B_BAD_VALUE;
	std::shared_ptr<Semaphore> sem = Find(id);
	if (!sem)
		return B_BAD_SEM_ID;
	std::lock_guard<std::mutex> guard(sem->mutex);
	*waiters = sem->waiters;
	return B_OK;
}
