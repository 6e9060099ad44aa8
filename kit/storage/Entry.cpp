/*
 * Keeps a name as a normalised absolute path plus a status, and holds no descriptor, so each query
 * looks at the file system afresh. The SetTo overloads all end in SetToPath, which follows links
 * if asked and requires the parent folder to exist. Rename and MoveTo work out a target path and
 * hand it to MoveToPath, except that MoveTo passes Trash targets to the trash functions. After a
 * successful move the object names the new place, and the sidecar and the FolderTable are told of
 * the change.
 */
#include "Entry.h"

#include "AttributeBackend.h"
#include "Directory.h"
#include "FolderTable.h"
#include "Path.h"
#include "StoragePrivate.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace zkit::storage;

BEntry::BEntry() = default;

BEntry::BEntry(const BDirectory* dir, const char* path, bool traverse)
{
	SetTo(dir, path, traverse);
}

BEntry::BEntry(const entry_ref* ref, bool traverse)
{
	SetTo(ref, traverse);
}

BEntry::BEntry(const char* path, bool traverse)
{
	SetTo(path, traverse);
}

BEntry::~BEntry() = default;

status_t BEntry::SetTo(const BDirectory* dir, const char* path, bool traverse)
{
	if (dir == nullptr || path == nullptr || dir->InitCheck() != B_OK) {
		Unset();
		return fStatus = B_BAD_VALUE;
	}
	return SetToPath(path_below(dir->NodePath(), path), traverse);
}

status_t BEntry::SetTo(const entry_ref* ref, bool traverse)
{
	std::string path;
	status_t status = path_for_ref(ref, &path);
	if (status != B_OK) {
		Unset();
		return fStatus = status;
	}
	return SetToPath(path, traverse);
}

status_t BEntry::SetTo(const char* path, bool traverse)
{
	if (path == nullptr) {
		Unset();
		return fStatus = B_BAD_VALUE;
	}
	return SetToPath(path, traverse);
}

void BEntry::Unset()
{
	fPath.clear();
	fStatus = B_NO_INIT;
}

// Stores the path only when every check has passed; on failure Unset clears the old one and the
// error then replaces its B_NO_INIT.
status_t BEntry::SetToPath(const std::string& path, bool traverse)
{
	std::string full;
	if (!normalize_path(path, &full)) {
		Unset();
		return fStatus = B_BAD_VALUE;
	}
	// Each round replaces a link by its target and looks again. A target that does not exist ends
	// the loop without an error, so the entry then names the missing file.
	for (int links = 0; traverse; links++) {
		struct stat st;
		if (lstat_path(full, &st) != 0 || !S_ISLNK(st.st_mode))
			break;
		// Up to 32 links are followed and a 33rd is refused, which also ends a cycle of links.
		if (links == 32) {
			Unset();
			return fStatus = B_LINK_LIMIT;
		}
		std::vector<char> target(PATH_MAX);
		ssize_t size = readlink(full.c_str(), target.data(), target.size() - 1);
		if (size <= 0)
			break;
		// readlink adds no terminating NUL, so the length has to come from its result.
		std::string link(target.data(), size_t(size));
		std::string folder, leaf;
		split_path(full, &folder, &leaf);
		// A relative target counts from the folder that holds the link: "/a/l" pointing to "../b"
		// becomes "/b".
		if (!normalize_path(path_below(folder, link), &full)) {
			Unset();
			return fStatus = B_BAD_VALUE;
		}
	}
	std::string folder, leaf;
	split_path(full, &folder, &leaf);
	// Leaves room for the NUL, so GetName can copy any stored name into a buffer of
	// B_FILE_NAME_LENGTH bytes.
	if (leaf.size() >= B_FILE_NAME_LENGTH) {
		Unset();
		return fStatus = B_NAME_TOO_LONG;
	}
	struct stat st;
	// stat, not lstat: the parent may itself be a link to a folder.
	if (int err = stat_path(folder, &st); err != 0 || !S_ISDIR(st.st_mode)) {
		Unset();
		return fStatus = err != 0 ? status_from_errno(err) : B_ENTRY_NOT_FOUND;
	}
	fPath = full;
	return fStatus = B_OK;
}

bool BEntry::Exists() const
{
	struct stat st;
	return fStatus == B_OK && lstat_path(fPath, &st) == 0;
}

status_t BEntry::GetStat(struct stat* st) const
{
	if (fStatus != B_OK)
		return fStatus;
	if (st == nullptr)
		return B_BAD_VALUE;
	return status_from_errno(lstat_path(fPath, st));
}

status_t BEntry::GetRef(entry_ref* ref) const
{
	if (fStatus != B_OK)
		return fStatus;
	return get_ref_for_path(fPath.c_str(), ref);
}

status_t BEntry::GetPath(BPath* path) const
{
	if (path == nullptr)
		return B_BAD_VALUE;
	if (fStatus != B_OK)
		return fStatus;
	return path->SetTo(fPath.c_str());
}

status_t BEntry::GetName(char* buffer) const
{
	if (buffer == nullptr)
		return B_BAD_VALUE;
	if (fStatus != B_OK)
		return fStatus;
	std::string folder, leaf;
	split_path(fPath, &folder, &leaf);
	// Only the root has an empty leaf.
	const char* name = leaf.empty() ? "/" : leaf.c_str();
	memcpy(buffer, name, strlen(name) + 1);
	return B_OK;
}

status_t BEntry::GetParent(BEntry* entry) const
{
	return set_to_parent(fStatus, fPath, entry);
}

