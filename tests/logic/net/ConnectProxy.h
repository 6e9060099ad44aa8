#pragma once
// A tunnelling proxy on 127.0.0.1 for the tests: it reads a CONNECT
// request, records its head, gives the answer it was told to (a 200 unless
// set) and on a 2xx relays the bytes both ways to the target. Only targets
// on 127.0.0.1 are reached; any other is answered 502. One connection at a
// time, on a thread of its own.

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class ConnectProxy {
public:
	ConnectProxy();
	~ConnectProxy();
	ConnectProxy(const ConnectProxy&) = delete;
	ConnectProxy& operator=(const ConnectProxy&) = delete;

	int Port() const { return fPort; }
	// The whole answer head, or "" to close without answering.
	void SetAnswer(const std::string& head);
	// Every request head received, and the first byte the client sent
	// through each tunnel (-1 when none came).
	std::vector<std::string> Heads();
	std::vector<int> FirstTunnelBytes();

private:
	void Serve();
	void Handle(int client);
	void Relay(int client, int server);

	int fListener = -1;
	int fPort = 0;
	int fStop[2] = {-1, -1};
	std::mutex fLock;
	std::string fAnswer = "HTTP/1.0 200 Connection established\r\n\r\n";
	std::vector<std::string> fHeads;
	std::vector<int> fFirstBytes;
	std::thread fThread;
};
