#pragma once
// HttpConnection: one connection of the HTTP client to a server, and the
// seam through which tests and fuzz targets put a scripted connection in
// place of the network.
//
// A connection is used by one thread only. Every wait is bounded twice:
// by the idle time-out (the longest silence allowed at a time) and by the
// request's deadline (an absolute time the whole exchange must end by).

#include <String.h>
#include <SupportDefs.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <sys/types.h>

// Where a request goes: a host name (or an IPv6 address without its
// brackets) and a port.
struct HttpEndpoint {
	std::string name;
	std::string port; // digits
	bool explicitPort = false; // the address named the port
	bool tls = false; // "https://": TLS, port 443 unless given
	// An HTTP proxy to reach a TLS endpoint through (a CONNECT tunnel);
	// empty for a direct connection.
	std::string proxyName;
	std::string proxyPort;
};

// The bounds of one exchange.
struct HttpLimits {
	bigtime_t idle = 0; // each wait, at most
	bigtime_t deadline = 0; // system_time() by which everything must end
};

enum class HttpIoError {
	kNone,
	kTimedOut, // silent past the idle time-out
	kDeadline, // the request's deadline passed
	kFailed, // the connection broke or could not be made
};

class HttpConnection {
public:
	virtual ~HttpConnection() = default;

	// Sends every byte or answers false (the reason in Error()).
	virtual bool SendAll(const char* data, size_t size, const HttpLimits& limits) = 0;
	// Up to size bytes: the count, 0 at the server's close, -1 after an
	// error or a wait that ran out (the reason in Error()).
	virtual ssize_t Receive(char* buffer, size_t size, const HttpLimits& limits) = 0;

	HttpIoError Error() const { return fError; }
	const BString& ErrorText() const { return fErrorText; }

protected:
	void SetError(HttpIoError error, const char* text)
	{
		fError = error;
		fErrorText = text;
	}
	// Waits until fd is ready for events within limits; false with the
	// reason set when the wait runs out or fails.
	bool WaitReady(int fd, short events, const HttpLimits& limits);

private:
	HttpIoError fError = HttpIoError::kNone;
	BString fErrorText;
};

// Makes a connection to endpoint, or answers null with the reason in
// error. The real one resolves the name and connects over TCP.
using HttpConnector = std::unique_ptr<HttpConnection> (*)(
	const HttpEndpoint& endpoint, const HttpLimits& limits, BString* error);

// Replaces the network for every later request of every thread (tests and
// fuzz targets only); null puts the network back.
void set_http_connector(HttpConnector connector);
HttpConnector http_connector();

// The real connector: a TCP connection, through a CONNECT tunnel when
// the endpoint names a proxy.
std::unique_ptr<HttpConnection> ConnectTcp(
	const HttpEndpoint& endpoint, const HttpLimits& limits, BString* error);

// Splits "name", "name:port" or "[v6]:port" (port 80 unless given), each
// optionally after "http://" or "https://" (TLS, port 443 unless given).
// false for anything else, and for text that could reshape a request.
bool ParseHttpHost(const char* host, HttpEndpoint* endpoint);

// The TLS layer over a connected socket: TLS 1.2 or newer, SNI, the
// certificate chain and the host name verified against the system trust
// store (SSL_CERT_FILE and SSL_CERT_DIR honoured). Null with the reason in
// error when the handshake or the verification fails.
std::unique_ptr<HttpConnection> StartTls(
	int fd, const HttpEndpoint& endpoint, const HttpLimits& limits, BString* error);

// How many TLS handshakes the process has begun: a request makes one at
// most, never a hidden second try.
uint64_t tls_handshake_count();

// Waits until fd is ready for events, the idle time-out or the deadline.
HttpIoError WaitForSocket(int fd, short events, const HttpLimits& limits);
