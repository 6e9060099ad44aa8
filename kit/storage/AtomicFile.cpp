/*
 * Writes new contents to a temporary file in the target's folder and renames it over the target,
 * so that the target's name leads to the old contents or the complete new ones. SetTo resolves the
 * path and Begin opens the temporary; the write calls record their first failure in fWriteError,
 * and Commit does not rename if there is one. Without a successful Commit, Abort removes the
 * temporary. A separate sweep deletes old temporaries that were left behind.
 */
#include "AtomicFile.h"

#include "AttributeBackend.h"
#include "Directory.h"
#include "Entry.h"
#include "StoragePrivate.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zkit::storage;

namespace {

std::string temp_name()
{
	static std::atomic<uint64> counter{0};
	uint64 bits = 0;
	// Does not wait for the random pool. If it gives nothing, the process id in the upper half
	// keeps processes apart.
	if (getrandom(&bits, sizeof(bits), GRND_NONBLOCK) != ssize_t(sizeof(bits)))
		bits = uint64(getpid()) << 32;
	// The multiplier is odd, so different counter values give different products and names from
	// the fallback do not repeat within the process.
	bits ^= counter.fetch_add(1) * 0x9E3779B97F4A7C15ull;
	static const char kHex[] = "0123456789abcdef";
	std::string name(kTempPrefix);
	// Lowest four bits first: 0x1f gives "f1" and then fourteen zeros.
	for (int i = 0; i < 16; i++)
		name += kHex[(bits >> (4 * i)) & 15];
	return name;
}

constexpr size_t kTempHexDigits = 16;

// Must accept exactly what temp_name builds, since the sweep deletes by this test. A name with the
// prefix but other characters or another length is left alone.
bool is_temp_name(std::string_view name)
{
	std::string_view prefix(kTempPrefix);
	if (name.size() != prefix.size() + kTempHexDigits || name.substr(0, prefix.size()) != prefix)
		return false;
	for (char c : name.substr(prefix.size())) {
		if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
			return false;
	}
	return true;
}

// Strict: a file stamped exactly at before is not older.
bool is_older(const struct timespec& time, const struct timespec& before)
{
	return time.tv_sec < before.tv_sec
		|| (time.tv_sec == before.tv_sec && time.tv_nsec < before.tv_nsec);
}

} // namespace

BAtomicFile::BAtomicFile() = default;

BAtomicFile::BAtomicFile(const char* path, uint32 openMode)
{
	SetTo(path, openMode);
}

BAtomicFile::BAtomicFile(const BDirectory* dir, const char* name, uint32 openMode)
{
	SetTo(dir, name, openMode);
}

BAtomicFile::BAtomicFile(const entry_ref* ref, uint32 openMode)
{
	SetTo(ref, openMode);
}

BAtomicFile::~BAtomicFile()
{
	Abort();
}

status_t BAtomicFile::SetTo(const char* path, uint32 openMode)
{
	Unset();
	// The true follows symbolic links, so the rename replaces the file a link points to and not
	// the link. The other SetTo overloads do the same.
	BEntry entry(path, true);
	if (entry.InitCheck() != B_OK) {
		SetStatus(entry.InitCheck());
		return entry.InitCheck();
	}
	return Begin(entry.EntryPath(), openMode);
}

status_t BAtomicFile::SetTo(const BDirectory* dir, const char* name, uint32 openMode)
{
	Unset();
	BEntry entry(dir, name, true);
	if (entry.InitCheck() != B_OK) {
		SetStatus(entry.InitCheck());
		return entry.InitCheck();
	}
	return Begin(entry.EntryPath(), openMode);
}

status_t BAtomicFile::SetTo(const entry_ref* ref, uint32 openMode)
{
	Unset();
	BEntry entry(ref, true);
	if (entry.InitCheck() != B_OK) {
		SetStatus(entry.InitCheck());
		return entry.InitCheck();
	}
	return Begin(entry.EntryPath(), openMode);
}

void BAtomicFile::Unset()
{
	// Abort goes first: it needs fTemp, fCommitted and the open node, which the next lines reset.
	Abort();
	BFile::Unset();
	fTarget.clear();
	fWriteError = B_OK;
	fCommitted = false;
}

status_t BAtomicFile::Begin(const std::string& target, uint32 openMode)
{
	if ((openMode & O_ACCMODE) == O_RDONLY) {
		SetStatus(B_BAD_VALUE);
		return B_BAD_VALUE;
	}
	struct stat old;
	bool hasOld = stat_path(target, &old) == 0;
	if (hasOld && S_ISDIR(old.st_mode)) {
		SetStatus(B_IS_A_DIRECTORY);
		return B_IS_A_DIRECTORY;
	}
	std::string folder, leaf;
	split_path(target, &folder, &leaf);
	// Only the access mode of openMode is kept, as the temporary always starts empty.
	// B_FAIL_IF_EXISTS turns a name clash into an error, which the loop answers with a fresh name,
	// up to 16 times.
	uint32 mode = (openMode & O_ACCMODE) | B_CREATE_FILE | B_FAIL_IF_EXISTS;
	status_t status = B_FILE_EXISTS;
	std::string temp;
	for (int attempt = 0; attempt < 16 && status == B_FILE_EXISTS; attempt++) {
		// In the same folder because rename cannot cross file systems.
		temp = join_path(folder, temp_name());
		status = OpenFile(temp, mode);
	}
	if (status != B_OK)
		return status;
	// Set only once the file is ours, so that Abort cannot unlink a file that someone else
	// created.
	fTemp = temp;
	fTarget = target;
	// The rename puts a new inode in place, so permission bits and attributes of the old file have
	// to be carried over.
	if (hasOld) {
		fchmod(FileDescriptor(), old.st_mode & 07777);
		BNode oldNode(target.c_str());
		if (oldNode.InitCheck() == B_OK)
			attr_copy_all(attr_target_of(oldNode), attr_target_of(*this));
	}
	return B_OK;
}

