// Plain TCP connections of the HTTP client, with every wait bounded by
// the idle time-out and the request's deadline.

#include "HttpConnection.h"

#include <cstdio>
#include <cstdlib>

#include <OS.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Null stands for ConnectTcp, so http_connector never hands out null. It is atomic because
// requests on other threads may read it while it is being replaced.
std::atomic<HttpConnector> sConnector{nullptr};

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

// Blanks, control characters and DEL are refused because the text ends up in request lines and in
// the CONNECT head, where a CR LF would start a new header. Bytes from 0x80 up pass.
bool IsToken(const char* text)
{
	if (text == nullptr || *text == '\0')
		return false;
	for (const unsigned char* p = (const unsigned char*)text; *p != '\0'; p++) {
		if (*p <= 0x20 || *p == 0x7f)
			return false;
	}
	return true;
}

// Converts microseconds to poll's milliseconds, rounding up: 1500 becomes 2. Rounding down would
// turn the last fraction of a millisecond into a time-out of 0 and make the caller's loop spin
// until the clock catches up.
int TimeoutMilliseconds(bigtime_t timeout)
{
	bigtime_t ms = (timeout + 999) / 1000;
	return ms > INT_MAX ? INT_MAX : int(ms < 1 ? 1 : ms);
}

} // namespace

// Both ends are absolute times, the idle one fixed on entry, so an interrupted poll resumes with
// what is left rather than a fresh period. With 10 s of idle time and a deadline 4 s away, the
// wait ends after 4 s as kDeadline.
HttpIoError WaitForSocket(int fd, short events, const HttpLimits& limits)
{
	bigtime_t now = system_time();
	bigtime_t idleEnd = now + limits.idle;
	for (;;) {
		bigtime_t end = idleEnd < limits.deadline ? idleEnd : limits.deadline;
		if (now >= end)
			return now >= limits.deadline ? HttpIoError::kDeadline : HttpIoError::kTimedOut;
		pollfd entry = {fd, events, 0};
		int result = poll(&entry, 1, TimeoutMilliseconds(end - now));
		// An error or a hang-up on the socket also counts as ready; the send, recv or SO_ERROR
		// query that follows tells what happened.
		if (result > 0)
			return HttpIoError::kNone;
		if (result < 0 && errno != EINTR)
			return HttpIoError::kFailed;
		now = system_time();
	}
}

// Turns the outcome of WaitForSocket into the connection's stored error and text, so a caller that
// gets false only has to pass the failure on.
bool HttpConnection::WaitReady(int fd, short events, const HttpLimits& limits)
{
	switch (WaitForSocket(fd, events, limits)) {
	case HttpIoError::kNone:
		return true;
	case HttpIoError::kTimedOut:
		SetError(HttpIoError::kTimedOut, "the server stayed silent past the idle time-out");
		return false;
	case HttpIoError::kDeadline:
		SetError(HttpIoError::kDeadline, "the request took longer than its deadline");
		return false;
	case HttpIoError::kFailed:
		break;
	}
	SetError(HttpIoError::kFailed, "waiting for the connection failed");
	return false;
}

namespace {

// Owns the descriptor until Release. The socket must be non-blocking: each operation is tried
// first and waits only on EAGAIN, and a blocking socket would sit in send or recv beyond the reach
// of the limits.
class TcpConnection : public HttpConnection {
public:
	explicit TcpConnection(int fd) : fFd(fd) {}
	~TcpConnection() override
	{
		if (fFd >= 0)
			close(fFd);
	}

	// Hands the socket on (to the TLS layer); the connection no longer
	// closes it.
	int Release()
	{
		int fd = fFd;
		fFd = -1;
		return fd;
	}

	bool SendAll(const char* data, size_t size, const HttpLimits& limits) override
	{
		while (size > 0) {
			// Without MSG_NOSIGNAL, writing to a connection the peer has closed would raise
			// SIGPIPE, whose default action ends the process.
			ssize_t sent = send(fFd, data, size, MSG_NOSIGNAL);
			if (sent > 0) {
				data += sent;
				size -= size_t(sent);
			} else if (sent < 0 && errno == EINTR) {
				continue;
			} else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
				// Each wait starts a new idle period, so a slow but moving transfer goes on, while
				// the deadline stays the same throughout.
				if (!Wait(POLLOUT, limits))
					return false;
			} else {
				SetError(HttpIoError::kFailed, "the connection broke while sending");
				return false;
			}
		}
		return true;
	}

