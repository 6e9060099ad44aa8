#pragma once
// Kit-internal: the part of a looper that must outlive it. A thread that
// locks or posts to a looper holds the control block, so a looper deleted
// meanwhile leaves it a lock that answers "gone" and a queue that refuses
// messages, never freed memory.

#include <Locker.h>
#include "Message.h"
#include <OS.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

class BLooper;

struct LooperControl {
	~LooperControl();

	int32 token = -1;
	BLocker lock{"looper"};

	std::mutex queueMutex;
	std::condition_variable queueCondition;
	std::deque<BMessage*> queue; // owned copies
	bool stopped = false; // the loop ends; posts are refused
	bool running = false; // a loop runs or is about to
	bool dispatching = false;

	std::atomic<bool> quitting{false};
	std::atomic<bool> gone{false};
	// The loop's thread: it may lock its own looper while it quits, since
	// it is the one tearing it down.
	std::atomic<thread_id> thread{-1};
};

namespace looper_registry {

std::shared_ptr<LooperControl> ForLooper(const BLooper* looper);
std::shared_ptr<LooperControl> ForToken(int32 token);
// Queues a copy of message with the given target and reply tokens; keeps
// the message's drop information. B_BAD_HANDLER once the loop has stopped.
status_t PostCopy(
	LooperControl& control, const BMessage& message, const BMessage::Delivery& delivery);
// Takes the lock the way BLooper::Lock does: an error when the looper is
// gone, or quitting and the caller is neither its holder nor its thread.
status_t Lock(LooperControl& control, bigtime_t timeout);

} // namespace looper_registry
