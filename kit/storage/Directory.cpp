/*
 * Opens folders, lists and looks up their entries, and creates files and folders below them. The
 * SetTo overloads reduce their argument to a normalised absolute path and end in Open, which
 * checks the node and registers the path in the FolderTable. Path arguments of the other methods
 * go through Resolve, which takes them relative to NodePath(). The listing is created by the first
 * GetNextRef and lives until Unset; GetNextEntry, Rewind and CountEntries all share its one read
 * position.
 */
#include "Directory.h"

#include "Entry.h"
#include "File.h"
#include "FolderTable.h"
#include "StoragePrivate.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zkit::storage;

// State of a listing in progress. Device and inode are read once at the start, since every ref of
// the listing carries the same pair.
struct BDirectory::Listing {
	DIR* dir = nullptr;
	dev_t device = 0;
	ino_t node = 0;
};

BDirectory::BDirectory() = default;

BDirectory::BDirectory(const char* path)
{
	SetTo(path);
}

BDirectory::BDirectory(const entry_ref* ref)
{
	SetTo(ref);
}

BDirectory::BDirectory(const BEntry* entry)
{
	SetTo(entry);
}

BDirectory::BDirectory(const BDirectory* dir, const char* path)
{
	SetTo(dir, path);
}

BDirectory::~BDirectory()
{
	Unset();
}

// closedir also closes the duplicated descriptor the stream was built on; the node's own
// descriptor is left to BNode::Unset.
void BDirectory::Unset()
{
	if (fListing != nullptr) {
		if (fListing->dir != nullptr)
			closedir(fListing->dir);
		delete fListing;
		fListing = nullptr;
	}
	BNode::Unset();
}

// Expects that the caller has already called Unset, so no listing of an earlier folder is left.
// That is why the failure paths need only BNode::Unset.
status_t BDirectory::Open(const std::string& path)
{
	status_t status = OpenNode(path, true, O_RDONLY | O_DIRECTORY);
	if (status != B_OK)
		return status;
	struct stat st;
	if (GetStat(&st) != B_OK || !S_ISDIR(st.st_mode)) {
		BNode::Unset();
		SetStatus(B_NOT_A_DIRECTORY);
		return B_NOT_A_DIRECTORY;
	}
	if (!FdReachesAttrs()) {
		// Not readable: it cannot be listed.
		BNode::Unset();
		SetStatus(B_PERMISSION_DENIED);
		return B_PERMISSION_DENIED;
	}
	// Done last, so only a folder that passed the checks is registered. GetNextRef hands out refs
	// with just device and inode, and this entry is what leads them back to a path.
	FolderTable::Default().Register(st.st_dev, st.st_ino, path);
	return B_OK;
}

status_t BDirectory::SetTo(const char* path)
{
	Unset();
	std::string full;
	if (path == nullptr || !normalize_path(path, &full)) {
		SetStatus(B_BAD_VALUE);
		return B_BAD_VALUE;
	}
	return Open(full);
}

status_t BDirectory::SetTo(const entry_ref* ref)
{
	Unset();
	std::string full;
	status_t status = path_for_ref(ref, &full);
	if (status != B_OK) {
		SetStatus(status);
		return status;
	}
	return Open(full);
}

status_t BDirectory::SetTo(const BEntry* entry)
{
	Unset();
	if (entry == nullptr || entry->InitCheck() != B_OK) {
		SetStatus(B_BAD_VALUE);
		return B_BAD_VALUE;
	}
	return Open(entry->EntryPath());
}

status_t BDirectory::SetTo(const BDirectory* dir, const char* path)
{
	// The path is resolved before Unset because dir may be this very object, as in dir.SetTo(&dir,
	// "sub"); Unset first would lose the base path.
	std::string full;
	status_t status = dir != nullptr ? dir->Resolve(path, &full) : B_BAD_VALUE;
	Unset();
	if (status != B_OK) {
		SetStatus(status);
		return status;
	}
	return Open(full);
}

status_t BDirectory::Resolve(const char* path, std::string* full) const
{
	if (InitCheck() != B_OK)
		return InitCheck();
	if (path == nullptr)
		return B_BAD_VALUE;
	return normalize_path(path_below(NodePath(), path), full) ? B_OK : B_BAD_VALUE;
}

status_t BDirectory::GetNextRef(entry_ref* ref)
{
	if (InitCheck() != B_OK)
		return InitCheck();
	if (ref == nullptr)
		return B_BAD_VALUE;
	if (fListing == nullptr) {
		// fdopendir takes over the descriptor it is given and closedir closes it, so the stream
		// gets a duplicate and the node keeps its own for attributes and stat.
		int fd = fcntl(FileDescriptor(), F_DUPFD_CLOEXEC, 0);
		if (fd < 0)
			return status_from_errno(errno);
		DIR* dir = fdopendir(fd);
		if (dir == nullptr) {
			close(fd);
			return status_from_errno(errno);
		}
		// The duplicate shares the read position; start at the top.
		rewinddir(dir);
		struct stat st;
		GetStat(&st);
		fListing = new Listing{dir, st.st_dev, st.st_ino};
	}
	for (;;) {
		// readdir answers nullptr both at the end and on an error; only an errno cleared
		// beforehand tells them apart.
		errno = 0;
		dirent* entry = readdir(fListing->dir);
		if (entry == nullptr)
			return errno != 0 ? status_from_errno(errno) : B_ENTRY_NOT_FOUND;
		std::string_view name(entry->d_name);
		if (name == "." || name == ".." || is_internal_name(name))
			continue;
		ref->device = fListing->device;
		ref->directory = fListing->node;
		return ref->set_name(entry->d_name);
	}
}

