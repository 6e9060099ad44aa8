/*
 * Path and file helpers that the other storage code builds on. The string functions work on the
 * text alone, apart from normalize_path asking for the working folder, while the rest query or
 * change the file system. Several callers normalize a path first and then split it, which
 * guarantees a leaf for every path but the root.
 */
#include "StoragePrivate.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zkit::storage {

bool is_internal_name(std::string_view name)
{
	return name.substr(0, kInternalPrefix.size()) == kInternalPrefix;
}

bool normalize_path(std::string_view path, std::string* out)
{
	if (path.empty() || path.find('\0') != std::string_view::npos)
		return false;
	std::string full;
	if (path[0] != '/') {
		std::vector<char> cwd(PATH_MAX);
		if (getcwd(cwd.data(), cwd.size()) == nullptr)
			return false;
		full = cwd.data();
		full += '/';
	}
	full.append(path);

	std::vector<std::string_view> parts;
	// The parts are views into full, so full must not change from here until result is built.
	std::string_view rest(full);
	while (!rest.empty()) {
		size_t slash = rest.find('/');
		std::string_view part = rest.substr(0, slash);
		rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
		if (part.empty() || part == ".")
			continue;
		// ".." at the root is dropped: "/a/../../b/./c" loses "a", ignores the second ".." and
		// ends as "/b/c".
		if (part == "..") {
			if (!parts.empty())
				parts.pop_back();
			continue;
		}
		parts.push_back(part);
	}
	std::string result;
	for (std::string_view part : parts) {
		result += '/';
		result.append(part);
	}
	*out = result.empty() ? std::string("/") : result;
	return true;
}

// Expects no trailing slash: "/a/" would give "/a" and an empty leaf.
void split_path(const std::string& path, std::string* parent, std::string* leaf)
{
	size_t slash = path.rfind('/');
	if (slash == std::string::npos) {
		*parent = ".";
		*leaf = path;
	} else if (slash == 0) {
		*parent = "/";
		*leaf = path.substr(1);
	} else {
		*parent = path.substr(0, slash);
		*leaf = path.substr(slash + 1);
	}
}

std::string join_path(const std::string& folder, std::string_view leaf)
{
	std::string result = folder;
	// Adds a slash only where one is missing, so "/" and "a" give "/a"; an empty folder is treated
	// like the root.
	if (result.empty() || result.back() != '/')
		result += '/';
	result.append(leaf);
	return result;
}

std::string path_below(const std::string& folder, std::string_view path)
{
	return !path.empty() && path[0] == '/' ? std::string(path) : join_path(folder, path);
}

bool is_valid_leaf(std::string_view name)
{
	return !name.empty() && name != "." && name != ".." && name.size() < B_FILE_NAME_LENGTH
		&& name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

int lstat_path(const std::string& path, struct stat* st)
{
	while (lstat(path.c_str(), st) != 0) {
		if (errno != EINTR)
			return errno;
	}
	return 0;
}

int stat_path(const std::string& path, struct stat* st)
{
	while (stat(path.c_str(), st) != 0) {
		if (errno != EINTR)
			return errno;
	}
	return 0;
}

// A path whose last component is no link comes back unchanged, even if its folders contain links.
// So does a dangling link, since realpath fails on it.
std::string resolve_link(const std::string& path)
{
	struct stat st;
	if (lstat_path(path, &st) != 0 || !S_ISLNK(st.st_mode))
		return path;
	char* real = realpath(path.c_str(), nullptr);
	if (real == nullptr)
		return path;
	std::string result = real;
	free(real);
	return result;
}

int rename_noreplace(const std::string& from, const std::string& to)
{
	if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
		return 0;
	// Only these two codes lead to the fallback; any other error, EEXIST included, is the final
	// answer.
	if (errno != EINVAL && errno != ENOSYS)
		return errno;
	// The file system cannot refuse a replacement itself. A hard link
	// cannot replace anything, so files stay safe; folders fall back to a
	// check, which is as good as that file system allows.
	struct stat st;
	if (lstat_path(from, &st) != 0)
		return errno;
	if (!S_ISDIR(st.st_mode)) {
		if (link(from.c_str(), to.c_str()) != 0)
			return errno;
		// The old name goes only after the new one exists, so the file has a name at every moment.
		unlink(from.c_str());
		return 0;
	}
	// Folders cannot be hard-linked, and a plain rename would silently replace an empty folder,
	// hence this check.
	if (lstat_path(to, &st) == 0)
		return EEXIST;
	return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

} // namespace zkit::storage
