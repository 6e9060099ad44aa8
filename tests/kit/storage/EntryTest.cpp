// BEntry: existence, names and parents, links, and moves that never
// replace anything.

#include <Entry.h>

#include <Directory.h>
#include <Path.h>
#include "StorageTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace storage_test;

// Checks what a BEntry knows about a path and what happens to it when files are moved, renamed or
// removed. An entry names a place rather than an open file: it can exist before its file does,
// answers from the present state of the disk, and follows its file after a successful MoveTo or
// Rename. The tests build small trees in a TempFolder, act through the entry, and then read the
// files back to show which contents survived. The last one covers entry_ref, which identifies the
// parent folder by device and node number instead of by path.
TEST(EntryTest, EntriesNeedOnlyTheirFolderToExist)
{
	TempFolder folder;
	// Made before the folder exists; the same object must notice it later without being set again.
	BEntry future((folder / "2chCache").c_str());
	ASSERT_EQ(future.InitCheck(), B_OK);
	EXPECT_FALSE(future.Exists());
	EXPECT_FALSE(future.IsDirectory());
	ASSERT_EQ(create_directory((folder / "2chCache").c_str(), 0777), B_OK);
	EXPECT_TRUE(future.Exists());
	EXPECT_TRUE(future.IsDirectory());
	EXPECT_FALSE(future.IsFile());

	// Here the parent itself is missing, so the entry has no folder to belong to and fails at
	// once.
	EXPECT_EQ(BEntry((folder / "missing/child").c_str()).InitCheck(), B_ENTRY_NOT_FOUND);
	BEntry unset;
	EXPECT_EQ(unset.InitCheck(), B_NO_INIT);
	EXPECT_FALSE(unset.Exists());
	EXPECT_EQ(unset.MoveTo(nullptr, "x"), B_NO_INIT);
	EXPECT_EQ(unset.Remove(), B_NO_INIT);
}

TEST(EntryTest, NamesPathsRefsAndParents)
{
	TempFolder folder;
	ASSERT_TRUE(WriteFile(folder / "board file", ""));
	BDirectory dir(folder.path.c_str());
	BEntry entry(&dir, "board file");
	ASSERT_EQ(entry.InitCheck(), B_OK);

	char name[B_FILE_NAME_LENGTH];
	ASSERT_EQ(entry.GetName(name), B_OK);
	EXPECT_STREQ(name, "board file");
	BPath path;
	ASSERT_EQ(entry.GetPath(&path), B_OK);
	EXPECT_EQ(std::string(path.Path()), folder / "board file");

	entry_ref ref;
	ASSERT_EQ(entry.GetRef(&ref), B_OK);
	EXPECT_STREQ(ref.name, "board file");
	BEntry fromRef(&ref);
	EXPECT_EQ(fromRef, entry);

	BEntry parent;
	// GetParent can fill either a BEntry or a BDirectory; both forms are checked. The root has no
	// parent and reports that as not found.
	ASSERT_EQ(entry.GetParent(&parent), B_OK);
	ASSERT_EQ(parent.GetPath(&path), B_OK);
	EXPECT_EQ(std::string(path.Path()), folder.path);
	BDirectory parentDir;
	ASSERT_EQ(entry.GetParent(&parentDir), B_OK);
	EXPECT_TRUE(parentDir.Contains("board file"));
	EXPECT_EQ(BEntry("/").GetParent(&parent), B_ENTRY_NOT_FOUND);
}

TEST(EntryTest, TraverseDecidesWhetherALinkIsFollowed)
{
	TempFolder folder;
	ASSERT_TRUE(WriteFile(folder / "target", ""));
	ASSERT_EQ(symlink("target", (folder / "link").c_str()), 0);

	BEntry link((folder / "link").c_str(), false);
	EXPECT_TRUE(link.IsSymLink());
	EXPECT_FALSE(link.IsFile());
	// Following happens when the entry is set, so its name becomes that of the target, not of the
	// link.
	BEntry followed((folder / "link").c_str(), true);
	EXPECT_TRUE(followed.IsFile());
	char name[B_FILE_NAME_LENGTH];
	ASSERT_EQ(followed.GetName(name), B_OK);
	EXPECT_STREQ(name, "target");

	// The link points to itself, so following it never reaches a file and must end in an error
	// rather than a hang.
	ASSERT_EQ(symlink("loop", (folder / "loop").c_str()), 0);
	EXPECT_EQ(BEntry((folder / "loop").c_str(), true).InitCheck(), B_LINK_LIMIT);
}

