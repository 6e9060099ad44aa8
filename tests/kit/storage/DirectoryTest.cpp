// BDirectory listing and creation, and create_directory.

#include <Directory.h>

#include <Entry.h>
#include <File.h>
#include <Path.h>
#include "StorageTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>

using namespace storage_test;

// Checks folder listing, opening, creation and containment on real files in a TempFolder that each
// test makes for itself. Files are mostly put in place by helpers that bypass the class under
// test, and its answers are compared with the raw system listing or with std::filesystem. Listing
// is stateful: GetNextRef and GetNextEntry advance one shared position, which Rewind and
// CountEntries set back. The last two tests cover the free function create_directory, which unlike
// the CreateDirectory method accepts a folder that already exists.
TEST(DirectoryTest, GetNextRefListsEveryEntryOnceInListingOrder)
{
	TempFolder folder;
	// The names are out of alphabetical order and include UTF-8, a space and a leading dot. A dot
	// alone must not hide an entry; only the kit's own prefix does.
	for (const char* name : {"b", "a", "スレ一覧", "with space", ".hidden-by-user"})
		ASSERT_TRUE(WriteFile(folder / name, ""));
	ASSERT_EQ(create_directory((folder / "sub").c_str(), 0777), B_OK);
	ASSERT_TRUE(WriteFile(folder / ".zkit-tmp-0123456789abcdef", "")); // a crashed rewrite

	BDirectory dir(folder.path.c_str());
	ASSERT_EQ(dir.InitCheck(), B_OK);
	std::vector<std::string> order;
	entry_ref ref;
	while (dir.GetNextRef(&ref) == B_OK) {
		order.push_back(ref.name);
		// Every ref resolves back to its path.
		BPath path(&ref);
		ASSERT_EQ(path.InitCheck(), B_OK);
		EXPECT_EQ(std::string(path.Path()), folder / ref.name);
	}
	// Asking again after the end gives the same answer; the listing does not wrap around.
	EXPECT_EQ(dir.GetNextRef(&ref), B_ENTRY_NOT_FOUND);

	// The system's own order, less "." and ".." and our hidden file.
	std::vector<std::string> expected;
	for (const std::string& name : RawListing(folder.path)) {
		// rfind with position 0 can match only at the start, so this tests for a prefix.
		if (name.rfind(".zkit-", 0) != 0)
			expected.push_back(name);
	}
	EXPECT_EQ(order, expected);
	// Five files and one subfolder; the temporary is not counted.
	EXPECT_EQ(order.size(), 6u);

	ASSERT_EQ(dir.Rewind(), B_OK);
	ASSERT_EQ(dir.GetNextRef(&ref), B_OK);
	EXPECT_EQ(std::string(ref.name), order.front());
	EXPECT_EQ(dir.CountEntries(), 6);
	ASSERT_EQ(dir.GetNextRef(&ref), B_OK); // counting started the listing again
	EXPECT_EQ(std::string(ref.name), order.front());

	BEntry entry;
	dir.Rewind();
	ASSERT_EQ(dir.GetNextEntry(&entry), B_OK);
	EXPECT_TRUE(entry.Exists());
}

TEST(DirectoryTest, OpeningAnythingButAFolderFails)
{
	TempFolder folder;
	ASSERT_TRUE(WriteFile(folder / "file", ""));
	EXPECT_EQ(BDirectory((folder / "file").c_str()).InitCheck(), B_NOT_A_DIRECTORY);
	EXPECT_EQ(BDirectory((folder / "missing").c_str()).InitCheck(), B_ENTRY_NOT_FOUND);
	// A directory that was never set reports B_NO_INIT from its methods instead of working on some
	// default folder.
	BDirectory unset;
	entry_ref ref;
	EXPECT_EQ(unset.GetNextRef(&ref), B_NO_INIT);
	EXPECT_EQ(unset.CreateDirectory("x", nullptr), B_NO_INIT);

	// A folder's ref is the usual test for "is this a folder".
	entry_ref fileRef, folderRef;
	ASSERT_EQ(get_ref_for_path((folder / "file").c_str(), &fileRef), B_OK);
	ASSERT_EQ(get_ref_for_path(folder.path.c_str(), &folderRef), B_OK);
	EXPECT_NE(BDirectory(&fileRef).InitCheck(), B_OK);
	EXPECT_EQ(BDirectory(&folderRef).InitCheck(), B_OK);
}

