#pragma once
// The table from (device, folder inode) to the folder's path that lets an
// entry_ref be turned back into a path. Every folder the kit meets by path
// is registered; a lookup checks that the path still names that folder, so
// a moved or replaced folder never resolves to the wrong place.
// Thread-safe.

#include <SupportDefs.h>

#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace zkit::storage {

class FolderTable {
public:
	static FolderTable& Default();

	void Register(dev_t device, ino_t folder, const std::string& path);
	// Registers an existing folder by path (follows links); false if it is
	// not a folder.
	bool RegisterPath(const std::string& path, dev_t* device = nullptr, ino_t* folder = nullptr);
	// The folder moved: the paths of it and of everything known below it
	// change with it.
	void Moved(const std::string& from, const std::string& to);
	// The checked path of a known folder, or false.
	bool Lookup(dev_t device, ino_t folder, std::string* path);

private:
	std::mutex fLock;
	std::map<std::pair<dev_t, ino_t>, std::string> fPaths;
};

} // namespace zkit::storage
