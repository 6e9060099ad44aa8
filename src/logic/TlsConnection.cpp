// TLS connections of the HTTP client (OpenSSL). The request and answer
// bytes are those of plain HTTP; only the transport differs. A certificate
// that does not verify fails the request: there is no way to accept it.

#include "HttpConnection.h"

#include <Debug.h>
#include <OS.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr size_t kReadBuffer = 64 * 1024;

std::atomic<uint64_t> sHandshakes{0};

// The last session each endpoint ("name:port") gave, so that the next
// connection to it resumes rather than signing and verifying anew. A
// session is only made by a handshake whose certificate verified for that
// name, and a resumed one is only accepted by the same server. A session is
// lent to one connection at a time: a TLS 1.3 ticket is meant for a single
// use, and OpenSSL copies the session a connection resumed from when the
// next ticket arrives, which races with another connection's use of it.
constexpr size_t kMaxSessions = 64;
std::mutex sSessionLock;
// Never destroyed: OpenSSL's own clean-up at exit runs before the
// destructors of statics would, and a session must not outlive it.
auto& sSessions = *new std::map<std::string, SSL_SESSION*>;
int sEndpointIndex = -1; // the SSL's ex_data slot holding its endpoint key

// Takes over the caller's reference to session.
void KeepSession(const std::string& key, SSL_SESSION* session)
{
	std::lock_guard<std::mutex> guard(sSessionLock);
	auto found = sSessions.find(key);
	if (found != sSessions.end()) {
		SSL_SESSION_free(found->second);
		found->second = session;
		return;
	}
	if (sSessions.size() >= kMaxSessions) {
		SSL_SESSION_free(sSessions.begin()->second);
		sSessions.erase(sSessions.begin());
	}
	sSessions.emplace(key, session);
}

int StoreSession(SSL* ssl, SSL_SESSION* session)
{
	auto* key = static_cast<const std::string*>(SSL_get_ex_data(ssl, sEndpointIndex));
	if (key == nullptr || !SSL_SESSION_is_resumable(session))
		return 0;
	KeepSession(*key, session);
	return 1; // the session is ours now
}

// Takes the endpoint's session out of the store (the caller owns it), or null.
SSL_SESSION* TakeStoredSession(const std::string& key)
{
	std::lock_guard<std::mutex> guard(sSessionLock);
	auto found = sSessions.find(key);
	if (found == sSessions.end())
		return nullptr;
	SSL_SESSION* session = found->second;
	sSessions.erase(found);
	return session;
}

// OpenSSL's socket BIO writes with write(), which raises SIGPIPE once the
// server has reset the connection and ends the whole program. Ours sends
// with MSG_NOSIGNAL, as the plain path does, so the write fails with EPIPE
// and the request with an error; everything else is the socket BIO's.
int SendWithoutSignal(BIO* bio, const char* data, int size)
{
	int fd = -1;
	BIO_get_fd(bio, &fd);
	errno = 0;
	ssize_t sent = send(fd, data, size_t(size), MSG_NOSIGNAL);
	BIO_clear_retry_flags(bio);
	if (sent <= 0 && BIO_sock_should_retry(int(sent)))
		BIO_set_retry_write(bio);
	return int(sent);
}

int SendWithoutSignalPuts(BIO* bio, const char* text)
{
	return SendWithoutSignal(bio, text, int(strlen(text)));
}

const BIO_METHOD* SocketMethod()
{
	static BIO_METHOD* sMethod = [] {
		const BIO_METHOD* socket = BIO_s_socket();
		BIO_METHOD* method = BIO_meth_new(BIO_TYPE_SOCKET, "socket without SIGPIPE");
		if (method == nullptr)
			return method;
		BIO_meth_set_write(method, SendWithoutSignal);
		BIO_meth_set_puts(method, SendWithoutSignalPuts);
		BIO_meth_set_read(method, BIO_meth_get_read(socket));
		BIO_meth_set_ctrl(method, BIO_meth_get_ctrl(socket));
		BIO_meth_set_create(method, BIO_meth_get_create(socket));
		BIO_meth_set_destroy(method, BIO_meth_get_destroy(socket));
		return method;
	}();
	return sMethod;
}

// OpenSSL decodes a certificate's extensions on its first use, and two
// handshakes verifying against the same trusted certificate at once race on
// that cache (one frees the key identifier the other compares). Decoding
// every trusted certificate here, before any handshake, leaves them read-only.
void WarmExtensionCaches(X509_STORE* store)
{
	STACK_OF(X509_OBJECT)* objects = X509_STORE_get0_objects(store);
	for (int i = 0; i < sk_X509_OBJECT_num(objects); ++i) {
		if (X509* certificate = X509_OBJECT_get0_X509(sk_X509_OBJECT_value(objects, i)))
			X509_check_purpose(certificate, -1, 0);
	}
}

