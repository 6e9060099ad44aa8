/*
 * Keeps a node's attributes in one record file, named after the inode number, in a sidecar folder
 * beside the node. Get and List turn the target into a NodeId, load the whole record and search it
 * without a lock. Set and Remove load it under WriteLock, change it in memory and hand it to
 * Store, which swaps the file. Encode and Decode fix the byte format; the birth time saved there
 * lets Load reject a record left by an earlier owner of the inode number. The remaining calls keep
 * record files in step as nodes and folders come, move and go.
 */
#include "SidecarStore.h"

#include "AttributeBackend.h"
#include "StoragePrivate.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zkit::storage {

namespace {

constexpr char kMagic[4] = {'Z', 'K', 'A', '1'};
// A record is a handful of short values; anything bigger is damage.
constexpr size_t kMaxRecordSize = 16 * 1024 * 1024;

// Allocated once and never deleted, so the mutex outlives static destruction and a writer running
// late in process exit can still lock it.
std::mutex& writer_lock()
{
	static std::mutex* lock = new std::mutex;
	return *lock;
}

std::string store_folder(const std::string& folder)
{
	return join_path(folder, kSidecarFolderName);
}

std::string record_name(ino_t node)
{
	return std::to_string(uint64(node));
}

// Puts the low byte first whatever the machine's byte order: 0x01020304 is stored as 04 03 02 01,
// which get32 reverses.
void put32(std::string* out, uint32 value)
{
	for (int i = 0; i < 4; i++)
		out->push_back(char((value >> (8 * i)) & 0xff));
}

void put64(std::string* out, uint64 value)
{
	put32(out, uint32(value));
	put32(out, uint32(value >> 32));
}

// Needs *pos <= in.size(), or the unsigned subtraction would wrap. *pos moves on only when four
// bytes were present.
bool get32(const std::string& in, size_t* pos, uint32* value)
{
	if (in.size() - *pos < 4)
		return false;
	*value = 0;
	// The uint8 cast keeps a byte of 0x80 or more from being sign-extended where char is signed,
	// which would set all the higher bits.
	for (int i = 0; i < 4; i++)
		*value |= uint32(uint8(in[*pos + i])) << (8 * i);
	*pos += 4;
	return true;
}

bool read_all(int fd, std::string* out)
{
	char buffer[8192];
	for (;;) {
		ssize_t got = read(fd, buffer, sizeof(buffer));
		if (got < 0 && errno == EINTR)
			continue;
		if (got < 0)
			return false;
		if (got == 0)
			return true;
		out->append(buffer, size_t(got));
		// Checked after each chunk, so reading an oversized file stops at most 8192 bytes past the
		// limit.
		if (out->size() > kMaxRecordSize)
			return false;
	}
}

// A single write may take only part of the data, so the loop resumes at done until all of it is
// out.
bool write_all(int fd, const std::string& data)
{
	size_t done = 0;
	while (done < data.size()) {
		ssize_t put = write(fd, data.data() + done, data.size() - done);
		if (put < 0 && errno == EINTR)
			continue;
		if (put <= 0)
			return false;
		done += size_t(put);
	}
	return true;
}

// Holds the in-process writer mutex and an flock on the sidecar folder.
class WriteLock {
public:
	// With create false, a missing sidecar folder ends in a failed Status instead of a new folder.
	// Callers must check Status before they use Fd.
	WriteLock(const std::string& folder, bool create) : fGuard(writer_lock())
	{
		std::string store = store_folder(folder);
		if (create && mkdir(store.c_str(), 0777) != 0 && errno != EEXIST) {
			fStatus = status_from_errno(errno);
			return;
		}
		// Close-on-exec matters for the lock: a copy inherited by a started program would keep the
		// flock held after this object closes its own descriptor.
		fFd = open(store.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
		if (fFd < 0) {
			fStatus = status_from_errno(errno);
			return;
		}
		while (flock(fFd, LOCK_EX) != 0 && errno == EINTR) {
		}
		fStatus = B_OK;
	}
	~WriteLock()
	{
		if (fFd >= 0)
			close(fFd); // releases the flock
	}
	status_t Status() const { return fStatus; }
	int Fd() const { return fFd; }

private:
	// Taken before the folder is opened and released last: the destructor body closes the
	// descriptor, and only then are the members destroyed.
	std::lock_guard<std::mutex> fGuard;
	int fFd = -1;
	status_t fStatus = B_ERROR;
};

} // namespace

// The folder and inode number give the path of the record; the birth time tells whether the record
// still belongs to this node. A birth time of 0 seconds and 0 nanoseconds stands for unknown.
struct SidecarStore::NodeId {
	std::string folder;
	ino_t node = 0;
	int64 birthSeconds = 0;
	uint32 birthNanos = 0;
};

// Layout: magic (4 bytes), birth seconds (8), birth nanoseconds (4), entry count (4), then for
// each entry the name size (4), name, blob size (4) and blob. One entry "a" with a 3-byte blob
// takes 20 + 4 + 1 + 4 + 3 = 32 bytes. Any change here needs the same change in Decode.
std::string SidecarStore::Encode(const Record& record, int64 birthSeconds, uint32 birthNanos)
{
	std::string out(kMagic, sizeof(kMagic));
	put64(&out, uint64(birthSeconds));
	put32(&out, birthNanos);
	put32(&out, uint32(record.size()));
	for (const auto& [name, blob] : record) {
		put32(&out, uint32(name.size()));
		out += name;
		put32(&out, uint32(blob.size()));
		out += blob;
	}
	return out;
}

// Answers true only when the bytes are used up exactly by the announced entries. The birth time
// may already be written when false is returned, so callers must not use it then.
bool SidecarStore::Decode(
	const std::string& bytes, Record* record, int64* birthSeconds, uint32* birthNanos)
{
	record->clear();
	if (bytes.size() < 4 || memcmp(bytes.data(), kMagic, 4) != 0)
		return false;
	size_t pos = 4;
	uint32 low, high, nanos, count;
	if (!get32(bytes, &pos, &low) || !get32(bytes, &pos, &high) || !get32(bytes, &pos, &nanos)
		|| !get32(bytes, &pos, &count))
		return false;
	*birthSeconds = int64(uint64(low) | (uint64(high) << 32));
	*birthNanos = nanos;
	// A damaged record yields nothing, not the entries before the damage.
	auto refuse = [record] {
		record->clear();
		return false;
	};
	for (uint32 i = 0; i < count; i++) {
		uint32 nameSize, blobSize;
		// Sizes are compared with the bytes left, not added to pos, so a huge size from a damaged
		// file cannot overflow. An inflated count is harmless for the same reason: the loop ends
		// at the first entry that is not there.
		if (!get32(bytes, &pos, &nameSize) || nameSize == 0 || nameSize > bytes.size() - pos)
			return refuse();
		std::string name = bytes.substr(pos, nameSize);
		pos += nameSize;
		if (!get32(bytes, &pos, &blobSize) || blobSize > bytes.size() - pos)
			return refuse();
		record->emplace_back(std::move(name), bytes.substr(pos, blobSize));
		pos += blobSize;
	}
	// Bytes after the last entry mean that the count or a size is wrong, so the whole record is
	// refused.
	if (pos != bytes.size())
		return refuse();
	return true;
}

status_t SidecarStore::Identify(const AttrTarget& target, NodeId* id)
{
	struct statx sx;
	// An open descriptor names the node even if its path has changed since; without one the path
	// is used, and a symbolic link is then identified as itself. The folder comes from the path in
	// both cases.
	int result = target.fd >= 0
		? statx(target.fd, "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &sx)
		: statx(AT_FDCWD, target.path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_BTIME, &sx);
	if (result != 0)
		return status_from_errno(errno);
	std::string leaf;
	split_path(target.path, &id->folder, &leaf);
	id->node = ino_t(sx.stx_ino);
	// File systems that do not report a birth time leave both fields at 0, which Load takes as
	// unknown.
	if (sx.stx_mask & STATX_BTIME) {
		id->birthSeconds = sx.stx_btime.tv_sec;
		id->birthNanos = sx.stx_btime.tv_nsec;
	}
	return B_OK;
}

status_t SidecarStore::Load(const NodeId& id, Record* record)
{
	record->clear();
	std::string path = join_path(store_folder(id.folder), record_name(id.node));
	int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
	// No record file or no sidecar folder is the normal state of a node without attributes, so it
	// gives an empty record and B_OK.
	if (fd < 0)
		return errno == ENOENT || errno == ENOTDIR ? B_OK : status_from_errno(errno);
	std::string bytes;
	bool complete = read_all(fd, &bytes);
	close(fd);
	int64 seconds = 0;
	uint32 nanos = 0;
	// A damaged or oversized record counts as empty rather than as an error, so Set can still
	// replace it with a good one.
	if (!complete || !Decode(bytes, record, &seconds, &nanos)) {
		record->clear();
		return B_OK;
	}
	// The stamps are compared only if both sides have one. Stored 100/5 against a node born at
	// 200/0 clears the record; stored 0/0 is accepted for any node.
	bool stampsKnown = (seconds != 0 || nanos != 0) && (id.birthSeconds != 0 || id.birthNanos != 0);
	if (stampsKnown && (seconds != id.birthSeconds || nanos != id.birthNanos))
		record->clear(); // the inode was reused by another file
	return B_OK;
}

status_t SidecarStore::Store(const NodeId& id, const Record& record, int storeFd)
{
	std::string name = record_name(id.node);
	// Removing the last attribute ends here: the file is deleted instead of keeping a record with
	// no entries, and a file already gone is no error.
	if (record.empty()) {
		if (unlinkat(storeFd, name.c_str(), 0) != 0 && errno != ENOENT)
			return status_from_errno(errno);
		return B_OK;
	}
	// Process id and counter make the temporary name unique among running writers, as in
	// "123.tmp-4567-0", and O_EXCL refuses one that exists. It lies in the same folder as the
	// record, so the rename stays within one file system.
	static std::atomic<uint32> counter{0};
	std::string temp =
		name + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(counter.fetch_add(1));
	int fd = openat(storeFd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
	if (fd < 0)
		return status_from_errno(errno);
	bool written = write_all(fd, Encode(record, id.birthSeconds, id.birthNanos));
	// errno is saved at once because close and unlinkat may overwrite it. If no error code was
	// set, the final return falls back to B_IO_ERROR.
	int err = written ? 0 : errno;
	if (close(fd) != 0 && written) {
		written = false;
		err = errno;
	}
	if (written && renameat(storeFd, temp.c_str(), storeFd, name.c_str()) == 0)
		return B_OK;
	if (written)
		err = errno;
	unlinkat(storeFd, temp.c_str(), 0);
	return err != 0 ? status_from_errno(err) : B_IO_ERROR;
}

status_t SidecarStore::Get(const AttrTarget& target, const std::string& name, std::string* blob)
{
	NodeId id;
	Record record;
	status_t status = Identify(target, &id);
	if (status == B_OK)
		status = Load(id, &record);
	if (status != B_OK)
		return status;
	for (const auto& [key, value] : record) {
		if (key == name) {
			*blob = value;
			return B_OK;
		}
	}
	return B_ENTRY_NOT_FOUND;
}

status_t SidecarStore::Set(
	const AttrTarget& target, const std::string& name, const std::string& blob)
{
	NodeId id;
	status_t status = Identify(target, &id);
	if (status != B_OK)
		return status;
	// Serialise the read-modify-write with other writers of this folder.
	WriteLock lock(id.folder, true);
	if (lock.Status() != B_OK)
		return lock.Status();
	Record record;
	// Loaded only once the lock is held: a record read earlier could lack another writer's new
	// entry, and Store would then drop it.
	if ((status = Load(id, &record)) != B_OK)
		return status;
	bool replaced = false;
	for (auto& [key, value] : record) {
		if (key == name) {
			value = blob;
			replaced = true;
		}
	}
	if (!replaced)
		record.emplace_back(name, blob);
	return Store(id, record, lock.Fd());
}

status_t SidecarStore::Remove(const AttrTarget& target, const std::string& name)
{
	NodeId id;
	status_t status = Identify(target, &id);
	if (status != B_OK)
		return status;
	// Without a sidecar folder there is nothing to remove, so none is created just to be locked.
	WriteLock lock(id.folder, false);
	if (lock.Status() != B_OK)
		return B_ENTRY_NOT_FOUND;
	Record record;
	if ((status = Load(id, &record)) != B_OK)
		return status;
	for (auto it = record.begin(); it != record.end(); ++it) {
		if (it->first == name) {
			record.erase(it);
			return Store(id, record, lock.Fd());
		}
	}
	return B_ENTRY_NOT_FOUND;
}

status_t SidecarStore::List(const AttrTarget& target, std::vector<std::string>* names)
{
	NodeId id;
	Record record;
	status_t status = Identify(target, &id);
	if (status == B_OK)
		status = Load(id, &record);
	// Cleared on failure too, so the caller never keeps names from an earlier call.
	names->clear();
	for (const auto& entry : record)
		names->push_back(entry.first);
	return status;
}

// Deletes any record left under this inode number, so a new node does not inherit old attributes
// even where birth times are unknown.
void SidecarStore::NodeCreated(const std::string& folder, ino_t node)
{
	std::string path = join_path(store_folder(folder), record_name(node));
	unlink(path.c_str());
}

void SidecarStore::NodeRemoved(const std::string& folder, ino_t node)
{
	NodeCreated(folder, node);
}

void SidecarStore::NodeMoved(const std::string& fromFolder, const std::string& toFolder, ino_t node)
{
	if (fromFolder == toFolder)
		return;
	std::string from = join_path(store_folder(fromFolder), record_name(node));
	// A node without a record stops here, before mkdir, so moving it leaves no empty sidecar
	// folder in the target.
	struct stat st;
	if (lstat_path(from, &st) != 0)
		return;
	std::string store = store_folder(toFolder);
	if (mkdir(store.c_str(), 0777) != 0 && errno != EEXIST)
		return;
	rename(from.c_str(), join_path(store, record_name(node)).c_str());
}

// Empties a folder of the kit's own files, but only if they are all it holds. One foreign entry
// makes it return before anything is deleted, which is why the names are collected first and
// unlinked after the scan.
void SidecarStore::RemoveStore(const std::string& folder)
{
	DIR* dir = opendir(folder.c_str());
	if (dir == nullptr)
		return;
	bool onlyOurs = true;
	std::vector<std::string> leftovers;
	while (dirent* entry = readdir(dir)) {
		std::string_view name(entry->d_name);
		if (name == "." || name == ".." || name == kSidecarFolderName)
			continue;
		if (name.substr(0, strlen(kTempPrefix)) == kTempPrefix)
			leftovers.emplace_back(name);
		else
			onlyOurs = false;
	}
	closedir(dir);
	if (!onlyOurs)
		return;
	for (const std::string& name : leftovers)
		unlink(join_path(folder, name).c_str());
	std::string store = store_folder(folder);
	if (DIR* records = opendir(store.c_str())) {
		while (dirent* entry = readdir(records)) {
			std::string_view name(entry->d_name);
			if (name != "." && name != "..")
				unlink(join_path(store, name).c_str());
		}
		closedir(records);
	}
	rmdir(store.c_str());
}

} // namespace zkit::storage
