#pragma once
// Boards that moved to another server: a newer menu of one service lists a
// board directory under another host than the menu before it did. The
// board's cache folder follows it, and addresses of the old host (bookmark
// files, the last board of a session) keep reaching it at its new host.
//
// Every move found is first written to the move journal ("BoardMoves" in
// the settings folder, one "FROM TO" line each, oldest first), then the
// cache folders are moved. A move cut short (a crash, a failed rename)
// leaves the old folder where it was; ApplyBoardMoves at the next start
// does it again. The journal also maps old addresses to new ones.

#include <String.h>
#include <SupportDefs.h>

#include <functional>
#include <string>
#include <vector>

class BoardMenuSink;

struct BoardMove {
	BString from; // HOST/DIR/ before
	BString to; // HOST/DIR/ now
	bool operator==(const BoardMove&) const = default;
};

// The moves between two lists of one service's board URIs (in menu
// order). A board counts as moved only when its directory appears exactly
// once in each list, its old host is no longer listed for it and the new
// URI was not listed before: an ambiguous directory moves nothing.
std::vector<BoardMove> FindBoardMoves(
	const std::vector<std::string>& before, const std::vector<std::string>& after);

// The journal's moves in order; lines that are not two safe board URIs
// are skipped.
std::vector<BoardMove> ReadBoardMoves();
// Appends the moves not yet in the journal (rewriting it whole and
// atomically). B_OK when nothing needed writing.
status_t RecordBoardMoves(const std::vector<BoardMove>& moves);

// Renames a file or folder from one absolute path to another without
// replacing anything; the seam tests use to fail a move halfway.
using EntryRename = std::function<status_t(const char* from, const char* to)>;
status_t RenameEntry(const char* from, const char* to);

// Moves the cache folder of every journal move whose old folder still
// exists, in journal order. A new folder that does not exist yet (or is
// empty) is replaced by the old one in one rename; one that holds files
// already receives only the old files it lacks, and the old folder keeps
// the rest, so neither side loses anything. B_OK when every move is done.
status_t ApplyBoardMoves(const EntryRename& rename = RenameEntry);

// Follows the journal from location's board (HOST/DIR/, optionally
// followed by a dat name) to where that board is now; the dat name stays.
BString ResolveMovedLocation(const char* location);

// Collects the board URIs a menu parse reports.
std::vector<std::string> CollectBoardUris(const std::function<void(BoardMenuSink& sink)>& parse);
