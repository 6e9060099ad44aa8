// Whole-file rewrites through a temporary file: the old file survives
// every failure, and attributes come along.

#include <AtomicFile.h>

#include <Directory.h>
#include "StorageTestSupport.h"
#include <String.h>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/stat.h>

using namespace storage_test;

namespace {

// Only the user's files: no temporary file may be left behind.
std::vector<std::string> VisibleAndTemporary(const std::string& folder)
{
	// RawListing gives names in the file system's own order, which no test can predict, so the
	// result is sorted before it is compared with a literal list.
	std::vector<std::string> names;
	for (const std::string& name : RawListing(folder)) {
		// The sidecar store may put this folder beside the files. Dropping it lets one expected
		// list serve both stores, while a leftover temporary stays in the result and makes the
		// comparison fail.
		if (name != ".zkit-attributes")
			names.push_back(name);
	}
	std::sort(names.begin(), names.end());
	return names;
}

// Lowers the largest file size this process may write, for one scope; a
// write past it fails (EFBIG) like a full disk.
class FileSizeLimit {
public:
	// The limit belongs to the whole process, so keep the scope as short as the one write under
	// test: other output to files is bound by it too.
	explicit FileSizeLimit(rlim_t bytes)
	{
		getrlimit(RLIMIT_FSIZE, &fOld);
		// The default action of SIGXFSZ ends the process. With the signal ignored, the write
		// returns an error instead, which is what the test wants to see.
		fOldHandler = signal(SIGXFSZ, SIG_IGN);
		// Starting from the old values keeps the hard limit as it was. Only the soft limit drops,
		// so the destructor may raise it again without privileges.
		rlimit limit = fOld;
		limit.rlim_cur = bytes;
		fOk = setrlimit(RLIMIT_FSIZE, &limit) == 0;
	}
	~FileSizeLimit()
	{
		// The limit goes back before the handler does. In the other order, a write in between
		// could meet the low limit with the default action restored and end the test run.
		setrlimit(RLIMIT_FSIZE, &fOld);
		signal(SIGXFSZ, fOldHandler);
	}
	bool Ok() const { return fOk; }

private:
	rlimit fOld;
	sighandler_t fOldHandler;
	bool fOk;
};

class AtomicFileTest : public testing::TestWithParam<attribute_store_mode> {
protected:
	void SetUp() override
	{
		fPath = fFolder / "subject.txt";
		ASSERT_TRUE(WriteFile(fPath, "old contents"));
		// 0640 is neither the 0600 typical of temporary files nor the 0644 that a common umask
		// gives, so a mode that was not carried over is noticed.
		ASSERT_EQ(chmod(fPath.c_str(), 0640), 0);
		BFile old(fPath.c_str(), B_READ_WRITE);
		BString modified("old date");
		BString title("kept");
		// Two attributes with different parts: tests write "Last Modified" again, while "Title" is
		// left alone and has to be carried over from the old file.
		ASSERT_EQ(old.WriteAttrString("Last Modified", &modified), B_OK);
		ASSERT_EQ(old.WriteAttrString("Title", &title), B_OK);
	}

	// Checks body, attribute and folder listing together. It uses EXPECT rather than ASSERT, so
	// one failure does not hide the others.
	void ExpectOldFileIntact()
	{
		EXPECT_EQ(ReadFile(fPath), "old contents");
		BNode node(fPath.c_str());
		BString value;
		EXPECT_EQ(node.ReadAttrString("Last Modified", &value), B_OK);
		EXPECT_EQ(value, "old date");
		EXPECT_EQ(VisibleAndTemporary(fFolder.path), std::vector<std::string>{"subject.txt"});
	}

	// Members are built in the order they are declared and destroyed in reverse, so the guard for
	// this store is in place before the folder is made and until it is gone.
	StoreGuard fStore{GetParam()};
	TempFolder fFolder;
	std::string fPath;
};

// Gives the readable suffix of each test's name. Every value except the sidecar one maps to
// "Xattr", and gtest demands unique names, so a third store in the list below needs its own branch
// here.
std::string AtomicFileStoreName(const testing::TestParamInfo<attribute_store_mode>& info)
{
	return info.param == B_ATTRIBUTE_STORE_SIDECAR ? "Sidecar" : "Xattr";
}

} // namespace

