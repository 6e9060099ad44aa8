// libFuzzer target: the thread index parser on arbitrary bytes. The parser
// searches with memchr; a plain byte-by-byte reading of the same rules,
// kept here, must find the same lines.

#include "SubjectParser.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string_view>

namespace {

// The reference reading of one line; false when the line is skipped.
bool RefLine(std::string_view line, SubjectLine& out)
{
	size_t letter = std::string_view::npos;
	for (size_t i = 0; i < line.size(); i++) {
		if (line[i] == 't' || line[i] == 'i') {
			letter = i;
			break;
		}
	}
	if (letter == std::string_view::npos || letter + 1 > kMaxDatNameLength)
		return false;
	out.datName = line.substr(0, letter + 1);
	size_t title = letter + (letter + 1 < line.size() && line[letter + 1] == '<' ? 3 : 2);
	out.title = line.substr(std::min(title, line.size()));

	out.count = 0;
	size_t close = std::string_view::npos;
	for (size_t i = 0; i < out.title.size(); i++) {
		if (out.title[i] == ')')
			close = i;
	}
	size_t open = std::string_view::npos;
	for (size_t i = 0; close != std::string_view::npos && i < close; i++) {
		if (out.title[i] == '(')
			open = i;
	}
	if (open == std::string_view::npos)
		return true;
	int64_t count = 0;
	for (size_t i = open + 1; i < close && out.title[i] >= '0' && out.title[i] <= '9'; i++)
		count = std::min<int64_t>(count * 10 + (out.title[i] - '0'), INT32_MAX);
	out.count = int32(count);
	out.title = out.title.substr(0, open);
	return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	std::string_view text(reinterpret_cast<const char*>(data), size);
	SubjectParser parser(text.data(), size);
	SubjectLine line;
	int32 lastPosition = 0;
	size_t at = 0;
	int32 lines = 0;
	while (parser.Next(line)) {
		// Everything reported lies inside the input, in order.
		if (line.datName.empty() || line.datName.data() < text.data()
			|| line.title.data() + line.title.size() > text.data() + size
			|| line.position <= lastPosition || line.count < 0
			|| line.datName.size() > kMaxDatNameLength)
			__builtin_trap();
		lastPosition = line.position;

		// The same line, read the slow way.
		SubjectLine expected;
		bool found = false;
		while (!found && at < size) {
			size_t feed = text.find('\n', at);
			size_t end = feed == std::string_view::npos ? size : feed;
			found = RefLine(text.substr(at, end - at), expected);
			at = feed == std::string_view::npos ? size : feed + 1;
			lines++;
		}
		if (!found || expected.datName.data() != line.datName.data()
			|| expected.datName != line.datName || expected.title.data() != line.title.data()
			|| expected.title != line.title || expected.count != line.count
			|| lines != line.position)
			__builtin_trap();
	}
	// No line the reference keeps is left unreported.
	SubjectLine rest;
	while (at < size) {
		size_t feed = text.find('\n', at);
		size_t end = feed == std::string_view::npos ? size : feed;
		if (RefLine(text.substr(at, end - at), rest))
			__builtin_trap();
		at = feed == std::string_view::npos ? size : feed + 1;
	}
	if (parser.Offset() != size)
		__builtin_trap();
	return 0;
}
