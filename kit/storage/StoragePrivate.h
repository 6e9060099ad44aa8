#pragma once
// Helpers shared by the storage classes; not part of the public kit.

#include "StorageDefs.h"

#include <string>
#include <string_view>
#include <sys/stat.h>

struct entry_ref;

namespace zkit::storage {

// Names the kit keeps beside the user's files (the attribute sidecar,
// temporary files of atomic rewrites). Listings and node monitoring hide them.
inline constexpr std::string_view kInternalPrefix = ".zkit-";
inline constexpr const char* kSidecarFolderName = ".zkit-attributes";
inline constexpr const char* kTempPrefix = ".zkit-tmp-";

bool is_internal_name(std::string_view name);

// Makes a path absolute (against the working folder) and removes ".", ".."
// and repeated slashes lexically. Symbolic links are not resolved.
// Answers false for an empty path, one with a NUL, or an unreadable
// working folder.
bool normalize_path(std::string_view path, std::string* out);

// "/a/b" -> "/a" and "b"; "/a" -> "/" and "a"; "/" -> "/" and "".
void split_path(const std::string& path, std::string* parent, std::string* leaf);
std::string join_path(const std::string& folder, std::string_view leaf);
// `path` itself when it is absolute, else `path` below `folder`.
std::string path_below(const std::string& folder, std::string_view path);

// GetParent of the classes that keep a normalized path: the folder of
// `path` given to target->SetTo; the root has no parent.
template<typename Target>
status_t set_to_parent(status_t status, const std::string& path, Target* target)
{
	if (target == nullptr)
		return B_BAD_VALUE;
	if (status != B_OK)
		return status;
	if (path == "/")
		return B_ENTRY_NOT_FOUND;
	std::string folder, leaf;
	split_path(path, &folder, &leaf);
	return target->SetTo(folder.c_str());
}

// A name that can stand for one entry of a folder: not empty, no slash,
// not "." or "..", no longer than the file system allows.
bool is_valid_leaf(std::string_view name);

// lstat/stat that retry on EINTR; answer an errno value or 0.
int lstat_path(const std::string& path, struct stat* st);
int stat_path(const std::string& path, struct stat* st);

// The path itself, or where it leads when its last component is a
// symbolic link (the sidecar of a node lives in the node's own folder).
std::string resolve_link(const std::string& path);

// Renames without replacing an existing entry (EEXIST then).
int rename_noreplace(const std::string& from, const std::string& to);

// The node_ref of what `st` describes at `path`; a folder is registered
// so that refs into it can be turned back into paths.
node_ref node_ref_for(const struct stat& st, const std::string& path);

// GetNodeRef of BEntry and BNode: what source.GetStat describes at `path`.
template<typename Source>
status_t get_node_ref(const Source& source, const std::string& path, node_ref* ref)
{
	if (ref == nullptr)
		return B_BAD_VALUE;
	struct stat st;
	status_t status = source.GetStat(&st);
	if (status != B_OK)
		return status;
	*ref = node_ref_for(st, path);
	return B_OK;
}

// The checked path of a ref (a name "." stands for the folder itself).
status_t path_for_ref(const entry_ref* ref, std::string* path);

// The home Trash (Trash.cpp). A folder is the Trash when it is the Trash
// folder itself or its "files" folder.
bool is_trash_folder(const std::string& folder);
status_t move_to_trash_as(const std::string& path, const std::string& name);
// Where a trashed entry of that name lies.
std::string trashed_path(const std::string& name);

} // namespace zkit::storage
