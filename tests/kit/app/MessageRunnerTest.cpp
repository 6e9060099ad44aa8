/*
 * Checks when message runners send, when they stop and which arguments they refuse. Two tests put
 * the runners on a virtual clock and advance it by hand, which makes due times exact; the last one
 * waits for real time to pass. The target is a Recorder: while it is not running, its queue shows
 * how many messages have arrived, and once run it logs their codes in order.
 */
#include <MessageRunner.h>

#include <Looper.h>

#include "KitTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace {

class Recorder : public BLooper {
public:
	void MessageReceived(BMessage* message) override
	{
		// The test thread reads the list through Received() without taking the looper's lock, so
		// the list has a mutex of its own.
		std::lock_guard<std::mutex> guard(mutex);
		received.push_back(message->what);
		// Opens at exactly the expected count; the default of -1 matches no size, so tests that
		// leave it alone do not use the gate.
		if (int(received.size()) == expected)
			complete.Open();
	}
	std::vector<uint32> Received()
	{
		std::lock_guard<std::mutex> guard(mutex);
		return received;
	}

	std::mutex mutex;
	std::vector<uint32> received;
	int expected = -1;
	Gate complete;
};

void QuitRecorder(Recorder* recorder)
{
	ASSERT_TRUE(recorder->Lock());
	recorder->Quit();
}

// Switches the virtual clock on for one test.
struct VirtualClock {
	// Declared first in a test, this is destroyed after the runners, and it switches the clock
	// back even when a failed ASSERT returns early.
	VirtualClock() { BMessageRunner::UseVirtualClock(true); }
	~VirtualClock() { BMessageRunner::UseVirtualClock(false); }
};

constexpr uint32 kA = FourCC("AAAA");
constexpr uint32 kB = FourCC("BBBB");

} // namespace

TEST(MessageRunnerTest, TheVirtualClockDeliversDueMessagesInOrderBeforeReturning)
{
	VirtualClock clock;
	auto* recorder = new Recorder; // not running: the queue shows what arrived
	bigtime_t start = BMessageRunner::Now();
	BMessageRunner a(BMessenger(recorder), BMessage(kA), 300);
	BMessageRunner b(BMessenger(recorder), BMessage(kB), 200, 3);
	ASSERT_EQ(a.InitCheck(), B_OK);
	ASSERT_EQ(b.InitCheck(), B_OK);

	BMessageRunner::AdvanceVirtualClock(199);
	EXPECT_EQ(recorder->CountMessagesQueued(), 0);
	BMessageRunner::AdvanceVirtualClock(401); // now at 600: A and B both due
	EXPECT_EQ(recorder->CountMessagesQueued(), 5); // B 200, 400, 600; A 300, 600
	EXPECT_EQ(BMessageRunner::Now(), start + 600);
	// The clock now stands at 10600. A has sent 35 times, as 35 * 300 = 10500 and the next would
	// be 10800, while B stopped after its third at 600.
	BMessageRunner::AdvanceVirtualClock(10000); // B is used up after 3
	int32 count;
	EXPECT_EQ(b.GetInfo(nullptr, &count), B_BAD_VALUE);
	bigtime_t interval;
	ASSERT_EQ(a.GetInfo(&interval, &count), B_OK);
	EXPECT_EQ(interval, 300);
	// A was created without a count, which reads back as -1 and means that it goes on sending.
	EXPECT_EQ(count, -1);

	// Set before Run(), because the looper's thread compares against it from the first message on.
	recorder->expected = 3 + 35; // B three times, A at 300..10500
	recorder->Run();
	ASSERT_TRUE(recorder->complete.Wait());
	std::vector<uint32> received = recorder->Received();
	// 200 B, 300 A, 400 B, 600 A then B (ties in creation order), 900 A, ...
	ASSERT_GE(received.size(), 6u);
	EXPECT_EQ(received[0], kB);
	EXPECT_EQ(received[1], kA);
	EXPECT_EQ(received[2], kB);
	EXPECT_EQ(received[3], kA);
	EXPECT_EQ(received[4], kB);
	EXPECT_EQ(received[5], kA);
	QuitRecorder(recorder);
}

TEST(MessageRunnerTest, DeletingARunnerStopsItAndBadArgumentsAreRefused)
{
	VirtualClock clock;
	auto* recorder = new Recorder;
	{
		BMessageRunner runner(BMessenger(recorder), BMessage(kA), 100);
		BMessageRunner::AdvanceVirtualClock(100);
		// The new interval counts from now, time 100, so the next message would be due at 1100.
		// Advancing by 999 stops one short of that.
		EXPECT_EQ(runner.SetInterval(1000), B_OK);
		BMessageRunner::AdvanceVirtualClock(999);
		EXPECT_EQ(runner.SetCount(0), B_BAD_VALUE);
	}
	// The runner went out of scope above; had it survived, this step would have added many more
	// messages to the one queued.
	BMessageRunner::AdvanceVirtualClock(100000);
	EXPECT_EQ(recorder->CountMessagesQueued(), 1);

	BMessage message(kA);
	EXPECT_EQ(BMessageRunner(BMessenger(recorder), &message, 0).InitCheck(), B_BAD_VALUE);
	EXPECT_EQ(BMessageRunner(BMessenger(recorder), &message, 10, 0).InitCheck(), B_BAD_VALUE);
	EXPECT_EQ(BMessageRunner(BMessenger(), &message, 10).InitCheck(), B_BAD_VALUE);
	EXPECT_EQ(BMessageRunner(BMessenger(recorder), nullptr, 10).InitCheck(), B_BAD_VALUE);

	// A runner whose target goes away retires quietly; none starts for it.
	BMessenger target(recorder);
	BMessageRunner orphan(target, &message, 10);
	ASSERT_EQ(orphan.InitCheck(), B_OK);
	QuitRecorder(recorder);
	// The runner comes due with its target gone, and is used up from then on.
	BMessageRunner::AdvanceVirtualClock(10);
	EXPECT_EQ(orphan.GetInfo(nullptr, nullptr), B_BAD_VALUE);
	EXPECT_EQ(BMessageRunner(target, &message, 10).InitCheck(), B_BAD_VALUE);
}

TEST(MessageRunnerTest, TheRealClockSendsFromTheTimerThread)
{
	auto* recorder = new Recorder;
	recorder->expected = 3;
	recorder->Run();
	BMessageRunner runner(BMessenger(recorder), BMessage(kA), 1000, 3);
	ASSERT_EQ(runner.InitCheck(), B_OK);
	ASSERT_TRUE(recorder->complete.Wait());
	EXPECT_EQ(recorder->Received(), (std::vector<uint32>{kA, kA, kA}));
	QuitRecorder(recorder);
}