	ssize_t Receive(char* buffer, size_t size, const HttpLimits& limits) override
	{
		for (;;) {
			ssize_t received = recv(fFd, buffer, size, 0);
			// 0 is the peer's orderly close and is passed on as such, with no error set.
			if (received >= 0)
				return received;
			if (errno == EINTR)
				continue;
			if (errno != EAGAIN && errno != EWOULDBLOCK) {
				SetError(HttpIoError::kFailed, "the connection broke while receiving");
				return -1;
			}
			if (!Wait(POLLIN, limits))
				return -1;
		}
	}

private:
	bool Wait(short events, const HttpLimits& limits) { return WaitReady(fFd, events, limits); }

private:
	int fFd;
};

} // namespace

void set_http_connector(HttpConnector connector)
{
	sConnector.store(connector);
}

HttpConnector http_connector()
{
	HttpConnector connector = sConnector.load();
	return connector != nullptr ? connector : ConnectTcp;
}

bool ParseHttpHost(const char* host, HttpEndpoint* endpoint)
{
	if (!IsToken(host))
		return false;
	std::string_view text(host);
	endpoint->tls = false;
	if (text.starts_with("https://")) {
		endpoint->tls = true;
		text.remove_prefix(8);
	} else if (text.starts_with("http://")) {
		text.remove_prefix(7);
	}
	if (text.empty())
		return false;
	std::string_view portText;
	std::string name;
	if (text.front() == '[') {
		size_t close = text.find(']');
		if (close == std::string_view::npos)
			return false;
		// For "[::1]:8080" close is 4, so three characters from index 1 give "::1". After the
		// bracket only nothing or ":port" is accepted.
		name = std::string(text.substr(1, close - 1));
		std::string_view rest = text.substr(close + 1);
		if (!rest.empty()) {
			if (rest.front() != ':')
				return false;
			portText = rest.substr(1);
			if (portText.empty())
				return false;
		}
	} else {
		size_t colon = text.find(':');
		// Exactly one colon separates a port. With two or more, as in "::1", the whole text is the
		// name and the port is the default; an IPv6 address needs brackets to carry a port.
		if (colon != std::string_view::npos
			&& text.find(':', colon + 1) == std::string_view::npos) {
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
	endpoint->name = name;
	endpoint->explicitPort = !portText.empty();
	if (portText.empty()) {
		endpoint->port = endpoint->tls ? "443" : "80";
		return true;
	}
	// At most five digits keeps the value within atoi's range; the check below then refuses 0 and,
	// for example, 65536.
	if (!AllDigits(portText) || portText.size() > 5)
		return false;
	int value = std::atoi(std::string(portText).c_str());
	if (value < 1 || value > 65535)
		return false;
	endpoint->port = std::string(portText);
	return true;
}

namespace {

// A socket connected to the first address of name:port that takes the
// connection, or -1 with the reason in error.
int ConnectFirst(
	const std::string& name, const std::string& port, const HttpLimits& limits, BString* error)
{
	// The test suites set ZZ_LOOPBACK_ONLY: a test that would reach any
	// other host (the default menu source, say) stops at once and loudly,
	// before even a name lookup leaves the machine.
	// A ".invalid" name never resolves anywhere: it fails as it would,
	// without asking.
	const char* loopbackOnly = getenv("ZZ_LOOPBACK_ONLY");
	const bool guarded = loopbackOnly != nullptr && loopbackOnly[0] == '1';
	if (guarded && name.ends_with(".invalid")) {
		*error = "the host name does not resolve";
		return -1;
	}
	if (guarded && name != "127.0.0.1" && name != "::1" && name != "localhost") {
		fprintf(stderr, "ZZ_LOOPBACK_ONLY: refused to reach %s:%s\n", name.c_str(), port.c_str());
		abort();
	}
	addrinfo hints = {};
	hints.ai_family = AF_UNSPEC;
	hints.ai_socktype = SOCK_STREAM;
	hints.ai_protocol = IPPROTO_TCP;
	addrinfo* found = nullptr;
	if (getaddrinfo(name.c_str(), port.c_str(), &hints, &found) != 0 || found == nullptr) {
		*error = "the host name does not resolve";
		return -1;
	}

	*error = "the connection was refused";
	// The text set above is only a starting value: a time-out below replaces it, and it remains in
	// error even when a connection succeeds. ConnectTcp therefore clears it.
	int connected = -1;
	for (addrinfo* address = found; address != nullptr && connected < 0;
		 address = address->ai_next) {
		// SOCK_NONBLOCK makes connect return at once with EINPROGRESS, so that the limits bound
		// the wait, and it stays in force for TcpConnection. SOCK_CLOEXEC keeps the socket out of
		// programs the process starts.
		int fd = socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
			address->ai_protocol);
		if (fd < 0)
			continue;
		int result;
		do {
			result = connect(fd, address->ai_addr, address->ai_addrlen);
		} while (result < 0 && errno == EINTR);
		if (result < 0 && errno == EINPROGRESS) {
			// Every address gets its own idle period, but all share the one deadline.
			HttpIoError waited = WaitForSocket(fd, POLLOUT, limits);
			// Becoming writable only means the attempt has ended. SO_ERROR holds its result, and 0
			// there means connected.
			int socketError = 0;
			socklen_t length = sizeof(socketError);
			if (waited == HttpIoError::kNone
				&& getsockopt(fd, SOL_SOCKET, SO_ERROR, &socketError, &length) == 0
				&& socketError == 0)
				result = 0;
			else if (waited == HttpIoError::kTimedOut)
				*error = "connecting took longer than the idle time-out";
			else if (waited == HttpIoError::kDeadline)
				*error = "the request took longer than its deadline";
		}
		if (result == 0)
			connected = fd;
		else
			close(fd);
	}
	freeaddrinfo(found);
	return connected;
}

// Bounds the head a proxy may send, so one that never ends it cannot make the answer grow without
// limit.
constexpr size_t kMaxTunnelAnswer = 8192;

// Asks the proxy on connection for a tunnel to endpoint and reads its
// answer to the end of the head, byte by byte so that nothing of what
// follows is taken. Only a 2xx opens the tunnel.
bool OpenTunnel(TcpConnection& connection, const HttpEndpoint& endpoint, const HttpLimits& limits,
	BString* error)
{
	// An IPv6 name is stored without brackets, so they are put back here: "::1" and "443" become
	// "[::1]:443". Otherwise the port could not be told from the address.
	std::string target = endpoint.name.find(':') != std::string::npos
		? "[" + endpoint.name + "]:" + endpoint.port
		: endpoint.name + ":" + endpoint.port;
	std::string request = "CONNECT " + target + " HTTP/1.0\r\nHost: " + target + "\r\n\r\n";
	if (!connection.SendAll(request.data(), request.size(), limits)) {
		*error = connection.ErrorText();
		return false;
	}
	std::string answer;
	// Runs until the last four bytes are the blank line that ends the head. The size test comes
	// first because size() - 4 would wrap around on a shorter answer.
	while (answer.size() < 4 || answer.compare(answer.size() - 4, 4, "\r\n\r\n") != 0) {
		if (answer.size() >= kMaxTunnelAnswer) {
			*error = "the proxy's answer to the tunnel request is too long";
			return false;
		}
		char c;
		ssize_t received = connection.Receive(&c, 1, limits);
		if (received < 0) {
			*error = connection.ErrorText();
			return false;
		}
		if (received == 0) {
			*error = answer.empty() ? "the proxy closed without answering the tunnel request"
									: "the proxy's answer to the tunnel request has no usable head";
			return false;
		}
		answer.push_back(c);
	}
	// The loop ended on a blank line, so the search for the first line end always succeeds.
	std::string_view line(answer.data(), answer.find("\r\n"));
	// In "HTTP/1.0 200" the blank is at index 8 and the status at 9 to 11, hence the minimum of 12
	// bytes. A reason phrase may follow or be absent.
	bool opened = line.starts_with("HTTP/") && line.size() >= 12 && line[8] == ' ' && line[9] == '2'
		&& line[10] >= '0' && line[10] <= '9' && line[11] >= '0' && line[11] <= '9';
	if (opened)
		return true;
	// The status line as the proxy gave it, cut short and without bytes
	// a trace line should not carry.
	std::string shown;
	for (char c : line.substr(0, 80))
		shown.push_back((unsigned char)c < 0x20 || c == 0x7f ? '?' : c);
	error->SetToFormat("the proxy refused the tunnel: %s", shown.c_str());
	return false;
}

} // namespace

// Connects to the proxy if one is named, otherwise to the endpoint, then opens the tunnel, and
// starts TLS last so that it runs through the tunnel with the target itself. On success error is
// left empty.
std::unique_ptr<HttpConnection> ConnectTcp(
	const HttpEndpoint& endpoint, const HttpLimits& limits, BString* error)
{
	bool viaProxy = !endpoint.proxyName.empty();
	int fd = viaProxy ? ConnectFirst(endpoint.proxyName, endpoint.proxyPort, limits, error)
					  : ConnectFirst(endpoint.name, endpoint.port, limits, error);
	if (fd < 0)
		return nullptr;
	// From here the object owns the socket, so a refused tunnel closes it on return.
	auto plain = std::make_unique<TcpConnection>(fd);
	if (viaProxy && !OpenTunnel(*plain, endpoint, limits, error))
		return nullptr;
	if (!endpoint.tls) {
		error->SetTo("");
		return plain;
	}
	// A certificate refused is not tried at another address.
	std::unique_ptr<HttpConnection> connection =
		StartTls(plain->Release(), endpoint, limits, error);
	// Release has already given up the descriptor, so plain does not close it a second time when
	// it goes out of scope.
	if (connection != nullptr)
		error->SetTo("");
	return connection;
}
