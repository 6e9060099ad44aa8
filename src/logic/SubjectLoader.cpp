/*
 * Fetches a board's index into its cache folder and builds thread rows from the index and the
 * attributes of the cache files. A fetch runs as PrepareFetch, Download and ApplyFetch: the first
 * reads the date of the local copy, the second talks to the server in memory, and the third
 * replaces the copy and leaves the file open for parsing. The constructor's fStatus decides
 * whether the folder may be used at all, and the later steps test it. makeThreadRow both reads and
 * updates the stored position, so calling it changes the next listing.
 */
#include "SubjectLoader.h"

#include "BoardAddress.h"
#include "NetUtil.h"
#include "PathSafety.h"
#include "Util.h"
#include "datattr.h"
#include "setting.h"

#include <AtomicFile.h>
#include <Entry.h>
#include <File.h>
#include <Node.h>

PositionArrow GetPositinArrow(int32 newposition, int32 oldposion)
{
	// Positions start at 1, so 0 stands for no stored position. A move from 5 to 2 is kUp, since a
	// smaller number is nearer the top.
	if (oldposion <= 0)
		return PositionArrow::kNone;
	if (newposition < oldposion)
		return PositionArrow::kUp;
	if (newposition == oldposion)
		return PositionArrow::kEqual;
	return PositionArrow::kDown;
}

SubjectLoader::SubjectLoader(const char* boardUri) : fBoardUri(boardUri)
{
	// A host or board cut to fit the request's buffers would name another
	// server: refused, as the thread fetch refuses it.
	if (boardUri == nullptr || !IsSafeBoardUri(boardUri) || !BoardUriFits(boardUri))
		fStatus = B_BAD_VALUE;
	else
		fStatus = findboardcachedir(&fCacheDir, boardUri);
}

status_t SubjectLoader::LoadSubjectFile(BFile* file)
{
	if (fStatus != B_OK)
		return fStatus;
	// A copy on a read-only volume is still worth listing.
	status_t status = file->SetTo(&fCacheDir, kSUBJECT_FILE_NAME, B_READ_WRITE);
	// A missing file is not retried, because opening it read-only would fail as well.
	if (status != B_OK && status != B_ENTRY_NOT_FOUND)
		status = file->SetTo(&fCacheDir, kSUBJECT_FILE_NAME, B_READ_ONLY);
	return status;
}

SubjectFetch SubjectLoader::LoadSubectFromINet(BFile* file)
{
	SubjectRequest request = PrepareFetch(file);
	SubjectAnswer answer;
	// With a bad status the answer keeps its initial HTTP_NO_ANSWER, and ApplyFetch reports the
	// reason from fStatus instead.
	if (fStatus == B_OK)
		Download(fBoardUri, request, answer);
	return ApplyFetch(file, request, answer);
}

SubjectRequest SubjectLoader::PrepareFetch(BFile* file)
{
	SubjectRequest request;
	if (fStatus != B_OK)
		return request;
	request.haveCopy = LoadSubjectFile(file) == B_OK;
	// A copy without a readable date is still a copy; it just gives the request no date to send.
	if (request.haveCopy && file->ReadAttrString(DAT_ATTR_LASTMODIFIED, &request.modified) != B_OK)
		request.modified = "";
	return request;
}

void SubjectLoader::Download(
	const BString& boardUri, const SubjectRequest& request, SubjectAnswer& answer)
{
	http_info& info = answer.info;
	info = http_info();
	info.gzipped = true;
	info.modified = request.modified;
	info.follow = Redirects::kAny;

	char board[kUriPartSize];
	// Only the board part is wanted here; the server comes from BoardServer below.
	uri2host(boardUri.String(), nullptr, 0, board, sizeof(board));
	BString path(board);
	path << "/" << kSUBJECT_FILE_NAME;
	answer.status = get(BoardServer(boardUri.String()).String(), path.String(), answer.body, info);
}

