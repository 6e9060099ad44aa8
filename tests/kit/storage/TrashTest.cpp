// Moving the cache folder to the desktop's Trash.

#include <Trash.h>

#include <Directory.h>
#include <Entry.h>
#include <FindDirectory.h>
#include <Path.h>
#include "StorageTestSupport.h"

#include <gtest/gtest.h>

#include <ctime>
#include <sys/stat.h>

using namespace storage_test;

namespace {

// XDG_DATA_HOME points into the temporary folder, so the tests work on a Trash of their own and
// leave the user's alone.
class TrashTest : public testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_FALSE(fFolder.path.empty());
		fCache = fFolder / "config/Zizarodo/2chCache";
		ASSERT_EQ(create_directory((fCache + "/host/board").c_str(), 0777), B_OK);
		ASSERT_TRUE(WriteFile(fCache + "/host/board/subject.txt", "first"));
	}

	std::string Trash(const std::string& rest) const { return fFolder / ("data/Trash/" + rest); }

	TempFolder fFolder;
	// Needs fFolder, so it must be declared after it. The variable is also restored before the
	// folder goes.
	EnvGuard fData{"XDG_DATA_HOME", (fFolder / "data").c_str()};
	std::string fCache;
};

} // namespace

TEST_F(TrashTest, AFolderGoesToFilesWithItsRecord)
{
	time_t before = time(nullptr);
	ASSERT_EQ(move_to_trash(fCache.c_str()), B_OK);
	time_t after = time(nullptr);

	EXPECT_FALSE(Exists(fCache));
	EXPECT_EQ(ReadFile(Trash("files/2chCache/host/board/subject.txt")), "first");

	std::string info = ReadFile(Trash("info/2chCache.trashinfo"));
	std::string pathLine = "[Trash Info]\nPath=" + fCache + "\nDeletionDate=";
	// The path is compared unescaped, which works as long as the temporary folder's name has
	// nothing to escape.
	ASSERT_EQ(info.compare(0, pathLine.size(), pathLine), 0) << info;
	std::string date = info.substr(pathLine.size());
	ASSERT_EQ(date.size(), 20u) << info; // YYYY-MM-DDThh:mm:ss and a newline
	EXPECT_EQ(date.back(), '\n');
	struct tm local = {};
	// strptime returns the first character it did not use, here the closing newline.
	const char* end = strptime(date.c_str(), "%Y-%m-%dT%H:%M:%S", &local);
	ASSERT_NE(end, nullptr);
	EXPECT_STREQ(end, "\n");
	// strptime does not set daylight saving time. With -1 mktime works it out, where 0 would be an
	// hour off in summer.
	local.tm_isdst = -1;
	time_t stamp = mktime(&local);
	// The record holds whole seconds of local time, so a second of slack is left on both sides.
	EXPECT_GE(stamp, before - 1);
	EXPECT_LE(stamp, after + 1);
}

TEST_F(TrashTest, ASecondFolderOfTheSameNameStaysWhereItIs)
{
	ASSERT_EQ(move_to_trash(fCache.c_str()), B_OK);
	std::string firstInfo = ReadFile(Trash("info/2chCache.trashinfo"));
	// The first move took the folder away, so one of the same name but with other contents is made
	// in its place.
	ASSERT_EQ(create_directory((fCache + "/host").c_str(), 0777), B_OK);
	ASSERT_TRUE(WriteFile(fCache + "/host/second", "second"));

	// A taken name is refused: the new folder is neither renamed nor merged into the one in the
	// Trash.
	EXPECT_EQ(move_to_trash(fCache.c_str()), B_FILE_EXISTS);
	EXPECT_EQ(ReadFile(fCache + "/host/second"), "second");
	EXPECT_EQ(ReadFile(Trash("files/2chCache/host/board/subject.txt")), "first");
	EXPECT_FALSE(Exists(Trash("files/2chCache/host/second")));
	EXPECT_EQ(ReadFile(Trash("info/2chCache.trashinfo")), firstInfo);

	// Through BEntry::MoveTo into the Trash folder, as the cache clearing does.
	BPath trash;
	ASSERT_EQ(find_directory(B_TRASH_DIRECTORY, &trash, true), B_OK);
	BDirectory trashDir(trash.Path());
	BEntry cache(fCache.c_str());
	// MoveTo must keep the same rule and not write a new record over the first.
	EXPECT_EQ(cache.MoveTo(&trashDir), B_FILE_EXISTS);
	EXPECT_TRUE(Exists(fCache + "/host/second"));
	EXPECT_EQ(ReadFile(Trash("info/2chCache.trashinfo")), firstInfo);
}