TEST(DirectoryTest, CreatesEntriesAndKnowsWhatItContains)
{
	TempFolder folder;
	BDirectory dir(folder.path.c_str());
	BDirectory sub;
	ASSERT_EQ(dir.CreateDirectory("BBS", &sub), B_OK);
	EXPECT_EQ(sub.InitCheck(), B_OK);
	// The second argument may be null when the caller does not need the new folder. An existing
	// folder is an error here.
	EXPECT_EQ(dir.CreateDirectory("BBS", nullptr), B_FILE_EXISTS);

	BFile file;
	ASSERT_EQ(sub.CreateFile("menu", &file), B_OK);
	ASSERT_EQ(file.Write("x", 1), 1);
	// With the last argument true, an existing file is refused, and the next line shows that its
	// contents were not truncated.
	EXPECT_EQ(sub.CreateFile("menu", nullptr, true), B_FILE_EXISTS);
	EXPECT_EQ(ReadFile(folder / "BBS/menu"), "x");

	EXPECT_TRUE(dir.Contains("BBS", B_DIRECTORY_NODE));
	EXPECT_FALSE(dir.Contains("BBS", B_FILE_NODE));
	// A relative path counts from the directory itself; an absolute one must lie below it. Depth
	// does not matter, so a grandchild is contained too.
	EXPECT_TRUE(dir.Contains("BBS/menu"));
	EXPECT_TRUE(dir.Contains((folder / "BBS/menu").c_str(), B_FILE_NODE));
	EXPECT_FALSE(dir.Contains("/etc"));
	EXPECT_FALSE(dir.Contains("missing"));
	BEntry menu((folder / "BBS/menu").c_str());
	EXPECT_TRUE(dir.Contains(&menu));
	EXPECT_FALSE(sub.Contains(folder.path.c_str()));

	BEntry self;
	ASSERT_EQ(sub.GetEntry(&self), B_OK);
	BPath path;
	ASSERT_EQ(self.GetPath(&path), B_OK);
	EXPECT_EQ(std::string(path.Path()), folder / "BBS");
	node_ref dirNode, entryNode;
	ASSERT_EQ(sub.GetNodeRef(&dirNode), B_OK);
	ASSERT_EQ(self.GetNodeRef(&entryNode), B_OK);
	// The same folder reached as a directory and as an entry must give equal node refs, since code
	// compares folders by them.
	EXPECT_EQ(dirNode, entryNode);
}

TEST(CreateDirectoryTest, MakesEveryMissingFolderInOneCall)
{
	TempFolder folder;
	std::string board = folder / "Zizarodo/2chCache/host.example/board";
	ASSERT_EQ(create_directory(board.c_str(), 0777), B_OK);
	EXPECT_TRUE(std::filesystem::is_directory(board));
	EXPECT_EQ(create_directory(board.c_str(), 0777), B_OK);
	EXPECT_EQ(create_directory((board + "/").c_str(), 0777), B_OK);

	ASSERT_TRUE(WriteFile(folder / "file", ""));
	EXPECT_EQ(create_directory((folder / "file").c_str(), 0777), B_NOT_A_DIRECTORY);
	// A plain file in the middle of the path gives the same error as one at its end.
	EXPECT_EQ(create_directory((folder / "file/below").c_str(), 0777), B_NOT_A_DIRECTORY);
	EXPECT_EQ(create_directory(nullptr, 0777), B_BAD_VALUE);
	EXPECT_EQ(create_directory("", 0777), B_BAD_VALUE);
}

TEST(CreateDirectoryTest, ConcurrentCallsAllSucceed)
{
	TempFolder folder;
	std::string deep = folder / "a/b/c/d/e/f";
	std::vector<std::thread> threads;
	// Sized before the threads start, so each one writes its own element and nothing is
	// reallocated. Starting from B_ERROR makes a result that was not stored count as a failure.
	std::vector<status_t> results(8, B_ERROR);
	for (size_t i = 0; i < results.size(); i++)
		threads.emplace_back([&, i] { results[i] = create_directory(deep.c_str(), 0777); });
	// All threads must be joined before the results are read. Each may find a level just made by
	// another, which has to count as success.
	for (std::thread& thread : threads)
		thread.join();
	for (status_t result : results)
		EXPECT_EQ(result, B_OK);
	EXPECT_TRUE(std::filesystem::is_directory(deep));
}
