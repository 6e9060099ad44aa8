/*
 * Turns paths into entry_ref values and back, and manages the name string that each entry_ref
 * owns. get_ref_for_path normalizes the path, registers the parent folder in FolderTable and
 * stores its device and inode with the leaf name. path_for_ref looks the folder up in the same
 * table and joins the name on, so a ref resolves only while the table knows its folder.
 */
#include "StorageDefs.h"

#include "FolderTable.h"
#include "StoragePrivate.h"

#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

using namespace zkit::storage;

entry_ref::entry_ref() : device(0), directory(0), name(nullptr)
{}

entry_ref::entry_ref(dev_t dev, ino_t dir, const char* n)
	: device(dev), directory(dir), name(nullptr)
{
	// name must already be null here, because set_name frees the old value first.
	set_name(n);
}

entry_ref::entry_ref(const entry_ref& other)
	: device(other.device), directory(other.directory), name(nullptr)
{
	set_name(other.name);
}

entry_ref& entry_ref::operator=(const entry_ref& other)
{
	// Without this check, self-assignment would free the name and then copy from the freed memory.
	if (this != &other) {
		device = other.device;
		directory = other.directory;
		set_name(other.name);
	}
	return *this;
}

entry_ref::~entry_ref()
{
	free(name);
}

// Frees the old name before copying, so newName must not point into it. Null clears the name; a
// failed copy also leaves it null.
status_t entry_ref::set_name(const char* newName)
{
	free(name);
	name = nullptr;
	if (newName == nullptr)
		return B_OK;
	name = strdup(newName);
	return name != nullptr ? B_OK : B_NO_MEMORY;
}

bool entry_ref::operator==(const entry_ref& other) const
{
	if (device != other.device || directory != other.directory)
		return false;
	// If either name is null, the refs are equal only when both are.
	if (name == nullptr || other.name == nullptr)
		return name == other.name;
	return strcmp(name, other.name) == 0;
}

status_t get_ref_for_path(const char* path, entry_ref* ref)
{
	if (path == nullptr || ref == nullptr)
		return B_BAD_VALUE;
	std::string full;
	if (!normalize_path(path, &full))
		return B_BAD_VALUE;
	std::string parent, leaf;
	split_path(full, &parent, &leaf);
	// The root folder is its own entry ".".
	const char* name = leaf.empty() ? "." : leaf.c_str();
	// The limit counts the final NUL: a leaf of 255 bytes passes, one of 256 does not.
	if (leaf.size() >= B_FILE_NAME_LENGTH)
		return B_NAME_TOO_LONG;
	dev_t device;
	ino_t folder;
	if (!FolderTable::Default().RegisterPath(parent, &device, &folder))
		return B_ENTRY_NOT_FOUND;
	ref->device = device;
	ref->directory = folder;
	return ref->set_name(name);
}

namespace zkit::storage {

status_t path_for_ref(const entry_ref* ref, std::string* path)
{
	if (ref == nullptr || ref->name == nullptr)
		return B_BAD_VALUE;
	std::string_view name(ref->name);
	// Refuses names such as ".." or "a/b", which would lead out of the ref's folder; "." is let
	// through and gives the folder itself.
	if (name != "." && !is_valid_leaf(name))
		return B_BAD_VALUE;
	std::string folder;
	if (!FolderTable::Default().Lookup(ref->device, ref->directory, &folder))
		return B_ENTRY_NOT_FOUND;
	*path = name == "." ? folder : join_path(folder, name);
	return B_OK;
}

node_ref node_ref_for(const struct stat& st, const std::string& path)
{
	if (S_ISDIR(st.st_mode))
		FolderTable::Default().Register(st.st_dev, st.st_ino, path);
	return node_ref(st.st_dev, st.st_ino);
}

} // namespace zkit::storage

status_t get_path_for_ref(const entry_ref* ref, char* path, size_t size)
{
	if (path == nullptr || size == 0)
		return B_BAD_VALUE;
	std::string full;
	status_t status = path_for_ref(ref, &full);
	if (status != B_OK)
		return status;
	// The buffer must also hold the NUL: "/ab" needs a size of 4. Nothing is written when it does
	// not fit.
	if (full.size() >= size)
		return B_NAME_TOO_LONG;
	memcpy(path, full.c_str(), full.size() + 1);
	return B_OK;
}
