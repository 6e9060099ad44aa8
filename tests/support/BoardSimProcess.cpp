/*
 * Spawns a python3 child with pipes on its stdin and stdout, and talks HTTP to it. The constructor
 * reads "NAME value" lines from its stdout until READY and sets fPort last, so a half-started
 * child does not count as started. The write end of the stdin pipe stays open for the object's
 * lifetime; the destructor closes it first and then reaps the child. In between, Control() opens a
 * fresh loopback connection for each call.
 */
#include "BoardSimProcess.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>

extern char** environ;

namespace zztest {

namespace {

int64_t NowMs()
{
	// The monotonic clock keeps a change of the system time from stretching or cutting a deadline.
	timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// One line from fd without its '\n'; false at the end, on an error or
// once the deadline (monotonic ms) has passed.
bool ReadLine(int fd, std::string* line, int64_t deadline)
{
	line->clear();
	while (true) {
		// Each byte waits just for what is left, so the deadline bounds the whole line and not
		// each read. The check for left <= 0 matters: a negative timeout would make poll() wait
		// without limit.
		int64_t left = deadline - NowMs();
		pollfd poller = {fd, POLLIN, 0};
		if (left <= 0 || poll(&poller, 1, int(left)) <= 0)
			return false;
		char c;
		if (read(fd, &c, 1) != 1)
			return false;
		if (c == '\n')
			return true;
		*line += c;
	}
}

} // namespace

BoardSimProcess::BoardSimProcess(const std::vector<std::string>& options)
{
	int input[2];
	int output[2];
	// Close-on-exec keeps the child from inheriting the parent's ends. If it held the write end of
	// its own stdin, it would never see the end of file that stops it.
	if (pipe2(input, O_CLOEXEC) != 0)
		return;
	if (pipe2(output, O_CLOEXEC) != 0) {
		close(input[0]);
		close(input[1]);
		return;
	}
	// posix_spawn, not fork: the test programs run threads by now.
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	// dup2 clears close-on-exec on the copy, so descriptors 0 and 1 survive the exec.
	posix_spawn_file_actions_adddup2(&actions, input[0], 0);
	posix_spawn_file_actions_adddup2(&actions, output[1], 1);
	std::vector<const char*> argv = {
		"python3", ZZ_BOARDSIM, "--demo", "--port", "0", "--watch-stdin", "--max-lifetime", "900"};
	for (const std::string& option : options)
		argv.push_back(option.c_str());
	argv.push_back(nullptr);
	int result = posix_spawnp(
		&fPid, "python3", &actions, nullptr, const_cast<char* const*>(argv.data()), environ);
	posix_spawn_file_actions_destroy(&actions);
	// The child has its own copies now. With output[1] still open here, a child that died early
	// would give no end of file, and ReadLine would sit out the full 30 seconds.
	close(input[0]);
	close(output[1]);
	fStdin = input[1];
	if (result != 0) {
		// Keeps the destructor from waiting for a child that never existed; fStdin is still closed
		// there.
		fPid = -1;
		close(output[0]);
		return;
	}

	// The first lines say where it listens; READY comes last.
	const int64_t deadline = NowMs() + 30000;
	std::string line;
	int port = 0;
	while (ReadLine(output[0], &line, deadline)) {
		// rfind with position 0 is a prefix test: "PORT 8080" yields 8080 from offset 5, while
		// "TLSPORT 8443" does not match here.
		if (line.rfind("PORT ", 0) == 0)
			port = atoi(line.c_str() + 5);
		else if (line.rfind("TLSPORT ", 0) == 0)
			fTlsPort = atoi(line.c_str() + 8);
		else if (line.rfind("CONTROL ", 0) == 0)
			fControlPort = atoi(line.c_str() + 8);
		else if (line.rfind("WORLD ", 0) == 0)
			fWorld = line.substr(6);
		else if (line == "READY")
			break;
	}
	close(output[0]);
	if (line == "READY" && fControlPort > 0)
		fPort = port;
}

BoardSimProcess::~BoardSimProcess()
{
	if (fStdin >= 0)
		close(fStdin);
	if (fPid <= 0)
		return;
	// Polls for up to 100 * 50 ms = 5 seconds before killing. The last waitpid blocks, so no
	// zombie is left behind.
	for (int i = 0; i < 100; i++) {
		if (waitpid(fPid, nullptr, WNOHANG) == fPid)
			return;
		usleep(50 * 1000);
	}
	kill(fPid, SIGKILL);
	waitpid(fPid, nullptr, 0);
}

std::string BoardSimProcess::Host() const
{
	return "127.0.0.1:" + std::to_string(fPort);
}

std::string BoardSimProcess::BoardUri(const std::string& dir) const
{
	return Host() + "/" + dir + "/";
}

bool BoardSimProcess::ServesRealBoard() const
{
	return !fWorld.empty() && std::filesystem::is_directory(std::filesystem::path(fWorld) / "real");
}

std::string BoardSimProcess::Control(const std::string& path, const std::string& json) const
{
	int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	if (fd < 0)
		return "";
	// Bounds each recv, not the whole call.
	timeval limit = {20, 0};
	setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
	sockaddr_in address = {};
	address.sin_family = AF_INET;
	address.sin_port = htons(uint16_t(fControlPort));
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	// HTTP/1.0 without keep-alive: the server ends the answer by closing, which is what stops the
	// recv loop below. Content-Length counts bytes, as std::string::size() does.
	const std::string request = json.empty() ? "GET " + path + " HTTP/1.0\r\n\r\n"
											 : "POST " + path
			+ " HTTP/1.0\r\nContent-Type: application/json\r\n"
			  "Content-Length: "
			+ std::to_string(json.size()) + "\r\n\r\n" + json;
	std::string answer;
	if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0
		&& send(fd, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size())) {
		char chunk[4096];
		ssize_t got;
		while ((got = recv(fd, chunk, sizeof(chunk), 0)) > 0)
			answer.append(chunk, size_t(got));
	}
	close(fd);
	size_t body = answer.find("\r\n\r\n");
	return body == std::string::npos ? "" : answer.substr(body + 4);
}

} // namespace zztest
