#pragma once
// A small loopback server for the network benchmark, in C++ with OpenSSL:
// one fixed answer (the same head and body) on a plain port and a TLS port,
// one connection at a time, so a fetch over either measures our client and
// not the server. Serves on a thread of its own until destroyed.

#include <string>
#include <thread>

typedef struct ssl_ctx_st SSL_CTX;

class NativeDatServer {
public:
	NativeDatServer(const std::string& body, const std::string& cert, const std::string& key);
	~NativeDatServer();
	NativeDatServer(const NativeDatServer&) = delete;
	NativeDatServer& operator=(const NativeDatServer&) = delete;

	bool Started() const { return fPlainPort > 0 && fTlsPort > 0; }
	int PlainPort() const { return fPlainPort; }
	int TlsPort() const { return fTlsPort; }

private:
	void Serve();
	void Answer(int client, bool tls);

	std::string fAnswer;
	SSL_CTX* fContext = nullptr;
	int fPlain = -1;
	int fTls = -1;
	int fPlainPort = 0;
	int fTlsPort = 0;
	int fStop[2] = {-1, -1};
	std::thread fThread;
};
