/*
 * Accepts connections on a loopback listener, reads one request head from each and, when the
 * answer allows it, copies bytes between client and target until both directions have ended. The
 * constructor starts a thread that runs Serve, which calls Handle and, through it, Relay. The
 * test's thread shares the answer and the two records with it under fLock. A byte in the stop pipe
 * ends all three loops, since each of them polls that pipe.
 */
#include "ConnectProxy.h"

#include "NetTestSupport.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int ConnectToLoopback(int port)
{
	int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	sockaddr_in address = {};
	address.sin_family = AF_INET;
	address.sin_port = htons(uint16_t(port));
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	if (fd >= 0 && connect(fd, (sockaddr*)&address, sizeof(address)) != 0) {
		close(fd);
		fd = -1;
	}
	return fd;
}

void SendAll(int fd, const std::string& bytes)
{
	size_t sent = 0;
	while (sent < bytes.size()) {
		// With MSG_NOSIGNAL a closed peer gives an error here instead of a SIGPIPE that would end
		// the test program.
		ssize_t result = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
		if (result <= 0)
			return;
		sent += size_t(result);
	}
}

} // namespace

ConnectProxy::ConnectProxy()
{
	if (pipe2(fStop, O_CLOEXEC) != 0)
		return;
	sockaddr_in address;
	fListener = ListenOnLoopback(8, &address);
	if (fListener < 0)
		return;
	fPort = ntohs(address.sin_port);
	fThread = std::thread([this] { Serve(); });
}

ConnectProxy::~ConnectProxy()
{
	if (fStop[1] >= 0 && write(fStop[1], "x", 1) < 0) {
		// The thread then ends at its next wait anyway: the pipe closes below.
	}
	// The join comes before the closes because the thread still polls these descriptors.
	if (fThread.joinable())
		fThread.join();
	for (int fd : {fListener, fStop[0], fStop[1]}) {
		if (fd >= 0)
			close(fd);
	}
}

void ConnectProxy::SetAnswer(const std::string& head)
{
	std::lock_guard<std::mutex> guard(fLock);
	fAnswer = head;
}

std::vector<std::string> ConnectProxy::Heads()
{
	std::lock_guard<std::mutex> guard(fLock);
	return fHeads;
}

std::vector<int> ConnectProxy::FirstTunnelBytes()
{
	std::lock_guard<std::mutex> guard(fLock);
	return fFirstBytes;
}

void ConnectProxy::Serve()
{
	for (;;) {
		pollfd entries[2] = {{fListener, POLLIN, 0}, {fStop[0], POLLIN, 0}};
		if (poll(entries, 2, -1) < 0)
			continue;
		// The byte is never read, so a stop first noticed in Handle or Relay is seen again here.
		if (entries[1].revents != 0)
			return;
		int client = accept4(fListener, nullptr, nullptr, SOCK_CLOEXEC);
		if (client >= 0) {
			Handle(client);
			close(client);
		}
	}
}

void ConnectProxy::Handle(int client)
{
	std::string head;
	char c;
	// Reads byte by byte so that nothing after the blank line is consumed; early tunnel bytes stay
	// in the socket for Relay.
	while (head.size() < 8192
		&& (head.size() < 4 || head.compare(head.size() - 4, 4, "\r\n\r\n") != 0)) {
		pollfd entries[2] = {{client, POLLIN, 0}, {fStop[0], POLLIN, 0}};
		if (poll(entries, 2, 10000) <= 0 || entries[1].revents != 0 || recv(client, &c, 1, 0) != 1)
			return;
		head.push_back(c);
	}
	std::string answer;
	{
		std::lock_guard<std::mutex> guard(fLock);
		fHeads.push_back(head);
		answer = fAnswer;
	}
	if (answer.empty())
		return;
	const std::string prefix = "CONNECT 127.0.0.1:";
	int server = -1;
	if (head.rfind(prefix, 0) == 0)
		server = ConnectToLoopback(std::atoi(head.c_str() + prefix.size()));
	if (server < 0) {
		SendAll(client, "HTTP/1.0 502 Bad Gateway\r\n\r\n");
		return;
	}
	SendAll(client, answer);
	// An answer cut before the end of its head is followed by the close.
	bool whole = answer.size() >= 4 && answer.compare(answer.size() - 4, 4, "\r\n\r\n") == 0;
	if (whole && (answer.rfind("HTTP/1.0 2", 0) == 0 || answer.rfind("HTTP/1.1 2", 0) == 0))
		Relay(client, server);
	close(server);
}

void ConnectProxy::Relay(int client, int server)
{
	// Noted as it passes: the client may have its answer before the
	// tunnel is closed.
	size_t index;
	{
		std::lock_guard<std::mutex> guard(fLock);
		index = fFirstBytes.size();
		fFirstBytes.push_back(-1);
	}
	bool firstSeen = false;
	bool clientOpen = true, serverOpen = true;
	char buffer[16384];
	while (clientOpen || serverOpen) {
		// A side that has ended becomes -1, which poll skips; otherwise its end of stream would
		// wake the loop again and again.
		pollfd entries[3] = {{clientOpen ? client : -1, POLLIN, 0},
			{serverOpen ? server : -1, POLLIN, 0}, {fStop[0], POLLIN, 0}};
		if (poll(entries, 3, 10000) <= 0 || entries[2].revents != 0)
			return;
		for (int side = 0; side < 2; side++) {
			if (entries[side].revents == 0)
				continue;
			int from = side == 0 ? client : server;
			int to = side == 0 ? server : client;
			ssize_t got = recv(from, buffer, sizeof(buffer), 0);
			if (got <= 0) {
				// Passes the end of stream on while the other direction can still carry data.
				shutdown(to, SHUT_WR);
				(side == 0 ? clientOpen : serverOpen) = false;
				continue;
			}
			if (side == 0 && !firstSeen) {
				firstSeen = true;
				std::lock_guard<std::mutex> guard(fLock);
				// The cast keeps a byte of 0xFF at 255, apart from the -1 for none.
				fFirstBytes[index] = (unsigned char)buffer[0];
			}
			SendAll(to, std::string(buffer, size_t(got)));
		}
	}
}
