/*
 * Remembers the last known path of each folder under its device and inode, and checks that path
 * against the file system before giving it out. The lock covers the map alone; stat calls run
 * outside it, so a slow file system does not hold up other threads.
 */
#include "FolderTable.h"

#include "StoragePrivate.h"

#include <sys/stat.h>

namespace zkit::storage {

FolderTable& FolderTable::Default()
{
	// Never destroyed: refs may be resolved from static destructors.
	static FolderTable* table = new FolderTable;
	return *table;
}

// A folder reached by several paths keeps the one registered last.
void FolderTable::Register(dev_t device, ino_t folder, const std::string& path)
{
	std::lock_guard<std::mutex> guard(fLock);
	fPaths[{device, folder}] = path;
}

bool FolderTable::RegisterPath(const std::string& path, dev_t* device, ino_t* folder)
{
	struct stat st;
	if (stat_path(path, &st) != 0 || !S_ISDIR(st.st_mode))
		return false;
	Register(st.st_dev, st.st_ino, path);
	if (device != nullptr)
		*device = st.st_dev;
	if (folder != nullptr)
		*folder = st.st_ino;
	return true;
}

// Keys stay as they are; only paths change. Moving /a/b to /x turns /a/b/c into /x/c, while /a/bc
// stays, because the character after the prefix must be a slash.
void FolderTable::Moved(const std::string& from, const std::string& to)
{
	std::lock_guard<std::mutex> guard(fLock);
	for (auto& [key, path] : fPaths) {
		if (path == from)
			path = to;
		else if (path.size() > from.size() && path.compare(0, from.size(), from) == 0
			&& path[from.size()] == '/')
			path = to + path.substr(from.size());
	}
}

bool FolderTable::Lookup(dev_t device, ino_t folder, std::string* path)
{
	std::string candidate;
	{
		std::lock_guard<std::mutex> guard(fLock);
		auto it = fPaths.find({device, folder});
		if (it == fPaths.end())
			return false;
		candidate = it->second;
	}
	// A stale entry is not removed; it answers false until Register or Moved changes it.
	struct stat st;
	if (stat_path(candidate, &st) != 0 || st.st_dev != device || st.st_ino != folder
		|| !S_ISDIR(st.st_mode))
		return false;
	*path = candidate;
	return true;
}

} // namespace zkit::storage
