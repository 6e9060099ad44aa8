#include "BoardMenuParser.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr char kHeader[] = "<BR><BR><B>";
constexpr size_t kHeaderLength = sizeof(kHeader) - 1;
constexpr char kLink[] = "<A HREF=";
constexpr size_t kLinkLength = sizeof(kLink) - 1;
// The link's URL starts after "<A HREF=" and the scheme's seven bytes
// ("http://"); an "https://" link keeps its scheme, which asks for TLS.
constexpr size_t kLinkSkip = kLinkLength + 7;
constexpr char kTlsScheme[] = "https://";
constexpr size_t kTlsSchemeLength = sizeof(kTlsScheme) - 1;

// The length of [from, from + count) cut, when longer than a
// kMenuTextSize buffer holds, before the character that would not fit.
size_t CutLength(const char* from, size_t count)
{
	if (count >= kMenuTextSize) {
		count = kMenuTextSize - 1;
		while (count > 0 && (static_cast<unsigned char>(from[count]) & 0xC0) == 0x80)
			count--;
	}
	return count;
}

std::string_view Cut(std::string_view text)
{
	return text.substr(0, CutLength(text.data(), text.size()));
}

// Copies [from, from + count) into a kMenuTextSize buffer, cut as above.
void CopyCut(char* to, const char* from, size_t count)
{
	count = CutLength(from, count);
	// Knowing count is below 256, the compiler would copy with a string
	// move instruction, slow for names of a few dozen bytes; hide the bound
	// so that memcpy itself runs.
	asm("" : "+r"(count));
	if (count > 0) // an empty span may have no bytes behind it at all
		memcpy(to, from, count);
	to[count] = '\0';
}

const char* Find(const char* from, size_t length, char c)
{
	return static_cast<const char*>(memchr(from, c, length));
}

// The first c in [from, end), or null. The '<' of a menu lie a few bytes
// apart: one 16-byte compare in place finds most of them for less than a
// memchr call costs; a farther one is left to memchr.
const char* FindNear(const char* from, const char* end, char c)
{
#if defined(__SSE2__)
	if (end - from >= 16) {
		__m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
		unsigned hits = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(c))));
		if (hits != 0)
			return from + __builtin_ctz(hits);
		from += 16;
	}
#endif
	return Find(from, size_t(end - from), c);
}

// Length of a name at src: up to a NUL, a '<', a byte followed by '/' or
// the end.
size_t NameLength(const char* src, size_t length)
{
	size_t limit = length;
	if (const char* lt = Find(src, limit, '<'))
		limit = size_t(lt - src);
	if (const char* nul = Find(src, limit, '\0'))
		limit = size_t(nul - src);
	// A '/' at 1..limit ends the name one byte before it.
	size_t span = std::min(limit + 1, length);
	if (span > 1) {
		if (const char* slash = Find(src + 1, span - 1, '/'))
			limit = std::min(limit, size_t(slash - src) - 1);
	}
	return limit;
}

// A board link as it lies in the text: the URL (empty: no board) and the
// link text, both uncut.
struct LinkSpan {
	std::string_view url;
	std::string_view name;
	size_t passed; // bytes up to where the name ended
};

LinkSpan ReadLink(const char* src, size_t length)
{
	LinkSpan link;
	// The URL runs up to '>' or a space.
	const char* close = Find(src, length, '>');
	size_t urlEnd = close != nullptr ? size_t(close - src) : length;
	if (const char* space = Find(src, urlEnd, ' ')) {
		urlEnd = size_t(space - src);
		close = Find(space, length - urlEnd, '>');
	}
	if (urlEnd < kMenuTextSize && Find(src, urlEnd, '\0') == nullptr)
		link.url = std::string_view(src, urlEnd);

	if (close == nullptr) {
		link.passed = length;
		return link;
	}
	size_t start = size_t(close - src) + 1;
	size_t count = NameLength(src + start, length - start);
	link.name = std::string_view(src + start, count);
	link.passed = start + count;
	return link;
}

enum class Tag { kNone, kHeader, kLink };

