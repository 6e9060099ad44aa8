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
#include <string_view>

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
	SubjectParser(const char* text, size_t length);

	// Fills line with the next thread and answers true, or answers false
	// at the end of the text. Lines without a 't' or 'i' (for example
	// empty lines) are skipped but still counted in the positions. The
	// last line may lack its line feed.
	bool Next(SubjectLine& line);

	// The offset of the next unread byte.
	size_t Offset() const { return size_t(fPosition - fText); }

private:
	const char* fText;
	const char* fPosition;
	const char* fEnd;
	int32 fLines;
};

// The count of a title as the index writes it; cuts title before the '('.
int32 ParseSubjectCount(std::string_view& title);
