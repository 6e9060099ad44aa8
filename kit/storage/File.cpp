/*
 * Opens regular files and moves their bytes through one descriptor that the BNode base owns. Every
 * SetTo drops the old file first, works out a path and ends in OpenFile, which opens it, checks
 * its type and hands the descriptor to BNode. The read, write and seek methods begin with
 * InitCheck, so after a failed SetTo they answer its stored status. fMode keeps the open flags for
 * IsReadable and IsWritable.
 */
#include "File.h"

#include "AttributeBackend.h"
#include "Directory.h"
#include "Entry.h"
#include "StoragePrivate.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zkit::storage;

namespace {

constexpr uint32 kKnownFlags = O_ACCMODE | O_CREAT | O_EXCL | O_TRUNC | O_APPEND;

// O_NONBLOCK: opening a FIFO must not hang; it is refused below, and the
// flag is cleared again for the regular file.
int open_retrying(const char* path, int flags)
{
	int fd;
	do {
		fd = open(path, flags | O_CLOEXEC | O_NONBLOCK, 0666);
	} while (fd < 0 && errno == EINTR);
	return fd;
}

} // namespace

BFile::BFile() = default;

// A constructor cannot return SetTo's status; InitCheck gives it afterwards.
BFile::BFile(const char* path, uint32 openMode)
{
	SetTo(path, openMode);
}

BFile::BFile(const BDirectory* dir, const char* path, uint32 openMode)
{
	SetTo(dir, path, openMode);
}

BFile::BFile(const entry_ref* ref, uint32 openMode)
{
	SetTo(ref, openMode);
}

BFile::BFile(const BEntry* entry, uint32 openMode)
{
	SetTo(entry, openMode);
}

BFile::~BFile() = default;

status_t BFile::SetTo(const char* path, uint32 openMode)
{
	Unset();
	std::string full;
	if (path == nullptr || !normalize_path(path, &full)) {
		SetStatus(B_BAD_VALUE);
		return B_BAD_VALUE;
	}
	return OpenFile(full, openMode);
}

status_t BFile::SetTo(const BDirectory* dir, const char* path, uint32 openMode)
{
	Unset();
	std::string full;
	if (dir == nullptr || path == nullptr || dir->InitCheck() != B_OK
		|| !normalize_path(path_below(dir->NodePath(), path), &full)) {
		SetStatus(B_BAD_VALUE);
		return B_BAD_VALUE;
	}
	return OpenFile(full, openMode);
}

status_t BFile::SetTo(const entry_ref* ref, uint32 openMode)
{
	Unset();
	std::string full;
	status_t status = path_for_ref(ref, &full);
	if (status != B_OK) {
		SetStatus(status);
		return status;
	}
	return OpenFile(full, openMode);
}

// An existing file is opened through a final link, so an entry that names a link gives its target,
// whereas BNode's SetTo for an entry opens the link itself.
status_t BFile::SetTo(const BEntry* entry, uint32 openMode)
{
	Unset();
	if (entry == nullptr || entry->InitCheck() != B_OK) {
		SetStatus(B_BAD_VALUE);
		return B_BAD_VALUE;
	}
	return OpenFile(entry->EntryPath(), openMode);
}

void BFile::Unset()
{
	BNode::Unset();
	fMode = 0;
}

status_t BFile::OpenFile(const std::string& path, uint32 openMode)
{
	int flags = int(openMode & kKnownFlags);
	// POSIX leaves O_EXCL without O_CREAT undefined, so the bit is cleared.
	if (!(flags & O_CREAT))
		flags &= ~O_EXCL;
	int fd;
	bool created = false;
	if ((flags & O_CREAT) && !(flags & O_EXCL)) {
		// Find out whether the file is new, so a sidecar record left by a
		// deleted file with the same inode number can be dropped.
		for (int attempt = 0;; attempt++) {
			// Success with O_EXCL proves that this call made the file. EEXIST leads to a plain
			// open of what is there; if that answers ENOENT, the file went away in between and
			// another round starts, five at most.
			fd = open_retrying(path.c_str(), flags | O_EXCL);
			if (fd >= 0) {
				created = true;
				break;
			}
			if (errno != EEXIST || attempt == 4)
				break;
			fd = open_retrying(path.c_str(), flags & ~O_CREAT);
			if (fd >= 0 || errno != ENOENT)
				break;
		}
	} else {
		fd = open_retrying(path.c_str(), flags);
		created = fd >= 0 && (flags & O_EXCL);
	}
	if (fd < 0) {
		status_t status = status_from_errno(errno);
		SetStatus(status);
		return status;
	}
	struct stat st;
	// The type comes from the open descriptor, so a name replaced in the meantime cannot change
	// the answer.
	if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
		status_t status = S_ISDIR(st.st_mode) ? B_IS_A_DIRECTORY : B_BAD_VALUE;
		close(fd);
		SetStatus(status);
		return status;
	}
	fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
	if (created) {
		// O_EXCL does not follow a final link, so the folder in path is the one that holds the new
		// inode.
		std::string folder, leaf;
		split_path(path, &folder, &leaf);
		sidecar_node_created(folder, st.st_ino);
	}
	Adopt(fd, resolve_link(path));
	fMode = uint32(flags);
	return B_OK;
}

