/*
 * Runs loopers against the test thread and helper threads to check message order, dispatch state,
 * locking, quitting and replies. Tests create a TestLooper on the heap, plug in lambdas and start
 * it with Run(); they then wait on a Gate, for idleness or for the looper's thread before reading
 * results. The lambdas capture locals of the test by reference, so a looper has to be gone before
 * its test returns. Loopers end through Quit() or an accepted quit message, not through a delete
 * in the test.
 */
#include <Looper.h>

#include <AppDefs.h>
#include <Handler.h>
#include <Message.h>
#include <Messenger.h>

#include "KitTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <thread>
#include <vector>

namespace {

constexpr uint32 kLooperPing = FourCC("PING");
constexpr uint32 kDone = FourCC("DONE");

// A looper whose reactions the test plugs in. `onMessage` runs on the
// looper's thread with the lock held; the destructor reports itself.
class TestLooper : public BLooper {
public:
	explicit TestLooper(const char* name = "test looper") : BLooper(name) {}
	~TestLooper() override
	{
		if (onDestroy)
			onDestroy();
	}
	void MessageReceived(BMessage* message) override
	{
		if (onMessage)
			onMessage(message);
		else
			BLooper::MessageReceived(message);
	}
	// Read on the looper's thread when a quit message arrives, so a test changes allowQuit under
	// the looper's lock.
	bool QuitRequested() override { return allowQuit; }
	void DispatchMessage(BMessage* message, BHandler* handler) override
	{
		// Noted before the base class dispatches, so messages meant for another handler are logged
		// too, not just those that reach MessageReceived().
		seenByDispatch.push_back(message->what);
		BLooper::DispatchMessage(message, handler);
	}

	void DispatchFinished() override
	{
		// Counts only calls made while the lock is still held and the message is still current, so
		// the total shows that the hook runs inside the dispatch.
		if (IsLocked() && CurrentMessage() != nullptr)
			finishedInsideDispatch++;
	}

	std::function<void(BMessage*)> onMessage;
	std::function<void()> onDestroy;
	std::vector<uint32> seenByDispatch;
	int finishedInsideDispatch = 0;
	bool allowQuit = true;
};

class CountingHandler : public BHandler {
public:
	// The counter belongs to the test and must outlive the handler; it is atomic because the
	// looper's thread adds to it while the test reads it.
	explicit CountingHandler(std::atomic<int>* count) : BHandler("counter"), fCount(count) {}
	void MessageReceived(BMessage*) override { (*fCount)++; }

private:
	std::atomic<int>* fCount;
};

// Quits a looper from the test thread and waits until it has been deleted.
void QuitAndWait(BLooper* looper)
{
	// Quit() is called with the lock held and takes the looper away, so no Unlock() follows and
	// the pointer is dead afterwards.
	ASSERT_TRUE(looper->Lock());
	looper->Quit();
}

} // namespace

TEST(LooperTest, MessagesFromSeveralThreadsKeepEachSendersOrder)
{
	constexpr int kThreads = 4;
	constexpr int kPerThread = 300;
	auto* looper = new TestLooper;
	std::map<int32, std::vector<int32>> received; // looper thread only
	Gate allIn;
	looper->onMessage = [&](BMessage* message) {
		int32 sender = message->GetInt32("sender", -1);
		received[sender].push_back(message->GetInt32("seq", -1));
		// The total is counted afresh for each message; the gate opens at 4 * 300 = 1200, the last
		// one.
		int total = 0;
		for (const auto& [s, list] : received)
			total += int(list.size());
		if (total == kThreads * kPerThread)
			allIn.Open();
	};
	// Posting before Run() is fine: the queue waits for the loop.
	std::vector<std::thread> senders;
	for (int t = 0; t < kThreads; t++) {
		senders.emplace_back([looper, t] {
			for (int i = 0; i < kPerThread; i++) {
				BMessage message(kLooperPing);
				message.AddInt32("sender", t);
				message.AddInt32("seq", i);
				ASSERT_EQ(looper->PostMessage(&message), B_OK);
			}
		});
		// The loop starts once two senders exist, so the first two may fill the queue beforehand
		// while the other two post to a running looper.
		if (t == 1)
			looper->Run();
	}
	for (std::thread& sender : senders)
		sender.join();
	ASSERT_TRUE(allIn.Wait());
	// The last message has been recorded by now and no sender is left, so the map can be read here
	// without the lock.
	for (int t = 0; t < kThreads; t++) {
		ASSERT_EQ(received[t].size(), size_t(kPerThread));
		for (int i = 0; i < kPerThread; i++)
			ASSERT_EQ(received[t][size_t(i)], i) << "sender " << t;
	}
	QuitAndWait(looper);
}

