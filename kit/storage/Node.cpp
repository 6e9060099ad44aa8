/*
 * Holds an open descriptor for a file-system node and reads and writes typed attributes through
 * the attribute backend. Each SetTo works out a path and calls OpenNode, which picks the way to
 * open it and passes the descriptor to Adopt; subclasses that open files themselves call Adopt
 * directly. Later calls test fStatus first. The backend stores a value as one blob with the type
 * in front, so the methods here split the blob before using the data.
 */
#include "Node.h"

#include "AttributeBackend.h"
#include "Directory.h"
#include "Entry.h"
#include "StoragePrivate.h"
#include <String.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace zkit::storage;

BNode::BNode() = default;

BNode::BNode(const entry_ref* ref)
{
	SetTo(ref);
}

BNode::BNode(const BEntry* entry)
{
	SetTo(entry);
}

BNode::BNode(const char* path)
{
	SetTo(path);
}

BNode::BNode(const BDirectory* dir, const char* path)
{
	SetTo(dir, path);
}

// Unset is virtual, and a call from here would reach only BNode's version; closing the descriptor
// is all that is left to do.
BNode::~BNode()
{
	if (fFd >= 0)
		close(fFd);
}

status_t BNode::SetTo(const entry_ref* ref)
{
	Unset();
	std::string path;
	status_t status = path_for_ref(ref, &path);
	if (status != B_OK)
		return fStatus = status;
	return OpenNode(path, true, O_RDONLY);
}

// The entry's path is opened without following a final link, unlike in the other SetTo methods.
status_t BNode::SetTo(const BEntry* entry)
{
	Unset();
	if (entry == nullptr || entry->InitCheck() != B_OK)
		return fStatus = B_BAD_VALUE;
	return OpenNode(entry->EntryPath(), false, O_RDONLY);
}

status_t BNode::SetTo(const char* path)
{
	Unset();
	std::string full;
	if (path == nullptr || !normalize_path(path, &full))
		return fStatus = B_BAD_VALUE;
	return OpenNode(full, true, O_RDONLY);
}

status_t BNode::SetTo(const BDirectory* dir, const char* path)
{
	Unset();
	if (dir == nullptr || path == nullptr || dir->InitCheck() != B_OK)
		return fStatus = B_BAD_VALUE;
	std::string full;
	if (!normalize_path(path_below(dir->NodePath(), path), &full))
		return fStatus = B_BAD_VALUE;
	return OpenNode(full, true, O_RDONLY);
}

void BNode::Unset()
{
	if (fFd >= 0)
		close(fFd);
	fFd = -1;
	fFdForAttrs = false;
	fIsSymlink = false;
	fPath.clear();
	fStatus = B_NO_INIT;
	fAttrNames.clear();
	fAttrIndex = 0;
	fAttrsListed = false;
}

// The stat comes first because only files and folders get a real open; opening a device or FIFO
// could block or have side effects. Anything else gets an O_PATH descriptor, which serves fstat
// but not reading or fsync.
status_t BNode::OpenNode(const std::string& path, bool traverse, int flags)
{
	struct stat st;
	int err = traverse ? stat_path(path, &st) : lstat_path(path, &st);
	if (err != 0)
		return fStatus = status_from_errno(err);
	int nofollow = traverse ? 0 : O_NOFOLLOW;
	int fd = -1;
	bool forAttrs = false;
	if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) {
		// O_NONBLOCK: the node may have become a FIFO since the stat.
		fd = open(path.c_str(), flags | nofollow | O_NONBLOCK | O_CLOEXEC);
		forAttrs = fd >= 0;
	}
	// This also catches a file or folder that the caller may not read: O_PATH needs no read
	// permission on the node itself. With O_NOFOLLOW it opens a link rather than failing.
	if (fd < 0)
		fd = open(path.c_str(), O_PATH | nofollow | O_CLOEXEC);
	if (fd < 0)
		return fStatus = status_from_errno(errno);
	Adopt(fd, traverse ? resolve_link(path) : path);
	// These two must follow Adopt, which sets them to the values for an ordinary open file.
	fFdForAttrs = forAttrs;
	fIsSymlink = !traverse && S_ISLNK(st.st_mode);
	return fStatus;
}

