#include "BBSHandler.h"

#include "BoardAddress.h"

#include "BBS2chReader.h"
#include "BBSMachibbsReader.h"
#include "BBSPinkchReader.h"
#include "BoardMoves.h"
#include "NetUtil.h"
#include "PathSafety.h"
#include "TSettings.h"
#include "Util.h"
#include "setting.h"

#include <AtomicFile.h>
#include <Directory.h>
#include <File.h>

#include <cstring>

namespace {

constexpr char kMenuPage[] = "bbsmenu.html";

void ReplaceContents(BMallocIO& to, const BMallocIO& from)
{
	to.SetSize(0);
	to.Seek(0, SEEK_SET);
	to.Write(from.Buffer(), from.BufferLength());
	to.Seek(0, SEEK_SET);
}

bool IsRequestable(const char* text, size_t length)
{
	for (size_t i = 0; i < length; i++) {
		unsigned char c = static_cast<unsigned char>(text[i]);
		if (c <= 0x20 || c == 0x7F)
			return false;
	}
	return true;
}

// Ends the parse at the first board: one is enough to call a page a menu.
class FirstBoard : public BoardMenuSink {
public:
	bool CategoryStarted(const char*) override { return true; }
	bool BoardFound(std::string_view, std::string_view) override
	{
		fFound = true;
		return false;
	}

	bool fFound = false;
};

} // namespace

bool HasAnyBoard(const char* text, size_t length)
{
	// Every service reads its slice out of the same page.
	const ServiceRange* ranges[] = {
		&BBS2chReader::Range(),
		&BBSPinkchReader::Range(),
		&BBSMachibbsReader::Range(),
	};
	for (const ServiceRange* range : ranges) {
		FirstBoard sink;
		range->Parse(text, length, sink);
		if (sink.fFound)
			return true;
	}
	return false;
}

bool SplitMenuSource(const char* uri, BString* host, BString* path)
{
	if (uri == nullptr)
		return false;
	size_t length = strlen(uri);
	// A scheme stays with the host ("https://" asks for TLS).
	size_t scheme = SchemeLength(uri);
	const char* slash = static_cast<const char*>(memchr(uri + scheme, '/', length - scheme));
	size_t hostLength = slash != nullptr ? size_t(slash - uri) : length;
	if (hostLength == scheme || !IsRequestable(uri, length))
		return false;
	host->SetTo(uri, int32(hostLength));

	path->SetTo(slash != nullptr ? slash + 1 : "");
	const char* last = strrchr(path->String(), '/');
	last = last != nullptr ? last + 1 : path->String();
	if (strchr(last, '.') == nullptr) {
		if (path->Length() > 0 && (*path)[path->Length() - 1] != '/')
			path->Append("/");
		path->Append(kMenuPage);
	}
	return true;
}

BBSHandler::BBSHandler(const char* BBSname) : fBBSname(BBSname)
{}

BBSHandler::~BBSHandler()
{
	SaveToLocal();
}

void BBSHandler::SetName(const char* name)
{
	fBBSname.SetTo(name);
}

status_t BBSHandler::LoadFromInet()
{
	// Fetched aside: the old menu is still needed to see what moved.
	BMallocIO page;
	ReplaceContents(page, fBuf);
	status_t status = BoardRequested(page);
	if (status == B_OK)
		AdoptMenu(page);
	return status;
}

status_t BBSHandler::LoadFromLocal()
{
	return defaultLocalReader(fBuf);
}

MenuParseEnd BBSHandler::DrawBoardList(BoardMenuSink& sink)
{
	return DrawBoardListReuested(sink, fBuf);
}

BString BBSHandler::MenuSource()
{
	if (theSettings == nullptr)
		return BString(kDEFAULT_BBS_SOURCE);
	// The store's text is only valid until the key changes: copy at once.
	return BString(theSettings->GetString(kSETTING_BBS_SOURCE, kDEFAULT_BBS_SOURCE));
}

status_t BBSHandler::BoardRequested(BMallocIO&)
{
	return B_OK;
}

MenuParseEnd BBSHandler::DrawBoardListReuested(BoardMenuSink&, BMallocIO&)
{
	return MenuParseEnd::kEndOfText;
}

void BBSHandler::loadDatfile()
{}

