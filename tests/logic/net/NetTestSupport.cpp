// The board simulator as a subprocess, driven over its control port.

#include "NetTestSupport.h"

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
#include <spawn.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace {

int ConnectLoopback(int port)
{
	int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	if (fd < 0)
		return -1;
	timeval timeout = {10, 0};
	setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
	setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
	sockaddr_in address = {};
	address.sin_family = AF_INET;
	address.sin_port = htons(uint16_t(port));
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	if (connect(fd, (sockaddr*)&address, sizeof(address)) != 0) {
		close(fd);
		return -1;
	}
	return fd;
}

// Reads one line from fd, waiting at most until deadline (monotonic ms).
bool ReadLine(int fd, std::string* line, int64_t deadline)
{
	line->clear();
	for (;;) {
		timespec now;
		clock_gettime(CLOCK_MONOTONIC, &now);
		int64_t left = deadline - (int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000);
		if (left <= 0)
			return false;
		pollfd entry = {fd, POLLIN, 0};
		if (poll(&entry, 1, int(left)) <= 0)
			continue;
		char c;
		ssize_t got = read(fd, &c, 1);
		if (got <= 0)
			return false;
		if (c == '\n')
			return true;
		line->push_back(c);
	}
}

// The string values of every "name": "..." in a JSON text (no escapes:
// used for base64 fields only).
std::vector<std::string> JsonStrings(const std::string& json, const std::string& name)
{
	std::vector<std::string> values;
	std::string key = "\"" + name + "\": \"";
	for (size_t at = json.find(key); at != std::string::npos; at = json.find(key, at)) {
		at += key.size();
		size_t end = json.find('"', at);
		if (end == std::string::npos)
			break;
		values.push_back(json.substr(at, end - at));
		at = end;
	}
	return values;
}

} // namespace

bool ReadWholeFile(const std::string& path, std::string* out)
{
	std::ifstream file(path, std::ios::binary);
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
	if (bind(fd, (sockaddr*)&address, sizeof(address)) == 0
		&& getsockname(fd, (sockaddr*)&address, &length) == 0)
		port = ntohs(address.sin_port);
	close(fd);
	return port;
}

FullBacklog::FullBacklog()
{
	fListener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	sockaddr_in address = {};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	socklen_t length = sizeof(address);
	if (bind(fListener, (sockaddr*)&address, sizeof(address)) != 0 || listen(fListener, 0) != 0
		|| getsockname(fListener, (sockaddr*)&address, &length) != 0)
		return;
	// A few attempts fill the accept queue; later ones wait for their SYN
	// to be answered.
	for (int i = 0; i < 4; i++) {
		int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
		connect(fd, (sockaddr*)&address, sizeof(address));
		fQueued.push_back(fd);
	}
	usleep(100 * 1000);
	fPort = ntohs(address.sin_port);
}

FullBacklog::~FullBacklog()
{
	for (int fd : fQueued)
		close(fd);
	if (fListener >= 0)
		close(fListener);
}

BoardSim::BoardSim()
{
	Start({});
}

BoardSim::BoardSim(const std::string& cert, const std::string& key)
{
	Start({"--tls", cert, key});
}

void BoardSim::Start(const std::vector<std::string>& extra)
{
	int input[2], output[2];
	if (pipe2(input, O_CLOEXEC) != 0)
		return;
	if (pipe2(output, O_CLOEXEC) != 0) {
		close(input[0]);
		close(input[1]);
		return;
	}
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_adddup2(&actions, input[0], 0);
	posix_spawn_file_actions_adddup2(&actions, output[1], 1);
	std::vector<const char*> argv = {"python3", ZZ_BOARDSIM, "--demo", "--port", "0",
		"--watch-stdin", "--max-lifetime", "900"};
	for (const std::string& arg : extra)
		argv.push_back(arg.c_str());
	argv.push_back(nullptr);
	int result = posix_spawnp(&fPid, "python3", &actions, nullptr, (char* const*)argv.data(),
		environ);
	posix_spawn_file_actions_destroy(&actions);
	close(input[0]);
	close(output[1]);
	fStdin = input[1];
	if (result != 0) {
		fPid = -1;
		close(output[0]);
		return;
	}

	timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	int64_t deadline = int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000 + 30000;
	std::string line;
	int port = 0;
	while (ReadLine(output[0], &line, deadline)) {
		if (line.rfind("PORT ", 0) == 0)
			port = std::atoi(line.c_str() + 5);
		else if (line.rfind("TLSPORT ", 0) == 0)
			fTlsPort = std::atoi(line.c_str() + 8);
		else if (line.rfind("CONTROL ", 0) == 0)
			fControlPort = std::atoi(line.c_str() + 8);
		else if (line.rfind("WORLD ", 0) == 0)
			fWorld = line.substr(6);
		else if (line == "READY")
			break;
	}
	// Nothing more is read; the simulator writes no more after READY.
	close(output[0]);
	if (line == "READY" && fControlPort > 0)
		fPort = port;
}

