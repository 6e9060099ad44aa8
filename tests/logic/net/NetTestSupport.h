#pragma once
// Helpers for the network tests: a board simulator subprocess with its
// control interface and request recording, and the real documents.
//
// The simulator is talked to with a small socket client of its own, so a
// fault in the client under test cannot hide in the test's plumbing.

#include "BoardSimProcess.h"
#include "TestCertificates.h"

#include <netinet/in.h>
#include <sys/types.h>

#include <string>
#include <vector>

class BMallocIO;

// The bytes written to a memory stream.
std::string Contents(const BMallocIO& stream);

// Reads a file below the real documents folder; false when it is absent.
bool ReadFixture(const char* relativePath, std::string* out);
bool ReadWholeFile(const std::string& path, std::string* out);

using zztest::TestCertificates;

// One board simulator on the demo world, listening on 127.0.0.1.
class BoardSim {
public:
	BoardSim() = default; // starts it; Started() tells whether it came up
	// With --tls CERT KEY: also an HTTPS port (TlsPort()).
	BoardSim(const std::string& cert, const std::string& key) : fProcess({"--tls", cert, key}) {}

	bool Started() const { return fProcess.Started(); }
	int Port() const { return fProcess.Port(); }
	int TlsPort() const { return fProcess.TlsPort(); }
	// "127.0.0.1:PORT": the host part of the demo world's board URIs.
	std::string Host() const { return fProcess.Host(); }
	const std::string& World() const { return fProcess.World(); }
	// The bytes of a world file, e.g. "news4vip/dat/1150000080.dat".
	std::string WorldFile(const std::string& relative) const;

	// One control call with a JSON object body (a GET when json is
	// empty); answers the JSON text.
	std::string Control(const std::string& path, const std::string& json = "{}")
	{
		return fProcess.Control(path, json);
	}
	void ClearRequests();
	void ClearFaults();
	// The raw bytes of every request recorded since the last clear.
	std::vector<std::string> Requests();

private:
	zztest::BoardSimProcess fProcess;
};

// A port on 127.0.0.1 where nothing listens (bound once, then closed).
int UnusedLoopbackPort();

// A socket listening on 127.0.0.1 at a port the system picks, its address
// in *bound; -1 when that fails.
int ListenOnLoopback(int backlog, sockaddr_in* bound);

// A listening socket on 127.0.0.1 that never accepts and whose queue is
// full, so a new connection attempt hangs until the client gives up.
class FullBacklog {
public:
	FullBacklog();
	~FullBacklog();
	FullBacklog(const FullBacklog&) = delete;
	FullBacklog& operator=(const FullBacklog&) = delete;
	int Port() const { return fPort; }

private:
	int fListener = -1;
	int fPort = 0;
	std::vector<int> fQueued;
};

std::string Base64Decode(const std::string& text);