TEST_F(TrashTest, ARecordOfAnotherProgramIsNeverTouched)
{
	// The files entry is free but the record name is taken.
	ASSERT_EQ(create_directory(Trash("info").c_str(), 0700), B_OK);
	ASSERT_TRUE(WriteFile(Trash("info/2chCache.trashinfo"), "someone else's"));
	EXPECT_EQ(move_to_trash(fCache.c_str()), B_FILE_EXISTS);
	EXPECT_TRUE(Exists(fCache + "/host/board/subject.txt"));
	EXPECT_EQ(ReadFile(Trash("info/2chCache.trashinfo")), "someone else's");

	// The record is free but the files entry is taken: our record goes again.
	std::filesystem::remove(Trash("info/2chCache.trashinfo"));
	// An empty folder is the hard case: plain rename() would replace it without an error, so the
	// clash has to be noticed some other way.
	ASSERT_EQ(create_directory(Trash("files/2chCache").c_str(), 0700), B_OK);
	EXPECT_EQ(move_to_trash(fCache.c_str()), B_FILE_EXISTS);
	EXPECT_TRUE(Exists(fCache + "/host/board/subject.txt"));
	// A record left behind would describe a folder that was never trashed, and would block the
	// next try under this name.
	EXPECT_FALSE(Exists(Trash("info/2chCache.trashinfo")));
}

TEST_F(TrashTest, PathsAreUrlEscaped)
{
	std::string odd = fFolder / "config/キャッシュ 100%";
	ASSERT_EQ(create_directory(odd.c_str(), 0777), B_OK);
	ASSERT_EQ(move_to_trash(odd.c_str()), B_OK);
	// Only the Path line is escaped. The record's file name keeps the original characters.
	std::string info = ReadFile(Trash("info/キャッシュ 100%.trashinfo"));
	// Each UTF-8 byte gets its own escape, so five kana become fifteen. The space turns into %20
	// and the percent sign into %25, while slashes stay.
	std::string expected = "Path=" + fFolder.path
		+ "/config/"
		  "%E3%82%AD%E3%83%A3%E3%83%83%E3%82%B7%E3%83%A5%20100%25\n";
	EXPECT_NE(info.find(expected), std::string::npos) << info;
}

TEST_F(TrashTest, RefusesWhatCannotBeTrashed)
{
	EXPECT_EQ(move_to_trash((fFolder / "missing").c_str()), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(move_to_trash(nullptr), B_BAD_VALUE);
	BPath trash;
	// The Trash is created first, so the refusals below are not just about a missing folder.
	ASSERT_EQ(find_directory(B_TRASH_DIRECTORY, &trash, true), B_OK);
	EXPECT_EQ(move_to_trash(trash.Path()), B_NOT_ALLOWED);
	EXPECT_EQ(move_to_trash((std::string(trash.Path()) + "/files").c_str()), B_NOT_ALLOWED);
	EXPECT_EQ(move_to_trash(fFolder.path.c_str()), B_NOT_ALLOWED); // holds the Trash
}

TEST(TrashCrossDeviceTest, AnotherFileSystemIsRefusedAndNothingIsLost)
{
	TempFolder home;
	TempFolder other("/dev/shm");
	struct stat a, b;
	// The test needs two device numbers. On a single file system the move would simply work and
	// the expected error could not occur.
	if (other.path.empty() || stat(home.path.c_str(), &a) != 0 || stat(other.path.c_str(), &b) != 0
		|| a.st_dev == b.st_dev)
		GTEST_SKIP() << "no second file system at hand";
	EnvGuard data("XDG_DATA_HOME", (home / "data").c_str());
	std::string cache = other / "2chCache";
	ASSERT_EQ(create_directory(cache.c_str(), 0777), B_OK);
	ASSERT_TRUE(WriteFile(cache + "/dat", "keep"));

	// There is no fallback to copying and deleting: the folder stays where it is.
	EXPECT_EQ(move_to_trash(cache.c_str()), B_CROSS_DEVICE_LINK);
	EXPECT_EQ(ReadFile(cache + "/dat"), "keep");
	// Neither half of a trashed item may remain after the failed move, neither the record nor the
	// files entry.
	EXPECT_FALSE(Exists(home / "data/Trash/info/2chCache.trashinfo"));
	EXPECT_FALSE(Exists(home / "data/Trash/files/2chCache"));
}