TEST(LooperTest, PostedMessagesAreCopies)
{
	auto* looper = new TestLooper;
	Gate done;
	std::string seen;
	looper->onMessage = [&](BMessage* message) {
		seen = message->GetString("text", "");
		done.Open();
	};
	BMessage message(kLooperPing);
	message.AddString("text", "before");
	looper->PostMessage(&message);
	// The looper is not running yet, so the posted message is surely still queued when the
	// original changes. Were the queue to share data with it, the callback would see "after".
	message.ReplaceString("text", "after");
	looper->Run();
	ASSERT_TRUE(done.Wait());
	EXPECT_EQ(seen, "before");
	QuitAndWait(looper);
}

TEST(LooperTest, MessagesToADeletedOrRemovedHandlerAreDropped)
{
	auto* looper = new TestLooper;
	std::atomic<int> deletedCount{0};
	std::atomic<int> removedCount{0};
	auto* deleted = new CountingHandler(&deletedCount);
	auto* removed = new CountingHandler(&removedCount);
	ASSERT_TRUE(looper->Lock());
	looper->AddHandler(deleted);
	looper->AddHandler(removed);
	// Six messages end up in the queue, three for each handler, before either handler leaves the
	// looper.
	for (int i = 0; i < 3; i++) {
		EXPECT_EQ(looper->PostMessage(kLooperPing, deleted), B_OK);
		EXPECT_EQ(looper->PostMessage(kLooperPing, removed), B_OK);
	}
	delete deleted; // leaves the looper as it goes
	EXPECT_TRUE(looper->RemoveHandler(removed));
	looper->Unlock();

	Gate done;
	looper->onMessage = [&](BMessage* message) {
		if (message->what == kDone)
			done.Open();
	};
	// Queued behind the six others, so its arrival proves that the loop has already gone past them
	// and the counters are final.
	looper->PostMessage(kDone);
	looper->Run();
	ASSERT_TRUE(done.Wait());
	EXPECT_EQ(deletedCount.load(), 0);
	EXPECT_EQ(removedCount.load(), 0);
	// The handler is still a live object here; the post is refused because it no longer belongs to
	// this looper.
	EXPECT_EQ(looper->PostMessage(kLooperPing, removed), B_MISMATCHED_VALUES);
	delete removed;
	QuitAndWait(looper);
}

TEST(LooperTest, DispatchHooksSeeEveryMessageWithCurrentMessageSet)
{
	auto* looper = new TestLooper;
	std::atomic<int> handled{0};
	auto* handler = new CountingHandler(&handled);
	Gate done;
	BMessage* current = nullptr;
	looper->onMessage = [&](BMessage* message) {
		current = looper->CurrentMessage();
		EXPECT_EQ(current, message);
		EXPECT_TRUE(looper->IsLocked());
		done.Open();
	};
	looper->Lock();
	looper->AddHandler(handler);
	// One message goes to the added handler and one to the looper itself, so the hooks are checked
	// for both kinds of target.
	looper->PostMessage(kLooperPing, handler);
	looper->PostMessage(kDone);
	looper->Unlock();
	looper->Run();
	ASSERT_TRUE(done.Wait());
	// The gate opens in the middle of the second dispatch, before its DispatchFinished() has run.
	// Waiting for idleness lets that hook finish, or the count below could still be 1.
	ASSERT_TRUE(BLooper::WaitUntilAllIdle(20000000));
	ASSERT_TRUE(looper->Lock());
	EXPECT_EQ(looper->CurrentMessage(), nullptr); // outside a dispatch
	EXPECT_EQ(handled.load(), 1);
	EXPECT_EQ(looper->seenByDispatch, (std::vector<uint32>{kLooperPing, kDone}));
	EXPECT_EQ(looper->finishedInsideDispatch, 2);
	looper->Unlock();
	QuitAndWait(looper);
	// Quitting the looper left the added handler alive, so it is deleted here.
	delete handler;
}

