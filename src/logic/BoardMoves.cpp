#include "BoardMoves.h"

#include "BoardAddress.h"
#include "BoardMenuParser.h"
#include "PathSafety.h"
#include "Util.h"
#include "setting.h"

#include <AtomicFile.h>
#include <Directory.h>
#include <Entry.h>
#include <File.h>

#include <cstring>
#include <map>
#include <sstream>

namespace {

constexpr char kJournalName[] = "BoardMoves";

struct SplitUri {
	std::string host; // lower case: host names are compared without case
	std::string dir;
};

// The scheme is no part of where a board is: http and https of one host
// are the same server.
bool Split(const std::string& address, SplitUri* out)
{
	std::string uri = WithoutScheme(address.c_str());
	size_t slash = uri.find('/');
	if (slash == std::string::npos || slash == 0 || slash + 1 >= uri.size())
		return false;
	out->host = uri.substr(0, slash);
	for (char& c : out->host) {
		if (c >= 'A' && c <= 'Z')
			c = char(c - 'A' + 'a');
	}
	out->dir = uri.substr(slash + 1);
	return true;
}

std::map<std::string, int> CountDirs(
	const std::vector<std::string>& uris, std::map<std::string, std::string>* hostOf)
{
	std::map<std::string, int> counts;
	for (const std::string& uri : uris) {
		SplitUri split;
		if (!Split(uri, &split))
			continue;
		counts[split.dir]++;
		(*hostOf)[split.dir] = uri;
	}
	return counts;
}

BString JournalPath()
{
	BString folder = SettingPath();
	if (folder.IsEmpty())
		return folder;
	return folder << kJournalName;
}

BString CachePath(const BString& uri)
{
	BString path = SettingPath();
	path << kCACHE_DIR_NAME << "/" << WithoutScheme(uri.String());
	// No final '/': the path names the folder itself for a rename.
	while (path.Length() > 0 && path[path.Length() - 1] == '/')
		path.Truncate(path.Length() - 1);
	return path;
}

bool IsEmptyFolder(const char* path)
{
	BDirectory folder(path);
	return folder.InitCheck() == B_OK && folder.CountEntries() == 0;
}

// The old folder's entries that the new one lacks go over one by one; the
// old folder keeps what both hold, and goes only when nothing is left.
status_t MergeInto(const BString& from, const BString& to, const EntryRename& rename)
{
	BDirectory source(from.String());
	if (source.InitCheck() != B_OK)
		return source.InitCheck();
	std::vector<std::string> names;
	BEntry entry;
	while (source.GetNextEntry(&entry) == B_OK) {
		char name[B_FILE_NAME_LENGTH];
		if (entry.GetName(name) == B_OK)
			names.push_back(name);
	}
	status_t result = B_OK;
	for (const std::string& name : names) {
		BString target(to);
		target << "/" << name.c_str();
		if (BEntry(target.String()).Exists())
			continue;
		BString origin(from);
		origin << "/" << name.c_str();
		if (status_t status = rename(origin.String(), target.String()); status != B_OK)
			result = status;
	}
	if (result == B_OK && IsEmptyFolder(from.String()))
		BEntry(from.String()).Remove();
	return result;
}

status_t ApplyOne(const BoardMove& move, const EntryRename& rename)
{
	BString from = CachePath(move.from);
	BString to = CachePath(move.to);
	BEntry old(from.String());
	if (!old.Exists() || !old.IsDirectory())
		return B_OK;
	// The new host's folder may not exist yet.
	BString parent(to);
	parent.Truncate(parent.FindLast('/'));
	create_directory(parent.String(), 0777);

	BEntry target(to.String());
	if (target.Exists()) {
		if (!target.IsDirectory())
			return B_FILE_EXISTS;
		// Opening the board at its new host before the move made an
		// empty folder there: it holds nothing to keep.
		if (IsEmptyFolder(to.String()))
			target.Remove();
		else
			return MergeInto(from, to, rename);
	}
	status_t status = rename(from.String(), to.String());
	// The old host's folder goes when its last board has left it.
	BString oldHost(from);
	oldHost.Truncate(oldHost.FindLast('/'));
	if (status == B_OK && IsEmptyFolder(oldHost.String()))
		BEntry(oldHost.String()).Remove();
	return status;
}

} // namespace