void BNode::Adopt(int fd, const std::string& path)
{
	// The second test keeps a descriptor that is adopted again from being closed.
	if (fFd >= 0 && fFd != fd)
		close(fFd);
	fFd = fd;
	fFdForAttrs = true;
	fIsSymlink = false;
	fPath = path;
	fStatus = B_OK;
	fAttrNames.clear();
	fAttrIndex = 0;
	fAttrsListed = false;
}

status_t BNode::GetStat(struct stat* st) const
{
	if (fStatus != B_OK)
		return fStatus;
	if (st == nullptr)
		return B_BAD_VALUE;
	return fstat(fFd, st) == 0 ? B_OK : status_from_errno(errno);
}

status_t BNode::GetNodeRef(node_ref* ref) const
{
	return get_node_ref(*this, fPath, ref);
}

status_t BNode::Sync()
{
	if (fStatus != B_OK)
		return fStatus;
	// fsync fails on an O_PATH descriptor, so such a node answers B_OK with nothing written out.
	if (!fFdForAttrs)
		return B_OK;
	return fsync(fFd) == 0 ? B_OK : status_from_errno(errno);
}

ssize_t BNode::ReadAttr(
	const char* name, type_code, off_t offset, void* buffer, size_t length) const
{
	if (fStatus != B_OK)
		return fStatus;
	if (name == nullptr || offset < 0 || (buffer == nullptr && length > 0))
		return B_BAD_VALUE;
	std::string blob;
	status_t status = attr_get(attr_target_of(*this), name, &blob);
	if (status != B_OK)
		return status;
	type_code stored;
	size_t dataOffset;
	attr_parse_blob(blob, &stored, &dataOffset);
	size_t dataSize = blob.size() - dataOffset;
	// This must come before the subtraction below, which is unsigned and would wrap. For a 10-byte
	// value, offset 8 and length 4 give min(4, 2) = 2 bytes, and offset 10 gives 0.
	if (uint64(offset) >= dataSize)
		return 0;
	size_t count = std::min(length, dataSize - size_t(offset));
	if (count > 0)
		memcpy(buffer, blob.data() + dataOffset + size_t(offset), count);
	return ssize_t(count);
}

// With "abcdef" stored, writing "XY" at offset 4 leaves "abcdXY"; at offset 8 it leaves "abcdef",
// two zero bytes and "XY". The given type replaces the stored one in either case.
ssize_t BNode::WriteAttr(
	const char* name, type_code type, off_t offset, const void* buffer, size_t length)
{
	if (fStatus != B_OK)
		return fStatus;
	// The limit on length lets it be returned as ssize_t, and the limit on offset bounds the zero
	// filling to 64 MiB.
	if (name == nullptr || offset < 0 || (buffer == nullptr && length > 0)
		|| length > size_t(SSIZE_MAX) || uint64(offset) > 64 * 1024 * 1024)
		return B_BAD_VALUE;
	AttrTarget target = attr_target_of(*this);
	std::string blob;
	if (offset == 0) {
		blob = attr_make_blob(type, buffer, length);
	} else {
		std::string old;
		std::string data;
		if (attr_get(target, name, &old) == B_OK) {
			type_code oldType;
			size_t dataOffset;
			attr_parse_blob(old, &oldType, &dataOffset);
			data = old.substr(dataOffset);
		}
		// resize does both jobs: it cuts a longer value at offset and pads a shorter one with
		// zeros.
		data.resize(size_t(offset), '\0');
		data.append(static_cast<const char*>(buffer), length);
		blob = attr_make_blob(type, data.data(), data.size());
	}
	status_t status = attr_set(target, name, blob);
	// Makes the next GetNextAttrName fetch the names again, as this write may have added one.
	fAttrsListed = false;
	return status == B_OK ? ssize_t(length) : status;
}

