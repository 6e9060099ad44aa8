/*
 * Gives the board tests their files, conversions and a client for the board simulator. Whole files
 * are read and written as raw bytes, and Snapshot() adds a file's attributes so that two states
 * can be compared. BoardSim steers the simulator process through control calls, fetches the
 * requests it recorded and can load a page over a plain loopback socket. HeaderOf() and
 * HasHeader() pick header lines out of such a recorded request.
 */
#include "BoardTestSupport.h"

#include <DataIO.h>
#include <Node.h>
#include <String.h>
#include <Util.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

// A missing fixture returns false and leaves *out alone, so a test can skip.
bool ReadFixture(const char* relativePath, std::string* out)
{
	std::string path = std::string(ZZ_FIXTURES) + "/" + relativePath;
	if (!fs::is_regular_file(path))
		return false;
	*out = ReadWholeFile(path);
	return true;
}

std::string ShiftJisToUtf8(const std::string& text)
{
	BMemoryIO in(text.data(), text.size());
	BMallocIO out;
	cutf8(&in, &out);
	return std::string(static_cast<const char*>(out.Buffer()), out.BufferLength());
}

// A file that cannot be opened reads as an empty string, the same as an empty file; Snapshot()
// therefore checks for the file first.
std::string ReadWholeFile(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	std::ostringstream bytes;
	bytes << in.rdbuf();
	return bytes.str();
}

void WriteWholeFile(const std::string& path, const std::string& bytes)
{
	std::ofstream out(path, std::ios::binary | std::ios::trunc);
	out.write(bytes.data(), std::streamsize(bytes.size()));
}

// #pragma mark - ConfigHomeGuard

std::vector<std::string> ConfigHomeGuard::FilesOutsideSettings() const
{
	std::vector<std::string> files;
	std::string settings = SettingsFolder();
	std::error_code error;
	for (auto it = fs::recursive_directory_iterator(Root(), error);
		 it != fs::recursive_directory_iterator(); it.increment(error)) {
		if (error)
			break;
		std::string path = it->path().string();
		// rfind with position 0 tests for a prefix without searching the rest of the path.
		if (it->is_directory() || path.rfind(settings, 0) == 0)
			continue;
		files.push_back(path);
	}
	return files;
}

// #pragma mark - BoardSim

namespace {

// Sends one request and reads until the peer closes the connection, so the request must be one
// after which the server closes, as with HTTP/1.0 in Get(). Failure to connect or send gives an
// empty string; ten seconds without data end the read with what has come so far.
std::string Exchange(int port, const std::string& request)
{
	int fd = socket(AF_INET, SOCK_STREAM, 0);
	if (fd < 0)
		return "";
	timeval timeout = {10, 0};
	setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
	sockaddr_in address = {};
	address.sin_family = AF_INET;
	address.sin_port = htons(uint16_t(port));
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	std::string answer;
	// MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE that would end the test
	// program.
	if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0
		&& send(fd, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size())) {
		char chunk[4096];
		ssize_t got;
		while ((got = recv(fd, chunk, sizeof(chunk), 0)) > 0)
			answer.append(chunk, size_t(got));
	}
	close(fd);
	return answer;
}

std::string Base64Decode(const std::string& text)
{
	static const std::string kAlphabet =
		"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
	std::string out;
	uint32_t bits = 0;
	int count = 0;
	for (char c : text) {
		size_t value = kAlphabet.find(c);
		if (value == std::string::npos)
			continue;
		// Six bits come in per character and eight go out when enough are there. For "TWE=", T and
		// W give 12 bits, which yield 'M' and leave 4; E makes them 10, which yields 'a'. The last
		// 2 bits are filler and are dropped, and '=' is skipped above.
		bits = (bits << 6) | uint32_t(value);
		count += 6;
		if (count >= 8) {
			count -= 8;
			out += char((bits >> count) & 0xFF);
		}
	}
	return out;
}

} // namespace