status_t BDirectory::GetNextEntry(BEntry* entry, bool traverse)
{
	if (entry == nullptr)
		return B_BAD_VALUE;
	entry_ref ref;
	status_t status = GetNextRef(&ref);
	if (status != B_OK)
		return status;
	return entry->SetTo(this, ref.name, traverse);
}

status_t BDirectory::Rewind()
{
	if (InitCheck() != B_OK)
		return InitCheck();
	if (fListing != nullptr)
		rewinddir(fListing->dir);
	return B_OK;
}

int32 BDirectory::CountEntries()
{
	if (InitCheck() != B_OK)
		return InitCheck();
	// Counting uses the shared read position, so a loop over GetNextRef that calls this begins
	// again at the first entry.
	Rewind();
	int32 count = 0;
	entry_ref ref;
	while (GetNextRef(&ref) == B_OK)
		count++;
	Rewind();
	return count;
}

status_t BDirectory::FindEntry(const char* path, BEntry* entry, bool traverse) const
{
	if (entry == nullptr)
		return B_BAD_VALUE;
	std::string full;
	status_t status = Resolve(path, &full);
	if (status != B_OK)
		return status;
	struct stat st;
	// lstat is used so that a symbolic link counts as found even when its target is missing.
	if (int err = lstat_path(full, &st); err != 0)
		return status_from_errno(err);
	return entry->SetTo(full.c_str(), traverse);
}

bool BDirectory::Contains(const char* path, int32 nodeFlags) const
{
	std::string full;
	if (Resolve(path, &full) != B_OK)
		return false;
	const std::string& self = NodePath();
	// The trailing slash keeps siblings out: for "/a/b" the prefix is "/a/b/", which "/a/bc" does
	// not match. The folder itself is no match either, being shorter than the prefix. The root
	// already ends in a slash.
	std::string prefix = self == "/" ? self : self + "/";
	if (full.size() <= prefix.size() || full.compare(0, prefix.size(), prefix) != 0)
		return false;
	// Our own hidden files are not entries of the folder.
	std::string folder, leaf;
	split_path(full, &folder, &leaf);
	// The leaf test alone would miss files inside the sidecar folder, such as
	// "/a/.zkit-attributes/12", whose own names need not look internal.
	if (is_internal_name(leaf)
		|| full.find(std::string("/") + kSidecarFolderName + "/") != std::string::npos)
		return false;
	struct stat st;
	if (lstat_path(full, &st) != 0)
		return false;
	// Whatever is neither a folder nor a link counts as a file, including sockets and devices.
	int32 flavor = S_ISDIR(st.st_mode) ? int32(B_DIRECTORY_NODE)
		: S_ISLNK(st.st_mode)		   ? int32(B_SYMLINK_NODE)
									   : int32(B_FILE_NODE);
	return (flavor & nodeFlags) != 0;
}

bool BDirectory::Contains(const BEntry* entry, int32 nodeFlags) const
{
	if (entry == nullptr || entry->InitCheck() != B_OK)
		return false;
	return Contains(entry->EntryPath().c_str(), nodeFlags);
}

status_t BDirectory::CreateDirectory(const char* path, BDirectory* out)
{
	std::string full;
	status_t status = Resolve(path, &full);
	if (status != B_OK)
		return status;
	// Makes only the last component; a missing parent is an error here, unlike in
	// create_directory. The umask narrows the mode.
	if (mkdir(full.c_str(), 0777) != 0)
		return status_from_errno(errno);
	return out != nullptr ? out->SetTo(full.c_str()) : B_OK;
}

status_t BDirectory::CreateFile(const char* path, BFile* out, bool failIfExists)
{
	std::string full;
	status_t status = Resolve(path, &full);
	if (status != B_OK)
		return status;
	// Without failIfExists an existing file is emptied, not just opened.
	uint32 mode = B_READ_WRITE | B_CREATE_FILE | B_ERASE_FILE
		| (failIfExists ? uint32(B_FAIL_IF_EXISTS) : 0u);
	BFile scratch;
	BFile* file = out != nullptr ? out : &scratch;
	return file->SetTo(full.c_str(), mode);
}

status_t BDirectory::GetEntry(BEntry* entry) const
{
	if (entry == nullptr)
		return B_BAD_VALUE;
	if (InitCheck() != B_OK)
		return InitCheck();
	return entry->SetTo(NodePath().c_str());
}

bool BDirectory::IsRootDirectory() const
{
	return InitCheck() == B_OK && NodePath() == "/";
}

status_t create_directory(const char* path, mode_t mode)
{
	std::string full;
	if (path == nullptr || !normalize_path(path, &full))
		return B_BAD_VALUE;
	struct stat st;
	if (stat_path(full, &st) == 0)
		return S_ISDIR(st.st_mode) ? B_OK : B_NOT_A_DIRECTORY;
	// Walks the path from the top, one prefix longer each time: "/a/b/c" gives "/a", "/a/b" and
	// then, when find answers npos, the whole path, after which the loop ends. Starting the search
	// at pos + 1 steps over the leading slash.
	size_t pos = 0;
	while (pos != std::string::npos) {
		pos = full.find('/', pos + 1);
		std::string prefix = full.substr(0, pos);
		int err = stat_path(prefix, &st);
		if (err == 0) {
			if (!S_ISDIR(st.st_mode))
				return B_NOT_A_DIRECTORY;
			continue;
		}
		if (err != ENOENT)
			return status_from_errno(err);
		if (mkdir(prefix.c_str(), mode) != 0) {
			if (errno != EEXIST)
				return status_from_errno(errno);
			// Made meanwhile by someone else: fine if it is a folder.
			if (stat_path(prefix, &st) != 0 || !S_ISDIR(st.st_mode))
				return B_NOT_A_DIRECTORY;
		}
	}
	return B_OK;
}
