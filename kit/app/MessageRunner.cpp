// BMessageRunner: every runner is an entry in one table served by a single
// kit timer thread. Sends happen with the table's mutex held, so once a
// runner's destructor has returned it never sends again. Sending only
// queues (it never waits for the receiver), so holding the mutex is cheap.
//
// With the virtual clock on, the timer thread stays idle and
// AdvanceVirtualClock delivers the due messages itself, in due-time order
// (ties in creation order), before it returns.

#include "MessageRunner.h"

#include <OS.h>

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

namespace {

struct Entry {
	BMessenger target;
	BMessage message;
	bigtime_t interval = 0;
	int32 remaining = -1; // -1: forever
	bigtime_t due = 0;
};

struct Timer {
	std::mutex mutex;
	std::condition_variable changed;
	std::map<int32, Entry> entries; // by token, i.e. creation order
	int32 nextToken = 1;
	bool threadStarted = false;
	bool virtualClock = false;
	bigtime_t virtualNow = 0;
};

Timer& timer()
{
	static Timer* sTimer = new Timer;
	return *sTimer;
}

bigtime_t NowLocked(const Timer& t)
{
	return t.virtualClock ? t.virtualNow : system_time();
}

// The earliest due entry, or end() when there is none.
std::map<int32, Entry>::iterator EarliestLocked(Timer& t)
{
	auto best = t.entries.end();
	for (auto it = t.entries.begin(); it != t.entries.end(); ++it) {
		if (best == t.entries.end() || it->second.due < best->second.due)
			best = it;
	}
	return best;
}

// Sends once and reschedules or retires the entry.
void FireLocked(Timer& t, std::map<int32, Entry>::iterator it)
{
	Entry& entry = it->second;
	status_t status = entry.target.SendMessage(&entry.message);
	if (entry.remaining > 0)
		entry.remaining--;
	// A dead target will never listen again.
	if (status == B_BAD_HANDLER || entry.remaining == 0)
		t.entries.erase(it);
	else
		entry.due += entry.interval;
}

void* TimerLoop(void*)
{
	Timer& t = timer();
	std::unique_lock<std::mutex> guard(t.mutex);
	for (;;) {
		auto next = t.virtualClock ? t.entries.end() : EarliestLocked(t);
		if (next == t.entries.end()) {
			t.changed.wait(guard);
			continue;
		}
		bigtime_t now = system_time();
		if (next->second.due <= now) {
			FireLocked(t, next);
			continue;
		}
		auto deadline =
			std::chrono::steady_clock::time_point(std::chrono::microseconds(next->second.due));
		t.changed.wait_until(guard, deadline);
	}
	return nullptr;
}

// Called with the mutex held.
void StartThreadLocked(Timer& t)
{
	if (t.threadStarted)
		return;
	pthread_attr_t attributes;
	pthread_attr_init(&attributes);
	pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
	pthread_t thread;
	if (pthread_create(&thread, &attributes, TimerLoop, nullptr) == 0) {
		pthread_setname_np(thread, "kit timer");
		t.threadStarted = true;
	}
	pthread_attr_destroy(&attributes);
}

} // namespace

BMessageRunner::BMessageRunner(
	BMessenger target, const BMessage* message, bigtime_t interval, int32 count)
	: fToken(-1)
{
	if (message == nullptr || interval <= 0 || count == 0 || count < -1 || !target.IsValid())
		return;
	Timer& t = timer();
	std::lock_guard<std::mutex> guard(t.mutex);
	StartThreadLocked(t);
	if (!t.threadStarted && !t.virtualClock)
		return;
	fToken = t.nextToken++;
	Entry& entry = t.entries[fToken];
	entry.target = target;
	entry.message = *message;
	entry.interval = interval;
	entry.remaining = count;
	entry.due = NowLocked(t) + interval;
	t.changed.notify_all();
}

BMessageRunner::BMessageRunner(
	BMessenger target, const BMessage& message, bigtime_t interval, int32 count)
	: BMessageRunner(target, &message, interval, count)
{}

BMessageRunner::~BMessageRunner()
{
	if (fToken < 0)
		return;
	Timer& t = timer();
	std::lock_guard<std::mutex> guard(t.mutex);
	t.entries.erase(fToken);
	t.changed.notify_all();
}

status_t BMessageRunner::InitCheck() const
{
	return fToken >= 0 ? B_OK : B_BAD_VALUE;
}

status_t BMessageRunner::SetInterval(bigtime_t interval)
{
	if (interval <= 0)
		return B_BAD_VALUE;
	Timer& t = timer();
	std::lock_guard<std::mutex> guard(t.mutex);
	auto it = t.entries.find(fToken);
	if (it == t.entries.end())
		return B_BAD_VALUE;
	it->second.interval = interval;
	it->second.due = NowLocked(t) + interval;
	t.changed.notify_all();
	return B_OK;
}

status_t BMessageRunner::SetCount(int32 count)
{
	if (count == 0 || count < -1)
		return B_BAD_VALUE;
	Timer& t = timer();
	std::lock_guard<std::mutex> guard(t.mutex);
	auto it = t.entries.find(fToken);
	if (it == t.entries.end())
		return B_BAD_VALUE;
	it->second.remaining = count;
	return B_OK;
}

status_t BMessageRunner::GetInfo(bigtime_t* interval, int32* count) const
{
	Timer& t = timer();
	std::lock_guard<std::mutex> guard(t.mutex);
	auto it = t.entries.find(fToken);
	if (it == t.entries.end())
		return B_BAD_VALUE;
	if (interval != nullptr)
		*interval = it->second.interval;
	if (count != nullptr)
		*count = it->second.remaining;
	return B_OK;
}

void BMessageRunner::UseVirtualClock(bool on)
{
	Timer& t = timer();
	std::lock_guard<std::mutex> guard(t.mutex);
	if (on == t.virtualClock)
		return;
	bigtime_t now = system_time();
	if (on) {
		// Start where the real clock is, so pending runners keep their dues.
		t.virtualNow = now;
	} else {
		for (auto& [token, entry] : t.entries)
			entry.due = now + entry.interval;
	}
	t.virtualClock = on;
	t.changed.notify_all();
}

void BMessageRunner::AdvanceVirtualClock(bigtime_t by)
{
	Timer& t = timer();
	std::lock_guard<std::mutex> guard(t.mutex);
	if (!t.virtualClock || by < 0)
		return;
	const bigtime_t target = t.virtualNow + by;
	for (;;) {
		auto next = EarliestLocked(t);
		if (next == t.entries.end() || next->second.due > target)
			break;
		t.virtualNow = std::max(t.virtualNow, next->second.due);
		FireLocked(t, next);
	}
	t.virtualNow = target;
}

bigtime_t BMessageRunner::Now()
{
	Timer& t = timer();
	std::lock_guard<std::mutex> guard(t.mutex);
	return NowLocked(t);
}