std::string Base64Encode(const std::string& bytes)
{
	static const char kAlphabet[] =
		"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
	std::string out;
	for (size_t i = 0; i < bytes.size(); i += 3) {
		// The cast to uint8_t keeps bytes from 0x80 up from being sign-extended over the other
		// bits.
		uint32_t chunk = uint32_t(uint8_t(bytes[i])) << 16;
		if (i + 1 < bytes.size())
			chunk |= uint32_t(uint8_t(bytes[i + 1])) << 8;
		if (i + 2 < bytes.size())
			chunk |= uint32_t(uint8_t(bytes[i + 2]));
		out += kAlphabet[(chunk >> 18) & 63];
		out += kAlphabet[(chunk >> 12) & 63];
		out += i + 1 < bytes.size() ? kAlphabet[(chunk >> 6) & 63] : '=';
		out += i + 2 < bytes.size() ? kAlphabet[chunk & 63] : '=';
	}
	return out;
}

std::string BoardSim::Control(const std::string& path, const std::string& json)
{
	return fProcess.Control(path, json);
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
	std::string answer = fProcess.Control("/requests");
	std::vector<std::string> requests;
	const std::string key = "\"raw_b64\": \"";
	for (size_t at = answer.find(key); at != std::string::npos; at = answer.find(key, at)) {
		at += key.size();
		// Base64 contains no quote, so the next one ends the value.
		size_t end = answer.find('"', at);
		if (end == std::string::npos)
			break;
		requests.push_back(Base64Decode(answer.substr(at, end - at)));
		at = end;
	}
	return requests;
}

std::string BoardSim::Get(const std::string& path)
{
	std::string answer = Exchange(fProcess.Port(), "GET " + path + " HTTP/1.0\r\n\r\n");
	size_t body = answer.find("\r\n\r\n");
	return body == std::string::npos ? "" : answer.substr(body + 4);
}

FileSnapshot Snapshot(const std::string& path)
{
	FileSnapshot snapshot;
	if (!fs::is_regular_file(path))
		return snapshot;
	snapshot.exists = true;
	snapshot.bytes = ReadWholeFile(path);
	BNode node(path.c_str());
	char name[B_ATTR_NAME_LENGTH];
	while (node.GetNextAttrName(name) == B_OK) {
		attr_info info;
		if (node.GetAttrInfo(name, &info) != B_OK)
			continue;
		std::string value(size_t(info.size), '\0');
		node.ReadAttr(name, info.type, 0, value.data(), value.size());
		// With the type in the text, equal bytes stored under another type count as a difference.
		snapshot.attributes.push_back(
			std::string(name) + "/" + std::to_string(info.type) + "=" + value);
	}
	// Sorted so that the order in which a store lists its attributes does not affect comparisons.
	std::sort(snapshot.attributes.begin(), snapshot.attributes.end());
	return snapshot;
}

// GoogleTest calls this to show a snapshot in a failed comparison.
void PrintTo(const FileSnapshot& snapshot, std::ostream* out)
{
	if (!snapshot.exists) {
		*out << "(no file)";
		return;
	}
	*out << snapshot.bytes.size() << " bytes";
	for (const auto& attribute : snapshot.attributes)
		*out << ", " << attribute;
}

std::string HttpDateOf(const std::string& path)
{
	struct stat st;
	if (stat(path.c_str(), &st) != 0)
		return "";
	char text[64];
	tm parts;
	gmtime_r(&st.st_mtime, &parts);
	// %a and %b follow the locale and HTTP wants the English names, so a locale with those, such
	// as C, must be in force.
	strftime(text, sizeof(text), "%a, %d %b %Y %H:%M:%S GMT", &parts);
	return text;
}

// The leading line break ties the name to the start of a line, so "Host" does not match inside
// "X-Host". The match is case-sensitive. A missing header and an empty one both give "";
// HasHeader() tells them apart.
std::string HeaderOf(const std::string& request, const std::string& name)
{
	std::string key = "\r\n" + name + ": ";
	size_t at = request.find(key);
	if (at == std::string::npos)
		return "";
	at += key.size();
	// Without a closing line break the count becomes huge, and substr stops at the end of the
	// text.
	return request.substr(at, request.find("\r\n", at) - at);
}

bool HasHeader(const std::string& request, const std::string& name)
{
	return request.find("\r\n" + name + ": ") != std::string::npos;
}