TEST(EntryTest, MovesNeverReplaceUnlessAsked)
{
	TempFolder folder;
	ASSERT_EQ(create_directory((folder / "Trash").c_str(), 0777), B_OK);
	ASSERT_EQ(create_directory((folder / "Trash/2chCache").c_str(), 0777), B_OK);
	// The two folders of the same name hold different files, so a merge or replacement would show
	// in the checks below.
	ASSERT_TRUE(WriteFile(folder / "Trash/2chCache/old", "first"));
	ASSERT_EQ(create_directory((folder / "2chCache").c_str(), 0777), B_OK);
	ASSERT_TRUE(WriteFile(folder / "2chCache/new", "second"));
	ASSERT_TRUE(WriteFile(folder / "a", "A"));
	ASSERT_TRUE(WriteFile(folder / "b", "B"));

	BEntry cache((folder / "2chCache").c_str());
	BDirectory trash((folder / "Trash").c_str());
	// Without a new name the entry keeps its own, which is already taken in the trash.
	EXPECT_EQ(cache.MoveTo(&trash), B_FILE_EXISTS);
	EXPECT_EQ(ReadFile(folder / "2chCache/new"), "second");
	EXPECT_EQ(ReadFile(folder / "Trash/2chCache/old"), "first");
	BPath path;
	// A failed move must leave the entry pointing at its old place, because the caller goes on to
	// use it with another name.
	cache.GetPath(&path);
	EXPECT_EQ(std::string(path.Path()), folder / "2chCache");

	BEntry a((folder / "a").c_str());
	EXPECT_EQ(a.Rename("b"), B_FILE_EXISTS);
	EXPECT_EQ(ReadFile(folder / "a"), "A");
	EXPECT_EQ(ReadFile(folder / "b"), "B");
	// The second argument allows replacement: b now holds "A", and its former contents are gone.
	ASSERT_EQ(a.Rename("b", true), B_OK);
	EXPECT_EQ(ReadFile(folder / "b"), "A");
	EXPECT_FALSE(Exists(folder / "a"));

	// A successful move: the entry follows it.
	ASSERT_EQ(cache.MoveTo(&trash, "2chCache-2"), B_OK);
	EXPECT_EQ(ReadFile(folder / "Trash/2chCache-2/new"), "second");
	ASSERT_EQ(cache.GetPath(&path), B_OK);
	EXPECT_EQ(std::string(path.Path()), folder / "Trash/2chCache-2");
	// An empty name is an error and does not mean "keep the current name".
	EXPECT_EQ(cache.MoveTo(&trash, ""), B_BAD_VALUE);
}

TEST(EntryTest, RemoveDeletesFilesAndEmptyFolders)
{
	TempFolder folder;
	ASSERT_TRUE(WriteFile(folder / "file", ""));
	ASSERT_EQ(create_directory((folder / "full/inside").c_str(), 0777), B_OK);
	BEntry file((folder / "file").c_str());
	ASSERT_EQ(file.Remove(), B_OK);
	EXPECT_FALSE(file.Exists());
	// The entry stays valid after its file is gone, so a second Remove reports a missing file
	// rather than B_NO_INIT.
	EXPECT_EQ(file.Remove(), B_ENTRY_NOT_FOUND);
	BEntry full((folder / "full").c_str());
	// Remove does not work recursively: the folder still holds "inside" and must survive.
	EXPECT_EQ(full.Remove(), B_DIRECTORY_NOT_EMPTY);
	EXPECT_TRUE(full.Exists());
}

TEST(EntryTest, RefsOfAMovedFolderFollowItThroughTheKit)
{
	TempFolder folder;
	ASSERT_EQ(create_directory((folder / "Bookmarks/sub").c_str(), 0777), B_OK);
	ASSERT_TRUE(WriteFile(folder / "Bookmarks/sub/mark", ""));
	entry_ref ref;
	ASSERT_EQ(get_ref_for_path((folder / "Bookmarks/sub/mark").c_str(), &ref), B_OK);

	BEntry sub((folder / "Bookmarks/sub").c_str());
	// Renaming through the kit lets it learn the folder's new path, so a ref taken earlier still
	// resolves.
	ASSERT_EQ(sub.Rename("renamed"), B_OK);
	BPath path(&ref);
	ASSERT_EQ(path.InitCheck(), B_OK);
	EXPECT_EQ(std::string(path.Path()), folder / "Bookmarks/renamed/mark");

	// Moved behind the kit's back: the ref fails cleanly rather than
	// resolving to a wrong place.
	ASSERT_EQ(rename((folder / "Bookmarks/renamed").c_str(), (folder / "elsewhere").c_str()), 0);
	// A decoy at the old path. The moved folder still exists and keeps its node number, so the new
	// one has a different number; resolving by remembered path alone would wrongly succeed here.
	ASSERT_EQ(create_directory((folder / "Bookmarks/renamed").c_str(), 0777), B_OK);
	EXPECT_EQ(BPath(&ref).InitCheck(), B_ENTRY_NOT_FOUND);
}
