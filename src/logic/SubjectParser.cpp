#include "SubjectParser.h"

#include <climits>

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

// The general reading of one line, for every shape Next does not read
// itself; false when the line is skipped.
bool SubjectParser::ReadLine(
	const char* text, const char* start, const char* lineEnd, int32 position, SubjectLine& line)
{
	// The dat name runs up to its first 't' (".dat") or 'i' (".cgi"); the
	// search for the other letter stops at the first one found.
	size_t length = size_t(lineEnd - start);
	const char* letter = static_cast<const char*>(memchr(start, 't', length));
	const char* i = static_cast<const char*>(
		memchr(start, 'i', letter != nullptr ? size_t(letter - start) : length));
	if (i != nullptr)
		letter = i;
	if (letter == nullptr)
		return false;
	size_t nameLength = size_t(letter - start) + 1;
	if (nameLength > kMaxDatNameLength)
		return false;

	// The separator never reaches past the line's end.
	const char* title = letter + ((letter + 1 < lineEnd && letter[1] == '<') ? 3 : 2);
	if (title > lineEnd)
		title = lineEnd;

	line.position = position;
	line.datName = std::string_view(start, nameLength);
	if (lineEnd - text >= 9 && FastCount(title, lineEnd, line))
		return true;
	line.title = std::string_view(title, size_t(lineEnd - title));
	line.count = ParseSubjectCount(line.title);
	return true;
}
