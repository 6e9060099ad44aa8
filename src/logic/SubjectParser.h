#pragma once
// The thread index parser: reads the UTF-8 text of a board's subject.txt
// one line at a time.
//
// A line is "KEY.dat<>TITLE (N)" (2ch, BBSPINK) or "KEY.cgi,TITLE(N)"
// (Machi BBS): the dat name runs up to and including the first 't' or 'i',
// the separator is "<>" when the next byte is '<' and one byte otherwise,
// and the count is the number after the '(' that precedes the last ')'.
// The title is cut at that '(' (a space before it stays). Everything
// points into the caller's text; nothing is copied.

#include <SupportDefs.h>

#include <cstddef>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// A dat name longer than this is no file name: its line is skipped.
constexpr size_t kMaxDatNameLength = 255;

struct SubjectLine {
	int32 position = 0; // 1-based line number in the index
	std::string_view datName;
	std::string_view title;
	int32 count = 0; // 0 when there is no parenthesised number
};

class SubjectParser {
public:
	SubjectParser(const char* text, size_t length)
		: fText(text), fPosition(text), fEnd(text + length), fLines(0)
	{}

	// Fills line with the next thread and answers true, or answers false
	// at the end of the text. Lines without a 't' or 'i' (for example
	// empty lines) are skipped but still counted in the positions. The
	// last line may lack its line feed.
	inline bool Next(SubjectLine& line);

	// The offset of the next unread byte.
	size_t Offset() const { return size_t(fPosition - fText); }

private:
	static inline const char* FastNameEnd(const char* start, const char* lineEnd, const char* end);
	static inline bool FastCount(const char* title, const char* lineEnd, SubjectLine& line);
	static bool ReadLine(const char* text, const char* start, const char* lineEnd, int32 position,
		SubjectLine& line);

	const char* fText;
	const char* fPosition;
	const char* fEnd;
	int32 fLines;
};

// The count of a title as the index writes it; cuts title before the '('.
int32 ParseSubjectCount(std::string_view& title);

// Next is inline: an index is a thousand short lines, and a call per line
// with its state kept in memory costs as much as reading the line. The
// common line (the name's letter in its first 16 bytes, a title ending in
// "(N)") is read here; every other shape goes to ReadLine.
bool SubjectParser::Next(SubjectLine& line)
{
	while (fPosition < fEnd) {
		const char* start = fPosition;
		const char* feed = static_cast<const char*>(memchr(start, '\n', size_t(fEnd - start)));
		const char* lineEnd = feed != nullptr ? feed : fEnd;
		fPosition = feed != nullptr ? feed + 1 : fEnd;
		fLines++;

		// The separator is "<>" or one byte; the general reading takes a
		// line too short to hold it and a title.
		const char* letter = FastNameEnd(start, lineEnd, fEnd);
		if (letter != nullptr && lineEnd - letter > 3) {
			const char* title = letter + (letter[1] == '<' ? 3 : 2);
			line.position = fLines;
			line.datName = std::string_view(start, size_t(letter - start) + 1);
			if (lineEnd - fText >= 9 && FastCount(title, lineEnd, line))
				return true;
		}
		if (ReadLine(fText, start, lineEnd, fLines, line))
			return true;
	}
	return false;
}

// The first 't' or 'i' when it lies within the first 16 bytes of the
// line, as the letter of ".dat" does on almost every line, or null.
const char* SubjectParser::FastNameEnd(const char* start, const char* lineEnd, const char* end)
{
#if defined(__SSE2__)
	if (end - start < 16)
		return nullptr;
	__m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(start));
	unsigned hits = unsigned(_mm_movemask_epi8(_mm_or_si128(
		_mm_cmpeq_epi8(block, _mm_set1_epi8('t')), _mm_cmpeq_epi8(block, _mm_set1_epi8('i')))));
	if (lineEnd - start < 16)
		hits &= (1u << (lineEnd - start)) - 1;
	return hits != 0 ? start + __builtin_ctz(hits) : nullptr;
#else
	(void)start;
	(void)lineEnd;
	(void)end;
	return nullptr;
#endif
}

// The title and count of a line that ends in "(DIGITS)" with at most seven
// digits, read from the eight bytes before the ')' without a loop: the '('
// is the last byte there that is no digit. False for a line of any other
// shape. The eight bytes before lineEnd lie inside the text.
bool SubjectParser::FastCount(const char* title, const char* lineEnd, SubjectLine& line)
{
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
	if (lineEnd <= title || lineEnd[-1] != ')')
		return false;
	const char* close = lineEnd - 1;
	uint64 bytes;
	memcpy(&bytes, close - 8, 8);
	// Each byte less '0': a digit becomes 0-9, and the high bit of a byte
	// is set where the byte is no digit (its low seven bits plus 118 carry
	// into it from 10 on, and never into the next byte).
	uint64 values = bytes ^ 0x3030303030303030ULL;
	uint64 others = (((values & 0x7f7f7f7f7f7f7f7fULL) + 0x7676767676767676ULL) | values)
		& 0x8080808080808080ULL;
	if (others == 0)
		return false;
	int last = 63 ^ __builtin_clzll(others); // the high bit of the last non-digit
	const char* open = close - 8 + (last >> 3);
	if (*open != '(' || open < title)
		return false;
	// The digits stay in the high bytes (the first digit the lowest of
	// them), the bytes below are cleared; then pairs, fours and the eight
	// are summed by multiplication.
	values &= (~0ULL << last) << 1;
	values = (values * 2561) >> 8;
	values = ((values & 0x00ff00ff00ff00ffULL) * 6553601) >> 16;
	line.count = int32(((values & 0x0000ffff0000ffffULL) * 42949672960001ULL) >> 32);
	line.title = std::string_view(title, size_t(open - title));
	return true;
#else
	(void)title;
	(void)lineEnd;
	(void)line;
	return false;
#endif
}
