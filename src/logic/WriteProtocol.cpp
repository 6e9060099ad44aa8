// The post protocol. The request bytes are the ones the board servers
// know; the answer is outside input and is read within its length.

#include "WriteProtocol.h"

#include "BoardAddress.h"

#include "ConnectionSettings.h"
#include "SessionCookies.h"

#include "NetUtil.h"

#include <cstring>
#include <string>
#include <string_view>

// Posts a reply as a form request and turns the answer page into a write_status. sendData drives
// it: makeHeader builds the request from what SetThread and SetTexts stored plus the host's cookie
// line, checkResponseHeader accepts or refuses the answer head, and AlertStatus looks the page up
// in this table through ClassifyAnswer. Cookies of an accepted answer go into the shared session
// jar, which is how the second attempt comes to carry what the first was given. An answer that
// matches no row counts as WRITE_ERR.
const tag_info kTagInfo[kTagInfoCount] = {
	{"!-- 2ch_X:true --", "書き込みました。", WRITE_OK},
	{"!-- 2ch_X:false --", "書き込みはしたが注意つき。", WRITE_OK},
	{"!-- 2ch_X:error --", "書き込みエラー", WRITE_ERR},
	{"!-- 2ch_X:cookie --", kPostingTerms, WRITE_NO_COOKIE},
};

// Lines of at most 21 characters, so that the alert shows each one whole
// instead of wrapping them again.
const char kPostingTerms[] = "投稿確認\n"
							 "・投稿者は、投稿に関して発生する責任が\n"
							 "　全て投稿者に帰すことを承諾します。\n"
							 "・投稿者は、話題と無関係な広告の投稿に\n"
							 "　関して、相応の費用を支払うことを承諾\n"
							 "　します。\n"
							 "・投稿者は、投稿された内容の権利（著作\n"
							 "　財産権を含み、再許諾する権利を含みま\n"
							 "　す）を、掲示板の運営者に無償で譲渡す\n"
							 "　ることを承諾します。ただし、削除ガイ\n"
							 "　ドラインの別に定める投稿については、\n"
							 "　一定の期間、その権利と義務が投稿者に\n"
							 "　残ります。\n"
							 "・掲示板の運営者は、投稿者に対して、日\n"
							 "　本の内外で無償かつ非独占的に、複製、\n"
							 "　公衆送信、頒布および翻訳する権利を許\n"
							 "　諾します。また、投稿者は、運営者が指\n"
							 "　定する第三者に対して、一切の権利を許\n"
							 "　諾しないことを承諾します。\n"
							 "・投稿者は、掲示板の運営者およびその指\n"
							 "　定する者に対して、著作者人格権を一切\n"
							 "　行使しないことを承諾します。";

const char kCommErrorText[] = "通信エラーです。";

namespace {

// The escaped Shift_JIS form of the button label 書き込む.
constexpr const char* kSubmitValue = "%8f%91%82%ab%8d%9e%82%de";
// Room to see that a part is too long before refusing it.
constexpr size_t kPartBufferSize = 256;

// A request token: no space or control byte that could reshape a line.
bool IsPostField(const char* text)
{
	size_t length = std::strlen(text);
	if (length > kPostFieldMaxLength)
		return false;
	for (size_t i = 0; i < length; i++) {
		// Unsigned, because where char is signed a byte from 0x80 up would compare as negative and
		// be refused as a control byte.
		unsigned char c = (unsigned char)text[i];
		if (c <= 0x20 || c == 0x7f)
			return false;
	}
	return true;
}

// The limit counts the two bytes of the separator: with 200 bytes joined, a part of 53 still fits
// exactly and one of 54 is left out. A shorter part after it may still get in.
void AddCookie(std::string& joined, std::string_view part)
{
	if (part.empty())
		return;
	if (joined.empty()) {
		joined.assign(part.substr(0, kCookieMaxLength));
		return;
	}
	// A part that no longer fits is dropped whole: half a cookie is no use.
	if (joined.size() + 2 + part.size() <= kCookieMaxLength) {
		joined += "; ";
		joined += part;
	}
}

// The code of an answer's status line ("HTTP/1.0 200 OK"), or -1.
int32 StatusCodeOf(const char* buf, size_t length)
{
	std::string_view text(buf, length);
	if (!text.starts_with("HTTP/"))
		return -1;
	size_t space = text.find(' ');
	// Three characters must follow the space: in "HTTP/1.0 200" it is at 8, so the text needs at
	// least 12 bytes.
	if (space == std::string_view::npos || space + 4 > text.size())
		return -1;
	int32 code = 0;
	for (size_t i = space + 1; i < space + 4; i++) {
		if (text[i] < '0' || text[i] > '9')
			return -1;
		code = code * 10 + (text[i] - '0');
	}
	return code;
}

} // namespace