// One context for the process: it holds the trust store, read once from
// the system defaults (which honour SSL_CERT_FILE and SSL_CERT_DIR).
SSL_CTX* ClientContext()
{
	static std::once_flag sOnce;
	static SSL_CTX* sContext = nullptr;
	std::call_once(sOnce, [] {
		SSL_CTX* context = SSL_CTX_new(TLS_client_method());
		if (context == nullptr)
			return;
		SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
		// AES-128-GCM first: as strong a choice for a server that honours
		// our order, and cheaper than AES-256 with its SHA-384 key schedule.
		SSL_CTX_set_ciphersuites(context,
			"TLS_AES_128_GCM_SHA256:TLS_AES_256_GCM_SHA384:TLS_CHACHA20_POLY1305_SHA256");
		SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
		// Reads take whatever has arrived rather than a record's header and
		// then its body, several records at a time: a long answer costs a
		// few system calls instead of two per record.
		SSL_CTX_set_read_ahead(context, 1);
		SSL_CTX_set_default_read_buffer_len(context, kReadBuffer);
		if (SSL_CTX_set_default_verify_paths(context) != 1) {
			SSL_CTX_free(context);
			return;
		}
		WarmExtensionCaches(SSL_CTX_get_cert_store(context));
		sEndpointIndex = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
		SSL_CTX_set_session_cache_mode(
			context, SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL_STORE);
		SSL_CTX_sess_set_new_cb(context, StoreSession);
		sContext = context;
	});
	return sContext;
}

bool IsAddressLiteral(const std::string& name)
{
	unsigned char buffer[sizeof(in6_addr)];
	return inet_pton(AF_INET, name.c_str(), buffer) == 1
		|| inet_pton(AF_INET6, name.c_str(), buffer) == 1;
}

std::string OpenSslReason()
{
	unsigned long code = ERR_get_error();
	ERR_clear_error();
	if (code == 0)
		return "";
	char text[256];
	ERR_error_string_n(code, text, sizeof(text));
	return text;
}

class TlsConnection : public HttpConnection {
public:
	TlsConnection(int fd, SSL* ssl, std::string endpointKey)
		: fFd(fd), fSsl(ssl), fEndpointKey(std::move(endpointKey))
	{
		SSL_set_ex_data(fSsl, sEndpointIndex, &fEndpointKey);
	}
	~TlsConnection() override
	{
		// OpenSSL drops the session of a connection freed without a
		// close_notify sent. One the server ended cleanly keeps it: ours is
		// taken as sent (nothing is written to a socket the server may
		// have closed already).
		if (SSL_get_shutdown(fSsl) & SSL_RECEIVED_SHUTDOWN)
			SSL_set_shutdown(fSsl, SSL_get_shutdown(fSsl) | SSL_SENT_SHUTDOWN);
		SSL_free(fSsl);
		close(fFd);
	}

	// Runs step until it succeeds, waiting as OpenSSL asks. false after an
	// error or a wait that ran out (the reason set).
	template<typename Step> bool Drive(Step step, const HttpLimits& limits, int* result)
	{
		for (;;) {
			*result = step();
			if (*result > 0)
				return true;
			int error = SSL_get_error(fSsl, *result);
			short events;
			if (error == SSL_ERROR_WANT_READ)
				events = POLLIN;
			else if (error == SSL_ERROR_WANT_WRITE)
				events = POLLOUT;
			else {
				fLastSslError = error;
				return false;
			}
			if (!WaitReady(fFd, events, limits))
				return false;
		}
	}

	bool Handshake(const HttpLimits& limits, BString* error)
	{
		sHandshakes.fetch_add(1, std::memory_order_relaxed);
		int result;
		if (Drive([this] { return SSL_connect(fSsl); }, limits, &result))
			return true;
		long verify = SSL_get_verify_result(fSsl);
		if (verify != X509_V_OK) {
			error->SetToFormat(
				"the certificate does not verify: %s", X509_verify_cert_error_string(verify));
		} else if (Error() != HttpIoError::kNone) {
			*error = ErrorText();
		} else {
			std::string reason = OpenSslReason();
			error->SetToFormat(
				"the TLS handshake failed%s%s", reason.empty() ? "" : ": ", reason.c_str());
		}
		return false;
	}

