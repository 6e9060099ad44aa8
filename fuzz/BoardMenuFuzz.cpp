// libFuzzer target: the board menu parser on arbitrary bytes, with and
// without a service range, and the two name readers on their own. The
// parser jumps from tag to tag with memchr; a plain byte-by-byte reading of
// the same rules, kept here, must report exactly the same events.

#include "BoardMenuParser.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Writes each callback as a string in the form RefParse uses, so comparing two vectors checks
// names, addresses and order at once.
class RecordingSink : public BoardMenuSink {
public:
	bool CategoryStarted(const char* name) override
	{
		// Reported names are NUL-terminated and fit their buffers.
		if (strlen(name) >= kMenuTextSize)
			__builtin_trap();
		fEvents.push_back("C:" + std::string(name));
		return true;
	}
	bool BoardFound(std::string_view name, std::string_view uri) override
	{
		// An empty name is allowed, an empty address is not. The views carry their own length, so
		// a NUL inside has to be looked for.
		if (name.size() >= kMenuTextSize || uri.empty() || uri.size() >= kMenuTextSize
			|| name.find('\0') != std::string_view::npos
			|| uri.find('\0') != std::string_view::npos)
			__builtin_trap();
		fEvents.push_back("B:" + std::string(name) + "|" + std::string(uri));
		return true;
	}
	std::vector<std::string> fEvents;
};

// The reference: one byte at a time, no searching.
size_t RefNameLength(std::string_view s)
{
	// A name also ends one byte before a slash: "ab/c" has length 1 and yields "a".
	for (size_t i = 0; i < s.size(); i++) {
		if (s[i] == '<' || s[i] == '\0' || (i + 1 < s.size() && s[i + 1] == '/'))
			return i;
	}
	return s.size();
}

// At most kMenuTextSize - 1 bytes, never ending inside a character.
std::string RefCut(std::string_view s)
{
	size_t count = std::min(s.size(), kMenuTextSize - 1);
	// Backs up while the first byte left out is a continuation byte; a cut before the last byte of
	// a three-byte character moves back two, dropping it whole. An uncut string fails count <
	// s.size() and stays as it is.
	while (count > 0 && count < s.size() && (static_cast<unsigned char>(s[count]) & 0xC0) == 0x80)
		count--;
	return std::string(s.substr(0, count));
}

struct RefLink {
	std::string url; // empty: no board
	std::string name;
	size_t passed;
};

// For "a/ T=x>News</A>" the address ends at the first space, giving "a/", the name is "News", and
// passed is 7 + 4 = 11, which the caller adds to its position.
RefLink RefReadLink(std::string_view s)
{
	RefLink link;
	size_t urlEnd = std::string_view::npos;
	size_t close = std::string_view::npos;
	for (size_t i = 0; i < s.size(); i++) {
		if (s[i] == '>') {
			close = i;
			break;
		}
		if (s[i] == ' ' && urlEnd == std::string_view::npos)
			urlEnd = i;
	}
	if (urlEnd == std::string_view::npos)
		urlEnd = close == std::string_view::npos ? s.size() : close;
	// An address that is too long or holds a NUL is dropped whole, not cut, while passed is worked
	// out as usual.
	bool urlOk = urlEnd < kMenuTextSize;
	for (size_t i = 0; urlOk && i < urlEnd; i++)
		urlOk = s[i] != '\0';
	if (urlOk)
		link.url = std::string(s.substr(0, urlEnd));
	if (close == std::string_view::npos) {
		link.passed = s.size();
		return link;
	}
	size_t count = RefNameLength(s.substr(close + 1));
	link.name = RefCut(s.substr(close + 1, count));
	link.passed = close + 1 + count;
	return link;
}

MenuParseEnd RefParse(std::string_view text, const char* startcat, const char* endcat,
	std::vector<std::string>& events)
{
	bool started = startcat == nullptr;
	bool inCategory = false;
	// Boards wait here until the next heading, so those after the last heading are never reported.
	// The end category releases the boards before it but is not reported itself.
	std::vector<std::string> pending;
	size_t i = 0;
	while (i < text.size()) {
		std::string_view rest = text.substr(i);
		if (rest.starts_with("<BR><BR><B>")) {
			rest.remove_prefix(11);
			size_t count = RefNameLength(rest);
			std::string name = RefCut(rest.substr(0, count));
			i += 11 + count;
			if (!started && name != startcat)
				continue;
			started = true;
			for (const std::string& board : pending)
				events.push_back(board);
			pending.clear();
			if (endcat != nullptr && name == endcat)
				return MenuParseEnd::kEndCategory;
			events.push_back("C:" + name);
			inCategory = true;
			continue;
		}
		if (inCategory && rest.starts_with("<A HREF=")) {
			if (rest.size() < 15)
				break;
			bool tls = rest.substr(8).starts_with("https://");
			size_t start = tls ? 8 : 15;
			RefLink link = RefReadLink(rest.substr(start));
			i += start + link.passed;
			if (link.url.size() > (tls ? 8u : 0u))
				pending.push_back("B:" + link.name + "|" + link.url);
			continue;
		}
		i++;
	}
	return MenuParseEnd::kEndOfText;
}

void Compare(std::string_view text, const char* startcat, const char* endcat)
{
	RecordingSink sink;
	MenuParseEnd fast = ParseBoardMenu(text.data(), text.size(), startcat, endcat, sink);
	std::vector<std::string> events;
	MenuParseEnd reference = RefParse(text, startcat, endcat, events);
	if (fast != reference || sink.fEvents != events)
		__builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	std::string_view text(reinterpret_cast<const char*>(data), size);
	Compare(text, nullptr, nullptr);
	Compare(text, "大人の時間", "チャット");

	char name[kMenuTextSize];
	char url[kMenuTextSize];
	if (getGroupName(text.data(), size, name) > size
		|| getBoardInfo(text.data(), size, name, url) > size)
		__builtin_trap();
	return 0;
}
