/*
 * Answers the HTTP client's connections from a script held in memory. The constructor installs a
 * connector that logs the endpoint and returns a connection; that connection logs what it is sent
 * and deals out its answer, the filler and then the close. The script is reached through one
 * global pointer guarded by one lock, so a single ScriptedNetwork may live at a time and must
 * outlast its connections.
 */
#include "ScriptedNetwork.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include <unistd.h>

namespace {

Script* sScript = nullptr;

class ScriptedConnection : public HttpConnection {
public:
	explicit ScriptedConnection(size_t index) : fIndex(index) {}

	bool SendAll(const char* data, size_t size, const HttpLimits&) override
	{
		std::lock_guard<std::mutex> guard(ScriptedNetwork::Lock());
		sScript->requests[fIndex].append(data, size);
		return true;
	}

	ssize_t Receive(char* buffer, size_t size, const HttpLimits&) override
	{
		bigtime_t pause;
		{
			std::lock_guard<std::mutex> guard(ScriptedNetwork::Lock());
			pause = sScript->pause;
		}
		// The sleep happens without the lock, so a test can read the record meanwhile.
		if (pause > 0)
			usleep(useconds_t(pause));
		std::lock_guard<std::mutex> guard(ScriptedNetwork::Lock());
		static const std::string kNone;
		const std::vector<std::string>& answers = sScript->answers;
		const std::string& answer =
			answers.empty() ? kNone : answers[std::min(fIndex, answers.size() - 1)];
		size = std::min(size, sScript->piece);
		size_t count = 0;
		// A 10-byte answer with filler 5 and piece 4 arrives as 4, 4, 2, 4, 1 and then 0, the
		// close.
		if (fAt < answer.size()) {
			count = std::min<uint64_t>(size, answer.size() - fAt);
			std::memcpy(buffer, answer.data() + fAt, count);
		} else if (fAt - answer.size() < sScript->filler) {
			// Subtracting instead of adding keeps a filler of UINT64_MAX from overflowing.
			count = std::min<uint64_t>(size, sScript->filler - (fAt - answer.size()));
			std::memset(buffer, 'x', count);
		}
		fAt += count;
		sScript->delivered += count;
		return ssize_t(count);
	}

private:
	size_t fIndex;
	uint64_t fAt = 0;
};

std::unique_ptr<HttpConnection> ConnectScripted(
	const HttpEndpoint& endpoint, const HttpLimits&, BString* error)
{
	std::lock_guard<std::mutex> guard(ScriptedNetwork::Lock());
	sScript->endpoints.push_back(endpoint);
	if (sScript->refuse) {
		*error = "the scripted network refuses";
		return nullptr;
	}
	// A refused connection logs its endpoint but gets no request slot.
	sScript->requests.emplace_back();
	return std::make_unique<ScriptedConnection>(sScript->requests.size() - 1);
}

} // namespace

ScriptedNetwork::ScriptedNetwork(Script& script)
{
	sScript = &script;
	set_http_connector(ConnectScripted);
}

ScriptedNetwork::~ScriptedNetwork()
{
	set_http_connector(nullptr);
	sScript = nullptr;
}

std::mutex& ScriptedNetwork::Lock()
{
	static std::mutex sLock;
	return sLock;
}