// The next header or (when links count) board link at or after from: a
// walk over the '<' bytes, which the two tags start with.
Tag NextTag(const char* from, const char* end, bool links, const char** at)
{
	while (const char* lt = FindNear(from, end, '<')) {
		size_t left = size_t(end - lt);
		if (left >= kHeaderLength && lt[1] == 'B' && memcmp(lt, kHeader, kHeaderLength) == 0) {
			*at = lt;
			return Tag::kHeader;
		}
		if (links && left >= kLinkLength && lt[1] == 'A' && memcmp(lt, kLink, kLinkLength) == 0) {
			*at = lt;
			return Tag::kLink;
		}
		from = lt + 1;
	}
	return Tag::kNone;
}

// Reports the pending boards in page order, straight out of the text.
MenuParseEnd Flush(std::vector<LinkSpan>& pending, BoardMenuSink& sink, bool* ok)
{
	*ok = true;
	MenuParseEnd end = MenuParseEnd::kEndOfText;
	for (const LinkSpan& link : pending) {
		if (sink.StopRequested()) {
			*ok = false;
			end = MenuParseEnd::kStopped;
			break;
		}
		if (!sink.BoardFound(Cut(link.name), link.url)) {
			*ok = false;
			end = MenuParseEnd::kSinkRefused;
			break;
		}
	}
	pending.clear();
	return end;
}

} // namespace

BoardMenuSink::~BoardMenuSink() = default;

size_t getGroupName(const char* src, size_t length, char* name)
{
	size_t count = NameLength(src, length);
	CopyCut(name, src, count);
	return count;
}

size_t getBoardInfo(const char* src, size_t length, char* name, char* url)
{
	LinkSpan link = ReadLink(src, length);
	CopyCut(url, link.url.data(), link.url.size());
	CopyCut(name, link.name.data(), link.name.size());
	return link.passed;
}

MenuParseEnd ParseBoardMenu(
	const char* text, size_t length, const char* startcat, const char* endcat, BoardMenuSink& sink)
{
	const char* position = text;
	const char* end = text + length;
	bool started = startcat == nullptr;
	bool inCategory = false;
	// The boards since the last header, pointing into text; reported when
	// the next accepted header comes.
	std::vector<LinkSpan> pending;
	MenuParseEnd result = MenuParseEnd::kEndOfText;
	char name[kMenuTextSize];

	while (position < end) {
		// Only the two tags matter: jump from one to the next.
		const char* tag = nullptr;
		Tag kind = NextTag(position, end, inCategory, &tag);
		if (kind == Tag::kNone)
			break;
		if (sink.StopRequested()) {
			result = MenuParseEnd::kStopped;
			break;
		}

		if (kind == Tag::kHeader) {
			position = tag + kHeaderLength;
			position += getGroupName(position, size_t(end - position), name);
			if (!started && strcmp(name, startcat) != 0)
				continue;
			started = true;
			bool ok;
			MenuParseEnd flushEnd = Flush(pending, sink, &ok);
			if (!ok) {
				result = flushEnd;
				break;
			}
			if (endcat != nullptr && strcmp(name, endcat) == 0) {
				result = MenuParseEnd::kEndCategory;
				break;
			}
			if (sink.StopRequested()) {
				result = MenuParseEnd::kStopped;
				break;
			}
			if (!sink.CategoryStarted(name)) {
				result = MenuParseEnd::kSinkRefused;
				break;
			}
			inCategory = true;
			continue;
		}

		if (size_t(end - tag) < kLinkSkip)
			break;
		position = tag + kLinkSkip;
		size_t scheme = 0;
		if (size_t(end - tag) >= kLinkLength + kTlsSchemeLength
			&& memcmp(tag + kLinkLength, kTlsScheme, kTlsSchemeLength) == 0) {
			position = tag + kLinkLength;
			scheme = kTlsSchemeLength;
		}
		LinkSpan board = ReadLink(position, size_t(end - position));
		position += board.passed;
		if (board.url.size() > scheme)
			pending.push_back(board);
	}
	return result;
}
