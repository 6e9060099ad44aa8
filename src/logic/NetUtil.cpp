// The board servers' HTTP client. Requests go out byte for byte as the
// servers have always seen them; answers are treated as hostile: the head
// parser stays inside the received bytes, sizes are bounded, and a silent
// server ends the call after the idle time-out.

#include "NetUtil.h"

#include "ConnectionSettings.h"
#include "HttpProxy.h"
#include "html2dat.h"

#include <Debug.h>
#include <OS.h>
#include <UTF8.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

namespace {

constexpr size_t kReceiveChunk = 1024;
constexpr size_t kInflateChunk = 4096;
constexpr size_t kGzipHeaderSize = 10;
constexpr size_t kMaxContentLengthDigits = 7;

std::atomic<bigtime_t> sIdleTimeout{30 * 1000000LL};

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

// Splits "name", "name:port" or "[v6]:port". false for anything else.
bool SplitHost(const char* host, std::string& name, std::string& port, bool* explicitPort)
{
	if (!IsRequestToken(host))
		return false;
	std::string_view text(host);
	std::string_view portText;
	if (text.front() == '[') {
		size_t close = text.find(']');
		if (close == std::string_view::npos)
			return false;
		name = std::string(text.substr(1, close - 1));
		std::string_view rest = text.substr(close + 1);
		if (!rest.empty()) {
			if (rest.front() != ':')
				return false;
			portText = rest.substr(1);
		}
	} else {
		size_t colon = text.find(':');
		if (colon != std::string_view::npos && text.find(':', colon + 1) == std::string_view::npos) {
			name = std::string(text.substr(0, colon));
			portText = text.substr(colon + 1);
			if (portText.empty())
				return false;
		} else {
			name = std::string(text); // no port, or a bare IPv6 address
		}
	}
	if (name.empty())
		return false;
	*explicitPort = !portText.empty();
	if (portText.empty()) {
		port = "80";
		return true;
	}
	if (!AllDigits(portText) || portText.size() > 5)
		return false;
	int value = std::atoi(std::string(portText).c_str());
	if (value < 1 || value > 65535)
		return false;
	port = std::string(portText);
	return true;
}

int TimeoutMilliseconds(bigtime_t timeout)
{
	bigtime_t ms = (timeout + 999) / 1000;
	return ms > INT_MAX ? INT_MAX : int(ms < 1 ? 1 : ms);
}

// 1 when ready, 0 after the time-out, -1 on an error.
int WaitFor(int fd, short events, bigtime_t timeout)
{
	bigtime_t deadline = system_time() + timeout;
	for (;;) {
		pollfd entry = {fd, events, 0};
		int result = poll(&entry, 1, TimeoutMilliseconds(deadline - system_time()));
		if (result > 0)
			return 1;
		if (result == 0)
			return 0;
		if (errno != EINTR)
			return -1;
		if (system_time() >= deadline)
			return 0;
	}
}

int ConnectTo(const std::string& name, const std::string& port, bigtime_t timeout)
{
	addrinfo hints = {};
	hints.ai_family = AF_UNSPEC;
	hints.ai_socktype = SOCK_STREAM;
	hints.ai_protocol = IPPROTO_TCP;
	addrinfo* found = nullptr;
	if (getaddrinfo(name.c_str(), port.c_str(), &hints, &found) != 0 || found == nullptr)
		return -1;

	int connected = -1;
	for (addrinfo* address = found; address != nullptr && connected < 0;
			address = address->ai_next) {
		int fd = socket(address->ai_family,
			address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address->ai_protocol);
		if (fd < 0)
			continue;
		int result;
		do {
			result = connect(fd, address->ai_addr, address->ai_addrlen);
		} while (result < 0 && errno == EINTR);
		if (result < 0 && errno == EINPROGRESS && WaitFor(fd, POLLOUT, timeout) == 1) {
			int error = 0;
			socklen_t length = sizeof(error);
			if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0)
				result = 0;
		}
		if (result == 0)
			connected = fd;
		else
			close(fd);
	}
	freeaddrinfo(found);
	return connected;
}