std::vector<BoardMove> FindBoardMoves(
	const std::vector<std::string>& before, const std::vector<std::string>& after)
{
	std::map<std::string, std::string> oldUri;
	std::map<std::string, std::string> newUri;
	std::map<std::string, int> oldCount = CountDirs(before, &oldUri);
	std::map<std::string, int> newCount = CountDirs(after, &newUri);
	std::vector<BoardMove> moves;
	for (const auto& [dir, count] : oldCount) {
		auto found = newCount.find(dir);
		if (count != 1 || found == newCount.end() || found->second != 1)
			continue;
		const std::string& from = oldUri[dir];
		const std::string& to = newUri[dir];
		SplitUri a, b;
		Split(from, &a);
		Split(to, &b);
		// One listing per side: the old URI is gone and the new one is new.
		if (a.host == b.host || !IsSafeBoardUri(from.c_str()) || !IsSafeBoardUri(to.c_str()))
			continue;
		moves.push_back({BString(from.c_str()), BString(to.c_str())});
	}
	return moves;
}

std::vector<BoardMove> ReadBoardMoves()
{
	std::vector<BoardMove> moves;
	BString path = JournalPath();
	BFile file(path.String(), B_READ_ONLY);
	off_t size = 0;
	if (file.InitCheck() != B_OK || file.GetSize(&size) != B_OK || size <= 0
		|| size > 4 * 1024 * 1024) {
		return moves;
	}
	std::string text(size_t(size), '\0');
	if (file.ReadAt(0, text.data(), text.size()) != ssize_t(text.size()))
		return moves;
	std::istringstream lines(text);
	std::string line;
	while (std::getline(lines, line)) {
		size_t space = line.find(' ');
		if (space == std::string::npos)
			continue;
		std::string from = line.substr(0, space);
		std::string to = line.substr(space + 1);
		if (!from.ends_with('/') || !to.ends_with('/') || !IsSafeBoardUri(from.c_str())
			|| !IsSafeBoardUri(to.c_str()) || !IsSafeRelativePath(WithoutScheme(from.c_str()))
			|| !IsSafeRelativePath(WithoutScheme(to.c_str()))) {
			continue;
		}
		moves.push_back({BString(from.c_str()), BString(to.c_str())});
	}
	return moves;
}

status_t RecordBoardMoves(const std::vector<BoardMove>& moves)
{
	std::vector<BoardMove> journal = ReadBoardMoves();
	bool changed = false;
	for (const BoardMove& move : moves) {
		// A move already the journal's last word on that board is known.
		if (SameBoardAddress(ResolveMovedLocation(move.from.String()).String(), move.to.String()))
			continue;
		journal.push_back(move);
		changed = true;
	}
	if (!changed)
		return B_OK;
	std::string text;
	for (const BoardMove& move : journal)
		text.append(move.from.String()).append(" ").append(move.to.String()).append("\n");
	BString path = JournalPath();
	if (path.IsEmpty())
		return B_ENTRY_NOT_FOUND;
	BAtomicFile file(path.String(), B_WRITE_ONLY | B_CREATE_FILE | B_ERASE_FILE);
	if (file.InitCheck() != B_OK)
		return file.InitCheck();
	if (file.Write(text.data(), text.size()) != ssize_t(text.size()))
		return B_IO_ERROR;
	return file.Commit();
}

status_t RenameEntry(const char* from, const char* to)
{
	BEntry entry(from);
	if (entry.InitCheck() != B_OK)
		return entry.InitCheck();
	return entry.Rename(to, false);
}

status_t ApplyBoardMoves(const EntryRename& rename)
{
	if (SettingPath().IsEmpty())
		return B_ENTRY_NOT_FOUND;
	status_t result = B_OK;
	for (const BoardMove& move : ReadBoardMoves()) {
		if (status_t status = ApplyOne(move, rename); status != B_OK)
			result = status;
	}
	return result;
}

BString ResolveMovedLocation(const char* location)
{
	if (location == nullptr)
		return BString();
	const char* slash = strrchr(location, '/');
	if (slash == nullptr)
		return BString(location);
	BString board(location, int32(slash - location) + 1);
	// In journal order, so a board that moved twice (or back) ends where
	// it is now.
	bool moved = false;
	for (const BoardMove& move : ReadBoardMoves()) {
		if (SameBoardAddress(board.String(), move.from.String())) {
			board = move.to;
			moved = true;
		}
	}
	if (!moved)
		return BString(location);
	return board << (slash + 1);
}

namespace {

class UriCollector : public BoardMenuSink {
public:
	bool CategoryStarted(const char*) override { return true; }
	bool BoardFound(std::string_view, std::string_view uri) override
	{
		fUris.emplace_back(uri);
		return true;
	}
	std::vector<std::string> fUris;
};

} // namespace

std::vector<std::string> CollectBoardUris(const std::function<void(BoardMenuSink& sink)>& parse)
{
	UriCollector collector;
	parse(collector);
	return collector.fUris;
}