status_t BNode::RemoveAttr(const char* name)
{
	if (fStatus != B_OK)
		return fStatus;
	if (name == nullptr)
		return B_BAD_VALUE;
	fAttrsListed = false;
	return attr_remove(attr_target_of(*this), name);
}

status_t BNode::GetAttrInfo(const char* name, attr_info* info) const
{
	if (fStatus != B_OK)
		return fStatus;
	if (name == nullptr || info == nullptr)
		return B_BAD_VALUE;
	std::string blob;
	status_t status = attr_get(attr_target_of(*this), name, &blob);
	if (status != B_OK)
		return status;
	size_t dataOffset;
	attr_parse_blob(blob, &info->type, &dataOffset);
	// The size counts the data alone, without the type header.
	info->size = off_t(blob.size() - dataOffset);
	return B_OK;
}

status_t BNode::GetNextAttrName(char* buffer)
{
	if (fStatus != B_OK)
		return fStatus;
	if (buffer == nullptr)
		return B_BAD_VALUE;
	// The names are fetched once, on the first call, and then handed out from the vector by index.
	if (!fAttrsListed) {
		status_t status = attr_list(attr_target_of(*this), &fAttrNames);
		if (status != B_OK)
			return status;
		fAttrsListed = true;
	}
	if (fAttrIndex >= fAttrNames.size())
		return B_ENTRY_NOT_FOUND;
	const std::string& name = fAttrNames[fAttrIndex++];
	// A longer name is cut so that its NUL still fits in the buffer.
	size_t size = std::min(name.size(), size_t(B_ATTR_NAME_LENGTH - 1));
	memcpy(buffer, name.data(), size);
	buffer[size] = '\0';
	return B_OK;
}

status_t BNode::RewindAttrs()
{
	if (fStatus != B_OK)
		return fStatus;
	// Dropping the list as well as the index lets the next pass see names that were added since.
	fAttrNames.clear();
	fAttrIndex = 0;
	fAttrsListed = false;
	return B_OK;
}

status_t BNode::ReadAttrString(const char* name, BString* result) const
{
	if (fStatus != B_OK)
		return fStatus;
	if (name == nullptr || result == nullptr)
		return B_BAD_VALUE;
	std::string blob;
	status_t status = attr_get(attr_target_of(*this), name, &blob);
	if (status != B_OK)
		return status;
	type_code type;
	size_t dataOffset;
	attr_parse_blob(blob, &type, &dataOffset);
	const char* data = blob.data() + dataOffset;
	// The stored value need not end in a NUL, so the search stops at the end of the blob.
	size_t size = strnlen(data, blob.size() - dataOffset);
	result->SetTo(data, int32(std::min(size, size_t(INT32_MAX))));
	return B_OK;
}

status_t BNode::WriteAttrString(const char* name, const BString* data)
{
	if (data == nullptr)
		return B_BAD_VALUE;
	// The extra byte is the NUL: "abc" is stored as 4 bytes and an empty string as 1. WriteAttr
	// also does the checks of fStatus and name.
	ssize_t written = WriteAttr(name, B_STRING_TYPE, 0, data->String(), size_t(data->Length()) + 1);
	return written < 0 ? status_t(written) : B_OK;
}

status_t BNode::SetDesktopMimeType(const char* type)
{
	if (fStatus != B_OK)
		return fStatus;
	if (type == nullptr || *type == '\0')
		return B_BAD_VALUE;
	// Linux does not allow "user." attributes on symbolic links.
	if (fIsSymlink)
		return B_NOT_ALLOWED;
	constexpr const char kKey[] = "user.mime_type";
	// The value is stored without a NUL, so "text/plain" takes 10 bytes.
	size_t length = strlen(type);
	// fsetxattr fails on an O_PATH descriptor, so such a node is reached by its path, without
	// following a final link.
	int result = fFdForAttrs ? fsetxattr(fFd, kKey, type, length, 0)
							 : lsetxattr(fPath.c_str(), kKey, type, length, 0);
	if (result == 0)
		return B_OK;
	return errno == ENOTSUP ? B_UNSUPPORTED : status_from_errno(errno);
}
