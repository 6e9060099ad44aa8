#pragma once
// SubjectLoader: a board's thread index, "subject.txt", in the board's
// cache folder: opening the local copy, fetching it conditionally, and
// making the thread rows from index lines and thread cache files.
//
// Everything here runs on one thread at a time: the main window's thread
// for the fetch (but Download, which may run anywhere), the list pane's
// worker for the rows (each with the window locked, which also orders the
// attribute writes against the thread pane).

#include "NetUtil.h"
#include "SubjectParser.h"

#include <DataIO.h>
#include <Directory.h>
#include <String.h>
#include <SupportDefs.h>

class BFile;

enum class SubjectOutcome {
	kNotModified, // 304: the local copy is open
	kRewritten, // 200: subject.txt and "Last Modified" were replaced
	kNoAnswer, // no connection, no body, or a body cut short
	kTooLarge, // the answer is above the client's answer cap; the copy is untouched
	kServerError, // any other status; the local copy is untouched
	kRefused, // the board URI could lead outside the cache folder
	kWriteFailed, // the new copy could not be stored; the old one stays
};

struct SubjectFetch {
	int status; // 0: file is open at its start; -1: nothing to parse
	int httpStatus; // what the server answered (or -1)
	SubjectOutcome outcome;
};

// The position arrow of a row: how the thread moved since it was listed.
enum class PositionArrow {
	kNone, // never listed with a cache file
	kUp, // moved up in the ranking
	kEqual,
	kDown,
};

PositionArrow GetPositinArrow(int32 newposition, int32 oldposion);

enum col_type {
	COL_NO = 0,
	COL_STATUS,
	COL_THREADNAME,
	COL_RES,
	COL_READ,
	COL_DATE,
	COL_DATNAME,
	COL_UNREAD, // shown beside 既得: the index's count less the read count
	COL_COUNT
};

// One row of the thread list, field by field in col_type order.
struct ThreadRowData {
	int32 no = 0; // COL_NO: 1-based position in the index
	PositionArrow status = PositionArrow::kNone; // COL_STATUS
	bool pastLog = false; // COL_STATUS: the past-log mark instead
	BString title; // COL_THREADNAME
	int32 res = 0; // COL_RES: the count from the index
	int32 read = 0; // COL_READ: "ThreadNum" of the cache file
	BString date; // COL_DATE: always empty
	BString datName; // COL_DATNAME
};

// What the index fetch asks for, and what the server answered (memory
// only): the fetch is split like a thread's, so that the network step may
// run on another thread and an answer never applied changes nothing.
struct SubjectRequest {
	bool haveCopy = false;
	BString modified;
};

struct SubjectAnswer {
	int status = HTTP_NO_ANSWER;
	http_info info;
	BMallocIO body;
};

class SubjectLoader {
public:
	// boardUri is HOST/DIR/; an unsafe one makes every operation refuse.
	explicit SubjectLoader(const char* boardUri);

	// B_BAD_VALUE for an unsafe board URI, or the cache folder's status.
	status_t InitCheck() const { return fStatus; }
	const char* BoardUri() const { return fBoardUri.String(); }
	const BDirectory& CacheDir() const { return fCacheDir; }

	// Opens the local "subject.txt" for reading and writing, or only for
	// reading where it cannot be written (no creation).
	status_t LoadSubjectFile(BFile* file);
	// Asks the server for a newer index than the local copy (If-Modified-
	// Since its "Last Modified"). On status 0, file is open at the start of
	// the copy to parse.
	SubjectFetch LoadSubectFromINet(BFile* file);

	// The three steps of LoadSubectFromINet. Download reads and writes no
	// file and may run on any thread.
	SubjectRequest PrepareFetch(BFile* file);
	static void Download(
		const BString& boardUri, const SubjectRequest& request, SubjectAnswer& answer);
	SubjectFetch ApplyFetch(
		BFile* file, const SubjectRequest& request, const SubjectAnswer& answer);

	// Fills a row from one index line and the thread's cache file: reads
	// "ThreadNO" for the arrow, rewrites it with threadposion, and reads
	// "ThreadNum". Symbolic links are not followed and unsafe dat names
	// are not looked up at all.
	ThreadRowData makeThreadRow(
		const char* title, const char* datname, int resnum, int threadposion);

private:
	BString fBoardUri;
	BDirectory fCacheDir;
	status_t fStatus;
};
