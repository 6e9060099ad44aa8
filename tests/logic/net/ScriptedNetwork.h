#pragma once
// A scripted stand-in for the network: while a ScriptedNetwork lives, every
// connection the HTTP client makes is answered from its script instead of
// a socket, so answer assembly, size caps and deadlines can be tested on
// exact bytes and without a server.

#include "HttpConnection.h"

#include <OS.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct Script {
	// The n-th connection gets answers[n] (the last one once they run out),
	// then endless filler bytes, then the close.
	std::vector<std::string> answers;
	uint64_t filler = 0; // 'x' bytes after the answer; UINT64_MAX: never ends
	size_t piece = 1024; // at most this many bytes per receive
	bigtime_t pause = 0; // slept before every piece: a dripping server
	bool refuse = false; // no connection can be made

	// What happened, filled in as the client goes.
	std::vector<std::string> requests; // what each connection was sent
	std::vector<HttpEndpoint> endpoints; // where each connection went
	uint64_t delivered = 0; // answer and filler bytes handed over
};

class ScriptedNetwork {
public:
	explicit ScriptedNetwork(Script& script);
	~ScriptedNetwork();
	ScriptedNetwork(const ScriptedNetwork&) = delete;
	ScriptedNetwork& operator=(const ScriptedNetwork&) = delete;

	// Read the script's record under this lock while a client runs.
	static std::mutex& Lock();
};
