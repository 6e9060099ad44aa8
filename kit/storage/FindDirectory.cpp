/*
 * Turns a folder constant into a path from environment variables, with the password database as
 * the last source for the home folder. An empty string stands for "not known" in all the helpers,
 * and find_directory answers it with B_ENTRY_NOT_FOUND. The caller's path is set only at the very
 * end, after any folders were made.
 */
#include "FindDirectory.h"

#include "Directory.h"
#include "Path.h"

#include <cstdlib>
#include <pwd.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string absolute_env(const char* name)
{
	const char* value = getenv(name);
	if (value == nullptr || value[0] != '/')
		return std::string();
	return value;
}

std::string home_folder()
{
	std::string home = absolute_env("HOME");
	if (!home.empty())
		return home;
	// getpwuid_r keeps its strings in this buffer, so pw_dir must be copied into the returned
	// string before the buffer goes.
	std::vector<char> buffer(16384);
	passwd entry;
	passwd* result = nullptr;
	// A user without an entry gives 0 with a null result, so both are tested.
	if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0
		&& result != nullptr && result->pw_dir != nullptr && result->pw_dir[0] == '/')
		return result->pw_dir;
	return std::string();
}

// With XDG_CACHE_HOME unset and HOME=/home/u, the fallback ".cache" gives /home/u/.cache.
std::string xdg_folder(const char* variable, const char* fallback)
{
	std::string value = absolute_env(variable);
	if (!value.empty())
		return value;
	std::string home = home_folder();
	return home.empty() ? std::string() : home + "/" + fallback;
}

} // namespace

status_t find_directory(directory_which which, BPath* path, bool create, BVolume*)
{
	if (path == nullptr)
		return B_BAD_VALUE;
	std::string folder;
	mode_t mode = 0755;
	switch (which) {
	case B_USER_DIRECTORY:
		folder = home_folder();
		break;
	case B_USER_CONFIG_DIRECTORY:
	case B_USER_SETTINGS_DIRECTORY:
		folder = xdg_folder("XDG_CONFIG_HOME", ".config");
		mode = 0700;
		break;
	case B_USER_CACHE_DIRECTORY:
		folder = xdg_folder("XDG_CACHE_HOME", ".cache");
		mode = 0700;
		break;
	case B_TRASH_DIRECTORY:
		folder = xdg_folder("XDG_DATA_HOME", ".local/share");
		// Without this test an unknown home would give "/Trash" in the root folder.
		if (!folder.empty())
			folder += "/Trash";
		mode = 0700;
		break;
	case B_SYSTEM_TEMP_DIRECTORY:
		folder = absolute_env("TMPDIR");
		if (folder.empty())
			folder = "/tmp";
		break;
	default:
		return B_BAD_VALUE;
	}
	if (folder.empty())
		return B_ENTRY_NOT_FOUND;
	if (create) {
		status_t status = create_directory(folder.c_str(), mode);
		if (status == B_OK && which == B_TRASH_DIRECTORY) {
			status = create_directory((folder + "/files").c_str(), 0700);
			if (status == B_OK)
				status = create_directory((folder + "/info").c_str(), 0700);
		}
		if (status != B_OK)
			return status;
	}
	return path->SetTo(folder.c_str());
}
