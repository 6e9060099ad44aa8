#include "SubjectParser.h"

#include <climits>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The first 't' or 'i' in [start, start + length), or null. end is the end
// of the whole text: a block is only read where it lies inside.
const char* FirstNameEnd(const char* start, size_t length, const char* end)
{
#if defined(__SSE2__)
	// The letter of ".dat" or ".cgi" comes within the first 16 bytes of
	// almost every line: one compare of both letters at once finds it.
	if (end - start >= 16) {
		__m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(start));
		__m128i hits = _mm_or_si128(
			_mm_cmpeq_epi8(block, _mm_set1_epi8('t')), _mm_cmpeq_epi8(block, _mm_set1_epi8('i')));
		unsigned mask = unsigned(_mm_movemask_epi8(hits));
		if (length < 16)
			mask &= (1u << length) - 1;
		if (mask != 0)
			return start + __builtin_ctz(mask);
		if (length <= 16)
			return nullptr;
		start += 16;
		length -= 16;
	}
#else
	(void)end;
#endif
	// The search for the other letter stops at the first one found.
	const char* letter = static_cast<const char*>(memchr(start, 't', length));
	const char* i = static_cast<const char*>(
		memchr(start, 'i', letter != nullptr ? size_t(letter - start) : length));
	return i != nullptr ? i : letter;
}

#if defined(__SSE2__)
// The count of a line that ends in "(DIGITS)" with at most eight digits,
// read without a loop: the '(' is the last byte before the ')' that is no
// digit. -1 for a line of any other shape, which the general reading takes.
// close is the ')' ending the line, the 16 bytes before it lie inside the
// text, title is where the title begins; *open is set to the '('.
int32 FastCount(const char* title, const char* close, const char** open)
{
	__m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(close - 16));
	__m128i isDigit = _mm_and_si128(_mm_cmpgt_epi8(block, _mm_set1_epi8('0' - 1)),
		_mm_cmplt_epi8(block, _mm_set1_epi8('9' + 1)));
	unsigned others = ~unsigned(_mm_movemask_epi8(isDigit)) & 0xffff;
	if (others == 0)
		return -1;
	int last = 31 - __builtin_clz(others);
	*open = close - 16 + last;
	int digits = 15 - last;
	if (**open != '(' || *open < title || digits > 8)
		return -1;
	if (digits == 0)
		return 0;
	// The eight bytes before the ')' read as one number, the digits in the
	// high bytes (the first digit the lowest of them) and the bytes below
	// them masked to zeros; then pairs, fours and the eight are summed by
	// multiplication.
	uint64 value;
	memcpy(&value, close - 8, 8);
	value &= 0x0f0f0f0f0f0f0f0fULL & (~0ULL << (8 * (8 - digits)));
	value = (value * 2561) >> 8;
	value = ((value & 0x00ff00ff00ff00ffULL) * 6553601) >> 16;
	return int32(((value & 0x0000ffff0000ffffULL) * 42949672960001ULL) >> 32);
}
#endif

} // namespace

int32 ParseSubjectCount(std::string_view& title)
{
	size_t close = title.rfind(')');
	if (close == std::string_view::npos)
		return 0;
	size_t open = title.rfind('(', close);
	if (open == std::string_view::npos)
		return 0;

	int64 count = 0;
	for (size_t i = open + 1; i < close && title[i] >= '0' && title[i] <= '9'; i++) {
		count = count * 10 + (title[i] - '0');
		if (count > INT32_MAX)
			count = INT32_MAX;
	}
	title = title.substr(0, open);
	return int32(count);
}

SubjectParser::SubjectParser(const char* text, size_t length)
	: fText(text), fPosition(text), fEnd(text + length), fLines(0)
{}

bool SubjectParser::Next(SubjectLine& line)
{
	while (fPosition < fEnd) {
		const char* start = fPosition;
		const void* feed = memchr(start, '\n', size_t(fEnd - start));
		const char* lineEnd = feed != nullptr ? static_cast<const char*>(feed) : fEnd;
		fPosition = feed != nullptr ? lineEnd + 1 : fEnd;
		fLines++;

		// The dat name runs up to its first 't' (".dat") or 'i' (".cgi").
		const char* letter = FirstNameEnd(start, size_t(lineEnd - start), fEnd);
		if (letter == nullptr)
			continue;
		size_t nameLength = size_t(letter - start) + 1;
		if (nameLength > kMaxDatNameLength)
			continue;

		// The separator never reaches past the line's end.
		const char* title = letter + ((letter + 1 < lineEnd && letter[1] == '<') ? 3 : 2);
		if (title > lineEnd)
			title = lineEnd;

		line.position = fLines;
		line.datName = std::string_view(start, nameLength);
#if defined(__SSE2__)
		if (lineEnd - fText >= 17 && lineEnd > title && lineEnd[-1] == ')') {
			const char* open;
			int32 count = FastCount(title, lineEnd - 1, &open);
			if (count >= 0) {
				line.title = std::string_view(title, size_t(open - title));
				line.count = count;
				return true;
			}
		}
#endif
		line.title = std::string_view(title, size_t(lineEnd - title));
		line.count = ParseSubjectCount(line.title);
		return true;
	}
	return false;
}
