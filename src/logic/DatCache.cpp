#include "DatCache.h"

#include "BoardAddress.h"
#include "NetUtil.h"
#include "PathSafety.h"
#include "Util.h"
#include "datattr.h"
#include "setting.h"

#include <AtomicFile.h>
#include <Directory.h>
#include <File.h>

#include <climits>
#include <cstring>

namespace {

// A plain body shorter than its Content-Length means the connection broke.
// (Not for Machi BBS pages: their body is the converted page.)
bool IsCutShort(const http_info& info, const BMallocIO& body)
{
	return !info.gzipped && info.body_length > 0 && body.BufferLength() < size_t(info.body_length);
}

size_t CountLines(const char* text, size_t length)
{
	size_t lines = 0;
	for (const char* end = text + length; const void* feed = memchr(text, '\n', size_t(end - text));
		 text = static_cast<const char*>(feed) + 1) {
		lines++;
	}
	return lines;
}

// A Machi BBS page that was cut off converts into fewer responses than
// the cached copy holds; such a page must not replace the copy.
bool LosesResponses(BFile* file, bool haveCopy, const BMallocIO& converted)
{
	if (!haveCopy)
		return false;
	size_t cached = 0;
	char piece[4096];
	off_t position = 0;
	ssize_t got;
	while ((got = file->ReadAt(position, piece, sizeof(piece))) > 0) {
		cached += CountLines(piece, size_t(got));
		position += got;
	}
	return CountLines(static_cast<const char*>(converted.Buffer()), converted.BufferLength())
		< cached;
}

bool StartsWithLineFeed(const BMallocIO& body)
{
	return body.BufferLength() > 0 && static_cast<const char*>(body.Buffer())[0] == '\n';
}

status_t RecordValidLength(BFile* file, off_t length)
{
	int64 value = length;
	ssize_t put = file->WriteAttr(DAT_ATTR_VALIDLENGTH, B_INT64_TYPE, 0, &value, sizeof(value));
	return put == ssize_t(sizeof(value)) ? B_OK : (put < 0 ? status_t(put) : B_IO_ERROR);
}

} // namespace

status_t CutToCompleteLines(BFile* file)
{
	off_t size = 0;
	status_t status = file->GetSize(&size);
	if (status != B_OK)
		return status;
	int64 valid = -1;
	if (file->ReadAttr(DAT_ATTR_VALIDLENGTH, B_INT64_TYPE, 0, &valid, sizeof(valid))
			!= ssize_t(sizeof(valid))
		|| valid < 0 || valid > size) {
		valid = size;
	}
	// Back from the recorded length to the end of the last whole line.
	off_t end = valid;
	char piece[4096];
	while (end > 0) {
		off_t from = end > off_t(sizeof(piece)) ? end - off_t(sizeof(piece)) : 0;
		ssize_t got = file->ReadAt(from, piece, size_t(end - from));
		if (got != ssize_t(end - from))
			return got < 0 ? status_t(got) : B_IO_ERROR;
		const void* feed = memrchr(piece, '\n', size_t(got));
		if (feed != nullptr) {
			end = from + (static_cast<const char*>(feed) - piece) + 1;
			break;
		}
		end = from;
	}
	if (end != size && (status = file->SetSize(end)) != B_OK)
		return status;
	if (end != valid || end != size)
		return RecordValidLength(file, end);
	return B_OK;
}

status_t catdat(BFile* file, BMallocIO& buffer)
{
	off_t size = 0;
	status_t status = file->GetSize(&size);
	if (status != B_OK)
		return status;
	if (size <= 0 || !StartsWithLineFeed(buffer))
		return B_BAD_VALUE;

	size_t length = buffer.BufferLength();
	if (file->Seek(-1, SEEK_END) < 0)
		return B_IO_ERROR;
	ssize_t written = file->Write(buffer.Buffer(), length);
	if (written == ssize_t(length)) {
		// The new length is recorded only once the bytes are on disk: a
		// crash before that leaves a tail that the next open cuts off.
		status = file->Sync();
		if (status == B_OK)
			status = RecordValidLength(file, size - 1 + off_t(length));
		if (status == B_OK)
			return B_OK;
	} else
		status = written < 0 ? status_t(written) : B_IO_ERROR;
	// The first byte only rewrote the final line feed: cutting back to the
	// old size restores the copy exactly.
	file->SetSize(size);
	RecordValidLength(file, size);
	return status;
}

DatCache::DatCache(const char* boardUri, const char* datName, const char* title)
	: fBoardUri(boardUri), fDatName(datName), fTitle(title), fStatus(B_OK)
{
	if (boardUri == nullptr || datName == nullptr || !IsSafeBoardUri(boardUri)
		|| !IsSafeDatName(datName)) {
		fStatus = B_BAD_VALUE;
		return;
	}
	// Host and board directory must fit the request's buffers uncut: a cut
	// host would name another server.
	if (!BoardUriFits(boardUri))
		fStatus = B_NAME_TOO_LONG;
}