TEST(LooperTest, AnyThreadMayLockAndTheDispatcherCanHandTheLockToAWorker)
{
	auto* looper = new TestLooper;
	Gate dispatching, release, finished;
	std::atomic<int> sharedState{0};
	std::atomic<int32> depthAfter{0};
	looper->onMessage = [&](BMessage* message) {
		if (message->what == kLooperPing) {
			// Parks the looper inside a dispatch, with its lock held, until the outsider has seen
			// its attempt time out.
			dispatching.Open();
			release.Wait();
			return;
		}
		// The stop protocol: wait for a worker that needs our lock.
		looper->Lock(); // nested, as a handler calling helpers would be
		// The dispatch holds the lock once and the call above makes it two. UnlockFully() gives up
		// both levels and returns 2, which RelockFully() needs to restore the same depth;
		// CountLocks() then reports 2.
		int32 depth = looper->UnlockFully();
		std::thread worker([&] {
			ASSERT_TRUE(looper->Lock());
			sharedState = 42;
			looper->Unlock();
		});
		// Joining with the lock still held would deadlock: the worker would wait for the lock and
		// this thread for the worker.
		worker.join();
		looper->RelockFully(depth);
		depthAfter = looper->CountLocks();
		// Undoes only the nested Lock(); the level taken for the dispatch stays for the loop to
		// release.
		looper->Unlock();
		finished.Open();
	};
	looper->Run();
	looper->PostMessage(kLooperPing);
	ASSERT_TRUE(dispatching.Wait());
	// The lock is held for the whole dispatch.
	std::thread outsider([&] {
		EXPECT_EQ(looper->LockWithTimeout(10000), B_TIMED_OUT);
		// Opened only after the timeout, so the attempt above surely met a held lock. The Lock()
		// below then waits for the dispatch to end.
		release.Open();
		ASSERT_TRUE(looper->Lock());
		EXPECT_EQ(looper->LockingThread(), find_thread(nullptr));
		looper->Unlock();
	});
	outsider.join();

	looper->PostMessage(kDone);
	ASSERT_TRUE(finished.Wait());
	EXPECT_EQ(sharedState.load(), 42);
	EXPECT_EQ(depthAfter.load(), 2);
	QuitAndWait(looper);
}

TEST(LooperTest, LockAnswersFalseWhileQuittingAndOnceGone)
{
	auto* looper = new TestLooper;
	Gate inTeardown, finishTeardown;
	std::atomic<bool> destroyed{false};
	std::atomic<bool> ownRelock{false};
	looper->onDestroy = [&] {
		// The teardown runs on the looper's thread and may hand its lock
		// away and take it back.
		int32 depth = looper->UnlockFully();
		// The looper is already quitting, yet its own thread still gets the lock; other threads
		// are refused further down.
		ownRelock = looper->Lock();
		looper->Unlock();
		looper->RelockFully(depth);
		inTeardown.Open();
		finishTeardown.Wait();
		destroyed = true;
	};
	// Quitting from the looper's own thread: the destructor then runs there as well, while the
	// test thread goes on.
	looper->onMessage = [&](BMessage*) { looper->Quit(); };
	// The token and the messenger are taken while the looper is alive, to be tried again after it
	// is gone.
	const int32 token = looper->Token();
	BMessenger messenger(looper);
	ASSERT_TRUE(BLooper::LockIfAlive(looper));
	// LockIfAlive() returned with the lock held, so it has to be released before the loop can
	// work.
	looper->Unlock();
	thread_id thread = looper->Run();
	looper->PostMessage(kLooperPing);
	ASSERT_TRUE(inTeardown.Wait());
	EXPECT_TRUE(ownRelock.load());
	// Quitting: refused at once, not after the teardown.
	EXPECT_FALSE(looper->Lock());
	EXPECT_FALSE(BLooper::LockIfAlive(looper));
	EXPECT_EQ(looper->PostMessage(kLooperPing), B_BAD_HANDLER);
	finishTeardown.Open();
	// The end of the thread marks the end of the teardown; without this wait the checks below
	// could still meet a dying looper.
	ASSERT_EQ(wait_for_thread(thread, nullptr), B_OK);
	EXPECT_TRUE(destroyed.load());
	// Gone: only the registry is asked; the stale pointer is never followed.
	EXPECT_FALSE(BLooper::IsAlive(looper));
	EXPECT_FALSE(BLooper::LockIfAlive(looper));
	EXPECT_EQ(BLooper::LockLooper(token), nullptr);
	EXPECT_EQ(messenger.SendMessage(kLooperPing), B_BAD_HANDLER);
}

TEST(LooperTest, QuitFromAnotherThreadWaitsUntilTheLooperIsDeleted)
{
	auto* looper = new TestLooper;
	std::atomic<bool> destroyed{false};
	looper->onDestroy = [&] { destroyed = true; };
	looper->Run();
	std::atomic<int> handled{0};
	looper->onMessage = [&](BMessage*) { handled++; };
	ASSERT_TRUE(looper->Lock());
	looper->PostMessage(kLooperPing); // may or may not run before the quit
	looper->Quit();
	// No gate is needed: Quit() from another thread returns only after the destructor has run.
	EXPECT_TRUE(destroyed.load());
	EXPECT_LE(handled.load(), 1);

	// A looper that never ran is deleted on the spot.
	auto* idle = new TestLooper;
	// A plain bool is enough, as the destructor runs on this thread inside Quit(). The queued
	// message goes with the looper, without a loop to handle it.
	bool idleDestroyed = false;
	idle->onDestroy = [&] { idleDestroyed = true; };
	idle->PostMessage(kLooperPing);
	ASSERT_TRUE(idle->Lock());
	idle->Quit();
	EXPECT_TRUE(idleDestroyed);
}

