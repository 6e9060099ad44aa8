/*
 * Turns the Set-Cookie lines of an answer head into pairs kept by host, and joins them again for a
 * later request. StoreFromHead walks the head line by line, SetCookiePair cuts each value down,
 * and Store files the result in the map that Line reads back. The map is used only under fLock, a
 * plain mutex, so Store must not be called with it held.
 */
#include "SessionCookies.h"

std::string_view SetCookiePair(std::string_view value)
{
	size_t end = 0;
	while (end < value.size() && value[end] != ';' && (unsigned char)value[end] >= 0x20
		&& value[end] != 0x7f)
		end++;
	return value.substr(0, end);
}

void SessionCookies::StoreFromHead(const char* host, const char* head, size_t length)
{
	if (host == nullptr || head == nullptr)
		return;
	std::string_view text(head, length);
	size_t end = text.find("\r\n\r\n");
	// The extra 2 keeps the CRLF that ends the last header line, while the body stays out.
	if (end != std::string_view::npos)
		text = text.substr(0, end + 2);
	size_t pos = 0;
	while (pos < text.size()) {
		size_t lineEnd = text.find("\r\n", pos);
		if (lineEnd == std::string_view::npos)
			lineEnd = text.size();
		std::string_view line = text.substr(pos, lineEnd - pos);
		if (line.starts_with("Set-Cookie:")) {
			line.remove_prefix(11);
			while (!line.empty() && line.front() == ' ')
				line.remove_prefix(1);
			Store(host, SetCookiePair(line));
		}
		pos = lineEnd + 2;
	}
}

void SessionCookies::Store(const char* host, std::string_view pair)
{
	while (!pair.empty() && pair.back() == ' ')
		pair.remove_suffix(1);
	if (host == nullptr || pair.empty() || pair.size() > kPairMaxLength)
		return;
	// "A=1" splits into "A" and "=1". Without a "=" the position is npos, so the whole text
	// becomes the name.
	size_t equals = pair.find('=');
	std::string name(pair.substr(0, equals));
	std::string value(equals == std::string_view::npos ? "" : pair.substr(equals));
	if (name.empty())
		return;

	std::lock_guard<std::mutex> hold(fLock);
	auto found = fHosts.find(host);
	if (found == fHosts.end()) {
		if (fHosts.size() >= kMaxHosts)
			return;
		found = fHosts.emplace(host, Pairs()).first;
	}
	Pairs& pairs = found->second;
	// Known names are looked up before the limit is tested, so a full host still gets new values
	// for them.
	for (auto& [oldName, oldValue] : pairs) {
		if (oldName == name) {
			oldValue = value;
			return;
		}
	}
	if (pairs.size() < kPairsPerHost)
		pairs.emplace_back(std::move(name), std::move(value));
}

BString SessionCookies::Line(const char* host) const
{
	BString line;
	if (host == nullptr)
		return line;
	std::lock_guard<std::mutex> hold(fLock);
	auto found = fHosts.find(host);
	if (found == fHosts.end())
		return line;
	for (const auto& [name, value] : found->second) {
		if (line.Length() > 0)
			line << "; ";
		line << name.c_str() << value.c_str();
	}
	return line;
}

void SessionCookies::Clear()
{
	std::lock_guard<std::mutex> hold(fLock);
	fHosts.clear();
}

SessionCookies& TheSessionCookies()
{
	static SessionCookies jar;
	return jar;
}
