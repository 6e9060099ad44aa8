#include "NativeDatServer.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/bio.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Room for the records' headers and tags around the answer.
constexpr size_t kTlsOverhead = 64 * 1024;

// A listening socket on 127.0.0.1 at a port of the system's choice.
int Listen(int* port)
{
	int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	if (fd < 0)
		return -1;
	sockaddr_in address = {};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	socklen_t length = sizeof(address);
	if (bind(fd, (sockaddr*)&address, sizeof(address)) != 0 || listen(fd, 16) != 0
		|| getsockname(fd, (sockaddr*)&address, &length) != 0) {
		close(fd);
		return -1;
	}
	*port = ntohs(address.sin_port);
	return fd;
}

} // namespace

NativeDatServer::NativeDatServer(
	const std::string& body, const std::string& cert, const std::string& key)
{
	// A head like the simulator's for a whole dat, the same on both ports.
	fAnswer = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: "
		+ std::to_string(body.size())
		+ "\r\nLast-Modified: Mon, 01 Jan 2024 00:00:00 GMT\r\nConnection: close\r\n\r\n" + body;
	fContext = SSL_CTX_new(TLS_server_method());
	if (fContext == nullptr || SSL_CTX_use_certificate_chain_file(fContext, cert.c_str()) != 1
		|| SSL_CTX_use_PrivateKey_file(fContext, key.c_str(), SSL_FILETYPE_PEM) != 1)
		return;
	// A record's header and body in one read.
	SSL_CTX_set_read_ahead(fContext, 1);
	// The session ticket goes out with the answer (see Answer) rather than
	// in a flight of its own right after the handshake.
	SSL_CTX_set_num_tickets(fContext, 0);
	fPlain = Listen(&fPlainPort);
	fTls = Listen(&fTlsPort);
	if (fPlain < 0 || fTls < 0 || pipe(fStop) != 0) {
		fPlainPort = fTlsPort = 0;
		return;
	}
	fThread = std::thread([this] { Serve(); });
}

NativeDatServer::~NativeDatServer()
{
	if (fThread.joinable()) {
		char stop = 0;
		(void)!write(fStop[1], &stop, 1);
		fThread.join();
	}
	for (int fd : {fPlain, fTls, fStop[0], fStop[1]}) {
		if (fd >= 0)
			close(fd);
	}
	SSL_CTX_free(fContext);
}

void NativeDatServer::Serve()
{
	for (;;) {
		pollfd waits[3] = {{fStop[0], POLLIN, 0}, {fPlain, POLLIN, 0}, {fTls, POLLIN, 0}};
		if (poll(waits, 3, -1) < 0 || waits[0].revents != 0)
			return;
		for (int i = 1; i < 3; i++) {
			if (waits[i].revents == 0)
				continue;
			int client = accept4(waits[i].fd, nullptr, nullptr, SOCK_CLOEXEC);
			if (client >= 0) {
				// As servers (and the simulator) do: a short last piece is not
				// held back for the client's acknowledgement.
				int noDelay = 1;
				setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof(noDelay));
				Answer(client, i == 2);
				close(client);
			}
		}
	}
}

// Reads the request head, sends the answer and closes (over TLS with its
// close_notify, as a server ending cleanly does). Over either port the
// answer leaves in one write: over TLS its records are gathered in a
// buffer first, rather than written one system call per 16 KB record.
void NativeDatServer::Answer(int client, bool tls)
{
	SSL* ssl = nullptr;
	if (tls) {
		ssl = SSL_new(fContext);
		BIO* buffer = BIO_new(BIO_f_buffer());
		BIO_set_write_buffer_size(buffer, int(fAnswer.size() + kTlsOverhead));
		SSL_set_bio(ssl, BIO_new_socket(client, BIO_NOCLOSE),
			BIO_push(buffer, BIO_new_socket(client, BIO_NOCLOSE)));
		if (SSL_accept(ssl) != 1) {
			SSL_free(ssl);
			return;
		}
	}
	std::string head;
	char piece[4096];
	while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
		int got =
			tls ? SSL_read(ssl, piece, sizeof(piece)) : int(read(client, piece, sizeof(piece)));
		if (got <= 0)
			break;
		head.append(piece, size_t(got));
	}
	if (head.find("\r\n\r\n") != std::string::npos) {
		if (ssl != nullptr)
			SSL_new_session_ticket(ssl);
		size_t sent = 0;
		while (sent < fAnswer.size()) {
			int wrote = tls
				? SSL_write(ssl, fAnswer.data() + sent, int(fAnswer.size() - sent))
				: int(send(client, fAnswer.data() + sent, fAnswer.size() - sent, MSG_NOSIGNAL));
			if (wrote <= 0)
				break;
			sent += size_t(wrote);
		}
		if (ssl != nullptr)
			BIO_flush(SSL_get_wbio(ssl));
	}
	if (ssl != nullptr) {
		SSL_shutdown(ssl);
		SSL_free(ssl);
	}
}
