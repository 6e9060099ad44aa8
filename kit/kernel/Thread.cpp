// Threads on pthreads. Every thread is created detached; a registry from id
// to record (state, exit value, condition variable) outlives it, so
// wait_for_thread on a thread that has already ended answers at once. Ids
// come from a counter and are never reused. The pthread itself is created
// by resume_thread, which is what "suspended" means here.

#include "OS.h"

#include <pthread.h>

#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace {

enum class State { Suspended, Running, Ended };

struct ThreadRecord {
	thread_id id = -1;
	std::string name;
	int32 priority = B_NORMAL_PRIORITY;
	thread_func func = nullptr;
	void* data = nullptr;
	State state = State::Suspended;
	status_t exitValue = B_OK;
	std::condition_variable ended;
};

struct Registry {
	std::mutex mutex;
	std::map<thread_id, std::shared_ptr<ThreadRecord>> threads;
	thread_id nextId = 1;
};

// Never destroyed: detached threads may still end while the process exits.
Registry& registry()
{
	static Registry* sRegistry = new Registry;
	return *sRegistry;
}

// Gives the record the next id and files it; B_NO_MORE_THREADS once the
// ids run out.
thread_id Register(const std::shared_ptr<ThreadRecord>& record)
{
	Registry& r = registry();
	std::lock_guard<std::mutex> guard(r.mutex);
	if (r.nextId == INT32_MAX)
		return B_NO_MORE_THREADS;
	record->id = r.nextId++;
	r.threads[record->id] = record;
	return record->id;
}

thread_local thread_id tCurrentId = -1;

// Marks a thread the kit did not start as ended when it goes away.
struct AdoptedThread {
	std::shared_ptr<ThreadRecord> record;
	~AdoptedThread()
	{
		if (!record)
			return;
		Registry& r = registry();
		std::lock_guard<std::mutex> guard(r.mutex);
		record->state = State::Ended;
		record->ended.notify_all();
	}
};
thread_local AdoptedThread tAdopted;

void FinishThread(const std::shared_ptr<ThreadRecord>& record, status_t exitValue)
{
	Registry& r = registry();
	std::lock_guard<std::mutex> guard(r.mutex);
	record->exitValue = exitValue;
	record->state = State::Ended;
	record->ended.notify_all();
}

void* ThreadEntry(void* arg)
{
	// Take over the reference resume_thread handed us.
	std::shared_ptr<ThreadRecord> record(
		std::move(*static_cast<std::shared_ptr<ThreadRecord>*>(arg)));
	delete static_cast<std::shared_ptr<ThreadRecord>*>(arg);
	tCurrentId = record->id;
	// The kernel limits names to 15 bytes; longer ones are only cut here.
	char shortName[16];
	std::strncpy(shortName, record->name.c_str(), sizeof(shortName) - 1);
	shortName[sizeof(shortName) - 1] = '\0';
	pthread_setname_np(pthread_self(), shortName);

	status_t exitValue = record->func(record->data);
	FinishThread(record, exitValue);
	return nullptr;
}

std::shared_ptr<ThreadRecord> Find(thread_id id)
{
	auto it = registry().threads.find(id);
	return it == registry().threads.end() ? nullptr : it->second;
}

// Starts a suspended thread; called with the registry mutex held.
status_t StartLocked(const std::shared_ptr<ThreadRecord>& record)
{
	if (record->state != State::Suspended)
		return B_BAD_THREAD_STATE;

	pthread_attr_t attributes;
	pthread_attr_init(&attributes);
	pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
	auto* handoff = new std::shared_ptr<ThreadRecord>(record);
	pthread_t thread;
	int error = pthread_create(&thread, &attributes, ThreadEntry, handoff);
	pthread_attr_destroy(&attributes);
	if (error != 0) {
		delete handoff;
		return B_NO_MORE_THREADS;
	}
	record->state = State::Running;
	return B_OK;
}

} // namespace

thread_id spawn_thread(thread_func func, const char* name, int32 priority, void* data)
{
	if (func == nullptr)
		return B_BAD_VALUE;
	auto record = std::make_shared<ThreadRecord>();
	record->name = name ? name : "unnamed thread";
	if (record->name.size() > sizeof(thread_info::name) - 1)
		record->name.resize(sizeof(thread_info::name) - 1);
	record->priority = priority;
	record->func = func;
	record->data = data;
	return Register(record);
}

status_t resume_thread(thread_id thread)
{
	Registry& r = registry();
	std::lock_guard<std::mutex> guard(r.mutex);
	std::shared_ptr<ThreadRecord> record = Find(thread);
	if (!record || record->state == State::Ended)
		return B_BAD_THREAD_ID;
	return StartLocked(record);
}

status_t wait_for_thread(thread_id thread, status_t* exitValue)
{
	Registry& r = registry();
	std::unique_lock<std::mutex> guard(r.mutex);
	std::shared_ptr<ThreadRecord> record = Find(thread);
	if (!record)
		return B_BAD_THREAD_ID;
	if (record->id == tCurrentId)
		return B_BAD_THREAD_ID;
	if (record->state == State::Suspended && record->func != nullptr) {
		status_t status = StartLocked(record);
		if (status != B_OK)
			return status;
	}
	record->ended.wait(guard, [&] { return record->state == State::Ended; });
	if (exitValue != nullptr)
		*exitValue = record->exitValue;
	return B_OK;
}

status_t get_thread_info(thread_id thread, thread_info* info)
{
	Registry& r = registry();
	std::lock_guard<std::mutex> guard(r.mutex);
	std::shared_ptr<ThreadRecord> record = Find(thread);
	if (!record || record->state == State::Ended)
		return B_BAD_THREAD_ID;
	if (info != nullptr) {
		info->thread = record->id;
		std::strncpy(info->name, record->name.c_str(), sizeof(info->name) - 1);
		info->name[sizeof(info->name) - 1] = '\0';
		info->state = record->state == State::Suspended ? B_THREAD_SUSPENDED : B_THREAD_RUNNING;
		info->priority = record->priority;
	}
	return B_OK;
}

thread_id find_thread(const char* name)
{
	if (name == nullptr) {
		if (tCurrentId >= 0)
			return tCurrentId;
		// A thread the kit did not start (main, a host toolkit's, a test's):
		// give it an id now and keep it for its lifetime.
		auto record = std::make_shared<ThreadRecord>();
		char systemName[32] = {};
		pthread_getname_np(pthread_self(), systemName, sizeof(systemName));
		record->name = systemName;
		record->state = State::Running;
		if (thread_id id = Register(record); id < 0)
			return id;
		tCurrentId = record->id;
		tAdopted.record = record;
		return tCurrentId;
	}

	Registry& r = registry();
	std::lock_guard<std::mutex> guard(r.mutex);
	for (const auto& [id, record] : r.threads) {
		if (record->state != State::Ended && record->name == name)
			return id;
	}
	return B_NAME_NOT_FOUND;
}

status_t rename_thread(thread_id thread, const char* name)
{
	if (name == nullptr)
		return B_BAD_VALUE;
	Registry& r = registry();
	std::lock_guard<std::mutex> guard(r.mutex);
	std::shared_ptr<ThreadRecord> record = Find(thread);
	if (!record || record->state == State::Ended)
		return B_BAD_THREAD_ID;
	record->name = name;
	if (record->name.size() > sizeof(thread_info::name) - 1)
		record->name.resize(sizeof(thread_info::name) - 1);
	return B_OK;
}