WriteNotifier::~WriteNotifier() = default;

void WriteNotifier::AttemptDone(const PostAttempt&)
{}

// The cookie is judged before the page, so it decides even when buf is null. In the page only the
// first "<!" counts: from "<!-- 2ch_X:true -->" the text between the angle brackets, "!--
// 2ch_X:true --", must equal a row's tag exactly.
const tag_info* ClassifyAnswer(const char* buf, size_t length, const char* cookie)
{
	// A NAME or MAIL cookie means the server remembered us: the post went in.
	if (cookie != nullptr && (cookie[0] == 'M' || cookie[0] == 'N'))
		return &kTagInfo[0];
	if (buf == nullptr)
		return nullptr;

	std::string_view text(buf, length);
	size_t open = text.find("<!");
	if (open == std::string_view::npos)
		return nullptr;
	size_t close = text.find('>', open + 1);
	if (close == std::string_view::npos)
		return nullptr;
	std::string_view marker = text.substr(open + 1, close - open - 1);
	if (marker.size() > kMarkerMaxLength)
		return nullptr;
	for (const tag_info& row : kTagInfo) {
		if (marker == row.tag)
			return &row;
	}
	return nullptr;
}

// The notifier is not owned and may be null. Until a post has run, LastStatus answers WRITE_ERR
// rather than success.
WriteProtocol::WriteProtocol(WriteNotifier* notifier)
	: fNotifier(notifier), fClock(nullptr), fStatus(WRITE_ERR)
{}

void WriteProtocol::SetThread(const char* host, const char* dat)
{
	fCurrentHost = host ? host : "";
	fCurrentDat = dat ? dat : "";
}

void WriteProtocol::SetTexts(const char* name, const char* mail, const char* content)
{
	fName = name ? name : "";
	fMailto = mail ? mail : "";
	fContent = content ? content : "";
}

void WriteProtocol::SetClock(time_t (*clock)())
{
	// Null brings back time().
	fClock = clock;
}

status_t WriteProtocol::makeHeader(BString& header) const
{
	// Emptied first, so that a refusal below leaves no earlier request in the caller's string.
	header = "";
	char hostname[kPartBufferSize];
	char bbsname[kPartBufferSize];
	uri2host(fCurrentHost.String(), hostname, sizeof(hostname), bbsname, sizeof(bbsname));
	BString keyname(fCurrentDat);
	// The key is the dat name up to its first dot: "123.dat" gives "123". A name without a dot is
	// used whole.
	int32 dot = keyname.FindFirst('.');
	if (dot >= 0)
		keyname.Truncate(dot);
	// These three go into the request as they are, so they are checked before anything is written;
	// the user's texts go through Urlescape instead.
	if (!IsPostField(hostname) || !IsPostField(bbsname) || !IsPostField(keyname.String()))
		return B_ERROR;

	BString sendname, sendmailto, sendcontent;
	Urlescape(fName.String(), sendname);
	Urlescape(fMailto.String(), sendmailto);
	Urlescape(fContent.String(), sendcontent);
	// Read on each call, so a second attempt carries its own time.
	time_t now = fClock ? fClock() : std::time(nullptr);

	// Built before the header, which needs its length in bytes. The line end sent after the body
	// is not part of that count.
	BString body;
	body << "bbs=" << bbsname << "&key=" << keyname << "&time=" << int64(now - PostTimeOffset())
		 << "&submit=" << kSubmitValue << "&FROM=" << sendname << "&mail=" << sendmailto
		 << "&MESSAGE=" << sendcontent;

	header << "POST /test/bbs.cgi HTTP/1.0\r\n"
		   << "Host:" << hostname << "\r\n"
		   << "Content-length:" << body.Length() << "\r\n"
		   << "Referer: " << (IsTlsAddress(fCurrentHost.String()) ? "https://" : "http://")
		   << hostname << "/" << bbsname << "/index2.html\r\n"
		   << "Content-Type: application/x-www-form-urlencoded\r\n"
		   << "User-Agent: " << HttpUserAgent() << "\r\n"
		   << "Cookie: " << fCookie << "; NAME=" << sendname << "; MAIL=" << sendmailto
		   << "; hana=mogera\r\n"
		   << "Connection: close\r\n"
		   << "\r\n"
		   << body << "\r\n";
	return B_OK;
}