bool DatCache::IsMachi() const
{
	return fDatName.FindFirst("cgi") >= 0;
}

status_t DatCache::LoadLocalDat(BFile* file)
{
	if (fStatus != B_OK)
		return fStatus;
	BDirectory folder;
	status_t status = findboardcachedir(&folder, fBoardUri.String());
	if (status != B_OK)
		return status;
	// A copy on a read-only volume is still shown; appending to it then
	// fails like any other write.
	status = file->SetTo(&folder, fDatName.String(), B_READ_WRITE);
	if (status == B_OK) {
		// Whatever an interrupted append left past the last whole line
		// must be neither shown nor continued.
		CutToCompleteLines(file);
	} else if (status != B_ENTRY_NOT_FOUND)
		status = file->SetTo(&folder, fDatName.String(), B_READ_ONLY);
	return status;
}

DatFetchResult DatCache::LoadDatFromINet(BFile* file)
{
	DatRequest request = Prepare(file);
	DatAnswer answer;
	Download(request, answer);
	return Apply(file, request, answer);
}

DatRequest DatCache::Prepare(BFile* file)
{
	DatRequest request;
	if (fStatus != B_OK)
		return request;
	request.haveCopy = LoadLocalDat(file) == B_OK;
	if (request.haveCopy) {
		if (file->ReadAttrString(DAT_ATTR_LASTMODIFIED, &request.modified) != B_OK)
			request.modified = "";
		if (file->GetSize(&request.size) != B_OK)
			request.size = 0;
		int32 pastLog = 0;
		request.finished =
			file->ReadAttr(DAT_ATTR_PASTLOG, B_INT32_TYPE, 0, &pastLog, sizeof(pastLog))
				== ssize_t(sizeof(pastLog))
			&& pastLog == 1;
	}
	return request;
}

BString PastLogPath(const char* board, const char* datName)
{
	BString path;
	BString key(datName);
	key.RemoveLast(".dat");
	if (key.Length() < 4 || board == nullptr || board[0] == '\0')
		return path;
	for (int32 i = 0; i < key.Length(); i++) {
		if (key[i] < '0' || key[i] > '9')
			return path;
	}
	BString first(key.String(), 4);
	path << board << "/oyster/" << first << "/" << key << ".dat";
	return path;
}

void DatCache::Download(const DatRequest& request, DatAnswer& answer) const
{
	answer.status = HTTP_NO_ANSWER;
	answer.recovery = false;
	answer.pastLog = false;
	answer.liveStatus = HTTP_NO_ANSWER;
	if (fStatus != B_OK || request.finished)
		return;
	char board[kUriPartSize];
	uri2host(fBoardUri.String(), nullptr, 0, board, sizeof(board));
	// The scheme stays with the server: an https board is fetched over TLS.
	BString server = BoardServer(fBoardUri.String());
	const char* host = server.String();

	http_info& info = answer.info;
	info = http_info();
	info.modified = request.modified;
	BMallocIO& buffer = answer.body;
	BString path;
	int status;
	if (IsMachi()) {
		BString key(fDatName);
		key.RemoveFirst(".cgi");
		path << "bbs/read.pl?BBS=" << board << "&KEY=" << key;
		// The page is converted whole, so a byte range of it means
		// nothing: the read script is never asked for one.
		info.res_start = 1;
		answer.status = matchbbsthreadget(host, path.String(), buffer, info);
		return;
	}
	path << board << "/dat/" << fDatName;
	info.body_length = request.size <= INT_MAX ? int(request.size) : 0;
	info.follow = Redirects::kSameFile;
	status = get(host, path.String(), buffer, info);
	// A compressed continuation skips the client's overlap check.
	if (status == HTTP_PARTIAL_CONTENT && !StartsWithLineFeed(buffer))
		status = HTTP_NOT_A_PREFIX;
	if (status == HTTP_NOT_A_PREFIX) {
		info = http_info();
		info.gzipped = true;
		info.follow = Redirects::kSameFile;
		status = get(host, path.String(), buffer, info);
		answer.recovery = true;
	}
	if (status == 404 || status == 301 || status == 302) {
		BString pastLog = PastLogPath(board, fDatName.String());
		if (!pastLog.IsEmpty()) {
			answer.pastLog = true;
			answer.liveStatus = status;
			info = http_info();
			info.gzipped = true;
			info.follow = Redirects::kSameFile;
			status = get(host, pastLog.String(), buffer, info);
		}
	}
	answer.status = status;
}