SubjectFetch SubjectLoader::ApplyFetch(
	BFile* file, const SubjectRequest& request, const SubjectAnswer& answer)
{
	if (fStatus == B_BAD_VALUE)
		return {-1, HTTP_NO_ANSWER, SubjectOutcome::kRefused};
	// The board's folder could not be made: nothing fetched could be kept.
	if (fStatus != B_OK)
		return {-1, HTTP_NO_ANSWER, SubjectOutcome::kWriteFailed};
	int status = answer.status;
	const http_info& info = answer.info;
	const BMallocIO& body = answer.body;
	if (status == HTTP_NOT_MODIFIED) {
		// "Not modified" is of use only with a local copy; without one there is nothing to parse.
		if (!request.haveCopy)
			return {-1, status, SubjectOutcome::kServerError};
		file->Seek(0, SEEK_SET);
		return {0, status, SubjectOutcome::kNotModified};
	}
	if (status == HTTP_NO_ANSWER)
		return {-1, status, SubjectOutcome::kNoAnswer};
	if (status == HTTP_TOO_LARGE)
		return {-1, status, SubjectOutcome::kTooLarge};
	if (status != HTTP_OK)
		return {-1, status, SubjectOutcome::kServerError};
	// A plain body shorter than announced means the connection broke.
	if (!info.gzipped && info.body_length > 0 && body.BufferLength() < size_t(info.body_length))
		return {-1, status, SubjectOutcome::kNoAnswer};

	// The new copy and its date replace the old one in a single rename.
	{
		BString modified(info.modified);
		BAtomicFile fresh(&fCacheDir, kSUBJECT_FILE_NAME);
		// The order matters: Commit is reached only after the whole body and its date are written,
		// so a short write never replaces the old copy.
		if (fresh.InitCheck() != B_OK
			|| fresh.Write(body.Buffer(), body.BufferLength()) != ssize_t(body.BufferLength())
			|| fresh.WriteAttrString(DAT_ATTR_LASTMODIFIED, &modified) < B_OK
			|| fresh.Commit() != B_OK) {
			return {-1, status, SubjectOutcome::kWriteFailed};
		}
	}
	// The file must be opened again, since after the rename the earlier handle would still refer
	// to the replaced copy.
	if (LoadSubjectFile(file) != B_OK)
		return {-1, status, SubjectOutcome::kWriteFailed};
	file->Seek(0, SEEK_SET);
	return {0, status, SubjectOutcome::kRewritten};
}

ThreadRowData SubjectLoader::makeThreadRow(
	const char* title, const char* datname, int resnum, int threadposion)
{
	ThreadRowData row;
	row.no = threadposion;
	row.title = title;
	row.res = resnum;
	row.datName = datname;

	// From here on, an early return still gives a usable row: the index fields are set and the
	// rest keep their defaults.
	if (fStatus != B_OK || datname == nullptr || !IsSafeDatName(datname))
		return row;
	BEntry entry(&fCacheDir, datname, false);
	// A link could point anywhere: only a plain file is a thread cache file.
	if (entry.InitCheck() != B_OK || !entry.Exists() || !entry.IsFile())
		return row;
	BNode node(&entry);
	if (node.InitCheck() != B_OK)
		return row;

	int32 oldPosition = 0;
	if (node.ReadAttr(DAT_ATTR_THREADNO, B_INT32_TYPE, 0, &oldPosition, sizeof(oldPosition))
		!= ssize_t(sizeof(oldPosition))) {
		// A read of the wrong size may have left part of a value behind, so it counts as no
		// position.
		oldPosition = 0;
	}
	row.status = GetPositinArrow(threadposion, oldPosition);
	int32 position = threadposion;
	// The arrow uses the value read before this write. Once it is stored, a second call with the
	// same position gives kEqual.
	node.WriteAttr(DAT_ATTR_THREADNO, B_INT32_TYPE, 0, &position, sizeof(position));

	int32 pastLog = 0;
	row.pastLog = node.ReadAttr(DAT_ATTR_PASTLOG, B_INT32_TYPE, 0, &pastLog, sizeof(pastLog))
			== ssize_t(sizeof(pastLog))
		&& pastLog == 1;

	int32 count = 0;
	// Without a complete count attribute, row.read stays 0.
	if (node.ReadAttr(DAT_ATTR_THREADCOUNT, B_INT32_TYPE, 0, &count, sizeof(count))
		== ssize_t(sizeof(count))) {
		row.read = count;
	}
	return row;
}
