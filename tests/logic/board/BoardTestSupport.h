#pragma once
// Helpers shared by the board tests: real documents, a private settings
// folder, and a board simulator process with its request recording.

#include "BoardSimProcess.h"
#include "TestCertificates.h"
#include "TestEnv.h"

#include <sys/types.h>

#include <ostream>
#include <string>
#include <vector>

// Reads a file below the real documents folder; false when it is absent.
bool ReadFixture(const char* relativePath, std::string* out);
// Converts with the program's own Shift_JIS converter.
std::string ShiftJisToUtf8(const std::string& text);
std::string ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::string& bytes);

// The shared settings-folder guard, with the folders as strings.
class ConfigHomeGuard : public zztest::TempHome {
public:
	std::string Root() const { return zztest::TempHome::Root().string(); }
	// The program's settings folder inside it, with a final '/'.
	std::string SettingsFolder() const { return Settings().string() + "/"; }
	// Every regular file below the root except those under the settings
	// folder: used to prove nothing was written outside our folders.
	std::vector<std::string> FilesOutsideSettings() const;
};

// One board simulator with the demo world, started as a subprocess.
class BoardSim {
public:
	BoardSim() = default;
	// With the shared test certificate: the same world over HTTPS too.
	explicit BoardSim(const zztest::TestCertificates& certificates)
		: fProcess({"--tls", certificates.Cert("trusted"), certificates.Key("trusted")})
	{}

	bool Started() const { return fProcess.Started(); }
	int Port() const { return fProcess.Port(); }
	// The HTTPS port, 0 without certificates.
	int TlsPort() const { return fProcess.TlsPort(); }
	// "127.0.0.1:PORT", the host part of every board URI of the demo world.
	std::string Host() const { return fProcess.Host(); }
	const std::string& World() const { return fProcess.World(); }

	// One control call with a JSON object body; answers the JSON text.
	std::string Control(const std::string& path, const std::string& json = "{}");
	void ClearRequests();
	// The raw bytes of every request recorded since the last clear.
	std::vector<std::string> Requests();
	void ClearFaults();
	// The body of a plain GET of path on the board port ("" on failure).
	std::string Get(const std::string& path);
	// The board URI "127.0.0.1:PORT/board/".
	std::string BoardUri(const std::string& board) const { return fProcess.BoardUri(board); }
	// "https://127.0.0.1:TLSPORT/board/": the same board over HTTPS.
	std::string TlsBoardUri(const std::string& board) const
	{
		return "https://127.0.0.1:" + std::to_string(TlsPort()) + "/" + board + "/";
	}

private:
	zztest::BoardSimProcess fProcess;
};

// A file's bytes and every attribute (name, type, value), to prove that
// something left a cache file exactly as it was.
struct FileSnapshot {
	bool exists = false;
	std::string bytes;
	std::vector<std::string> attributes;
	bool operator==(const FileSnapshot&) const = default;
};
FileSnapshot Snapshot(const std::string& path);
void PrintTo(const FileSnapshot& snapshot, std::ostream* out);

// The HTTP date of a file's modification time, as the simulator sends it.
std::string HttpDateOf(const std::string& path);

std::string Base64Encode(const std::string& bytes);

// A request's header value ("" when absent), matched exactly by name.
std::string HeaderOf(const std::string& request, const std::string& name);
bool HasHeader(const std::string& request, const std::string& name);
