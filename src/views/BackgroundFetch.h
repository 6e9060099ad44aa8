#pragma once
// BackgroundFetch: one pane's network fetch, run off the window's thread.
// The work fills memory only (a download into a buffer); when it returns,
// the worker posts the done message to the pane, and the pane applies the
// result on its own thread (cache writes, alerts, display) after Accept
// has told it the answer is still wanted.
//
// Cancelling (Cancel, or Start of the next fetch) only forgets the ticket:
// the blocking client cannot be interrupted, so the worker runs on until
// its call returns, and its answer is then dropped unread. The work must
// therefore own everything it touches (copies, shared results), never the
// pane. While a worker runs it counts as background work of the loopers,
// so a test waiting for idleness also waits for its answer.
//
// With a receiving URI, Start posts "受信中 HOST" to the pane's window and
// the worker adds the size received so far ("受信中 HOST 12 KB") at most
// once every progress interval, never one text per piece; a cancelled
// fetch posts no more of them.
//
// Start, Cancel, IsPending and Accept run on the pane's window thread.

#include <Messenger.h>
#include <OS.h>

#include <atomic>
#include <functional>
#include <memory>

class BHandler;
class BMessage;

class BackgroundFetch {
public:
	explicit BackgroundFetch(uint32 doneWhat) : fDoneWhat(doneWhat) {}
	~BackgroundFetch() { Cancel(); }

	BackgroundFetch(const BackgroundFetch&) = delete;
	BackgroundFetch& operator=(const BackgroundFetch&) = delete;

	// Cancels the fetch before and runs work on a new thread; target gets
	// the done message when work returns. B_OK or the spawn error (work
	// then did not run and nothing is pending). receivingUri: what the
	// progress texts name (none without it).
	status_t Start(BHandler* target, const char* name, std::function<void()> work,
		const char* receivingUri = nullptr);
	void Cancel();
	bool IsPending() const { return fTicket != 0; }
	// For the done message: true (and no longer pending) when it answers
	// the fetch started last and not cancelled; false for a stale answer.
	bool Accept(const BMessage* done);

	uint32 DoneWhat() const { return fDoneWhat; }
	// Workers still running, cancelled ones included (tests).
	static int32 CountRunning() { return sRunning.load(); }
	// The shortest time between two progress texts of one fetch (250 ms
	// unless set; tests set 0 to see every piece).
	static void SetProgressInterval(bigtime_t interval) { sProgressInterval.store(interval); }
	static bigtime_t ProgressInterval() { return sProgressInterval.load(); }

private:
	static int32 Run(void* data);

	uint32 fDoneWhat;
	uint32 fTicket = 0;
	// Cleared by Cancel: the worker's progress texts stop.
	std::shared_ptr<std::atomic<bool>> fLive;
	static std::atomic<bigtime_t> sProgressInterval;
	static std::atomic<uint32> sNextTicket;
	static std::atomic<int32> sRunning;
};