status_t BEntry::GetParent(BDirectory* dir) const
{
	return set_to_parent(fStatus, fPath, dir);
}

status_t BEntry::GetNodeRef(node_ref* ref) const
{
	return get_node_ref(*this, fPath, ref);
}

bool BEntry::IsFile() const
{
	struct stat st;
	return GetStat(&st) == B_OK && S_ISREG(st.st_mode);
}

bool BEntry::IsDirectory() const
{
	struct stat st;
	return GetStat(&st) == B_OK && S_ISDIR(st.st_mode);
}

bool BEntry::IsSymLink() const
{
	struct stat st;
	return GetStat(&st) == B_OK && S_ISLNK(st.st_mode);
}

// The new name is taken relative to the entry's folder, not the working directory: "/a/x" renamed
// to "sub/y" goes to "/a/sub/y".
status_t BEntry::Rename(const char* path, bool clobber)
{
	if (fStatus != B_OK)
		return fStatus;
	if (path == nullptr || path[0] == '\0')
		return B_BAD_VALUE;
	std::string folder, leaf;
	split_path(fPath, &folder, &leaf);
	std::string target;
	if (!normalize_path(path_below(folder, path), &target))
		return B_BAD_VALUE;
	return MoveToPath(target, clobber);
}

status_t BEntry::MoveTo(BDirectory* dir, const char* path, bool clobber)
{
	if (fStatus != B_OK)
		return fStatus;
	std::string folder, leaf;
	split_path(fPath, &folder, &leaf);
	if (dir != nullptr) {
		if (dir->InitCheck() != B_OK)
			return B_BAD_VALUE;
		folder = dir->NodePath();
	}
	if (path != nullptr && path[0] == '\0')
		return B_BAD_VALUE;
	// The leaf was taken from the old path before folder was switched to dir, so a move without a
	// new name keeps the present one.
	std::string name = path != nullptr ? std::string(path) : leaf;
	std::string target;
	if (!normalize_path(path_below(folder, name), &target))
		return B_BAD_VALUE;
	std::string targetFolder, targetLeaf;
	split_path(target, &targetFolder, &targetLeaf);
	// Tested on the normalised target, so a path argument that leads into the Trash is caught as
	// well as a dir that is the Trash. clobber has no effect on this branch.
	if (is_trash_folder(targetFolder)) {
		status_t status = move_to_trash_as(fPath, targetLeaf);
		if (status == B_OK)
			fPath = trashed_path(targetLeaf);
		return status;
	}
	return MoveToPath(target, clobber);
}

// fPath changes only after the rename succeeded; on an error the entry still names the old place.
status_t BEntry::MoveToPath(const std::string& target, bool clobber)
{
	std::string targetFolder, targetLeaf;
	split_path(target, &targetFolder, &targetLeaf);
	if (!is_valid_leaf(targetLeaf))
		return B_BAD_VALUE;
	if (target == fPath)
		return B_OK;
	// Both stats must come before the rename: afterwards the old path is gone and the target's
	// name leads to the moved node, so the inode of the replaced one could no longer be learned.
	struct stat source;
	if (int err = lstat_path(fPath, &source); err != 0)
		return status_from_errno(err);
	struct stat replaced;
	bool replacing = clobber && lstat_path(target, &replaced) == 0;
	int err = clobber ? (rename(fPath.c_str(), target.c_str()) == 0 ? 0 : errno)
					  : rename_noreplace(fPath, target);
	// rename reports a non-empty folder at the target as ENOTEMPTY; callers get the same code as
	// for any other name that is taken.
	if (err != 0)
		return err == ENOTEMPTY ? B_FILE_EXISTS : status_from_errno(err);

	std::string folder, leaf;
	split_path(fPath, &folder, &leaf);
	// A replaced file that still has other hard links keeps its sidecar record. Folders are let
	// through separately because their link count is commonly 2 or more even though they have a
	// single name.
	if (replacing && (S_ISDIR(replaced.st_mode) || replaced.st_nlink <= 1))
		sidecar_node_removed(targetFolder, replaced.st_ino);
	sidecar_node_moved(folder, targetFolder, source.st_ino);
	// Refs into the folder are resolved through the table, which would otherwise still lead to the
	// old path.
	if (S_ISDIR(source.st_mode))
		FolderTable::Default().Moved(fPath, target);
	fPath = target;
	return B_OK;
}

// The object stays initialised on the same path after the deletion, so Exists() turns false but
// the name can be used again.
status_t BEntry::Remove()
{
	if (fStatus != B_OK)
		return fStatus;
	struct stat st;
	if (int err = lstat_path(fPath, &st); err != 0)
		return status_from_errno(err);
	if (S_ISDIR(st.st_mode)) {
		sidecar_remove_store(fPath);
		if (rmdir(fPath.c_str()) != 0)
			return status_from_errno(errno);
	} else if (unlink(fPath.c_str()) != 0) {
		return status_from_errno(errno);
	}
	std::string folder, leaf;
	split_path(fPath, &folder, &leaf);
	// st was read before the unlink, so a count of 1 means that the last name has just gone.
	if (S_ISDIR(st.st_mode) || st.st_nlink <= 1)
		sidecar_node_removed(folder, st.st_ino);
	return B_OK;
}

// Compares path text and status, not nodes: two hard links to one file differ, while two entries
// that failed with the same error are equal.
bool BEntry::operator==(const BEntry& other) const
{
	return fStatus == other.fStatus && fPath == other.fPath;
}
