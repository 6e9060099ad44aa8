#include "HtmlParser.h"

#include "MStyle.h"
#include "TextSink.h"

#include <array>
#include <climits>
#include <cstring>
#include <string>

namespace {

struct convert_info {
	int32 used_length;
	char utf8char;
	const char* htmlchar;
};

// Tried in this order; the first entry that begins the text wins.
constexpr convert_info kEntities[] = {
	{4, '>', "&gt;"},
	{4, '<', "&lt;"},
	{6, ' ', "&nbsp;"},
	{6, '"', "&quot;"},
	{5, '&', "&amp;"},
};

// Anything at or above this is no code point; numbers saturate here, so a
// long run of digits cannot overflow.
constexpr int32 kNoCodePoint = 0x110000;

// The bytes at which something may start; the scan skips all others.
constexpr auto kParseStops = [] {
	std::array<bool, 256> stops{};
	for (uint8 c : {'\0', '<', '&', '>', 'h'})
		stops[c] = true;
	return stops;
}();

bool IsSpace(char c)
{
	return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int HexValue(char c)
{
	if (c >= '0' && c <= '9')
		return c - '0';
	if (c >= 'a' && c <= 'f')
		return c - 'a' + 10;
	if (c >= 'A' && c <= 'F')
		return c - 'A' + 10;
	return -1;
}

// "&#" at s: a decimal reference, or a hexadecimal one after "x" or "X".
// Without a digit it is no reference: the text is shown as it is.
int NumericReference(const char* s, char* utf8char, int32& outlen)
{
	int pos = 2;
	int32 base = 10;
	if (s[pos] == 'x' || s[pos] == 'X') {
		base = 16;
		pos++;
	}
	const int firstDigit = pos;
	int32 value = 0;
	for (;; pos++) {
		int digit =
			base == 16 ? HexValue(s[pos]) : (s[pos] >= '0' && s[pos] <= '9' ? s[pos] - '0' : -1);
		if (digit < 0)
			break;
		value = value * base + digit;
		if (value > kNoCodePoint)
			value = kNoCodePoint;
	}
	if (pos == firstDigit)
		return 0;
	// Only the ';' that ends a reference is taken: any other byte may start
	// a tag or a multi-byte character.
	if (s[pos] == ';')
		pos++;

	// A NUL would end the text for every reader of it; it shows as nothing.
	char* out = utf8char;
	outlen = value == 0 ? 0 : Unicode2UTF8(value, &out);
	return pos;
}

// Appends in pieces the sink can count, never an empty one.
void Emit(TextSink& sink, const char* bytes, size_t length, const MStyle* style)
{
	while (length > 0) {
		int32 chunk = length > size_t(INT32_MAX) ? INT32_MAX : int32(length);
		sink.Append(bytes, chunk, style);
		bytes += chunk;
		length -= size_t(chunk);
	}
}

int32 ClampLength(size_t length)
{
	return length > size_t(INT32_MAX) ? INT32_MAX : int32(length);
}

// A character reference inside a web address decodes to a byte that may
// stand in one: printable ASCII other than the quote and the angle brackets
// (so "&quot;" after an address, or "&nbsp;", ends it).
bool AddressByte(const char* bytes, int32 length)
{
	if (length != 1)
		return false;
	const char b = bytes[0];
	return b > ' ' && b < 0x7F && b != '"' && b != '<' && b != '>';
}

// The web address at text ("http://" or "https://"): appends it as a link
// with a range named by it, both with its character references decoded,
// and answers the bytes of text it takes. A '<' always starts a tag in a
// body (a literal one is written "&lt;"), so it ends the address as well:
// boards write "http://...<br>" without a space.
size_t WebAddress(TextSink& sink, const char* text)
{
	size_t end = 0;
	bool hasReference = false;
	for (;; end++) {
		const char b = text[end];
		if (b == '\0' || b == '<' || IsSpace(b) || uint8(b) >= 0x80)
			break;
		if (b != '&')
			continue;
		char replacement[kMaxSpecialCharBytes];
		int32 replacementLength = 0;
		int used = htmlspecialchar2utf8(text + end, replacement, replacementLength);
		if (used > 0 && !AddressByte(replacement, replacementLength))
			break;
		hasReference |= used > 0;
	}
	if (!hasReference) {
		int32 length = ClampLength(end);
		SetInvoke(sink, text, length, length);
		Emit(sink, text, end, MStyle::LINK());
		return end;
	}
	const std::string address = DecodeCharacterReferences(text, end);
	int32 length = ClampLength(address.size());
	SetInvoke(sink, address.data(), length, length);
	Emit(sink, address.data(), address.size(), MStyle::LINK());
	return end;
}

} // namespace

void HtmlParser(TextSink& sink, const char* text)
{
	if (text == nullptr)
		return;

	size_t i = 0; // scan position
	size_t p = 0; // start of the text scanned but not yet appended
	const char* linkName = nullptr; // target of an open anchor element
	int32 linkSize = 0;

	auto flush = [&]() {
		if (p < i)
			Emit(sink, text + p, i - p, MStyle::PLAIN());
		p = i;
	};

	while (true) {
		while (!kParseStops[uint8(text[i])])
			i++;
		if (text[i] == '\0')
			break;

		char replacement[kMaxSpecialCharBytes];
		int32 replacementLength = 0;
		int used = htmlspecialchar2utf8(text + i, replacement, replacementLength);
		if (used > 0) {
			flush();
			Emit(sink, replacement, size_t(replacementLength), MStyle::PLAIN());
			i += size_t(used);
			p = i;
			continue;
		}

		const char c = text[i];
		if (c == '<' && text[i + 1] == 'a') {
			flush();
			const char* close = strchr(text + i + 2, '>');
			if (close != nullptr) {
				size_t j = size_t(close - text);
				// The tag's inside from after "<a" up to, not including,
				// the byte before '>' (normally the closing quote).
				linkName = nullptr;
				linkSize = 0;
				if (j > i + 3)
					linkName = quote_strings(text + i + 2, uint32(j - i - 3), linkSize);
				i = j;
				p = j + 1;
			}
		} else if (c == '<' && text[i + 1] == '/') {
			// Any closing tag ends a link; "</b>" was consumed above.
			if (linkName != nullptr && memchr(linkName, '&', size_t(linkSize)) != nullptr) {
				// The target the browser gets is the address the reader sees.
				const std::string target = DecodeCharacterReferences(linkName, size_t(linkSize));
				SetInvoke(sink, target.data(), ClampLength(target.size()), ClampLength(i - p));
			} else if (linkName != nullptr)
				SetInvoke(sink, linkName, linkSize, ClampLength(i - p));
			Emit(sink, text + p, i - p, MStyle::LINK());
			linkName = nullptr;
			p = i;
			const char* close = strchr(text + i + 1, '>');
			if (close != nullptr) {
				i = size_t(close - text);
				p = i + 1;
			}
		} else if (c == '>' && linkName == nullptr) {
			// A plain-text anchor: '>', optional whitespace, a number.
			size_t last = i;
			while (IsSpace(text[last + 1]))
				last++;
			int32 digits = is_number(text + last + 1);
			if (digits > 0) {
				Emit(sink, text + p, last + 1 - p, MStyle::PLAIN());
				std::string name("../");
				name.append(text + last + 1, size_t(digits));
				SetInvoke(sink, name.data(), int32(name.size()), digits);
				Emit(sink, text + last + 1, size_t(digits), MStyle::LINK());
				i = last + 1 + size_t(digits);
				p = i;
				continue;
			}
			i = last;
		} else if (c == 'h'
			&& (strncmp(text + i, "http://", 7) == 0 || strncmp(text + i, "https://", 8) == 0)) {
			flush();
			i += WebAddress(sink, text + i);
			p = i;
			continue;
		}
		i++;
	}
	flush();
}

int htmlspecialchar2utf8(const char* s, char* utf8char, int32& outlen)
{
	outlen = 0;
	if (s == nullptr)
		return 0;

	if (s[0] == '<') {
		if (strncmp(s, "<b>", 3) == 0)
			return 3;
		if (strncmp(s, "</b>", 4) == 0)
			return 4;
		// The line break, with any spaces before each of its letters and
		// before the closing bracket.
		int pos = 1;
		for (char wanted : {'b', 'r', '>'}) {
			while (s[pos] == ' ')
				pos++;
			if (s[pos] != wanted)
				return 0;
			pos++;
		}
		utf8char[0] = '\n';
		outlen = 1;
		return pos;
	}

	if (s[0] == '&') {
		if (s[1] == '#')
			return NumericReference(s, utf8char, outlen);
		for (const convert_info& entity : kEntities) {
			if (strncmp(s, entity.htmlchar, size_t(entity.used_length)) == 0) {
				utf8char[0] = entity.utf8char;
				outlen = 1;
				return entity.used_length;
			}
		}
	}
	return 0;
}

int32 Unicode2UTF8(int32 c, char** out)
{
	if (c < 0 || c >= kNoCodePoint || (c >= 0xD800 && c <= 0xDFFF))
		return 0;

	char* o = *out;
	int32 length;
	if (c < 0x80) {
		o[0] = char(c);
		length = 1;
	} else if (c < 0x800) {
		o[0] = char(0xC0 | (c >> 6));
		o[1] = char(0x80 | (c & 0x3F));
		length = 2;
	} else if (c < 0x10000) {
		o[0] = char(0xE0 | (c >> 12));
		o[1] = char(0x80 | ((c >> 6) & 0x3F));
		o[2] = char(0x80 | (c & 0x3F));
		length = 3;
	} else {
		o[0] = char(0xF0 | (c >> 18));
		o[1] = char(0x80 | ((c >> 12) & 0x3F));
		o[2] = char(0x80 | ((c >> 6) & 0x3F));
		o[3] = char(0x80 | (c & 0x3F));
		length = 4;
	}
	*out = o + length;
	return length;
}

const char* quote_strings(const char* data, uint32 length, int32& size)
{
	size = 0;
	if (data == nullptr || length < 2)
		return nullptr;
	const char* open = static_cast<const char*>(memchr(data, '"', length - 1));
	if (open == nullptr)
		return nullptr;
	const char* start = open + 1;
	const char* end = data + length;
	const char* close = static_cast<const char*>(memchr(start, '"', size_t(end - start)));
	size = ClampLength(size_t((close != nullptr ? close : end) - start));
	return start;
}

int32 is_number(const char* text, int32 length)
{
	if (text == nullptr)
		return 0;
	// A zero-terminated text ends at its NUL, which no test below accepts.
	const int32 limit = length < 0 ? INT32_MAX : length;
	const uint8* t = reinterpret_cast<const uint8*>(text);

	int32 k = 0;
	while (k < limit && t[k] >= '0' && t[k] <= '9')
		k++;
	if (k > 0)
		return k;
	while (
		limit - k >= 3 && t[k] == 0xEF && t[k + 1] == 0xBC && t[k + 2] >= 0x90 && t[k + 2] <= 0x99)
		k += 3;
	return k;
}

void SetInvoke(TextSink& sink, const char* name, int32 length)
{
	if (name != nullptr)
		SetInvoke(sink, name, ClampLength(strlen(name)), length);
}

void SetInvoke(TextSink& sink, const char* name, int32 size, int32 length)
{
	if (name == nullptr)
		return;
	if (length < 0)
		length = ClampLength(strlen(name));
	sink.AddAction(sink.TextLength(), length, name, size);
}

std::string DecodeCharacterReferences(const char* text, size_t length)
{
	std::string out;
	out.reserve(length);
	// htmlspecialchar2utf8 reads a zero-terminated string.
	const std::string source(text, length);
	for (size_t i = 0; i < source.size();) {
		if (source[i] == '&') {
			char replacement[kMaxSpecialCharBytes];
			int32 replacementLength = 0;
			int used = htmlspecialchar2utf8(source.c_str() + i, replacement, replacementLength);
			if (used > 0) {
				out.append(replacement, size_t(replacementLength));
				i += size_t(used);
				continue;
			}
		}
		out.push_back(source[i++]);
	}
	return out;
}