status_t BBSHandler::defaultReader(BMallocIO& buf, const char* uri, bool compressd)
{
	return FetchMenuPage(uri, compressd, buf);
}

void BBSHandler::AdoptMenu(const BMallocIO& page)
{
	FollowMovedBoards(page);
	ReplaceContents(fBuf, page);
}

void BBSHandler::FollowMovedBoards(const BMallocIO& page)
{
	// The menu this one replaces: the one in memory, else the cached copy.
	BMallocIO before;
	if (fBuf.BufferLength() > 0)
		ReplaceContents(before, fBuf);
	else if (defaultLocalReader(before) != B_OK)
		return;
	BMallocIO after;
	ReplaceContents(after, page);
	// Each service compares only its own slice: the same directory on
	// another service is another board.
	auto boardsOf = [this](BMallocIO& menu) {
		return CollectBoardUris(
			[this, &menu](BoardMenuSink& sink) { DrawBoardListReuested(sink, menu); });
	};
	std::vector<BoardMove> moves = FindBoardMoves(boardsOf(before), boardsOf(after));
	// Without the journal a move cut short could not be finished later.
	if (!moves.empty() && RecordBoardMoves(moves) == B_OK)
		ApplyBoardMoves();
}

status_t BBSHandler::FetchMenuPage(const char* uri, bool compressd, BMallocIO& buf)
{
	BString host;
	BString path;
	if (!SplitMenuSource(uri, &host, &path))
		return B_ERROR;

	http_info info;
	info.gzipped = compressd;
	info.follow = Redirects::kAny;
	BMallocIO raw;
	if (get(host.String(), path.String(), raw, info) != HTTP_OK)
		return B_ERROR;

	// Convert aside first: a failed conversion must not cost the old menu.
	BMallocIO converted;
	raw.Seek(0, SEEK_SET);
	if (cutf8(&raw, &converted) != B_OK || converted.BufferLength() == 0)
		return B_ERROR;
	// A page that lists no board for any service (an error page, a login
	// page, garbage answered with 200) is no menu: it must not replace one.
	if (!HasAnyBoard(static_cast<const char*>(converted.Buffer()), converted.BufferLength()))
		return B_BAD_DATA;
	ReplaceContents(buf, converted);
	// A menu that moved for good is asked for at its new address from now
	// on; a temporary move leaves the setting alone.
	if (!info.movedTo.IsEmpty() && info.movedForGood && theSettings != nullptr
		&& MenuSource() == uri) {
		theSettings->SetString(kSETTING_BBS_SOURCE, info.movedTo.String());
	}
	return B_OK;
}

status_t BBSHandler::defaultLocalReader(BMallocIO& buf)
{
	if (!IsSafeFileName(fBBSname.String()))
		return B_ERROR;
	BDirectory folder;
	if (findcachedir(&folder, kBBS_DIR_NAME, nullptr) != B_OK)
		return B_ERROR;
	BFile file(&folder, fBBSname.String(), B_READ_ONLY);
	if (file.InitCheck() != B_OK)
		return B_ERROR;

	BMallocIO contents;
	char piece[256];
	ssize_t got;
	while ((got = file.Read(piece, sizeof(piece))) > 0)
		contents.Write(piece, size_t(got));
	if (got < 0)
		return B_ERROR;
	ReplaceContents(buf, contents);
	return B_OK;
}

MenuParseEnd BBSHandler::defaultDrawer(
	BoardMenuSink& sink, const char* buf, size_t size, const char* startcat, const char* endcat)
{
	return ParseBoardMenu(buf, size, startcat, endcat, sink);
}

status_t BBSHandler::SaveToLocal() const
{
	if (fBuf.BufferLength() == 0)
		return B_OK;
	if (!IsSafeFileName(fBBSname.String()))
		return B_BAD_VALUE;
	BDirectory folder;
	status_t status = findcachedir(&folder, kBBS_DIR_NAME, nullptr);
	if (status != B_OK)
		return status;
	BAtomicFile file(&folder, fBBSname.String());
	if ((status = file.InitCheck()) != B_OK)
		return status;
	if (file.Write(fBuf.Buffer(), fBuf.BufferLength()) != ssize_t(fBuf.BufferLength()))
		return B_IO_ERROR;
	return file.Commit();
}
