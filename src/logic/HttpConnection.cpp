// Plain TCP connections of the HTTP client, with every wait bounded by
// the idle time-out and the request's deadline.

#include "HttpConnection.h"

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

int TimeoutMilliseconds(bigtime_t timeout)
{
	bigtime_t ms = (timeout + 999) / 1000;
	return ms > INT_MAX ? INT_MAX : int(ms < 1 ? 1 : ms);
}

} // namespace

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
		if (result > 0)
			return HttpIoError::kNone;
		if (result < 0 && errno != EINTR)
			return HttpIoError::kFailed;
		now = system_time();
	}
}

namespace {

class TcpConnection : public HttpConnection {
public:
	explicit TcpConnection(int fd) : fFd(fd) {}
	~TcpConnection() override { close(fFd); }

	bool SendAll(const char* data, size_t size, const HttpLimits& limits) override
	{
		while (size > 0) {
			ssize_t sent = send(fFd, data, size, MSG_NOSIGNAL);
			if (sent > 0) {
				data += sent;
				size -= size_t(sent);
			} else if (sent < 0 && errno == EINTR) {
				continue;
			} else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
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
	bool Wait(short events, const HttpLimits& limits)
	{
		switch (WaitForSocket(fFd, events, limits)) {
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
	endpoint->name = name;
	endpoint->explicitPort = !portText.empty();
	if (portText.empty()) {
		endpoint->port = endpoint->tls ? "443" : "80";
		return true;
	}
	if (!AllDigits(portText) || portText.size() > 5)
		return false;
	int value = std::atoi(std::string(portText).c_str());
	if (value < 1 || value > 65535)
		return false;
	endpoint->port = std::string(portText);
	return true;
}

std::unique_ptr<HttpConnection> ConnectTcp(const HttpEndpoint& endpoint,
	const HttpLimits& limits, BString* error)
{
	addrinfo hints = {};
	hints.ai_family = AF_UNSPEC;
	hints.ai_socktype = SOCK_STREAM;
	hints.ai_protocol = IPPROTO_TCP;
	addrinfo* found = nullptr;
	if (getaddrinfo(endpoint.name.c_str(), endpoint.port.c_str(), &hints, &found) != 0
		|| found == nullptr) {
		*error = "the host name does not resolve";
		return nullptr;
	}

	*error = "the connection was refused";
	std::unique_ptr<HttpConnection> connection;
	for (addrinfo* address = found; address != nullptr && connection == nullptr;
			address = address->ai_next) {
		int fd = socket(address->ai_family,
			address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address->ai_protocol);
		if (fd < 0)
			continue;
		int result;
		do {
			result = connect(fd, address->ai_addr, address->ai_addrlen);
		} while (result < 0 && errno == EINTR);
		if (result < 0 && errno == EINPROGRESS) {
			HttpIoError waited = WaitForSocket(fd, POLLOUT, limits);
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
		if (result == 0 && endpoint.tls) {
			connection = StartTls(fd, endpoint, limits, error);
			if (connection == nullptr)
				break; // a certificate refused is not retried elsewhere
		} else if (result == 0) {
			connection = std::make_unique<TcpConnection>(fd);
		} else {
			close(fd);
		}
	}
	freeaddrinfo(found);
	if (connection != nullptr)
		error->SetTo("");
	return connection;
}