bool SendAll(int fd, const char* data, size_t size, bigtime_t timeout)
{
	while (size > 0) {
		ssize_t sent = send(fd, data, size, MSG_NOSIGNAL);
		if (sent > 0) {
			data += sent;
			size -= size_t(sent);
		} else if (sent < 0 && errno == EINTR) {
			continue;
		} else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
			if (WaitFor(fd, POLLOUT, timeout) != 1)
				return false;
		} else {
			return false;
		}
	}
	return true;
}

// B_OK at the server's close (or a failed receive: what arrived is kept),
// B_ERROR after the idle time-out or past the size limit.
status_t ReceiveAll(int fd, BMallocIO& nbuf, bigtime_t timeout)
{
	char chunk[kReceiveChunk];
	size_t total = 0;
	for (;;) {
		ssize_t received = recv(fd, chunk, sizeof(chunk), 0);
		if (received > 0) {
			if (total + size_t(received) > kMaxAnswerSize)
				return B_ERROR;
			if (nbuf.Write(chunk, size_t(received)) != received)
				return B_ERROR;
			total += size_t(received);
			continue;
		}
		if (received == 0)
			return B_OK;
		if (errno == EINTR)
			continue;
		if (errno != EAGAIN && errno != EWOULDBLOCK)
			return B_OK;
		if (WaitFor(fd, POLLIN, timeout) != 1)
			return B_ERROR;
	}
}

// "Host: name:80" for a plain host, "Host: name:port" when one is given.
BString HostLine(const char* host)
{
	std::string name, port;
	bool explicitPort = false;
	SplitHost(host, name, port, &explicitPort);
	BString line(host);
	if (!explicitPort)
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

// Fetches and parses the head; answers the head's length or -1. info.status
// is cleared first so that a head without a status line never passes for
// the status of an earlier exchange.
int FetchAnswer(const BString& request, const char* host, BMallocIO& answer, http_info& info)
{
	if (getData(request.String(), host, answer) != B_OK)
		return -1;
	info.status = 0;
	int head = checkResponseHeader((const char*)answer.Buffer(), answer.BufferLength(), info);
	if (head < 0 || info.status < 100)
		return -1;
	return head;
}

} // namespace

void set_http_idle_timeout(bigtime_t timeout)
{
	sIdleTimeout.store(timeout > 1000 ? timeout : 1000);
}

bigtime_t http_idle_timeout()
{
	return sIdleTimeout.load();
}

status_t getData(const char* requestheader, const char* host, BMallocIO& nbuf)
{
	EmptyStream(nbuf);
	std::string name, port;
	bool explicitPort = false;
	if (requestheader == nullptr || !SplitHost(host, name, port, &explicitPort))
		return B_ERROR;

	bigtime_t timeout = http_idle_timeout();
	// Through a proxy the request names its target in full.
	std::string proxyName, proxyPort, proxied;
	bool viaProxy = http_proxy(&proxyName, &proxyPort);
	if (viaProxy) {
		proxied = ProxyRequest(requestheader, host);
		requestheader = proxied.c_str();
	}
	int fd = viaProxy ? ConnectTo(proxyName, proxyPort, timeout) : ConnectTo(name, port, timeout);
	if (fd < 0)
		return B_ERROR;
	status_t status = B_ERROR;
	if (SendAll(fd, requestheader, std::strlen(requestheader), timeout))
		status = ReceiveAll(fd, nbuf, timeout);
	close(fd);
	if (status != B_OK)
		EmptyStream(nbuf);
	return status;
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
	return checkResponseHeader(responseheader,
		responseheader ? std::strlen(responseheader) : 0, info);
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
		} else if (line.starts_with("Content-Length:")) {
			int value = 0;
			std::string_view digits = valueAt(16);
			for (size_t i = 0; i < digits.size() && i < kMaxContentLengthDigits; i++) {
				if (digits[i] < '0' || digits[i] > '9')
					break;
				value = value * 10 + (digits[i] - '0');
			}
			info.body_length = value;
		}
		pos = end;
	}
}

