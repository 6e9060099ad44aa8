#include "HttpRedirect.h"

#include "HttpConnection.h"

#include <algorithm>

namespace {

bool IsCleanByte(unsigned char c)
{
	return c > 0x20 && c != 0x7F;
}

bool IsClean(std::string_view text)
{
	return std::all_of(text.begin(), text.end(),
		[](char c) { return IsCleanByte(static_cast<unsigned char>(c)); });
}

// Only text is lowered, so prefix must be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
	if (text.size() < prefix.size())
		return false;
	for (size_t i = 0; i < prefix.size(); i++) {
		char c = text[i];
		if (c >= 'A' && c <= 'Z')
			c = char(c - 'A' + 'a');
		if (c != prefix[i])
			return false;
	}
	return true;
}

// Resolves "." and ".." segments of a path without its leading "/"; ".."
// never climbs above the root.
std::string RemoveDotSegments(std::string_view path)
{
	// For "a/b/../c/." the parts grow to a, b, lose b, then gain c; the final "." leaves a
	// trailing slash, giving "a/c/". An empty part, as in "a//b", is kept.
	std::vector<std::string_view> parts;
	bool trailing = false;
	while (true) {
		size_t slash = path.find('/');
		std::string_view part = path.substr(0, slash);
		trailing = slash == std::string_view::npos && (part == "." || part == "..");
		if (part == "..") {
			if (!parts.empty())
				parts.pop_back();
		} else if (part != ".") {
			parts.push_back(part);
		}
		if (slash == std::string_view::npos)
			break;
		path.remove_prefix(slash + 1);
		// The path ended in "/", which names a folder, so the slash is put back at the end.
		if (path.empty()) {
			trailing = true;
			break;
		}
	}
	std::string out;
	for (size_t i = 0; i < parts.size(); i++) {
		if (i > 0)
			out += '/';
		out += parts[i];
	}
	// An empty result is the root itself; TargetAddress supplies its "/".
	if (trailing && !out.empty())
		out += '/';
	return out;
}

// The host with its scheme always written out.
std::string WithScheme(const std::string& host)
{
	if (host.starts_with("https://") || host.starts_with("http://"))
		return host;
	return "http://" + host;
}

} // namespace

bool IsRedirectStatus(int status)
{
	return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool IsPermanentRedirect(int status)
{
	return status == 301 || status == 308;
}

// Each form of Location is first reduced to a host with scheme and a path, then checked, then
// joined to the old path. From "board/read?x=1", the location "../new" is joined as "board/../new"
// and ends as "new".
RedirectCheck ResolveRedirect(
	const RequestTarget& from, std::string_view location, RequestTarget* to)
{
	// Surrounding blanks of a header value are no part of it.
	while (!location.empty() && (location.front() == ' ' || location.front() == '\t'))
		location.remove_prefix(1);
	while (!location.empty() && (location.back() == ' ' || location.back() == '\t'))
		location.remove_suffix(1);
	if (location.empty() || location.size() > 2048 || !IsClean(location))
		return RedirectCheck::kBadLocation;
	if (size_t hash = location.find('#'); hash != std::string_view::npos)
		location = location.substr(0, hash);

	const bool fromTls = from.host.starts_with("https://");
	std::string host;
	std::string_view path;
	if (StartsWithNoCase(location, "https://") || StartsWithNoCase(location, "http://")) {
		bool tls = StartsWithNoCase(location, "https://");
		location.remove_prefix(tls ? 8 : 7);
		size_t slash = location.find_first_of("/?");
		host = std::string(tls ? "https://" : "http://") + std::string(location.substr(0, slash));
		path = slash == std::string_view::npos ? std::string_view() : location.substr(slash);
	} else if (location.starts_with("//")) {
		location.remove_prefix(2);
		size_t slash = location.find_first_of("/?");
		host =
			std::string(fromTls ? "https://" : "http://") + std::string(location.substr(0, slash));
		path = slash == std::string_view::npos ? std::string_view() : location.substr(slash);
	} else {
		// Anything with a scheme of its own ("ftp:", "javascript:") before
		// the first '/' or '?' is no web address we follow.
		size_t colon = location.find(':');
		size_t stop = location.find_first_of("/?");
		// A colon after "/" or "?" belongs to the path or query, so "list?at=1:2" is still a
		// relative address.
		if (colon != std::string_view::npos && (stop == std::string_view::npos || colon < stop))
			return RedirectCheck::kBadScheme;
		host = WithScheme(from.host);
		path = location;
	}

	HttpEndpoint endpoint;
	// A user part ("name@host") is no host we would connect to.
	if (!ParseHttpHost(host.c_str(), &endpoint) || endpoint.name.find('@') != std::string::npos)
		return RedirectCheck::kBadLocation;
	if (fromTls && !endpoint.tls)
		return RedirectCheck::kDowngrade;

	// The query is kept as it is; only the path part is resolved.
	std::string_view query;
	if (size_t question = path.find('?'); question != std::string_view::npos) {
		query = path.substr(question);
		path = path.substr(0, question);
	}
	// The folder of the address asked is that of its path, never of its query.
	std::string_view basePath(from.path);
	std::string_view baseQuery;
	if (size_t question = basePath.find('?'); question != std::string_view::npos) {
		baseQuery = basePath.substr(question);
		basePath = basePath.substr(0, question);
	}
	std::string joined;
	// A location of "?page=2" asked from "list?page=1" keeps the path and replaces the query,
	// giving "list?page=2".
	if (path.empty()) {
		joined = std::string(basePath);
		if (query.empty())
			query = baseQuery;
	} else if (path.starts_with("/")) {
		joined = std::string(path.substr(1));
	} else {
		size_t last = basePath.rfind('/');
		joined = std::string(last == std::string_view::npos ? std::string_view()
															: basePath.substr(0, last + 1))
			+ std::string(path);
	}
	// Nothing is written to the target before this point, so a refused redirect leaves it as it
	// was. The path is stored without its leading "/".
	to->host = host;
	to->path = RemoveDotSegments(joined) + std::string(query);
	return RedirectCheck::kOk;
}

std::string TargetAddress(const RequestTarget& target)
{
	return WithScheme(target.host) + "/" + target.path;
}

const char* RedirectCheckText(RedirectCheck check)
{
	switch (check) {
	case RedirectCheck::kOk:
		return "";
	case RedirectCheck::kBadLocation:
		return "the redirect names no usable address";
	case RedirectCheck::kBadScheme:
		return "the redirect leads to neither http nor https";
	case RedirectCheck::kDowngrade:
		return "a redirect from https down to plain http is refused";
	}
	return "";
}

// The starting address counts as seen, so a redirect straight back to it is already a loop.
RedirectTrail::RedirectTrail(const RequestTarget& start)
{
	fSeen.push_back(TargetAddress(start));
}

bool RedirectTrail::Add(const RequestTarget& next, const char** why)
{
	std::string address = TargetAddress(next);
	if (std::find(fSeen.begin(), fSeen.end(), address) != fSeen.end()) {
		*why = "the redirects go round in a loop";
		return false;
	}
	if (Hops() >= kMaxRedirects) {
		*why = "more than 5 redirects";
		return false;
	}
	fSeen.push_back(address);
	return true;
}