// Does nothing without a temporary or after a commit, so it can be called repeatedly.
void BAtomicFile::Abort()
{
	if (!fTemp.empty() && !fCommitted) {
		unlink(fTemp.c_str());
		std::string folder, leaf;
		split_path(fTemp, &folder, &leaf);
		struct stat st;
		if (GetStat(&st) == B_OK)
			sidecar_node_removed(folder, st.st_ino);
	}
	fTemp.clear();
}

// Keeps the first error; later successful writes do not clear it. A result of 60 where 100 was
// expected is recorded as B_DEVICE_FULL.
void BAtomicFile::Failed(ssize_t result, size_t expected)
{
	if (fWriteError != B_OK)
		return;
	if (result < 0)
		fWriteError = status_t(result);
	else if (size_t(result) < expected)
		fWriteError = B_DEVICE_FULL; // a short write on a regular file
}

ssize_t BAtomicFile::Write(const void* buffer, size_t size)
{
	ssize_t result = BFile::Write(buffer, size);
	Failed(result, size);
	return result;
}

ssize_t BAtomicFile::WriteAt(off_t position, const void* buffer, size_t size)
{
	ssize_t result = BFile::WriteAt(position, buffer, size);
	Failed(result, size);
	return result;
}

status_t BAtomicFile::SetSize(off_t size)
{
	status_t result = BFile::SetSize(size);
	// Expecting 0 means that only a negative result counts as a failure.
	Failed(result, 0);
	return result;
}

status_t BAtomicFile::Commit()
{
	if (InitCheck() != B_OK)
		return InitCheck();
	if (fCommitted)
		return B_OK;
	status_t status = fWriteError;
	// The data must reach the disk before the rename, or a crash could leave the target's name on
	// incomplete contents.
	if (status == B_OK && fsync(FileDescriptor()) != 0)
		status = status_from_errno(errno);
	struct stat old;
	// Read before the rename, after which the old inode can no longer be looked up by this name.
	bool hasOld = stat_path(fTarget, &old) == 0;
	if (status == B_OK && rename(fTemp.c_str(), fTarget.c_str()) != 0)
		status = status_from_errno(errno);
	if (status != B_OK) {
		Abort();
		BFile::Unset();
		SetStatus(status);
		return status;
	}
	fCommitted = true;
	std::string folder, leaf;
	split_path(fTarget, &folder, &leaf);
	// With further hard links the old inode lives on, and so must its sidecar data.
	if (hasOld && old.st_nlink <= 1)
		sidecar_node_removed(folder, old.st_ino);
	// Make the rename itself durable.
	int dirFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	// Syncing the file does not cover its directory entry. A failure here does not change the
	// result, as the new file is already in place.
	if (dirFd >= 0) {
		fsync(dirFd);
		close(dirFd);
	}
	fTemp.clear();
	Adopt(FileDescriptor(), fTarget);
	return B_OK;
}

status_t write_file_atomically(const char* path, const void* data, size_t size)
{
	if (path == nullptr || (data == nullptr && size > 0))
		return B_BAD_VALUE;
	BAtomicFile file(path, B_WRITE_ONLY);
	if (file.InitCheck() != B_OK)
		return file.InitCheck();
	const char* bytes = static_cast<const char*>(data);
	size_t done = 0;
	while (done < size) {
		ssize_t put = file.Write(bytes + done, size - done);
		// Failed has recorded the error or the short write by now, so Commit below returns it and
		// leaves the target alone.
		if (put <= 0)
			break;
		done += size_t(put);
	}
	return file.Commit();
}

// Returns how many files were removed, here and below. Depth 0 looks at folder alone, 1 also at
// its direct subfolders. A folder that cannot be opened counts as 0.
int32 remove_stale_atomic_temporaries(
	const char* folder, const struct timespec& before, int32 depth)
{
	if (folder == nullptr || depth < 0)
		return 0;
	DIR* dir = opendir(folder);
	if (dir == nullptr)
		return 0;
	std::vector<std::string> subfolders;
	int32 removed = 0;
	while (dirent* entry = readdir(dir)) {
		std::string_view name(entry->d_name);
		if (name == "." || name == "..")
			continue;
		std::string path = join_path(folder, name);
		struct stat st;
		if (lstat_path(path, &st) != 0)
			continue;
		if (S_ISDIR(st.st_mode)) {
			// The attribute sidecar keeps temporaries of its own.
			if (!is_internal_name(name))
				subfolders.push_back(path);
			continue;
		}
		if (S_ISREG(st.st_mode) && is_temp_name(name) && is_older(st.st_mtim, before)
			&& unlink(path.c_str()) == 0) {
			// The link count was read before the unlink, so 1 means that the last name is now
			// gone.
			if (st.st_nlink <= 1)
				sidecar_node_removed(folder, st.st_ino);
			removed++;
		}
	}
	closedir(dir);
	// Descends only after closedir, so that one directory stream at most is open however deep the
	// tree is.
	if (depth > 0) {
		for (const std::string& sub : subfolders)
			removed += remove_stale_atomic_temporaries(sub.c_str(), before, depth - 1);
	}
	return removed;
}