int uncompress(const char* from, size_t size, BMallocIO& to, size_t limit)
{
	if (from == nullptr || size < kGzipHeaderSize || size - kGzipHeaderSize > UINT_MAX)
		return -1;
	off_t startSize = 0;
	to.GetSize(&startSize);
	off_t startPosition = to.Position();

	z_stream stream = {};
	if (inflateInit2(&stream, -15) != Z_OK)
		return -1;
	stream.next_in = (Bytef*)(from + kGzipHeaderSize);
	stream.avail_in = uInt(size - kGzipHeaderSize);

	char buffer[kInflateChunk];
	size_t total = 0;
	int result;
	for (;;) {
		stream.next_out = (Bytef*)buffer;
		stream.avail_out = sizeof(buffer);
		result = inflate(&stream, Z_NO_FLUSH);
		if (result != Z_OK && result != Z_STREAM_END)
			break;
		size_t produced = sizeof(buffer) - stream.avail_out;
		if (total + produced > limit) {
			result = Z_MEM_ERROR;
			break;
		}
		if (produced > 0 && to.Write(buffer, produced) != ssize_t(produced)) {
			result = Z_MEM_ERROR;
			break;
		}
		total += produced;
		if (result == Z_STREAM_END) {
			inflateEnd(&stream);
			return int(total);
		}
	}

	debug_printf("\n\n\nzliberr= %s  hsize=%d\n", stream.msg ? stream.msg : zError(result),
		int(kGzipHeaderSize));
	inflateEnd(&stream);
	to.SetSize(startSize);
	to.Seek(startPosition, SEEK_SET);
	return -1;
}

int get(const char* host, const char* filename, BMallocIO& outbuf, http_info& info)
{
	EmptyStream(outbuf);
	if (!IsRequestToken(host) || !IsRequestToken(filename))
		return HTTP_NO_ANSWER;

	char exheader[kExHeaderSize];
	initexheader(exheader, info);
	BString request = ComposeGet(filename, host, exheader);

	BMallocIO answer;
	int head = FetchAnswer(request, host, answer, info);
	if (head < 0)
		return HTTP_NO_ANSWER;
	if (info.status != HTTP_OK && info.status != HTTP_PARTIAL_CONTENT)
		return info.status;

	const char* body = (const char*)answer.Buffer() + head;
	size_t received = answer.BufferLength() - size_t(head);
	size_t written = 0;
	if (info.gzipped) {
		info.body_length = uncompress(body, received, outbuf);
		if (info.body_length > 0)
			written = size_t(info.body_length);
	} else {
		if (info.status == HTTP_PARTIAL_CONTENT && received > 0 && body[0] != '\n')
			return HTTP_NOT_A_PREFIX;
		// A body cut short of its announced length is no document: taking
		// it would store a truncated copy as if it were whole.
		size_t announced = info.body_length > 0 ? size_t(info.body_length) : 0;
		if (announced > received)
			return HTTP_NO_ANSWER;
		if (announced > 0 && outbuf.Write(body, announced) == ssize_t(announced))
			written = announced;
	}

	if (written == 0) {
		EmptyStream(outbuf);
		return HTTP_NO_ANSWER;
	}
	debug_printf("OKOK\n");
	outbuf.Seek(0, SEEK_SET);
	return info.status;
}

int matchbbsthreadget(const char* host, const char* filename, BMallocIO& outbuf,
	http_info& info)
{
	EmptyStream(outbuf);
	if (!IsRequestToken(host) || !IsRequestToken(filename))
		return HTTP_NO_ANSWER;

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
		return HTTP_NO_ANSWER;
	if (info.status != HTTP_OK)
		return info.status;

	// Content-Length only tells whether the page arrived whole.
	size_t received = answer.BufferLength() - size_t(head);
	if (received == 0 || (info.body_length > 0 && size_t(info.body_length) > received)
		|| outbuf.Write((const char*)answer.Buffer() + head, received) != ssize_t(received)) {
		EmptyStream(outbuf);
		return HTTP_NO_ANSWER;
	}
	html2dat converted(&outbuf, true);
	if (outbuf.BufferLength() == 0)
		return HTTP_NO_ANSWER;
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
	const char* slash = std::strchr(uri, '/');
	copyCut(host, hostSize, uri, slash ? size_t(slash - uri) : std::strlen(uri));
	if (subdir != nullptr && slash != nullptr) {
		const char* start = slash + 1;
		const char* next = std::strchr(start, '/');
		copyCut(subdir, subdirSize, start, next ? size_t(next - start) : std::strlen(start));
	}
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
	if (convert_from_utf8(B_SJIS_CONVERSION, in, &sourceLength, sjis.data(), &sjisLength,
			&state, B_SUBSTITUTE) != B_OK)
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
