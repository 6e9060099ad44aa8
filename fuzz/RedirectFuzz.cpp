// libFuzzer target: where a Location leads, and the board address helpers.
// The first byte picks the address asked (plain, bare or https, with or
// without a port); up to the first line feed comes its path, the rest is
// the Location. A resolved target must be an address the client could ask
// for: a scheme of http or https (never http after https), a host the
// client accepts, a path with no byte that could reshape a request and no
// dot segment left; resolving its own path again must lead to itself. The
// same bytes as a board address: the scheme-free part and the server are
// parts of it, and a safe one is a safe path without its scheme.

#include "BoardAddress.h"
#include "HttpConnection.h"
#include "HttpRedirect.h"
#include "PathSafety.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

void Check(bool condition)
{
	if (!condition)
		abort();
}

bool HasDotSegment(std::string_view path)
{
	path = path.substr(0, path.find('?'));
	while (true) {
		size_t slash = path.find('/');
		std::string_view part = path.substr(0, slash);
		if (part == "." || part == "..")
			return true;
		if (slash == std::string_view::npos)
			return false;
		path.remove_prefix(slash + 1);
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size == 0)
		return 0;
	const char* hosts[] = {"127.0.0.1:8080", "h.example", "http://h.example", "https://h.example",
		"https://[::1]:8443", "https://h.example:443"};
	const char* host = hosts[data[0] % (sizeof(hosts) / sizeof(hosts[0]))];
	std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
	size_t newline = rest.find('\n');
	std::string path(rest.substr(0, newline));
	std::string_view location =
		newline == std::string_view::npos ? std::string_view() : rest.substr(newline + 1);

	// The client asks only for paths that could not reshape its request.
	bool cleanPath = true;
	for (unsigned char c : path)
		cleanPath = cleanPath && c > 0x20 && c != 0x7F && c != '#';
	RequestTarget from{host, path};
	RequestTarget to;
	RedirectCheck check = ResolveRedirect(from, location, &to);
	if (check == RedirectCheck::kOk && cleanPath) {
		const bool tls = to.host.starts_with("https://");
		Check(tls || to.host.starts_with("http://"));
		Check(tls || !std::string_view(host).starts_with("https://"));
		HttpEndpoint endpoint;
		Check(ParseHttpHost(to.host.c_str(), &endpoint));
		Check(endpoint.tls == tls);
		for (unsigned char c : to.path)
			Check(c > 0x20 && c != 0x7F && c != '#');
		Check(!HasDotSegment(to.path));
		// "//" would name a host; a Location is taken up to 2048 bytes.
		if (!to.path.starts_with("/") && to.path.size() < 2000) {
			RequestTarget again;
			Check(ResolveRedirect(to, "/" + to.path, &again) == RedirectCheck::kOk);
			Check(again.host == to.host && again.path == to.path);
		}
	}

	// The same bytes as a board address.
	std::string address(location.substr(0, location.find('\0')));
	const char* text = address.c_str();
	const char* bare = WithoutScheme(text);
	Check(bare >= text && bare <= text + address.size());
	Check(SameBoardAddress(text, ("http://" + std::string(bare)).c_str()));
	BString server = BoardServer(text);
	Check(address.compare(0, size_t(server.Length()), server.String()) == 0);
	if (IsSafeBoardUri(text))
		Check(IsSafeRelativePath(bare) && SchemeLength(bare) == 0);
	return 0;
}
