#pragma once
// The cookies the board servers handed out during this run, kept per host
// (host[:port]) in memory only: every Set-Cookie line of an answer is
// stored, a later value replacing an earlier one of the same name, and a
// later post to that host sends them all. Safe to use from any thread (each
// post window posts on its own).

#include <String.h>

#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The name=value part of a Set-Cookie value: up to its first ";", and
// never past a control byte (it goes back into a later request).
std::string_view SetCookiePair(std::string_view value);

class SessionCookies {
public:
	// Stores the name=value part of every Set-Cookie line in the answer
	// head (up to its empty line). A pair longer than kPairMaxLength is
	// dropped; past kPairsPerHost names or kMaxHosts hosts nothing new is
	// kept (a hostile server cannot make us grow without end).
	void StoreFromHead(const char* host, const char* head, size_t length);
	void Store(const char* host, std::string_view pair);
	// "A=1; B=2" in the order the names first came; empty when none.
	BString Line(const char* host) const;
	// Forgets every host's cookies.
	void Clear();

	static constexpr size_t kPairMaxLength = 255;
	static constexpr size_t kPairsPerHost = 16;
	static constexpr size_t kMaxHosts = 64;

private:
	// A name and what follows it: "=value", or nothing for a bare name.
	using Pairs = std::vector<std::pair<std::string, std::string>>;

	mutable std::mutex fLock;
	std::map<std::string, Pairs> fHosts;
};

// The one jar of the process.
SessionCookies& TheSessionCookies();