BoardSim::~BoardSim()
{
	if (fStdin >= 0)
		close(fStdin); // --watch-stdin: the simulator stops by itself
	if (fPid <= 0)
		return;
	for (int i = 0; i < 100; i++) {
		if (waitpid(fPid, nullptr, WNOHANG) == fPid)
			return;
		usleep(50 * 1000);
	}
	kill(fPid, SIGKILL);
	waitpid(fPid, nullptr, 0);
}

std::string BoardSim::Host() const
{
	return "127.0.0.1:" + std::to_string(fPort);
}

std::string BoardSim::WorldFile(const std::string& relative) const
{
	std::string bytes;
	ReadWholeFile(fWorld + "/" + relative, &bytes);
	return bytes;
}

std::string BoardSim::Control(const std::string& path, const std::string& json)
{
	int fd = ConnectLoopback(fControlPort);
	if (fd < 0)
		return "";
	std::string request = json.empty()
		? "GET " + path + " HTTP/1.0\r\n\r\n"
		: "POST " + path + " HTTP/1.0\r\nContent-Type: application/json\r\n"
			"Content-Length: " + std::to_string(json.size()) + "\r\n\r\n" + json;
	std::string answer;
	if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size())) {
		char chunk[4096];
		ssize_t got;
		while ((got = recv(fd, chunk, sizeof(chunk), 0)) > 0)
			answer.append(chunk, size_t(got));
	}
	close(fd);
	size_t body = answer.find("\r\n\r\n");
	return body == std::string::npos ? "" : answer.substr(body + 4);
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
	for (const std::string& value : JsonStrings(Control("/requests", ""), "raw_b64"))
		raw.push_back(Base64Decode(value));
	return raw;
}

namespace {

bool Run(const std::string& command)
{
	return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// A name of its own for each: the trust store finds a certificate by its
// subject.
std::string KeyOptions(const std::string& folder)
{
	return " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj /CN=zz-test-"
		+ std::filesystem::path(folder).filename().string();
}

// A self-signed certificate for subjectAltName san, valid from now on.
bool MakeCertificate(const std::string& folder, const std::string& san)
{
	return Run("mkdir -p " + folder) && Run("openssl req -x509" + KeyOptions(folder)
		+ " -days 2 -addext subjectAltName=" + san + " -keyout " + folder + "/key.pem -out "
		+ folder + "/cert.pem");
}

// One whose validity ended long ago: "openssl req" cannot date a
// certificate in the past, "openssl ca" can.
bool MakeExpiredCertificate(const std::string& folder, const std::string& san)
{
	if (!Run("mkdir -p " + folder) || !Run("openssl req -new" + KeyOptions(folder)
			+ " -addext subjectAltName=" + san + " -keyout " + folder + "/key.pem -out "
			+ folder + "/request.pem"))
		return false;
	std::ofstream(folder + "/index.txt").close();
	std::ofstream(folder + "/serial") << "01\n";
	std::ofstream(folder + "/ca.cnf") << "[ca]\ndefault_ca = zz\n[zz]\ndatabase = " << folder
		<< "/index.txt\nnew_certs_dir = " << folder << "\nserial = " << folder
		<< "/serial\ndefault_md = sha256\npolicy = any\ncopy_extensions = copy\n"
		"unique_subject = no\n[any]\ncommonName = supplied\n";
	return Run("openssl ca -batch -config " + folder + "/ca.cnf -selfsign -keyfile " + folder
		+ "/key.pem -in " + folder + "/request.pem -startdate 20200101000000Z"
		" -enddate 20200102000000Z -out " + folder + "/cert.pem");
}

} // namespace

TestCertificates::TestCertificates()
	: fFolder(std::filesystem::temp_directory_path().string() + "/zz-tls-"
		+ std::to_string(getpid()))
{
	if (!MakeCertificate(fFolder + "/trusted", "IP:127.0.0.1")
		|| !MakeCertificate(fFolder + "/untrusted", "IP:127.0.0.1")
		|| !MakeCertificate(fFolder + "/otherhost", "DNS:other.example")
		|| !MakeExpiredCertificate(fFolder + "/expired", "IP:127.0.0.1"))
		return;
	std::string trusted, expired;
	if (!ReadWholeFile(Cert("trusted"), &trusted) || !ReadWholeFile(Cert("expired"), &expired))
		return;
	std::ofstream(fFolder + "/trust.pem") << trusted << expired;
	setenv("SSL_CERT_FILE", (fFolder + "/trust.pem").c_str(), 1);
	fMade = true;
}

const TestCertificates& TestCertificates::Shared()
{
	static TestCertificates sShared;
	return sShared;
}

TestCertificates::~TestCertificates()
{
	std::error_code ignored;
	std::filesystem::remove_all(fFolder, ignored);
}