TEST(LooperTest, QuitRequestedDecidesWhetherAQuitMessageQuits)
{
	auto* looper = new TestLooper;
	looper->allowQuit = false;
	std::atomic<bool> destroyed{false};
	looper->onDestroy = [&] { destroyed = true; };
	thread_id thread = looper->Run();
	looper->PostMessage(B_QUIT_REQUESTED);
	// Waits until the refused quit message has been dealt with; otherwise the flag could change
	// first and that message would end the looper.
	ASSERT_TRUE(BLooper::WaitUntilAllIdle(20000000));
	ASSERT_TRUE(looper->Lock());
	EXPECT_FALSE(destroyed.load());
	looper->allowQuit = true;
	looper->Unlock();
	looper->PostMessage(B_QUIT_REQUESTED);
	ASSERT_EQ(wait_for_thread(thread, nullptr), B_OK);
	EXPECT_TRUE(destroyed.load());
}

TEST(LooperTest, WaitUntilAllIdleFollowsMessagesAcrossLoopers)
{
	// A message bounces A -> B -> A several times; idle means all of it.
	auto* a = new TestLooper("a");
	auto* b = new TestLooper("b");
	std::atomic<int> hops{0};
	BMessenger toA(a), toB(b);
	a->onMessage = [&](BMessage* message) {
		int32 left = message->GetInt32("left", 0);
		hops++;
		// The count starts at 20 and drops by one on each pass through A. A sees 20 down to 0,
		// which is 21 messages, and B sends back 20, so hops ends at 41.
		if (left > 0) {
			message->ReplaceInt32("left", left - 1);
			toB.SendMessage(message);
		}
	};
	b->onMessage = [&](BMessage* message) {
		hops++;
		toA.SendMessage(message);
	};
	a->Run();
	b->Run();
	BMessage ball(kLooperPing);
	ball.AddInt32("left", 20);
	a->PostMessage(&ball);
	// Either queue may be empty for a moment while the ball is with the other looper, so idleness
	// has to be judged over both loopers together.
	ASSERT_TRUE(BLooper::WaitUntilAllIdle(20000000));
	EXPECT_EQ(hops.load(), 41);
	QuitAndWait(a);
	QuitAndWait(b);
}

TEST(LooperTest, RepliesReachTheReplyHandler)
{
	auto* server = new TestLooper("server");
	auto* client = new TestLooper("client");
	Gate replied;
	server->onMessage = [&](BMessage* message) {
		EXPECT_TRUE(message->ReturnAddress().IsValid());
		BMessage reply(kDone);
		EXPECT_EQ(message->SendReply(&reply), B_OK);
	};
	client->onMessage = [&](BMessage* message) {
		EXPECT_EQ(message->what, kDone);
		EXPECT_TRUE(message->IsReply());
		replied.Open();
	};
	server->Run();
	client->Run();
	BMessage request(kLooperPing);
	// The second argument is the target and the third is where replies go, so the server's
	// SendReply() ends up in the client's callback.
	ASSERT_EQ(server->PostMessage(&request, server, client), B_OK);
	ASSERT_TRUE(replied.Wait());

	// This message was built here and not delivered, so it has no return address to reply to.
	BMessage noReturn(kLooperPing);
	EXPECT_EQ(noReturn.SendReply(kDone), B_BAD_REPLY);
	QuitAndWait(server);
	QuitAndWait(client);
}

TEST(LooperTest, ADetachedMessageBelongsToTheHandler)
{
	auto* looper = new TestLooper;
	Gate done;
	BMessage* kept = nullptr;
	looper->onMessage = [&](BMessage*) {
		// Detaching takes the message out of the looper's hands, so it outlives both the dispatch
		// and the looper. Whoever detached it has to delete it, as the end of the test does.
		kept = looper->DetachCurrentMessage();
		EXPECT_EQ(looper->CurrentMessage(), nullptr);
		done.Open();
	};
	BMessage message(kLooperPing);
	message.AddString("s", "kept");
	looper->PostMessage(&message);
	looper->Run();
	ASSERT_TRUE(done.Wait());
	QuitAndWait(looper);
	ASSERT_NE(kept, nullptr);
	EXPECT_STREQ(kept->GetString("s", ""), "kept");
	delete kept;
}
