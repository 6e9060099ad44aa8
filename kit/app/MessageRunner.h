#pragma once
// BMessageRunner: sends a copy of a message to a target every `interval`
// µs, `count` times (-1 = forever), from a kit timer thread. Deleting it
// stops the sends.

#include "Messenger.h"
#include "Message.h"

class BMessageRunner {
public:
	BMessageRunner(
		BMessenger target, const BMessage* message, bigtime_t interval, int32 count = -1);
	BMessageRunner(
		BMessenger target, const BMessage& message, bigtime_t interval, int32 count = -1);
	~BMessageRunner();

	status_t InitCheck() const;
	status_t SetInterval(bigtime_t interval);
	status_t SetCount(int32 count);
	status_t GetInfo(bigtime_t* interval, int32* count) const;

	// Kit-internal: the clock the runners use. By default the real monotonic
	// clock; a test host may install a virtual clock and drive it with
	// AdvanceVirtualClock.
	static void UseVirtualClock(bool on);
	static void AdvanceVirtualClock(bigtime_t by);
	static bigtime_t Now();

private:
	int32 fToken;
};
