#include "NativeDatServer.h"

#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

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
				Answer(client, i == 2);
				close(client);
			}
		}
	}
}

// Reads the request head, sends the answer and closes (over TLS with its
// close_notify, as a server ending cleanly does).
void NativeDatServer::Answer(int client, bool tls)
{
	SSL* ssl = nullptr;
	if (tls) {
		ssl = SSL_new(fContext);
		SSL_set_fd(ssl, client);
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
		size_t sent = 0;
		while (sent < fAnswer.size()) {
			int wrote = tls
				? SSL_write(ssl, fAnswer.data() + sent, int(fAnswer.size() - sent))
				: int(send(client, fAnswer.data() + sent, fAnswer.size() - sent, MSG_NOSIGNAL));
			if (wrote <= 0)
				break;
			sent += size_t(wrote);
		}
	}
	if (ssl != nullptr) {
		SSL_shutdown(ssl);
		SSL_free(ssl);
	}
}
