/*
 * Keeps an absolute path string together with a status, and gives the string out only while the
 * status is B_OK. The SetTo variants for folders, refs and entries first find a path and then
 * store it here; each clears the old path, so a failure leaves the object unset. Append differs:
 * it keeps the old path when it fails.
 */
#include "Path.h"

#include "Directory.h"
#include "Entry.h"
#include "StoragePrivate.h"

#include <cstring>

using namespace zkit::storage;

BPath::BPath() = default;

BPath::BPath(const char* path, const char* leaf, bool normalize)
{
	SetTo(path, leaf, normalize);
}

BPath::BPath(const BDirectory* dir, const char* leaf, bool normalize)
{
	SetTo(dir, leaf, normalize);
}

BPath::BPath(const entry_ref* ref)
{
	SetTo(ref);
}

BPath::BPath(const BEntry* entry)
{
	SetTo(entry);
}

BPath::~BPath() = default;

BPath& BPath::operator=(const char* path)
{
	SetTo(path);
	return *this;
}

status_t BPath::SetTo(const char* path, const char* leaf, bool)
{
	// path or leaf may point into this path: copy before clearing.
	std::string full = path != nullptr ? path : "";
	// Worked out before Unset because leaf may point into fPath.
	bool badLeaf = leaf != nullptr && leaf[0] == '/';
	if (path != nullptr && leaf != nullptr && !badLeaf)
		full = join_path(full, leaf);
	Unset();
	if (path == nullptr || badLeaf || !normalize_path(full, &fPath))
		return fStatus = B_BAD_VALUE;
	return fStatus = B_OK;
}

status_t BPath::SetTo(const BDirectory* dir, const char* leaf, bool normalize)
{
	Unset();
	if (dir == nullptr || dir->InitCheck() != B_OK)
		return fStatus = B_BAD_VALUE;
	BEntry entry;
	status_t status = dir->GetEntry(&entry);
	if (status == B_OK)
		status = entry.GetPath(this);
	if (status == B_OK && leaf != nullptr)
		status = Append(leaf, normalize);
	// Append may fail after GetPath has filled the path, so the half-built result is cleared
	// before the error is stored.
	if (status != B_OK)
		Unset();
	return fStatus = status;
}

status_t BPath::SetTo(const entry_ref* ref)
{
	Unset();
	std::string path;
	status_t status = path_for_ref(ref, &path);
	if (status != B_OK)
		return fStatus = status;
	return SetTo(path.c_str());
}

status_t BPath::SetTo(const BEntry* entry)
{
	Unset();
	if (entry == nullptr)
		return fStatus = B_BAD_VALUE;
	return fStatus = entry->GetPath(this);
}

void BPath::Unset()
{
	fPath.clear();
	fStatus = B_NO_INIT;
}

status_t BPath::Append(const char* path, bool)
{
	if (fStatus != B_OK)
		return fStatus;
	if (path == nullptr || path[0] == '/')
		return B_BAD_VALUE;
	// The result is built apart from fPath, so a failure changes nothing. Appending "../c" to /a/b
	// gives /a/c.
	std::string full;
	if (!normalize_path(join_path(fPath, path), &full))
		return B_BAD_VALUE;
	fPath = full;
	return B_OK;
}

const char* BPath::Path() const
{
	return fStatus == B_OK ? fPath.c_str() : nullptr;
}

const char* BPath::Leaf() const
{
	if (fStatus != B_OK)
		return nullptr;
	// For /a/b the last slash is at 2, so the answer starts at 3, "b". For "/" it starts at the
	// closing NUL. The pointer lasts only until the path changes.
	return fPath.c_str() + fPath.rfind('/') + 1;
}

status_t BPath::GetParent(BPath* parent) const
{
	return set_to_parent(fStatus, fPath, parent);
}

// Two paths that are not set are equal only if they hold the same status.
bool BPath::operator==(const BPath& other) const
{
	return fStatus == other.fStatus && fPath == other.fPath;
}

// A null argument equals a path that is not set. The argument is not tidied, so "/a/" differs from
// a stored "/a".
bool BPath::operator==(const char* path) const
{
	if (path == nullptr || fStatus != B_OK)
		return path == nullptr && fStatus != B_OK;
	return fPath == path;
}
