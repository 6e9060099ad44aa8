// The board servers' HTTP client. Requests go out byte for byte as the
// servers have always seen them; answers are treated as hostile: the head
// parser stays inside the received bytes, sizes are bounded, and a silent
// server ends the call after the idle time-out, a slow one at the
// request's deadline.

#include "NetUtil.h"

#include "BoardAddress.h"

#include "ConnectionSettings.h"
#include "HttpConnection.h"
#include "HttpProxy.h"
#include "HttpRedirect.h"
#include "TSettings.h"
#include "html2dat.h"
#include "setting.h"

#include <Debug.h>
#include <OS.h>
#include <UTF8.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <zlib.h>

namespace {

// A TLS record's worth: one read takes what a record or a few segments bring.
constexpr size_t kReceiveChunk = 16 * 1024;
constexpr size_t kInflateChunk = 4096;
constexpr size_t kGzipHeaderSize = 10;
constexpr uint64_t kMaxAnnounced = uint64_t(INT_MAX);
constexpr int32 kMaxDeadlineSeconds = 24 * 60 * 60;

std::atomic<bigtime_t> sIdleTimeout{30 * 1000000LL};
std::atomic<bigtime_t> sDeadline{0}; // 0: the setting decides
thread_local std::string sLastError;
thread_local const std::function<void(size_t)>* sProgress = nullptr;

void EmptyStream(BMallocIO& stream)
{
	stream.SetSize(0);
	stream.Seek(0, SEEK_SET);
}

// Text that goes into a request line must not change the request's shape.
bool IsRequestToken(const char* text)
{
	if (text == nullptr || *text == '\0')
		return false;
	for (const unsigned char* p = (const unsigned char*)text; *p != '\0'; p++) {
		if (*p <= 0x20 || *p == 0x7f)
			return false;
	}
	return true;
}

// A header value may hold spaces but no byte that could end the line.
bool IsHeaderValue(const char* text)
{
	for (const unsigned char* p = (const unsigned char*)text; *p != '\0'; p++) {
		if (*p < 0x20 || *p == 0x7f)
			return false;
	}
	return true;
}

bool AllDigits(std::string_view text)
{
	if (text.empty())
		return false;
	for (char c : text) {
		if (c < '0' || c > '9')
			return false;
	}
	return true;
}

void SetLastError(const char* text)
{
	sLastError = text;
	if (*text != '\0')
		debug_printf("http: %s\n", text);
}

// How the transport ended.
enum class Transfer {
	kWhole, // the server closed the connection (or a receive broke)
	kFailed, // no connection, a wait that ran out, the request not sent
	kTooLarge, // more than kMaxAnswerSize, announced or sent
};

// Content-Length as announced, saturated far above any cap.
uint64_t AnnouncedLength(std::string_view digits)
{
	uint64_t value = 0;
	for (char c : digits) {
		if (c < '0' || c > '9')
			break;
		value = value * 10 + uint64_t(c - '0');
		if (value > kMaxAnnounced)
			return kMaxAnnounced;
	}
	return value;
}

// Once the head is in: a document announced above the cap is refused
// before its body is waited for. Otherwise the whole answer's size, as
// announced (0 when it is not).
bool AnnouncesTooMuch(const char* text, size_t length, size_t* announced)
{
	http_info head;
	int headLength = checkResponseHeader(text, length, head);
	if (headLength <= 0)
		return false;
	uint64_t whole = uint64_t(head.body_length) + uint64_t(headLength);
	*announced = head.body_length > 0 && whole <= kMaxAnswerSize ? size_t(whole) : 0;
	return (head.status == HTTP_OK || head.status == HTTP_PARTIAL_CONTENT)
		&& whole > kMaxAnswerSize;
}

// Received pieces are appended to nbuf. Once the length is known the
// stream grows to it in one step rather than doubling its way there,
// copying what it holds each time; its own growth step is put back after.
Transfer ReceiveAll(HttpConnection& connection, BMallocIO& nbuf, const HttpLimits& limits)
{
	struct BlockRestore {
		BMallocIO& stream;
		size_t blockSize;
		~BlockRestore() { stream.SetBlockSize(blockSize); }
	} blockRestore{nbuf, nbuf.BlockSize()};
	char chunk[kReceiveChunk];
	size_t total = 0;
	bool headSeen = false;
	for (;;) {
		ssize_t received = connection.Receive(chunk, sizeof(chunk), limits);
		if (received == 0)
			return Transfer::kWhole;
		if (received < 0) {
			// A broken connection keeps what arrived: the head and the
			// length tell whether it is whole.
			if (connection.Error() == HttpIoError::kFailed)
				return Transfer::kWhole;
			SetLastError(connection.ErrorText().String());
			return Transfer::kFailed;
		}
		if (total + size_t(received) > kMaxAnswerSize) {
			SetLastError("the answer is larger than the answer cap");
			return Transfer::kTooLarge;
		}
		if (nbuf.Write(chunk, size_t(received)) != received) {
			SetLastError("no memory for the answer");
			return Transfer::kFailed;
		}
		// A server that keeps sending never lets a wait run out: the
		// deadline is checked after every piece too.
		if (system_time() >= limits.deadline) {
			SetLastError("the request took longer than its deadline");
			return Transfer::kFailed;
		}
		size_t from = total > 3 ? total - 3 : 0;
		total += size_t(received);
		if (sProgress != nullptr)
			(*sProgress)(total);
		const char* text = (const char*)nbuf.Buffer();
		if (!headSeen
			&& std::string_view(text + from, total - from).find("\r\n\r\n")
				!= std::string_view::npos) {
			headSeen = true;
			size_t announced = 0;
			if (AnnouncesTooMuch(text, total, &announced)) {
				SetLastError("the answer announces more than the answer cap");
				return Transfer::kTooLarge;
			}
			if (announced > total)
				nbuf.SetBlockSize(announced);
		}
	}
}

Transfer Exchange(const char* requestheader, const char* host, BMallocIO& nbuf)
{
	EmptyStream(nbuf);
	HttpEndpoint endpoint;
	if (requestheader == nullptr || !ParseHttpHost(host, &endpoint)) {
		SetLastError("the host is not a valid address");
		return Transfer::kFailed;
	}
	HttpLimits limits;
	limits.idle = http_idle_timeout();
	limits.deadline = system_time() + http_request_deadline();
	// Through a proxy a plain request names its target in full; a TLS one
	// goes unchanged through a tunnel the proxy opens to the target.
	std::string proxyName, proxyPort, proxied;
	if (endpoint.tls && http_proxy(&proxyName, &proxyPort)) {
		endpoint.proxyName = proxyName;
		endpoint.proxyPort = proxyPort;
	} else if (http_proxy(&proxyName, &proxyPort)) {
		proxied = ProxyRequest(requestheader, host);
		requestheader = proxied.c_str();
		endpoint.name = proxyName;
		endpoint.port = proxyPort;
		endpoint.explicitPort = true;
	}
	BString why;
	std::unique_ptr<HttpConnection> connection = http_connector()(endpoint, limits, &why);
	if (connection == nullptr) {
		SetLastError(why.String());
		return Transfer::kFailed;
	}
	Transfer result = Transfer::kFailed;
	if (connection->SendAll(requestheader, std::strlen(requestheader), limits))
		result = ReceiveAll(*connection, nbuf, limits);
	else
		SetLastError(connection->ErrorText().String());
	if (result != Transfer::kWhole)
		EmptyStream(nbuf);
	return result;
}

// "Host: name:80" for a plain host, "Host: name:port" when one is given.
// Over TLS the port is named only when it is not 443.
BString HostLine(const char* host)
{
	HttpEndpoint endpoint;
	ParseHttpHost(host, &endpoint);
	std::string_view text(host);
	if (text.starts_with("https://"))
		text.remove_prefix(8);
	else if (text.starts_with("http://"))
		text.remove_prefix(7);
	if (endpoint.tls && endpoint.explicitPort && endpoint.port == "443")
		text.remove_suffix(4);
	BString line(text.data(), int32(text.size()));
	if (!endpoint.explicitPort && !endpoint.tls)
		line << ":80";
	return line;
}

BString ComposeGet(const char* path, const char* host, const char* exheader)
{
	BString request("GET /");
	request << path << " HTTP/1.0\r\nHost: " << HostLine(host)
			<< "\r\nUser-Agent: " << HttpUserAgent() << "\r\nConnection: close\r\n"
			<< exheader << "\r\n";
	return request;
}

// Fetches and parses the head; answers the head's length, HTTP_NO_ANSWER
// or HTTP_TOO_LARGE. info.status is cleared first so that a head without a
// status line never passes for the status of an earlier exchange.
int FetchAnswer(const BString& request, const char* host, BMallocIO& answer, http_info& info)
{
	Transfer transfer = Exchange(request.String(), host, answer);
	if (transfer == Transfer::kTooLarge)
		return HTTP_TOO_LARGE;
	if (transfer != Transfer::kWhole)
		return HTTP_NO_ANSWER;
	info.status = 0;
	int head = checkResponseHeader((const char*)answer.Buffer(), answer.BufferLength(), info);
	if (head < 0 || info.status < 100) {
		SetLastError(answer.BufferLength() == 0 ? "the server closed without answering"
												: "the answer has no usable head");
		return HTTP_NO_ANSWER;
	}
	return head;
}

enum class Inflated { kWhole, kCorrupt, kTooLarge };

} // namespace

