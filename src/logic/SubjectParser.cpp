#include "SubjectParser.h"

#include <climits>
#include <cstring>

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

		// The first 't' or 'i': the 't' of ".dat" or the 'i' of ".cgi"
		// comes early, so the search for the other stops there.
		size_t lineLength = size_t(lineEnd - start);
		const char* letter = static_cast<const char*>(memchr(start, 't', lineLength));
		const char* i = static_cast<const char*>(
			memchr(start, 'i', letter != nullptr ? size_t(letter - start) : lineLength));
		if (i != nullptr)
			letter = i;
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
		line.title = std::string_view(title, size_t(lineEnd - title));
		line.count = ParseSubjectCount(line.title);
		return true;
	}
	return false;
}
