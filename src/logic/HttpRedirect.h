#pragma once
// Following a redirect: where a Location leads from the address asked,
// and the rules every hop must keep (http or https only, never from https
// down to http, at most kMaxRedirects hops, no address twice).

#include <string>
#include <string_view>
#include <vector>

constexpr int kMaxRedirects = 5;

bool IsRedirectStatus(int status);
// 301 and 308: the old address is gone for good.
bool IsPermanentRedirect(int status);

enum class RedirectCheck {
	kOk,
	kBadLocation, // empty, unparsable, or bytes that could reshape a request
	kBadScheme, // neither http nor https
	kDowngrade, // from https to plain http
};

// The address a request went to: host as the client takes it
// ("https://name:port", "http://name" or a bare "name[:port]", plain
// HTTP) and the path without its leading "/".
struct RequestTarget {
	std::string host;
	std::string path;
};

// Resolves location (absolute "http(s)://host[:port]/path", "//host/path",
// "/path" or a path relative to from's folder; a fragment is dropped, dot
// segments are resolved) against from into to. The host of to always
// names its scheme.
RedirectCheck ResolveRedirect(
	const RequestTarget& from, std::string_view location, RequestTarget* to);

// "https://name:port/path": a target written as one address (traces, the
// menu source setting).
std::string TargetAddress(const RequestTarget& target);

// Why a check failed, in English for traces.
const char* RedirectCheckText(RedirectCheck check);

// The hops of one request: refuses a sixth hop and an address seen before.
class RedirectTrail {
public:
	explicit RedirectTrail(const RequestTarget& start);
	// Adds a hop; false (the reason in *why) when it is one too many or a loop.
	bool Add(const RequestTarget& next, const char** why);
	int Hops() const { return int(fSeen.size()) - 1; }

private:
	std::vector<std::string> fSeen;
};