void set_http_idle_timeout(bigtime_t timeout)
{
	sIdleTimeout.store(timeout > 1000 ? timeout : 1000);
}

bigtime_t http_idle_timeout()
{
	return sIdleTimeout.load();
}

void set_http_request_deadline(bigtime_t deadline)
{
	sDeadline.store(deadline > 0 ? (deadline > 1000 ? deadline : 1000) : 0);
}

bigtime_t http_request_deadline()
{
	bigtime_t forced = sDeadline.load();
	if (forced > 0)
		return forced;
	int32 seconds = kDEFAULT_REQUEST_DEADLINE;
	if (theSettings != nullptr)
		seconds = theSettings->GetInt32(kSETTING_REQUEST_DEADLINE, kDEFAULT_REQUEST_DEADLINE);
	if (seconds < 1 || seconds > kMaxDeadlineSeconds)
		seconds = kDEFAULT_REQUEST_DEADLINE;
	return bigtime_t(seconds) * 1000000LL;
}

const char* http_last_error()
{
	return sLastError.c_str();
}

HttpProgressScope::HttpProgressScope(std::function<void(size_t received)> progress)
	: fProgress(std::move(progress))
{
	sProgress = fProgress ? &fProgress : nullptr;
}

HttpProgressScope::~HttpProgressScope()
{
	sProgress = nullptr;
}

