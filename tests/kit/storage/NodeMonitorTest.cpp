// Node monitoring of one folder, delivered to a looper. Every wait is for
// a message; "nothing happened" is shown by a sentinel file created last,
// whose notice must be the next one to arrive.

#include <NodeMonitor.h>

#include <AppDefs.h>
#include <AtomicFile.h>
#include <Directory.h>
#include <Looper.h>
#include <Node.h>
#include <Path.h>
#include "StorageTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <sys/stat.h>

using namespace storage_test;

namespace {

// Collects node monitor notices on a looper thread and compares them, in order, with file
// operations done on the test thread. MessageReceived queues each notice under a mutex and wakes
// Next, which removes the oldest one, so a test must take every notice it causes before it checks
// for silence. The fixture watches one folder through a messenger to the looper. ExpectMoved
// checks all the fields of a move, and ExpectNothingElse closes most tests by showing that no
// stray notice is waiting.
class MonitorLooper : public BLooper {
public:
	MonitorLooper() : BLooper("monitor test") {}

	void MessageReceived(BMessage* message) override
	{
		// Other messages go to the base class, so the looper's ordinary handling still works.
		if (message->what != B_NODE_MONITOR) {
			BLooper::MessageReceived(message);
			return;
		}
		std::lock_guard<std::mutex> guard(fMutex);
		// Stored as a copy, since the looper owns the message and deletes it after this call.
		fReceived.push_back(*message);
		fChanged.notify_all();
	}

	// The next notice, or an empty message after a generous bound.
	BMessage Next()
	{
		std::unique_lock<std::mutex> guard(fMutex);
		// The predicate covers a notice that came before the wait began as well as spurious
		// wakeups. After a timeout the empty message has no "opcode", so callers read 0 and their
		// comparison fails instead of hanging.
		if (!fChanged.wait_for(guard, std::chrono::seconds(20), [&] { return !fReceived.empty(); }))
			return BMessage();
		BMessage message = fReceived.front();
		fReceived.pop_front();
		return message;
	}

private:
	std::mutex fMutex;
	std::condition_variable fChanged;
	std::deque<BMessage> fReceived;
};

// Uses lstat, so a link gives its own number and not that of its target. Returns 0 when the path
// does not exist, so read the number before removing or moving a file.
ino_t NodeOf(const std::string& path)
{
	struct stat st;
	return lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

class NodeMonitorTest : public testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_FALSE(fFolder.path.empty());
		fWatched = fFolder / "Bookmarks";
		// "old sub" is there before watching starts; a later test makes "new sub" afterwards, so
		// that both ways of picking up a subfolder are covered.
		ASSERT_EQ(create_directory((fWatched + "/old sub").c_str(), 0777), B_OK);
		// Held as a plain pointer because a running BLooper deletes itself in Quit.
		fLooper = new MonitorLooper;
		fLooper->Run();
		fMessenger = BMessenger(fLooper);
		BDirectory dir(fWatched.c_str());
		ASSERT_EQ(dir.GetNodeRef(&fNode), B_OK);
		ASSERT_EQ(watch_node(&fNode, B_WATCH_DIRECTORY, fMessenger), B_OK);
	}

	void TearDown() override
	{
		// Watching ends first, so no notice is addressed to a looper that is going away. Quit must
		// be called with the looper locked and does not return the lock, hence no Unlock.
		stop_watching(fMessenger);
		if (fLooper->Lock())
			fLooper->Quit();
	}

	// Creates the sentinel and checks that its notice comes next.
	void ExpectNothingElse()
	{
		// Notices arrive in order, so anything caused earlier would come out of Next before the
		// sentinel and fail the name or opcode check.
		ASSERT_TRUE(WriteFile(fWatched + "/sentinel", ""));
		BMessage next = fLooper->Next();
		EXPECT_EQ(next.GetInt32("opcode", 0), B_ENTRY_CREATED);
		EXPECT_STREQ(next.GetString("name", ""), "sentinel");
		// The sentinel is removed and its own notice taken, which leaves the queue empty and lets
		// a test call this helper more than once.
		std::filesystem::remove(fWatched + "/sentinel");
		EXPECT_EQ(fLooper->Next().GetInt32("opcode", 0), B_ENTRY_REMOVED);
	}

	// Call this while the file is still at newPath: both the node number and the resolved path are
	// compared with what is on disk now.
	void ExpectMoved(
		const BMessage& message, ino_t from, ino_t to, const char* name, const std::string& newPath)
	{
		EXPECT_EQ(message.what, B_NODE_MONITOR);
		EXPECT_EQ(message.GetInt32("opcode", 0), B_ENTRY_MOVED);
		EXPECT_EQ(message.GetInt32("device", 0), int32(fNode.device));
		EXPECT_EQ(message.GetInt64("from directory", 0), int64(from));
		EXPECT_EQ(message.GetInt64("to directory", 0), int64(to));
		EXPECT_STREQ(message.GetString("name", ""), name);
		EXPECT_EQ(message.GetInt64("node", 0), int64(NodeOf(newPath)));
		// The new side resolves to its path, as the bookmark menu needs.
		entry_ref ref(fNode.device, ino_t(message.GetInt64("to directory", 0)), name);
		EXPECT_STREQ(BPath(&ref).Path(), newPath.c_str());
	}