TEST_P(AtomicFileTest, CommitReplacesBodyAndKeepsAttributesAndMode)
{
	// B_ERASE_FILE empties what the caller writes to, not the file at the path: the old contents
	// can still be read there until Commit.
	BAtomicFile file(fPath.c_str(), B_READ_WRITE | B_CREATE_FILE | B_ERASE_FILE);
	ASSERT_EQ(file.InitCheck(), B_OK);
	ASSERT_EQ(file.Write("new contents", 12), 12);
	BString modified("new date");
	ASSERT_EQ(file.WriteAttrString("Last Modified", &modified), B_OK);
	// Nothing shows before the commit.
	EXPECT_EQ(ReadFile(fPath), "old contents");

	ASSERT_EQ(file.Commit(), B_OK);
	EXPECT_TRUE(file.IsCommitted());
	EXPECT_EQ(ReadFile(fPath), "new contents");
	BNode node(fPath.c_str());
	BString value;
	ASSERT_EQ(node.ReadAttrString("Last Modified", &value), B_OK);
	EXPECT_EQ(value, "new date");
	// This test did not write "Title" through the new file, so the value can only have come from
	// the file that was replaced.
	ASSERT_EQ(node.ReadAttrString("Title", &value), B_OK);
	EXPECT_EQ(value, "kept");
	struct stat st;
	ASSERT_EQ(stat(fPath.c_str(), &st), 0);
	EXPECT_EQ(st.st_mode & 0777, 0640u);
	EXPECT_EQ(VisibleAndTemporary(fFolder.path), std::vector<std::string>{"subject.txt"});

	// Still usable on the committed file.
	char buffer[16];
	ASSERT_EQ(file.ReadAt(0, buffer, 3), 3);
	EXPECT_EQ(std::string(buffer, 3), "new");
	int32 count = 5;
	// After the commit there is no second stage: an attribute written through the same object is
	// found at once by a node opened from the path.
	ASSERT_EQ(file.WriteAttr("ThreadNum", B_INT32_TYPE, 0, &count, 4), 4);
	EXPECT_EQ(BNode(fPath.c_str()).ReadAttr("ThreadNum", B_INT32_TYPE, 0, &count, 4), 4);
}

TEST_P(AtomicFileTest, AFailedWriteLeavesTheOldFile)
{
	// 64 KiB against a limit of 4096 bytes: the write cannot fit, however it is split up.
	std::string big(64 * 1024, 'x');
	{
		// The inner block lifts the limit before the checks that follow it.
		FileSizeLimit limit(4096);
		ASSERT_TRUE(limit.Ok());
		EXPECT_EQ(write_file_atomically(fPath.c_str(), big.data(), big.size()), B_DEVICE_FULL);
	}
	ExpectOldFileIntact();
}

TEST_P(AtomicFileTest, NoCommitLeavesTheOldFile)
{
	{
		// Leaving the block without Commit runs the destructor, which has to discard both the
		// half-written body and the new attribute.
		BAtomicFile file(fPath.c_str());
		ASSERT_EQ(file.Write("half", 4), 4);
		BString modified("never");
		file.WriteAttrString("Last Modified", &modified);
	}
	ExpectOldFileIntact();

	BAtomicFile reused(fPath.c_str());
	ASSERT_EQ(reused.Write("half", 4), 4);
	// The object is still alive during the next check, so it is Unset that must remove the
	// temporary, not the destructor.
	reused.Unset();
	ExpectOldFileIntact();
}

TEST_P(AtomicFileTest, AFolderInTheWayIsRefused)
{
	std::string folder = fFolder / "BBS";
	ASSERT_EQ(create_directory(folder.c_str(), 0777), B_OK);
	EXPECT_EQ(BAtomicFile(folder.c_str()).InitCheck(), B_IS_A_DIRECTORY);

	// A folder that appears after the open: the rename fails.
	std::string later = fFolder / "menu";
	// Nothing exists at this path yet, so InitCheck succeeds and the conflict can show up no
	// earlier than Commit.
	BAtomicFile file(later.c_str());
	ASSERT_EQ(file.InitCheck(), B_OK);
	ASSERT_EQ(file.Write("menu", 4), 4);
	ASSERT_EQ(create_directory(later.c_str(), 0777), B_OK);
	// The file inside shows afterwards that the folder was neither replaced nor emptied.
	ASSERT_TRUE(WriteFile(later + "/inside", "x"));
	EXPECT_NE(file.Commit(), B_OK);
	EXPECT_EQ(ReadFile(later + "/inside"), "x");
	// The BAtomicFile is still in scope here, so the temporary must already be gone once Commit
	// has failed, without waiting for the destructor.
	EXPECT_EQ(VisibleAndTemporary(fFolder.path),
		(std::vector<std::string>{"BBS", "menu", "subject.txt"}));
}