status_t getData(const char* requestheader, const char* host, BMallocIO& nbuf)
{
	SetLastError("");
	return Exchange(requestheader, host, nbuf) == Transfer::kWhole ? B_OK : B_ERROR;
}

void initexheader(char* exheader, http_info& info)
{
	if (exheader == nullptr)
		return;
	BString lines;
	if (info.body_length > 0) {
		lines << "Range: bytes=" << int32(info.body_length - 1) << "-\r\n";
		info.gzipped = false;
	}
	if (info.gzipped)
		lines << "Accept-Encoding: gzip\r\n";
	if (!info.modified.IsEmpty() && size_t(info.modified.Length()) <= kModifiedMaxLength
		&& IsHeaderValue(info.modified.String())) {
		lines << "If-Modified-Since: " << info.modified << "\r\n";
	}
	std::snprintf(exheader, kExHeaderSize, "%s", lines.String());
}

int checkResponseHeader(const char* responseheader, http_info& info)
{
	return checkResponseHeader(
		responseheader, responseheader ? std::strlen(responseheader) : 0, info);
}

int checkResponseHeader(const char* text, size_t length, http_info& info)
{
	info.gzipped = false;
	info.body_length = 0;
	info.modified = "";
	if (text == nullptr)
		return -1;

	size_t pos = 0;
	for (;;) {
		if (length - pos >= 4 && std::memcmp(text + pos, "\r\n\r\n", 4) == 0) {
			info.header_length = int(pos + 4);
			return info.header_length;
		}
		if (pos >= length)
			return -1;
		if (length - pos >= 2 && text[pos] == '\r' && text[pos + 1] == '\n')
			pos += 2;
		// A line runs to the next CR; a bare CR at its start is stepped
		// over so the walk always moves on.
		size_t from = (pos < length && text[pos] == '\r') ? pos + 1 : pos;
		const void* cr = from < length ? std::memchr(text + from, '\r', length - from) : nullptr;
		size_t end = cr ? size_t((const char*)cr - text) : length;
		std::string_view line(text + pos, end - pos);
		auto valueAt = [&line](size_t offset) {
			return offset < line.size() ? line.substr(offset) : std::string_view();
		};

		if (line.starts_with("HTTP/")) {
			std::string_view code = valueAt(9).substr(0, 3);
			if (code.size() == 3 && AllDigits(code))
				info.status = (code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0');
		} else if (line.starts_with("Last-Modified:")) {
			std::string_view value = valueAt(15).substr(0, kModifiedMaxLength);
			info.modified.SetTo(value.data(), int32(value.size()));
		} else if (line.starts_with("Content-Encoding:")) {
			if (valueAt(18).starts_with("gzip"))
				info.gzipped = true;
		} else if (line.starts_with("Location:")) {
			std::string_view value = valueAt(9);
			while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
				value.remove_prefix(1);
			value = value.substr(0, kLocationMaxLength);
			info.location.SetTo(value.data(), int32(value.size()));
		} else if (line.starts_with("Content-Length:")) {
			info.body_length = int(AnnouncedLength(valueAt(16)));
		}
		pos = end;
	}
}

namespace {

Inflated Inflate(const char* from, size_t size, BMallocIO& to, size_t limit, int* inflated)
{
	*inflated = -1;
	if (from == nullptr || size < kGzipHeaderSize || size - kGzipHeaderSize > UINT_MAX)
		return Inflated::kCorrupt;
	off_t startSize = 0;
	to.GetSize(&startSize);
	off_t startPosition = to.Position();

	z_stream stream = {};
	if (inflateInit2(&stream, -15) != Z_OK)
		return Inflated::kCorrupt;
	stream.next_in = (Bytef*)(from + kGzipHeaderSize);
	stream.avail_in = uInt(size - kGzipHeaderSize);

	char buffer[kInflateChunk];
	size_t total = 0;
	int result;
	Inflated failure = Inflated::kCorrupt;
	for (;;) {
		stream.next_out = (Bytef*)buffer;
		stream.avail_out = sizeof(buffer);
		result = inflate(&stream, Z_NO_FLUSH);
		if (result != Z_OK && result != Z_STREAM_END)
			break;
		size_t produced = sizeof(buffer) - stream.avail_out;
		if (total + produced > limit) {
			result = Z_MEM_ERROR;
			failure = Inflated::kTooLarge;
			break;
		}
		if (produced > 0 && to.Write(buffer, produced) != ssize_t(produced)) {
			result = Z_MEM_ERROR;
			break;
		}
		total += produced;
		if (result == Z_STREAM_END) {
			inflateEnd(&stream);
			*inflated = int(total);
			return Inflated::kWhole;
		}
	}

	debug_printf("\n\n\nzliberr= %s  hsize=%d\n", stream.msg ? stream.msg : zError(result),
		int(kGzipHeaderSize));
	inflateEnd(&stream);
	to.SetSize(startSize);
	to.Seek(startPosition, SEEK_SET);
	return failure;
}

// The body of a 200 or 206 answer into outbuf: what get answers.
int TakeBody(const BMallocIO& answer, int head, BMallocIO& outbuf, http_info& info)
{
	const char* body = (const char*)answer.Buffer() + head;
	size_t received = answer.BufferLength() - size_t(head);
	if (info.gzipped) {
		switch (Inflate(body, received, outbuf, kMaxAnswerSize, &info.body_length)) {
		case Inflated::kWhole:
			break;
		case Inflated::kTooLarge:
			SetLastError("the body inflates past the answer cap");
			EmptyStream(outbuf);
			return HTTP_TOO_LARGE;
		case Inflated::kCorrupt:
			SetLastError("the gzip body is corrupt or cut short");
			EmptyStream(outbuf);
			return HTTP_NO_ANSWER;
		}
	} else {
		if (info.status == HTTP_PARTIAL_CONTENT && received > 0 && body[0] != '\n') {
			SetLastError("the continuation does not begin with the cached copy's last byte");
			return HTTP_NOT_A_PREFIX;
		}
		// A body cut short of its announced length is no document: taking
		// it would store a truncated copy as if it were whole.
		size_t announced = info.body_length > 0 ? size_t(info.body_length) : 0;
		if (announced > kMaxAnswerSize) {
			SetLastError("the answer announces more than the answer cap");
			return HTTP_TOO_LARGE;
		}
		if (announced > received) {
			SetLastError("the body is shorter than its Content-Length");
			return HTTP_NO_ANSWER;
		}
		if (announced > 0 && outbuf.Write(body, announced) != ssize_t(announced))
			EmptyStream(outbuf);
	}

	if (outbuf.BufferLength() == 0) {
		SetLastError("the answer has no body (or no Content-Length)");
		EmptyStream(outbuf);
		return HTTP_NO_ANSWER;
	}
	debug_printf("OKOK\n");
	outbuf.Seek(0, SEEK_SET);
	return info.status;
}

} // namespace

int uncompress(const char* from, size_t size, BMallocIO& to, size_t limit)
{
	int inflated;
	Inflate(from, size, to, limit, &inflated);
	return inflated;
}

namespace {

std::string_view FileNameOf(std::string_view path)
{
	path = path.substr(0, path.find('?'));
	size_t slash = path.rfind('/');
	return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

} // namespace

int get(const char* host, const char* filename, BMallocIO& outbuf, http_info& info)
{
	EmptyStream(outbuf);
	SetLastError("");
	if (!IsRequestToken(host) || !IsRequestToken(filename)) {
		SetLastError("the host or path could reshape the request");
		return HTTP_NO_ANSWER;
	}

	// Each hop asks again with what the caller asked first.
	const http_info asked = info;
	RequestTarget target{host, filename};
	RedirectTrail trail(target);
	bool permanent = true;
	BString hops;
	auto answered = [&](int status) {
		if (trail.Hops() > 0) {
			info.movedTo = TargetAddress(target).c_str();
			info.movedForGood = permanent;
		}
		info.hops = hops;
		return status;
	};
	BMallocIO answer;
	int head = HTTP_NO_ANSWER;
	for (;;) {
		char exheader[kExHeaderSize];
		initexheader(exheader, info);
		BString request = ComposeGet(target.path.c_str(), target.host.c_str(), exheader);

		head = FetchAnswer(request, target.host.c_str(), answer, info);
		if (head < 0)
			return answered(head);
		if (asked.follow == Redirects::kNone || !IsRedirectStatus(info.status))
			break;
		RequestTarget next;
		RedirectCheck check = ResolveRedirect(target, info.location.String(), &next);
		if (check != RedirectCheck::kOk) {
			SetLastError(RedirectCheckText(check));
			return answered(HTTP_BAD_REDIRECT);
		}
		// A thread file sent elsewhere (a past-log page) is the caller's news.
		if (asked.follow == Redirects::kSameFile
			&& FileNameOf(next.path) != FileNameOf(target.path)) {
			return answered(info.status);
		}
		const char* why = "";
		if (!trail.Add(next, &why)) {
			SetLastError(why);
			return answered(HTTP_BAD_REDIRECT);
		}
		int status = info.status;
		permanent = permanent && IsPermanentRedirect(status);
		hops << status << " " << TargetAddress(next).c_str() << "\n";
		debug_printf("redirect: %d %s\n", status, TargetAddress(next).c_str());
		info = asked;
		target = next;
	}
	if (info.status != HTTP_OK && info.status != HTTP_PARTIAL_CONTENT)
		return answered(info.status);
	return answered(TakeBody(answer, head, outbuf, info));
}

int matchbbsthreadget(const char* host, const char* filename, BMallocIO& outbuf, http_info& info)
{
	EmptyStream(outbuf);
	SetLastError("");
	if (!IsRequestToken(host) || !IsRequestToken(filename)) {
		SetLastError("the host or path could reshape the request");
		return HTTP_NO_ANSWER;
	}

	char exheader[kExHeaderSize];
	initexheader(exheader, info);
	BString path(filename);
	path << "&START=" << int32(info.res_start);
	BString request = ComposeGet(path.String(), host, exheader);
	debug_printf("requset =%s\n", request.String());

	BMallocIO answer;
	int head = FetchAnswer(request, host, answer, info);
	if (debug_output_enabled()) {
		std::string text((const char*)answer.Buffer(), answer.BufferLength());
		debug_printf("%s\n size %d sts:%d, gziped:%d, modified:%s\n", text.c_str(),
			info.header_length, info.status, int(info.gzipped), info.modified.String());
	}
	if (head < 0)
		return head;
	if (info.status != HTTP_OK)
		return info.status;

	// Content-Length only tells whether the page arrived whole.
	size_t received = answer.BufferLength() - size_t(head);
	if (info.body_length > 0 && size_t(info.body_length) > kMaxAnswerSize) {
		SetLastError("the answer announces more than the answer cap");
		return HTTP_TOO_LARGE;
	}
	if (received == 0 || (info.body_length > 0 && size_t(info.body_length) > received)
		|| outbuf.Write((const char*)answer.Buffer() + head, received) != ssize_t(received)) {
		SetLastError("the page is empty or shorter than its Content-Length");
		EmptyStream(outbuf);
		return HTTP_NO_ANSWER;
	}
	html2dat converted(&outbuf, true);
	if (outbuf.BufferLength() == 0) {
		SetLastError("the page holds no response");
		return HTTP_NO_ANSWER;
	}
	return info.res_start < 2 ? HTTP_OK : HTTP_PARTIAL_CONTENT;
}

void uri2host(const char* uri, char* host, size_t hostSize, char* subdir, size_t subdirSize)
{
	auto copyCut = [](char* to, size_t toSize, const char* from, size_t length) {
		if (to == nullptr || toSize == 0)
			return;
		if (length > toSize - 1)
			length = toSize - 1;
		std::memcpy(to, from, length);
		to[length] = '\0';
	};
	copyCut(host, hostSize, "", 0);
	copyCut(subdir, subdirSize, "", 0);
	if (uri == nullptr)
		return;
	uri = WithoutScheme(uri);
	const char* slash = std::strchr(uri, '/');
	copyCut(host, hostSize, uri, slash ? size_t(slash - uri) : std::strlen(uri));
	if (subdir != nullptr && slash != nullptr) {
		const char* start = slash + 1;
		const char* next = std::strchr(start, '/');
		copyCut(subdir, subdirSize, start, next ? size_t(next - start) : std::strlen(start));
	}
}

bool BoardUriFits(const char* uri)
{
	if (uri == nullptr)
		return false;
	uri = WithoutScheme(uri);
	const char* slash = std::strchr(uri, '/');
	size_t hostLength = slash != nullptr ? size_t(slash - uri) : std::strlen(uri);
	const char* board = slash != nullptr ? slash + 1 : "";
	const char* boardEnd = std::strchr(board, '/');
	size_t boardLength = boardEnd != nullptr ? size_t(boardEnd - board) : std::strlen(board);
	return hostLength < kUriPartSize && boardLength < kUriPartSize;
}

void uri2host(const char* uri, char* host, char* subdir)
{
	uri2host(uri, host, kUriPartSize, subdir, kUriPartSize);
}

void Urlescape(const char* in, BString& out)
{
	if (in == nullptr || *in == '\0')
		return;
	size_t length = std::strlen(in);
	if (length > size_t(INT32_MAX / 2))
		return;
	std::vector<char> sjis(length * 2);
	int32 sourceLength = int32(length);
	int32 sjisLength = int32(sjis.size());
	int32 state = 0;
	if (convert_from_utf8(
			B_SJIS_CONVERSION, in, &sourceLength, sjis.data(), &sjisLength, &state, B_SUBSTITUTE)
		!= B_OK)
		return;

	static const char kHex[] = "0123456789abcdef";
	std::string escaped;
	escaped.reserve(size_t(sjisLength) * 3);
	for (int32 i = 0; i < sjisLength; i++) {
		unsigned char byte = (unsigned char)sjis[size_t(i)];
		if (byte == ' ') {
			escaped += '+';
		} else {
			escaped += '%';
			escaped += kHex[byte >> 4];
			escaped += kHex[byte & 0x0f];
		}
	}
	out.Append(escaped.c_str(), int32(escaped.size()));
}
