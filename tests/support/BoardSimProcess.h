#pragma once
// The board simulator as a child process of a test program: the demo world
// on loopback ports it picks itself, gone when the object goes (the end of
// its stdin stops it; it is killed only if it lingers).

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace zztest {

class BoardSimProcess {
public:
	// Starts it with the demo world and the further options given (e.g.
	// {"--tls", cert, key}); Started() tells whether it came up.
	explicit BoardSimProcess(const std::vector<std::string>& options = {});
	~BoardSimProcess();
	BoardSimProcess(const BoardSimProcess&) = delete;
	BoardSimProcess& operator=(const BoardSimProcess&) = delete;

	bool Started() const { return fPort > 0; }
	int Port() const { return fPort; }
	// The HTTPS port with --tls, 0 otherwise.
	int TlsPort() const { return fTlsPort; }
	int ControlPort() const { return fControlPort; }
	// The folder of the world it serves (BOARD/dat/KEY.dat below it).
	const std::string& World() const { return fWorld; }
	// "127.0.0.1:PORT", the host part of every board URI of the demo world.
	std::string Host() const;
	// "127.0.0.1:PORT/dir/"
	std::string BoardUri(const std::string& dir) const;
	// Whether the demo world has the "real" board: the simulator writes it
	// only when the real documents are beside the repository.
	bool ServesRealBoard() const;

	// One control call: a POST of the JSON object, or a GET when json is
	// empty (path with its query). Answers the body, "" on failure.
	std::string Control(const std::string& path, const std::string& json = "") const;

private:
	pid_t fPid = -1;
	int fStdin = -1;
	int fPort = 0;
	int fTlsPort = 0;
	int fControlPort = 0;
	std::string fWorld;
};

} // namespace zztest
