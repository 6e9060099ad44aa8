/*
 * Moves entries into the home Trash and answers questions about its folders. move_to_trash takes
 * the leaf of the path as the name and passes it to move_to_trash_as, which writes the info
 * record, renames the entry and then updates the sidecar and the folder table. The record comes
 * first because creating it exclusively reserves the name, and it is deleted again if a later step
 * fails.
 */
#include "Trash.h"

#include "AttributeBackend.h"
#include "FindDirectory.h"
#include "FolderTable.h"
#include "Path.h"
#include "StoragePrivate.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zkit::storage {

namespace {

std::string trash_root()
{
	BPath path;
	if (find_directory(B_TRASH_DIRECTORY, &path, false) != B_OK)
		return std::string();
	return path.Path();
}

// Escapes byte by byte: a space becomes "%20" and the two UTF-8 bytes C3 A9 become "%C3%A9", while
// slashes stay. The unsigned loop variable keeps the kHex index from going negative.
std::string url_escape(const std::string& path)
{
	static const char kHex[] = "0123456789ABCDEF";
	std::string out;
	for (unsigned char c : path) {
		bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
			|| c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
		if (plain) {
			out += char(c);
		} else {
			out += '%';
			out += kHex[c >> 4];
			out += kHex[c & 15];
		}
	}
	return out;
}

std::string deletion_date()
{
	time_t now = time(nullptr);
	struct tm local;
	localtime_r(&now, &local);
	char text[32];
	strftime(text, sizeof(text), "%Y-%m-%dT%H:%M:%S", &local);
	return text;
}

// Equal text settles it without touching the disk; otherwise device and inode are compared, so a
// path through a symbolic link matches too. A folder that cannot be queried counts as different.
bool same_folder(const std::string& a, const std::string& b)
{
	if (a == b)
		return true;
	struct stat sa, sb;
	return stat_path(a, &sa) == 0 && stat_path(b, &sb) == 0 && sa.st_dev == sb.st_dev
		&& sa.st_ino == sb.st_ino;
}

status_t write_record(int fd, const std::string& text)
{
	size_t done = 0;
	while (done < text.size()) {
		ssize_t put = write(fd, text.data() + done, text.size() - done);
		if (put < 0 && errno == EINTR)
			continue;
		if (put <= 0)
			return status_from_errno(put < 0 ? errno : EIO);
		done += size_t(put);
	}
	// The record is flushed before the caller renames the entry, so a trashed entry has its origin
	// on disk.
	return fsync(fd) == 0 ? B_OK : status_from_errno(errno);
}

} // namespace

bool is_trash_folder(const std::string& folder)
{
	std::string root = trash_root();
	if (root.empty())
		return false;
	return same_folder(folder, root) || same_folder(folder, root + "/files");
}

std::string trashed_path(const std::string& name)
{
	return trash_root() + "/files/" + name;
}

status_t move_to_trash_as(const std::string& path, const std::string& name)
{
	std::string full;
	if (!normalize_path(path, &full) || !is_valid_leaf(name))
		return B_BAD_VALUE;
	// The suffix takes 10 bytes, so a name may have at most 245: 245 + 10 = 255 is still below the
	// limit.
	std::string record = name + ".trashinfo";
	if (record.size() >= B_FILE_NAME_LENGTH)
		return B_NAME_TOO_LONG;
	// Read before the move, since the inode number and type are needed afterwards, when the old
	// path is gone.
	struct stat st;
	if (int err = lstat_path(full, &st); err != 0)
		return status_from_errno(err);
	BPath trash;
	status_t status = find_directory(B_TRASH_DIRECTORY, &trash, true);
	if (status != B_OK)
		return status;
	std::string root = trash.Path();
	// Refuses the Trash itself, anything inside it and any folder that contains it. The added
	// slash keeps a sibling such as "/t/Trash2" from matching "/t/Trash".
	if (full == root || full.compare(0, root.size() + 1, root + "/") == 0
		|| root.compare(0, full.size() + 1, full + "/") == 0)
		return B_NOT_ALLOWED;

	std::string infoPath = root + "/info/" + record;
	int fd = open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
	if (fd < 0)
		return status_from_errno(errno);
	status = write_record(
		fd, "[Trash Info]\nPath=" + url_escape(full) + "\nDeletionDate=" + deletion_date() + "\n");
	close(fd);
	std::string target = root + "/files/" + name;
	int err = status == B_OK ? rename_noreplace(full, target) : 0;
	if (status != B_OK || err != 0) {
		// Reached only after this call created the record, so another entry's record is never
		// deleted.
		unlink(infoPath.c_str());
		return status != B_OK ? status : status_from_errno(err);
	}
	std::string folder, leaf;
	split_path(full, &folder, &leaf);
	// Renaming keeps the inode number, so the sidecar record can be found by it in the old folder.
	sidecar_node_moved(folder, root + "/files", st.st_ino);
	if (S_ISDIR(st.st_mode))
		FolderTable::Default().Moved(full, target);
	return B_OK;
}

} // namespace zkit::storage

status_t move_to_trash(const char* path)
{
	if (path == nullptr)
		return B_BAD_VALUE;
	std::string full;
	// Normalizing first turns "/a/b/" into "/a/b", so the leaf is "b" and not empty.
	if (!zkit::storage::normalize_path(path, &full) || full == "/")
		return B_BAD_VALUE;
	std::string folder, leaf;
	zkit::storage::split_path(full, &folder, &leaf);
	return zkit::storage::move_to_trash_as(full, leaf);
}
