#pragma once
// Waits of the headless tests that cannot hang on an alert nobody answers.
//
// A window thread that shows an alert waits inside it with the window
// locked; when the test queued no answer, that wait never ends, and a test
// that then locks the window (or waits for it to go idle) would stop until
// CTest kills it. These waits go in slices instead: an alert still open a
// slice later is named as a failure and closed, and the wait gives up.

#include <Alert.h>
#include <HeadlessHost.h>
#include <Messenger.h>
#include <Window.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace zzalerts {

// Long enough that an alert a test answers is not taken for a stray one
// when a sanitizer and a busy machine stall the window thread.
inline constexpr bigtime_t kSlice = 2000000;

inline BAlert* OpenAlert()
{
	for (BWindow* window : HeadlessHost::Windows()) {
		if (auto* alert = dynamic_cast<BAlert*>(window))
			return alert;
	}
	return nullptr;
}

// Called once per slice that ran out: true when the alert open now was
// already open the slice before (it is then reported and closed).
inline bool CloseIfStray(BAlert*& seen)
{
	BAlert* open = OpenAlert();
	if (open != nullptr && open == seen) {
		ADD_FAILURE() << "an alert nobody answers holds its window: \"" << open->Text() << "\"";
		BMessenger(open).SendMessage(B_QUIT_REQUESTED);
		seen = nullptr;
		return true;
	}
	seen = open;
	return false;
}

// Locks window within timeout; false (with a failure) otherwise.
inline bool LockWithin(BWindow* window, bigtime_t timeout)
{
	BAlert* seen = nullptr;
	for (bigtime_t waited = 0; waited < timeout; waited += kSlice) {
		if (window->LockWithTimeout(std::min(kSlice, timeout - waited)) == B_OK)
			return true;
		if (CloseIfStray(seen))
			return false;
	}
	ADD_FAILURE() << "the window stayed locked for " << timeout / 1000 << " ms";
	return false;
}

// Waits until every looper is idle, within timeout.
inline bool SettleWithin(bigtime_t timeout)
{
	BAlert* seen = nullptr;
	for (bigtime_t waited = 0; waited < timeout; waited += kSlice) {
		if (HeadlessHost::WaitIdle(std::min(kSlice, timeout - waited)))
			return true;
		if (CloseIfStray(seen))
			return false;
	}
	return false;
}

// For tests that call into the panes on their own thread, which an alert
// would stop where no wait of theirs can help: while it lives, an alert
// open for longer than patience is reported and closed from aside.
class Watchdog {
public:
	explicit Watchdog(std::chrono::milliseconds patience = std::chrono::seconds(3))
		: fThread([this, patience] { Run(patience); })
	{}
	~Watchdog()
	{
		fStop = true;
		fThread.join();
	}
	Watchdog(const Watchdog&) = delete;
	Watchdog& operator=(const Watchdog&) = delete;

private:
	void Run(std::chrono::milliseconds patience)
	{
		BAlert* seen = nullptr;
		auto since = std::chrono::steady_clock::now();
		while (!fStop) {
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
			BAlert* open = OpenAlert();
			auto now = std::chrono::steady_clock::now();
			if (open != seen) {
				seen = open;
				since = now;
			} else if (open != nullptr && now - since > patience) {
				ADD_FAILURE() << "an alert nobody answers was open for " << patience.count()
							  << " ms: \"" << open->Text() << "\"";
				BMessenger(open).SendMessage(B_QUIT_REQUESTED);
				seen = nullptr;
			}
		}
	}

	std::atomic<bool> fStop{false};
	std::thread fThread;
};

} // namespace zzalerts
