// find_directory on the XDG folders, with the environment set per test.

#include <FindDirectory.h>

#include <Path.h>
#include "StorageTestSupport.h"

#include <gtest/gtest.h>

using namespace storage_test;

// Checks which folders find_directory picks from HOME and the XDG variables, and that it creates
// them only when asked. EnvGuard objects set the variables for a scope, so each row or test sees
// its own environment. The lookup is a pure path calculation unless the third argument is true.
TEST(FindDirectoryTest, FollowsTheXdgVariables)
{
	TempFolder folder;
	std::string home = folder / "home";
	// This home folder is never made, so the check after the loop can prove that looking up paths
	// creates nothing.
	EnvGuard homeGuard("HOME", home.c_str());

	struct Case {
		const char* config;
		const char* data;
		std::string settings;
		std::string trash;
	} cases[] = {
		{nullptr, nullptr, home + "/.config", home + "/.local/share/Trash"},
		{"/xdg/config", "/xdg/data", "/xdg/config", "/xdg/data/Trash"},
		// Relative or empty values are to be ignored.
		{"relative/config", "", home + "/.config", home + "/.local/share/Trash"},
	};
	for (const auto& [config, data, settings, trash] : cases) {
		// A null value stands for an unset variable, which must give the same result as an empty
		// or relative one.
		SCOPED_TRACE(config != nullptr ? config : "(unset)");
		EnvGuard configGuard("XDG_CONFIG_HOME", config);
		EnvGuard dataGuard("XDG_DATA_HOME", data);
		BPath path;
		ASSERT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, &path), B_OK);
		EXPECT_EQ(std::string(path.Path()), settings);
		ASSERT_EQ(find_directory(B_TRASH_DIRECTORY, &path), B_OK);
		EXPECT_EQ(std::string(path.Path()), trash);
	}
	// Nothing was created without being asked for.
	EXPECT_FALSE(Exists(home));
	BPath path;
	// A number that names no known folder is refused.
	EXPECT_EQ(find_directory(directory_which(-5), &path), B_BAD_VALUE);
}

TEST(FindDirectoryTest, CreatesTheTrashWithItsFolders)
{
	TempFolder folder;
	EnvGuard dataGuard("XDG_DATA_HOME", (folder / "data").c_str());
	BPath trash;
	// Passing true creates the missing parents, and for the trash also its "files" and "info"
	// subfolders.
	ASSERT_EQ(find_directory(B_TRASH_DIRECTORY, &trash, true), B_OK);
	EXPECT_EQ(std::string(trash.Path()), folder / "data/Trash");
	EXPECT_TRUE(std::filesystem::is_directory(folder / "data/Trash/files"));
	EXPECT_TRUE(std::filesystem::is_directory(folder / "data/Trash/info"));
	auto permissions = std::filesystem::status(folder / "data/Trash").permissions();
	// Masking with perms::all drops the special bits, such as set-group-id, that a parent folder
	// may pass on. The rest must be exactly 0700.
	EXPECT_EQ(permissions & std::filesystem::perms::all, std::filesystem::perms::owner_all);

	EnvGuard configGuard("XDG_CONFIG_HOME", (folder / "config").c_str());
	BPath settings;
	ASSERT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, &settings, true), B_OK);
	EXPECT_TRUE(std::filesystem::is_directory(folder / "config"));
}
