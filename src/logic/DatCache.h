#pragma once
// DatCache: one thread's cache file (its "dat") in the board's cache
// folder, and the differential fetch that keeps it up to date.
//
// With a cached copy of N bytes the server is asked for the bytes from
// N - 1 on, If-Modified-Since the copy's "Last Modified": the first byte
// of the answer must be the copy's final line feed, which proves the copy
// is still a prefix of the server's file; if it is not, the whole thread
// is fetched again (with gzip). Machi BBS threads come whole every time,
// converted from their HTML pages.
//
// A thread that fell answers 404, 301 or 302 on its live path; it is then
// looked for in the same server's past-log store
// (BOARD/oyster/FIRST4/KEY.dat). Found, it is stored whole and marked
// finished ("Past Log"), and never asked for again.
//
// The cached copy is never lost: a whole download goes to a temporary
// file that is renamed over the old one with its attributes, and any
// answer that is not a usable 200, 206 or 304 leaves file and attributes
// as they were.
//
// A fetch is three steps so that only the middle one waits for the network
// and it may run on another thread: Prepare reads the copy's size and date,
// Download asks the server and keeps the answer in memory (it touches no
// file), Apply writes the answer into the cache. An answer never applied
// leaves the copy exactly as it was. LoadDatFromINet runs all three.

#include "NetUtil.h"

#include <DataIO.h>
#include <String.h>
#include <SupportDefs.h>

class BFile;

enum class DatOutcome {
	kDownloaded, // the whole thread was written (first fetch or recovery)
	kAppended, // new responses were appended
	kNotModified, // 304: the copy is current
	kServerError, // another status (302, 404, 416, 5xx...); the copy is kept
	kNoAnswer, // no connection, no body, or a body cut short
	kTooLarge, // the answer is above the client's answer cap; the copy is kept
	kRefused, // the board URI or dat name could lead outside the cache
	kWriteFailed, // the new content could not be stored; the copy is kept
	kPastLog, // the thread fell; its whole copy came from the past-log store
	kFallen, // the thread fell and is not in the past-log store; the copy is kept
	kFinished, // a thread from the past-log store: shown as it is, nothing asked
};

struct DatFetchResult {
	// 0: the file holds new content; 304: show the file as it is;
	// -1: nothing to show (the pane tells the user it could not connect).
	int code;
	int httpStatus; // the last answer of the server (or -1)
	DatOutcome outcome;

	bool ShowsFile() const { return code != -1; }
};

// What a fetch asks for, taken from the cached copy by Prepare.
struct DatRequest {
	bool haveCopy = false;
	off_t size = 0;
	BString modified;
	bool finished = false; // the copy came from the past-log store
};

// The server's answer, in memory, as Download left it.
struct DatAnswer {
	int status = HTTP_NO_ANSWER;
	http_info info;
	BMallocIO body;
	bool recovery = false; // the answer of the whole fetch after a broken prefix
	// The live path answered 404, 301 or 302 (liveStatus), and status is
	// the past-log store's answer.
	bool pastLog = false;
	int liveStatus = HTTP_NO_ANSWER;
};

class DatCache {
public:
	// boardUri: HOST/DIR/; datName: KEY.dat or KEY.cgi; title: written to
	// the "Title" attribute after a whole download.
	DatCache(const char* boardUri, const char* datName, const char* title);

	// B_BAD_VALUE when the board URI or the dat name is unsafe.
	status_t InitCheck() const { return fStatus; }
	bool IsMachi() const;

	// Opens the cached copy for reading and writing, or only for reading
	// where it cannot be written (no creation).
	status_t LoadLocalDat(BFile* file);
	// Brings the cached copy up to date. Whenever the result shows a file,
	// file is open on the cache file.
	DatFetchResult LoadDatFromINet(BFile* file);

	// Opens the cached copy (when there is one) into file and says what to
	// ask the server for.
	DatRequest Prepare(BFile* file);
	// Asks the server; answer holds what it sent. Reads and writes no file,
	// so it may run on any thread (on its own copy of this object).
	void Download(const DatRequest& request, DatAnswer& answer) const;
	// Stores the answer into the cached copy, file being the one Prepare
	// opened. Whenever the result shows a file, file is open on the copy.
	DatFetchResult Apply(BFile* file, const DatRequest& request, DatAnswer& answer);

private:
	DatFetchResult StoreWhole(BFile* file, bool haveCopy, int status, const BMallocIO& body,
		const BString& modified, bool finished = false);
	DatFetchResult ApplyPastLog(BFile* file, const DatRequest& request, DatAnswer& answer);
	DatFetchResult KeepCopy(bool haveCopy, int status, DatOutcome outcome) const;

	BString fBoardUri;
	BString fDatName;
	BString fTitle;
	status_t fStatus;
};

// Appends a partial download: writes buffer over the last byte of file
// (the line feed that the answer repeats), flushes it to disk, then records
// the new length in "Valid Length". On a failed write the file is cut back
// to its old size. B_OK or the write error.
status_t catdat(BFile* file, BMallocIO& buffer);

// Cuts file back to its last complete line at or before its recorded
// "Valid Length" (its size when none is recorded) and records that length.
// LoadLocalDat does this before a copy is read or continued.
status_t CutToCompleteLines(BFile* file);

// The past-log path of a thread, "BOARD/oyster/FIRST4/KEY.dat", or empty
// for a key that is not at least four digits.
BString PastLogPath(const char* board, const char* datName);