TEST_P(AtomicFileTest, NewFilesAndLinkedTargets)
{
	std::string fresh = fFolder / "settings";
	ASSERT_EQ(write_file_atomically(fresh.c_str(), "flat", 4), B_OK);
	EXPECT_EQ(ReadFile(fresh), "flat");

	// A link is rewritten where it points and stays a link.
	std::string link = fFolder / "link";
	// The target is relative and so counts from the link's own folder, not from the current
	// directory of the test.
	ASSERT_EQ(symlink("settings", link.c_str()), 0);
	ASSERT_EQ(write_file_atomically(link.c_str(), "again", 5), B_OK);
	EXPECT_TRUE(std::filesystem::is_symlink(link));
	EXPECT_EQ(ReadFile(fresh), "again");

	// A rewrite needs write access, so a read-only mode is refused when opening. The next check
	// shows that a missing parent folder is reported, not created.
	EXPECT_EQ(BAtomicFile(fPath.c_str(), B_READ_ONLY).InitCheck(), B_BAD_VALUE);
	EXPECT_EQ(write_file_atomically((fFolder / "missing/x").c_str(), "x", 1), B_ENTRY_NOT_FOUND);
}

// Each TEST_P above runs once per value, with the suffix that AtomicFileStoreName returns.
INSTANTIATE_TEST_SUITE_P(Stores, AtomicFileTest,
	testing::Values(B_ATTRIBUTE_STORE_AUTO, B_ATTRIBUTE_STORE_SIDECAR), AtomicFileStoreName);

// Only our own stale temporaries go: by name, by age, in our folders, as
// plain files; a rewrite under way and everything else stays.
TEST(StaleTemporariesTest, OnlyOldTemporariesOfOurPatternAreRemoved)
{
	TempFolder root;
	TempFolder outside;
	// The nanoseconds matter: "fresh" is one nanosecond later than "start", so comparing whole
	// seconds would wrongly call them equal. "old" lies 10000 seconds before the start.
	const struct timespec start = {1700000000, 500};
	const struct timespec old = {1699990000, 0};
	const struct timespec fresh = {1700000000, 501};
	// The pattern is the prefix followed by exactly 16 hex digits. The rows below break it one way
	// at a time.
	const std::string temp = ".zkit-tmp-0123456789abcdef";
	std::filesystem::create_directories(root / "host/board/deeper");
	std::filesystem::create_directories(root / ".zkit-attributes");

	// An ASSERT in here leaves only the lambda, not the test. Both access and modification time
	// are set, since WriteFile has just stamped the file with the present.
	auto make = [](const std::string& path, const struct timespec& when) {
		ASSERT_TRUE(WriteFile(path, "part of a rewrite"));
		const struct timespec times[2] = {when, when};
		ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
	};
	const struct {
		std::string path;
		struct timespec when;
		bool removed;
	} files[] = {
		{root / temp, old, true},
		{root / "host/board/.zkit-tmp-fedcba9876543210", old, true},
		{root / ("host/board/deeper/" + temp), old, false}, // below the depth asked for
		{root / ("host/" + temp), fresh, false}, // newer than the start
		{root / ("host/" + temp.substr(0, temp.size() - 1) + "g"), old, false}, // not hex
		{root / ".zkit-tmp-0123", old, false}, // too short
		{root / "zkit-tmp-0123456789abcdef", old, false}, // the user's name
		{root / "subject.txt", old, false},
		{root / (".zkit-attributes/" + temp), old, false}, // the sidecar's own
		{outside / temp, old, false},
	};
	for (const auto& file : files)
		make(file.path, file.when);
	// A link named like a temporary, and a folder linked in, lead outside.
	ASSERT_EQ(
		symlink((outside / temp).c_str(), (root / "host/.zkit-tmp-aaaaaaaaaaaaaaaa").c_str()), 0);
	ASSERT_EQ(symlink(outside.path.c_str(), (root / "host/board/linked").c_str()), 0);
	ASSERT_EQ(create_directory((root / "host/.zkit-tmp-bbbbbbbbbbbbbbbb").c_str(), 0777), B_OK);

	// The root's own entries are at depth 0, those of host at 1 and those of host/board at 2, so
	// depth 2 reaches board but not deeper. The count of 2 matches the two rows marked as removed.
	EXPECT_EQ(remove_stale_atomic_temporaries(root.path.c_str(), start, 2), 2);
	for (const auto& file : files)
		EXPECT_EQ(Exists(file.path), !file.removed) << file.path;
	EXPECT_TRUE(std::filesystem::is_symlink(root / "host/.zkit-tmp-aaaaaaaaaaaaaaaa"));
	EXPECT_TRUE(std::filesystem::is_directory(root / "host/.zkit-tmp-bbbbbbbbbbbbbbbb"));
	// A root that does not exist counts as nothing to remove, not as an error code.
	EXPECT_EQ(remove_stale_atomic_temporaries((root / "missing").c_str(), start, 2), 0);
}