DatFetchResult DatCache::Apply(BFile* file, const DatRequest& request, DatAnswer& answer)
{
	if (fStatus != B_OK)
		return {-1, HTTP_NO_ANSWER, DatOutcome::kRefused};
	bool haveCopy = request.haveCopy;
	int status = answer.status;
	const http_info& info = answer.info;
	BMallocIO& buffer = answer.body;
	if (request.finished && haveCopy)
		return {HTTP_NOT_MODIFIED, HTTP_NOT_MODIFIED, DatOutcome::kFinished};
	if (answer.pastLog)
		return ApplyPastLog(file, request, answer);
	if (IsMachi() && status == HTTP_PARTIAL_CONTENT)
		return KeepCopy(haveCopy, status, DatOutcome::kServerError);

	switch (status) {
	case HTTP_NO_ANSWER:
		return {-1, status, DatOutcome::kNoAnswer};
	case HTTP_TOO_LARGE:
		return KeepCopy(haveCopy, status, DatOutcome::kTooLarge);
	case HTTP_NOT_MODIFIED:
		if (!haveCopy)
			return KeepCopy(haveCopy, status, DatOutcome::kServerError);
		return {HTTP_NOT_MODIFIED, status, DatOutcome::kNotModified};
	case HTTP_PARTIAL_CONTENT: {
		// Only a ranged request may be answered in part.
		if (answer.recovery || !haveCopy || request.size <= 0)
			return KeepCopy(haveCopy, status, DatOutcome::kServerError);
		if (IsCutShort(info, buffer))
			return {-1, status, DatOutcome::kNoAnswer};
		// The copy may have changed since Prepare (another window):
		// the answer continues the copy Prepare saw, or nothing.
		off_t now = 0;
		if (file->GetSize(&now) != B_OK || now != request.size)
			return KeepCopy(haveCopy, status, DatOutcome::kServerError);
		if (catdat(file, buffer) != B_OK)
			return KeepCopy(haveCopy, status, DatOutcome::kWriteFailed);
		BString modified(info.modified);
		file->WriteAttrString(DAT_ATTR_LASTMODIFIED, &modified);
		return {0, status, DatOutcome::kAppended};
	}
	case HTTP_OK:
		if (IsMachi() ? LosesResponses(file, haveCopy, buffer) : IsCutShort(info, buffer))
			return {-1, status, DatOutcome::kNoAnswer};
		return StoreWhole(file, haveCopy, status, buffer, info.modified);
	default:
		return KeepCopy(haveCopy, status, DatOutcome::kServerError);
	}
}

DatFetchResult DatCache::ApplyPastLog(BFile* file, const DatRequest& request, DatAnswer& answer)
{
	bool haveCopy = request.haveCopy;
	switch (answer.status) {
	case HTTP_NO_ANSWER:
		return {-1, answer.status, DatOutcome::kNoAnswer};
	case HTTP_TOO_LARGE:
		return KeepCopy(haveCopy, answer.status, DatOutcome::kTooLarge);
	case HTTP_OK: {
		if (IsCutShort(answer.info, answer.body))
			return {-1, answer.status, DatOutcome::kNoAnswer};
		DatFetchResult stored =
			StoreWhole(file, haveCopy, answer.status, answer.body, answer.info.modified, true);
		if (stored.outcome == DatOutcome::kDownloaded)
			stored.outcome = DatOutcome::kPastLog;
		return stored;
	}
	default:
		// Not in the store either: what the live path said is the news.
		return KeepCopy(haveCopy, answer.liveStatus, DatOutcome::kFallen);
	}
}

DatFetchResult DatCache::StoreWhole(BFile* file, bool haveCopy, int status, const BMallocIO& body,
	const BString& modified, bool finished)
{
	const int32 pastLog = 1;
	BDirectory folder;
	if (findboardcachedir(&folder, fBoardUri.String()) != B_OK)
		return KeepCopy(haveCopy, status, DatOutcome::kWriteFailed);

	{
		// The attributes of the old copy ("ThreadNO", "ThreadNum") come
		// along; the four below are then written in this order.
		BAtomicFile fresh(&folder, fDatName.String());
		BString uri(fBoardUri);
		BString dat(fDatName);
		if (fresh.InitCheck() != B_OK
			|| fresh.Write(body.Buffer(), body.BufferLength()) != ssize_t(body.BufferLength())
			|| fresh.WriteAttrString(DAT_ATTR_LASTMODIFIED, &modified) != B_OK
			|| fresh.WriteAttrString(DAT_ATTR_TITLE, &fTitle) != B_OK
			|| fresh.WriteAttrString(DAT_ATTR_URI, &uri) != B_OK
			|| fresh.WriteAttrString(DAT_ATTR_DATNAME, &dat) != B_OK
			|| RecordValidLength(&fresh, off_t(body.BufferLength())) != B_OK
			|| (finished
				&& fresh.WriteAttr(DAT_ATTR_PASTLOG, B_INT32_TYPE, 0, &pastLog, sizeof(pastLog))
					!= ssize_t(sizeof(pastLog)))
			|| fresh.Commit() != B_OK) {
			return KeepCopy(haveCopy, status, DatOutcome::kWriteFailed);
		}
	}
	if (file->SetTo(&folder, fDatName.String(), B_READ_WRITE) != B_OK)
		return {-1, status, DatOutcome::kWriteFailed};
	return {0, status, DatOutcome::kDownloaded};
}

DatFetchResult DatCache::KeepCopy(bool haveCopy, int status, DatOutcome outcome) const
{
	return {haveCopy ? HTTP_NOT_MODIFIED : -1, status, outcome};
}
