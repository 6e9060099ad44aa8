/*
 * Checks how a BMessenger finds, locks and loses its target, and what it answers once that target
 * is gone. The targets bump atomic counters when a message arrives, and the test waits for the
 * loopers to be idle before it reads them. Loopers are made with new and ended by Quit() under
 * their own lock. The last test instead addresses an application signature and follows the refs to
 * a recording opener.
 */
#include <Messenger.h>

#include <AppDefs.h>
#include <Handler.h>
#include <Looper.h>
#include <Message.h>
#include <Roster.h>
#include <StorageDefs.h>

#include "KitTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <thread>

namespace {

constexpr uint32 kMessengerPing = FourCC("PING");

class Receiver : public BHandler {
public:
	Receiver(const char* name, std::atomic<int>* count) : BHandler(name), fCount(count) {}
	void MessageReceived(BMessage*) override { (*fCount)++; }

private:
	std::atomic<int>* fCount;
};

class CountingLooper : public BLooper {
public:
	explicit CountingLooper(std::atomic<int>* count) : fCount(count) {}
	void MessageReceived(BMessage*) override { (*fCount)++; }

private:
	std::atomic<int>* fCount;
};

} // namespace

TEST(MessengerTest, NamesAHandlerInsideItsLooper)
{
	std::atomic<int> looperCount{0}, handlerCount{0};
	auto* looper = new CountingLooper(&looperCount);
	auto* handler = new Receiver("view", &handlerCount);
	looper->AddHandler(handler);

	status_t status;
	BMessenger toHandler(handler, nullptr, &status);
	EXPECT_EQ(status, B_OK);
	BMessenger toLooper(looper);
	EXPECT_TRUE(toHandler.IsValid());
	EXPECT_NE(toHandler, toLooper);
	BLooper* owner = nullptr;
	EXPECT_EQ(toHandler.Target(&owner), handler);
	EXPECT_EQ(owner, looper);

	BLooper* other = new BLooper("other");
	// The handler lives in looper, not in other, so naming both contradicts itself. The next case
	// uses a handler that was added to no looper at all.
	BMessenger mismatched(handler, other, &status);
	EXPECT_EQ(status, B_MISMATCHED_VALUES);
	EXPECT_FALSE(mismatched.IsValid());
	BHandler loose("loose");
	BMessenger unattached(&loose, nullptr, &status);
	EXPECT_EQ(status, B_BAD_HANDLER);

	looper->Run();
	EXPECT_EQ(toHandler.SendMessage(kMessengerPing), B_OK);
	EXPECT_EQ(toLooper.SendMessage(kMessengerPing), B_OK);
	ASSERT_TRUE(BLooper::WaitUntilAllIdle(20000000));
	EXPECT_EQ(handlerCount.load(), 1);
	EXPECT_EQ(looperCount.load(), 1);

	ASSERT_TRUE(toLooper.LockTarget());
	// Held here: another thread that will not wait is told so, not blocked.
	status_t busy = B_OK;
	// The lock is recursive for the thread that holds it, so only a second thread can see it as
	// taken. The join comes before busy is read, so a plain status_t will do.
	std::thread([&] { busy = toLooper.LockTargetWithTimeout(0); }).join();
	EXPECT_EQ(busy, B_TIMED_OUT);
	delete handler; // with the lock held, as the rules want
	looper->Unlock();
	EXPECT_FALSE(toHandler.IsValid());
	EXPECT_EQ(toHandler.SendMessage(kMessengerPing), B_BAD_HANDLER);

	// Quit() wants the looper locked and deletes it, so neither pointer may be used afterwards.
	// This holds for other too, though it was never run.
	ASSERT_TRUE(looper->Lock());
	looper->Quit();
	ASSERT_TRUE(other->Lock());
	other->Quit();
}

TEST(MessengerTest, ADeadTargetIsASilentNoOp)
{
	std::atomic<int> count{0};
	auto* looper = new CountingLooper(&count);
	looper->Run();
	BMessenger messenger(looper);
	// Copied while the target is alive, to show that a copy loses it as well.
	BMessenger copy = messenger;
	ASSERT_TRUE(looper->Lock());
	looper->Quit();

	EXPECT_FALSE(messenger.IsValid());
	EXPECT_FALSE(copy.LockTarget());
	EXPECT_EQ(copy.LockTargetWithTimeout(0), B_BAD_HANDLER);
	BMessage message(kMessengerPing);
	EXPECT_EQ(messenger.SendMessage(&message), B_BAD_HANDLER);
	EXPECT_EQ(BMessenger().SendMessage(kMessengerPing), B_BAD_HANDLER);
	// Starts out non-null so that the check below proves Target() clears it; the stale pointer is
	// not dereferenced.
	BLooper* owner = looper;
	EXPECT_EQ(messenger.Target(&owner), nullptr);
	EXPECT_EQ(owner, nullptr);
}

TEST(MessengerTest, RefsToTheFileManagerOpenTheirFolders)
{
	TempDir dir;
	const std::string record = dir / "record";
	BRoster::SetOpener(WriteRecordingOpener(dir, record).c_str());
	const std::string folder = dir / "Bookmarks folder";
	ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
	const std::string file = dir / "a file";
	std::ofstream(file) << "x";

	entry_ref folderRef, fileRef;
	ASSERT_EQ(get_ref_for_path(folder.c_str(), &folderRef), B_OK);
	ASSERT_EQ(get_ref_for_path(file.c_str(), &fileRef), B_OK);
	BMessage refs(B_REFS_RECEIVED);
	refs.AddRef("refs", &folderRef);
	refs.AddRef("refs", &fileRef); // not a folder: left alone

	status_t status;
	BMessenger fileManager("application/x-vnd.Be-TRAK", -1, &status);
	EXPECT_EQ(status, B_OK);
	EXPECT_TRUE(fileManager.IsValid());
	EXPECT_EQ(fileManager.SendMessage(&refs), B_OK);
	// The record is complete only once the launched opener has ended, so wait before reading it.
	ASSERT_TRUE(BRoster::WaitForLaunched(20000000));
	BRoster::SetOpener(nullptr);

	auto runs = RecordedRuns(record);
	ASSERT_EQ(runs.size(), 1u);
	// Two refs went in, one run came out, and the folder's name with its space arrived as a single
	// argument.
	EXPECT_EQ(runs[0], std::vector<std::string>{folder});

	BMessenger unknown("application/x-vnd.Someone-Else", -1, &status);
	EXPECT_EQ(status, B_BAD_VALUE);
	EXPECT_FALSE(unknown.IsValid());
}