// The access mode is a value, not a set of bits: on Linux O_RDONLY is 0, O_WRONLY 1 and O_RDWR 2,
// so 2 passes both this test and IsWritable's. An unset file also has fMode 0, hence the
// InitCheck.
bool BFile::IsReadable() const
{
	return InitCheck() == B_OK && (fMode & O_ACCMODE) != O_WRONLY;
}

bool BFile::IsWritable() const
{
	return InitCheck() == B_OK && (fMode & O_ACCMODE) != O_RDONLY;
}

ssize_t BFile::Read(void* buffer, size_t size)
{
	if (InitCheck() != B_OK)
		return InitCheck();
	ssize_t got;
	// EINTR is reported only when no byte was transferred, so repeating loses nothing. The count
	// may be below size, and 0 means the end of the file.
	do {
		got = read(FileDescriptor(), buffer, size);
	} while (got < 0 && errno == EINTR);
	return got < 0 ? status_from_errno(errno) : got;
}

ssize_t BFile::Write(const void* buffer, size_t size)
{
	if (InitCheck() != B_OK)
		return InitCheck();
	ssize_t put;
	do {
		put = write(FileDescriptor(), buffer, size);
	} while (put < 0 && errno == EINTR);
	return put < 0 ? status_from_errno(errno) : put;
}

// pread takes its own position and leaves the one that Read, Write and Seek share where it was.
ssize_t BFile::ReadAt(off_t position, void* buffer, size_t size)
{
	if (InitCheck() != B_OK)
		return InitCheck();
	if (position < 0)
		return B_BAD_VALUE;
	ssize_t got;
	do {
		got = pread(FileDescriptor(), buffer, size, position);
	} while (got < 0 && errno == EINTR);
	return got < 0 ? status_from_errno(errno) : got;
}

ssize_t BFile::WriteAt(off_t position, const void* buffer, size_t size)
{
	if (InitCheck() != B_OK)
		return InitCheck();
	if (position < 0)
		return B_BAD_VALUE;
	ssize_t put;
	do {
		put = pwrite(FileDescriptor(), buffer, size, position);
	} while (put < 0 && errno == EINTR);
	return put < 0 ? status_from_errno(errno) : put;
}

off_t BFile::Seek(off_t position, uint32 seekMode)
{
	if (InitCheck() != B_OK)
		return InitCheck();
	if (seekMode != SEEK_SET && seekMode != SEEK_CUR && seekMode != SEEK_END)
		return B_BAD_VALUE;
	off_t result = lseek(FileDescriptor(), position, int(seekMode));
	return result < 0 ? status_from_errno(errno) : result;
}

off_t BFile::Position() const
{
	if (InitCheck() != B_OK)
		return InitCheck();
	off_t result = lseek(FileDescriptor(), 0, SEEK_CUR);
	return result < 0 ? status_from_errno(errno) : result;
}

// Growing the file adds zero bytes. The position does not move, so after shrinking it may lie past
// the end.
status_t BFile::SetSize(off_t size)
{
	if (InitCheck() != B_OK)
		return InitCheck();
	if (size < 0)
		return B_BAD_VALUE;
	int result;
	do {
		result = ftruncate(FileDescriptor(), size);
	} while (result != 0 && errno == EINTR);
	return result == 0 ? B_OK : status_from_errno(errno);
}

status_t BFile::GetSize(off_t* size) const
{
	if (InitCheck() != B_OK)
		return InitCheck();
	if (size == nullptr)
		return B_BAD_VALUE;
	struct stat st;
	if (fstat(FileDescriptor(), &st) != 0)
		return status_from_errno(errno);
	*size = st.st_size;
	return B_OK;
}
