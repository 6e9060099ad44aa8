// The board simulator as a subprocess, driven over its control port.

#include "NetTestSupport.h"

#include <DataIO.h>

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

// The string values of every "name": "..." in a JSON text (no escapes:
// used for base64 fields only).
std::vector<std::string> JsonStrings(const std::string& json, const std::string& name)
{
	std::vector<std::string> values;
	// The match is exact, with one space after the colon, so JSON written with other spacing
	// yields nothing.
	std::string key = "\"" + name + "\": \"";
	for (size_t at = json.find(key); at != std::string::npos; at = json.find(key, at)) {
		at += key.size();
		size_t end = json.find('"', at);
		// A value with no closing quote is dropped, and the values found before it are still
		// returned.
		if (end == std::string::npos)
			break;
		values.push_back(json.substr(at, end - at));
		at = end;
	}
	return values;
}

} // namespace

std::string Contents(const BMallocIO& stream)
{
	return std::string((const char*)stream.Buffer(), stream.BufferLength());
}

bool ReadWholeFile(const std::string& path, std::string* out)
{
	std::ifstream file(path, std::ios::binary);
	// On failure *out keeps its old content. An empty file still counts as read and gives an empty
	// string.
	if (!file)
		return false;
	std::ostringstream text;
	text << file.rdbuf();
	*out = text.str();
	return true;
}

bool ReadFixture(const char* relativePath, std::string* out)
{
	return ReadWholeFile(std::string(ZZ_FIXTURES) + "/" + relativePath, out);
}

std::string Base64Decode(const std::string& text)
{
	static const std::string kAlphabet =
		"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
	std::string out;
	// Holds the bits not yet written out, newest lowest. For "TWFu", T is 19 and W is 22, making
	// 12 bits with value 1238; shifting right by 4 gives 77, 'M', and 4 bits wait for the next
	// character. Older bits shift out at the top, and the mask hides those already used.
	uint32_t bits = 0;
	int count = 0;
	for (char c : text) {
		size_t value = kAlphabet.find(c);
		if (value == std::string::npos)
			continue; // '=' padding
		bits = (bits << 6) | uint32_t(value);
		count += 6;
		if (count >= 8) {
			count -= 8;
			out.push_back(char((bits >> count) & 0xff));
		}
	}
	return out;
}

int UnusedLoopbackPort()
{
	int fd = socket(AF_INET, SOCK_STREAM, 0);
	sockaddr_in address = {};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	socklen_t length = sizeof(address);
	int port = 0;
	// The address asks for port 0, so the system picks one and getsockname is needed to learn it.
	// The result stays 0 if either call fails.
	if (bind(fd, (sockaddr*)&address, sizeof(address)) == 0
		&& getsockname(fd, (sockaddr*)&address, &length) == 0)
		port = ntohs(address.sin_port);
	close(fd);
	return port;
}

int ListenOnLoopback(int backlog, sockaddr_in* bound)
{
	int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	*bound = {};
	bound->sin_family = AF_INET;
	bound->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	socklen_t length = sizeof(*bound);
	// getsockname comes last because it replaces the requested port 0 in *bound with the real one.
	if (fd >= 0
		&& (bind(fd, (sockaddr*)bound, sizeof(*bound)) != 0 || listen(fd, backlog) != 0
			|| getsockname(fd, (sockaddr*)bound, &length) != 0)) {
		close(fd);
		fd = -1;
	}
	return fd;
}

FullBacklog::FullBacklog()
{
	sockaddr_in address;
	fListener = ListenOnLoopback(0, &address);
	if (fListener < 0)
		return;
	// A few attempts fill the accept queue; later ones wait for their SYN
	// to be answered.
	for (int i = 0; i < 4; i++) {
		// Non-blocking, because a blocking connect would hang here once the queue is full.
		int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
		connect(fd, (sockaddr*)&address, sizeof(address));
		fQueued.push_back(fd);
	}
	// Gives the attempts time to settle in the queue before a test uses the port.
	usleep(100 * 1000);
	// Set only at the end, so Port() is 0 when the listener could not be made.
	fPort = ntohs(address.sin_port);
}

FullBacklog::~FullBacklog()
{
	for (int fd : fQueued)
		close(fd);
	if (fListener >= 0)
		close(fListener);
}

std::string BoardSim::WorldFile(const std::string& relative) const
{
	std::string bytes;
	// The result is ignored, so a missing file reads as an empty string.
	ReadWholeFile(World() + "/" + relative, &bytes);
	return bytes;
}

void BoardSim::ClearRequests()
{
	Control("/requests/clear");
}

void BoardSim::ClearFaults()
{
	Control("/faults/clear");
}

std::vector<std::string> BoardSim::Requests()
{
	std::vector<std::string> raw;
	// Requests travel as base64, so their quotes and line breaks cannot confuse the plain text
	// search in JsonStrings.
	for (const std::string& value : JsonStrings(Control("/requests", ""), "raw_b64"))
		raw.push_back(Base64Decode(value));
	return raw;
}