	TempFolder fFolder;
	std::string fWatched;
	MonitorLooper* fLooper = nullptr;
	BMessenger fMessenger;
	node_ref fNode;
};

} // namespace

TEST_F(NodeMonitorTest, CreationAndRemovalInTheFolder)
{
	ASSERT_TRUE(WriteFile(fWatched + "/board", ""));
	// Taken while the file exists; the removal notice below can then be matched by number.
	ino_t node = NodeOf(fWatched + "/board");
	BMessage created = fLooper->Next();
	EXPECT_EQ(created.what, B_NODE_MONITOR);
	EXPECT_EQ(created.GetInt32("opcode", 0), B_ENTRY_CREATED);
	EXPECT_EQ(created.GetInt32("device", 0), int32(fNode.device));
	EXPECT_EQ(created.GetInt64("directory", 0), int64(fNode.node));
	EXPECT_STREQ(created.GetString("name", ""), "board");
	EXPECT_EQ(created.GetInt64("node", 0), int64(node));

	std::filesystem::remove(fWatched + "/board");
	BMessage removed = fLooper->Next();
	EXPECT_EQ(removed.GetInt32("opcode", 0), B_ENTRY_REMOVED);
	EXPECT_EQ(removed.GetInt64("directory", 0), int64(fNode.node));
	EXPECT_EQ(removed.GetInt64("node", 0), int64(node));
	// A removal carries no name, so receivers have to recognise the entry by its node number.
	EXPECT_FALSE(removed.HasData("name"));
	ExpectNothingElse();
}

TEST_F(NodeMonitorTest, ARenameIsOneMove)
{
	ASSERT_TRUE(WriteFile(fWatched + "/before", ""));
	ASSERT_EQ(fLooper->Next().GetInt32("opcode", 0), B_ENTRY_CREATED);
	ASSERT_EQ(rename((fWatched + "/before").c_str(), (fWatched + "/after").c_str()), 0);
	// A rename within the folder has the same folder on both sides and must not arrive as a
	// removal and a creation.
	ExpectMoved(fLooper->Next(), fNode.node, fNode.node, "after", fWatched + "/after");
	ExpectNothingElse();
}

TEST_F(NodeMonitorTest, SubfoldersReportOnlyMovesFromAndToTheFolder)
{
	ASSERT_EQ(mkdir((fWatched + "/new sub").c_str(), 0777), 0);
	// Setup notices are taken here so that the first Next in the loop sees the loop's own move.
	ASSERT_EQ(fLooper->Next().GetInt32("opcode", 0), B_ENTRY_CREATED);
	ASSERT_TRUE(WriteFile(fWatched + "/mark", ""));
	ASSERT_EQ(fLooper->Next().GetInt32("opcode", 0), B_ENTRY_CREATED);

	for (const char* sub : {"old sub", "new sub"}) {
		SCOPED_TRACE(sub);
		std::string subPath = fWatched + "/" + sub;
		// A file made inside a subfolder is not reported...
		ASSERT_TRUE(WriteFile(subPath + "/direct", ""));
		// ...but a move into it is, as the next notice.
		ASSERT_EQ(rename((fWatched + "/mark").c_str(), (subPath + "/mark").c_str()), 0);
		ExpectMoved(fLooper->Next(), fNode.node, NodeOf(subPath), "mark", subPath + "/mark");
		// Moving the file back tests the other direction and also restores the starting state for
		// the next subfolder.
		ASSERT_EQ(rename((subPath + "/mark").c_str(), (fWatched + "/mark").c_str()), 0);
		ExpectMoved(fLooper->Next(), NodeOf(subPath), fNode.node, "mark", fWatched + "/mark");
		// Moves inside a subfolder are not the folder's business.
		ASSERT_EQ(rename((subPath + "/direct").c_str(), (subPath + "/moved").c_str()), 0);
	}
	ExpectNothingElse();
}