status_t WriteProtocol::checkResponseHeader(const char* header, size_t length, BString& cookie)
{
	if (header == nullptr)
		return B_ERROR;
	std::string_view text(header, length);
	size_t end = text.find("\r\n\r\n");
	if (end == std::string_view::npos)
		return B_ERROR;

	std::string joined;
	size_t pos = 0;
	// The last header line ends at end, so a line end is found on every pass and lineEnd is never
	// npos. The step past end then stops the loop.
	while (pos <= end) {
		size_t lineEnd = text.find("\r\n", pos);
		std::string_view line = text.substr(pos, lineEnd - pos);
		if (line.starts_with("HTTP/")) {
			if (line.size() < 12 || line.substr(9, 3) != "200")
				return B_ERROR;
		} else if (line.starts_with("Set-Cookie:")) {
			// "Set-Cookie:" and the space after it take 12 bytes; a line with nothing behind them
			// adds no part.
			if (line.size() > 12)
				AddCookie(joined, SetCookiePair(line.substr(12)));
		}
		pos = lineEnd + 2;
	}
	// Without new cookies the caller's text stays, so the second attempt in sendData is still
	// classified with what the first one collected.
	if (!joined.empty())
		cookie.SetTo(joined.data(), int32(joined.size()));
	return B_OK;
}

write_status WriteProtocol::AlertStatus(const char* buf, size_t length, const char* cookie)
{
	const tag_info* row = ClassifyAnswer(buf, length, cookie);
	write_status status = row ? row->ret : WRITE_ERR;
	// PostAccepted comes before the alert, which blocks until it is dismissed. Without a matching
	// row no alert is shown and only the status tells of the refusal.
	if (fNotifier != nullptr) {
		if (status == WRITE_OK)
			fNotifier->PostAccepted();
		if (row != nullptr && row->msg != nullptr)
			fNotifier->ShowAlert(row->msg);
	}
	return status;
}

bool WriteProtocol::sendData()
{
	char host[kPartBufferSize];
	uri2host(fCurrentHost.String(), host, sizeof(host), nullptr, 0);

	write_status status = WRITE_ERR;
	BString collected;
	BMallocIO answer;
	SessionCookies& jar = TheSessionCookies();
	for (int attempt = 0; attempt < 2; attempt++) {
		PostAttempt told;
		told.number = attempt + 1;
		// Every cookie this host handed out during the run goes back to it.
		fCookie = jar.Line(host);
		// The order matters: nothing is sent unless the request could be built, and the answer is
		// looked at only after getData succeeded.
		bool usable = makeHeader(told.request) == B_OK
			&& getData(told.request.String(), BoardServer(fCurrentHost.String()).String(), answer)
				== B_OK
			&& answer.BufferLength() > 0;
		const char* buf = usable ? (const char*)answer.Buffer() : nullptr;
		size_t length = usable ? answer.BufferLength() : 0;
		if (usable) {
			// Noted before the head is checked, so AttemptDone also learns the code of an answer
			// that is then refused, such as a 404.
			told.httpStatus = StatusCodeOf(buf, length);
			told.answerLength = length;
			usable = checkResponseHeader(buf, length, collected) == B_OK;
			if (usable) {
				jar.StoreFromHead(host, buf, length);
				// Read again so that Cookie() shows the line with this answer's cookies; the next
				// attempt fetches its own at the top of the loop.
				fCookie = jar.Line(host);
			}
		}
		if (!usable)
			status = COMM_ERR;
		else {
			status = AlertStatus(buf, length, collected.IsEmpty() ? nullptr : collected.String());
		}
		told.status = status;
		told.cookie = collected;
		if (fNotifier != nullptr)
			fNotifier->AttemptDone(told);
		// Only the cookie confirmation is worth a second try. Its terms were shown by AlertStatus,
		// so the next request leaves after the user dismissed them. If the second answer asks
		// again, the post ends as WRITE_NO_COOKIE.
		if (status != WRITE_NO_COOKIE)
			break;
	}

	// AlertStatus never ran for a failed exchange, so its alert is shown here.
	if (status == COMM_ERR && fNotifier != nullptr)
		fNotifier->ShowAlert(kCommErrorText);
	// Set only at the end: during AttemptDone, LastStatus still answers for the previous post.
	fStatus = status;
	return status == WRITE_OK;
}