	bool SendAll(const char* data, size_t size, const HttpLimits& limits) override
	{
		while (size > 0) {
			int result;
			int piece = size > 1 << 20 ? 1 << 20 : int(size);
			if (!Drive([&] { return SSL_write(fSsl, data, piece); }, limits, &result)) {
				if (Error() == HttpIoError::kNone)
					SetError(HttpIoError::kFailed, "the connection broke while sending");
				return false;
			}
			data += result;
			size -= size_t(result);
		}
		return true;
	}

	ssize_t Receive(char* buffer, size_t size, const HttpLimits& limits) override
	{
		int piece = size > 1 << 20 ? 1 << 20 : int(size);
		int result;
		if (Drive([&] { return SSL_read(fSsl, buffer, piece); }, limits, &result))
			return result;
		if (Error() != HttpIoError::kNone)
			return -1;
		// The server's close, with or without its close_notify: the head
		// and the length tell whether the answer is whole.
		if (fLastSslError == SSL_ERROR_ZERO_RETURN || fLastSslError == SSL_ERROR_SYSCALL
			|| fLastSslError == SSL_ERROR_SSL) {
			ERR_clear_error();
			if (fLastSslError == SSL_ERROR_ZERO_RETURN)
				return 0;
		}
		SetError(HttpIoError::kFailed, "the TLS connection broke while receiving");
		return -1;
	}

private:
	int fFd;
	SSL* fSsl;
	std::string fEndpointKey;
	int fLastSslError = 0;
};

} // namespace

uint64_t tls_handshake_count()
{
	return sHandshakes.load(std::memory_order_relaxed);
}

std::unique_ptr<HttpConnection> StartTls(
	int fd, const HttpEndpoint& endpoint, const HttpLimits& limits, BString* error)
{
	// The request goes out right behind the handshake's last flight. Held
	// back until the server acknowledged that flight (Nagle's rule), it
	// would wait for a delayed acknowledgement, 40 ms, from a server that
	// sends nothing after the handshake (a resumed TLS 1.2 session, a TLS
	// 1.3 server without tickets).
	int noDelay = 1;
	setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof(noDelay));
	SSL_CTX* context = ClientContext();
	SSL* ssl = context != nullptr ? SSL_new(context) : nullptr;
	if (ssl == nullptr) {
		*error = "TLS is not available (no trust store)";
		close(fd);
		return nullptr;
	}
	const BIO_METHOD* method = SocketMethod();
	BIO* bio = method != nullptr ? BIO_new(method) : nullptr;
	if (bio == nullptr) {
		*error = "TLS is not available (no socket BIO)";
		SSL_free(ssl);
		close(fd);
		return nullptr;
	}
	BIO_set_fd(bio, fd, BIO_NOCLOSE);
	SSL_set_bio(ssl, bio, bio);
	X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
	if (IsAddressLiteral(endpoint.name)) {
		X509_VERIFY_PARAM_set1_ip_asc(param, endpoint.name.c_str());
	} else {
		SSL_set_tlsext_host_name(ssl, endpoint.name.c_str());
		X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
		X509_VERIFY_PARAM_set1_host(param, endpoint.name.c_str(), 0);
	}
	std::string key = endpoint.name + ":" + endpoint.port;
	if (SSL_SESSION* session = TakeStoredSession(key)) {
		SSL_set_session(ssl, session);
		SSL_SESSION_free(session);
	}
	auto connection = std::make_unique<TlsConnection>(fd, ssl, key);
	if (!connection->Handshake(limits, error))
		return nullptr;
	// A TLS 1.2 server resumes without giving a new session: the one lent
	// goes back for the next connection. A TLS 1.3 server sends a fresh
	// ticket instead, which StoreSession keeps.
	if (SSL_session_reused(ssl) && SSL_version(ssl) < TLS1_3_VERSION) {
		if (SSL_SESSION* session = SSL_get1_session(ssl))
			KeepSession(key, session);
	}
	if (debug_output_enabled()) {
		X509* peer = SSL_get1_peer_certificate(ssl);
		char subject[256] = "";
		if (peer != nullptr)
			X509_NAME_oneline(X509_get_subject_name(peer), subject, sizeof(subject));
		X509_free(peer);
		debug_printf("tls: %s %s, certificate subject %s%s\n", SSL_get_version(ssl),
			SSL_get_cipher_name(ssl), subject, SSL_session_reused(ssl) ? ", session resumed" : "");
	}
	return connection;
}