TEST_F(NodeMonitorTest, MovesInFromAndOutToUnwatchedFolders)
{
	TempFolder outside;
	ASSERT_TRUE(WriteFile(outside / "bookmark", ""));
	// The source folder is not watched, so the move cannot be paired with an origin and reads as a
	// creation. The way out reads as a removal for the same reason.
	ASSERT_EQ(rename((outside / "bookmark").c_str(), (fWatched + "/bookmark").c_str()), 0);
	BMessage in = fLooper->Next();
	EXPECT_EQ(in.GetInt32("opcode", 0), B_ENTRY_CREATED);
	EXPECT_STREQ(in.GetString("name", ""), "bookmark");

	ino_t node = NodeOf(fWatched + "/bookmark");
	ASSERT_EQ(rename((fWatched + "/bookmark").c_str(), (outside / "bookmark").c_str()), 0);
	BMessage out = fLooper->Next();
	EXPECT_EQ(out.GetInt32("opcode", 0), B_ENTRY_REMOVED);
	EXPECT_EQ(out.GetInt64("directory", 0), int64(fNode.node));
	EXPECT_EQ(out.GetInt64("node", 0), int64(node));

	// A subfolder moved out takes its hidden watch along: nothing more
	// comes from it.
	ASSERT_EQ(rename((fWatched + "/old sub").c_str(), (outside / "old sub").c_str()), 0);
	EXPECT_EQ(fLooper->Next().GetInt32("opcode", 0), B_ENTRY_REMOVED);
	// Creating and moving a file in the departed subfolder would both show up before the sentinel
	// if its watch were still active.
	ASSERT_TRUE(WriteFile(outside / "old sub/x", ""));
	ASSERT_EQ(rename((outside / "old sub/x").c_str(), (outside / "x").c_str()), 0);
	ExpectNothingElse();
}

TEST_F(NodeMonitorTest, TheKitsHiddenFilesNeverShow)
{
	// With the sidecar store the attributes go into files of the kit's own in the folder, so
	// writing them causes file activity there that must be filtered out.
	StoreGuard store(B_ATTRIBUTE_STORE_SIDECAR);
	ASSERT_TRUE(WriteFile(fWatched + "/mark", ""));
	ASSERT_EQ(fLooper->Next().GetInt32("opcode", 0), B_ENTRY_CREATED);
	BNode node((fWatched + "/mark").c_str());
	// The length of 2 counts the letter and its terminating null.
	ASSERT_EQ(node.WriteAttr("META:url", B_STRING_TYPE, 0, "u", 2), 2);
	ASSERT_EQ(node.WriteAttr("META:title", B_STRING_TYPE, 0, "t", 2), 2);

	// An atomic rewrite reads as the entry's creation, without its
	// temporary file.
	ASSERT_EQ(write_file_atomically((fWatched + "/mark").c_str(), "x", 1), B_OK);
	BMessage created = fLooper->Next();
	EXPECT_EQ(created.GetInt32("opcode", 0), B_ENTRY_CREATED);
	EXPECT_STREQ(created.GetString("name", ""), "mark");
	ExpectNothingElse();
}

TEST_F(NodeMonitorTest, StoppingEndsTheNotices)
{
	ASSERT_EQ(watch_node(&fNode, B_WATCH_DIRECTORY, fMessenger), B_OK); // once is enough
	// One stop undoes both calls to watch_node: repeated watching of a node by the same messenger
	// is not counted.
	ASSERT_EQ(watch_node(&fNode, B_STOP_WATCHING, fMessenger), B_OK);
	ASSERT_TRUE(WriteFile(fWatched + "/unseen", ""));
	// Watching has to resume before the sentinel is made, or its notice would not come either. The
	// file created in between must not be reported late.
	ASSERT_EQ(watch_node(&fNode, B_WATCH_DIRECTORY, fMessenger), B_OK);
	ExpectNothingElse();

	// Unlike B_STOP_WATCHING, which names one node, this ends the watching for the messenger as a
	// whole.
	ASSERT_EQ(stop_watching(fMessenger), B_OK);
	ASSERT_TRUE(WriteFile(fWatched + "/unseen 2", ""));
	ASSERT_EQ(watch_node(&fNode, B_WATCH_DIRECTORY, fMessenger), B_OK);
	ExpectNothingElse();

	// The device is real, but the kit knows no folder for this node number, so there is nothing to
	// watch.
	node_ref unknown(fNode.device, 1);
	EXPECT_EQ(watch_node(&unknown, B_WATCH_DIRECTORY, fMessenger), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(watch_node(nullptr, B_WATCH_DIRECTORY, fMessenger), B_BAD_VALUE);
}

TEST_F(NodeMonitorTest, AMoveBetweenTwoWatchedFoldersComesOnce)
{
	std::string second = fFolder / "second";
	ASSERT_EQ(create_directory(second.c_str(), 0777), B_OK);
	BDirectory dir(second.c_str());
	node_ref secondNode;
	ASSERT_EQ(dir.GetNodeRef(&secondNode), B_OK);
	// The same messenger now watches both ends of the coming move.
	ASSERT_EQ(watch_node(&secondNode, B_WATCH_DIRECTORY, fMessenger), B_OK);

	ASSERT_TRUE(WriteFile(fWatched + "/mark", ""));
	ASSERT_EQ(fLooper->Next().GetInt32("opcode", 0), B_ENTRY_CREATED);
	ASSERT_EQ(rename((fWatched + "/mark").c_str(), (second + "/mark").c_str()), 0);
	// Each folder could report its own half, but the receiver must get a single move naming both
	// folders. The sentinel check after it would catch a duplicate.
	ExpectMoved(fLooper->Next(), fNode.node, secondNode.node, "mark", second + "/mark");
	ExpectNothingElse();
}
