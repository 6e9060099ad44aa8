/*
 * Checks that findcachedir makes board folders on demand below the user's settings folder and
 * refuses names that would lead out of it, and that ClearBBSCache moves the cache folder to the
 * Trash. Each test works in its own temporary home, fHome, and looks at the result with
 * std::filesystem, independently of the BDirectory and BEntry handles being tested.
 */
#include "Util.h"

#include <Directory.h>
#include <Entry.h>
#include <File.h>
#include <Path.h>
#include "setting.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TestEnv.h"

namespace fs = std::filesystem;

namespace {

// gtest builds a new fixture for each test, so each one begins without folders left by another.
// Cache() only composes the path and creates nothing.
class CacheDirTest : public ::testing::Test {
protected:
	fs::path Cache() const { return fHome.Settings() / kCACHE_DIR_NAME; }

	zztest::TempHome fHome;
};

} // namespace

// SettingPath ends in "/", so a name can be appended directly; SettingFile names the file itself.
TEST_F(CacheDirTest, SettingPathsFollowTheUserSettingsFolder)
{
	EXPECT_EQ(std::string(SettingPath().String()), fHome.Settings().string() + "/");
	EXPECT_EQ(std::string(SettingFile().String()), (fHome.Settings() / "settings").string());
}

TEST_F(CacheDirTest, BoardFolderIsMadeWithEveryParentInOneCall)
{
	// Makes sure the call below starts from nothing: it has to create the settings folder, the
	// cache folder, the host and the board.
	ASSERT_FALSE(fs::exists(fHome.Settings()));
	BDirectory board;
	EXPECT_EQ(findcachedir(&board, kCACHE_DIR_NAME, "pc11.2ch.net/prog/"), B_OK);
	EXPECT_EQ(board.InitCheck(), B_OK);
	EXPECT_TRUE(fs::is_directory(Cache() / "pc11.2ch.net" / "prog"));
	// A file made through the handle lands in that folder.
	BFile file;
	EXPECT_EQ(board.CreateFile("1210150210.dat", &file), B_OK);
	EXPECT_TRUE(fs::exists(Cache() / "pc11.2ch.net" / "prog" / "1210150210.dat"));

	// Found again without trouble; the folder without a board URI is itself.
	BDirectory again;
	EXPECT_EQ(findcachedir(&again, kCACHE_DIR_NAME, "pc11.2ch.net/prog/"), B_OK);
	BDirectory bbs;
	EXPECT_EQ(findcachedir(&bbs, kBBS_DIR_NAME, nullptr), B_OK);
	// Asks the handle for its own path, since the status alone would not show which folder it was
	// opened on.
	BEntry entry;
	ASSERT_EQ(bbs.GetEntry(&entry), B_OK);
	BPath path;
	ASSERT_EQ(entry.GetPath(&path), B_OK);
	EXPECT_EQ(std::string(path.Path()), (fHome.Settings() / kBBS_DIR_NAME).string());
}

TEST_F(CacheDirTest, UnsafeBoardUrisNeverBecomePaths)
{
	const char* unsafe[] = {"../x", "/abs", "a//b", "host/../../x/", "..", "a\\..\\b", ""};
	for (const char* uri : unsafe) {
		BDirectory dir;
		EXPECT_NE(findcachedir(&dir, kCACHE_DIR_NAME, uri), B_OK) << uri;
		// The handle must stay uninitialised too: a caller that ignores the status then still
		// cannot create a file through it.
		EXPECT_NE(dir.InitCheck(), B_OK) << uri;
		BFile file;
		EXPECT_NE(dir.CreateFile("1.dat", &file), B_OK) << uri;
	}
	BDirectory dir;
	// The folder name is checked like the board URI, even when no URI is given.
	EXPECT_NE(findcachedir(&dir, "../outside", nullptr), B_OK);
	EXPECT_NE(findcachedir(&dir, "/tmp", nullptr), B_OK);
	// Nothing was made anywhere: not even the settings folder.
	EXPECT_FALSE(fs::exists(fHome.Config() / "x"));
	EXPECT_FALSE(fs::exists(fHome.Config() / "outside"));
	EXPECT_FALSE(fs::exists(fHome.Settings()));
}

TEST_F(CacheDirTest, AFileInTheWayLeavesTheHandleUninitialised)
{
	fs::create_directories(Cache());
	// A plain file sits where the host folder would go. The call has to fail and keep the file
	// with its content rather than replace it.
	zztest::WriteWholeFile(Cache() / "host", "not a folder");
	BDirectory dir;
	EXPECT_NE(findcachedir(&dir, kCACHE_DIR_NAME, "host/board/"), B_OK);
	EXPECT_NE(dir.InitCheck(), B_OK);
	EXPECT_EQ(zztest::ReadWholeFile(Cache() / "host"), "not a folder");
}

// The Trash keeps moved items under "files" and a matching .trashinfo record under "info". The
// test clears, fills the cache again, and clears a second time while the first folder still lies
// in the Trash under the same name.
TEST_F(CacheDirTest, ClearingTwiceKeepsTheSecondCacheInPlace)
{
	fs::create_directories(Cache() / "host" / "board");
	zztest::WriteWholeFile(Cache() / "host" / "board" / "1.dat", "first");
	EXPECT_EQ(ClearBBSCache(), B_OK);
	EXPECT_FALSE(fs::exists(Cache()));
	fs::path trashed = fHome.Trash() / "files" / kCACHE_DIR_NAME;
	EXPECT_EQ(zztest::ReadWholeFile(trashed / "host" / "board" / "1.dat"), "first");
	EXPECT_TRUE(fs::exists(fHome.Trash() / "info" / "2chCache.trashinfo"));

	// The next board opened makes its folders again.
	BDirectory board;
	ASSERT_EQ(findcachedir(&board, kCACHE_DIR_NAME, "host/board/"), B_OK);
	zztest::WriteWholeFile(Cache() / "host" / "board" / "1.dat", "second");

	// The Trash already holds a "2chCache": nothing moves, nothing is lost.
	EXPECT_NE(ClearBBSCache(), B_OK);
	EXPECT_EQ(zztest::ReadWholeFile(Cache() / "host" / "board" / "1.dat"), "second");
	EXPECT_EQ(zztest::ReadWholeFile(trashed / "host" / "board" / "1.dat"), "first");
}

// Clearing with no cache still succeeds, and an empty folder of that name turns up in the Trash.
TEST_F(CacheDirTest, ClearingWithoutACacheTrashesAnEmptyRoot)
{
	EXPECT_EQ(ClearBBSCache(), B_OK);
	EXPECT_TRUE(fs::is_directory(fHome.Trash() / "files" / kCACHE_DIR_NAME));
	EXPECT_FALSE(fs::exists(Cache()));
}

// A default-constructed BEntry refers to no path, so there is nothing to move and the call answers
// B_ERROR.
TEST_F(CacheDirTest, GotoTrashRefusesAnUninitialisedEntry)
{
	BEntry nothing;
	EXPECT_EQ(GotoTrash(nothing), B_ERROR);
}
