// libFuzzer target: the thread index parser on arbitrary bytes.

#include "SubjectParser.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	const char* text = reinterpret_cast<const char*>(data);
	SubjectParser parser(text, size);
	SubjectLine line;
	int32 lastPosition = 0;
	while (parser.Next(line)) {
		// Everything reported lies inside the input, in order.
		if (line.datName.empty() || line.datName.data() < text
			|| line.title.data() + line.title.size() > text + size || line.position <= lastPosition
			|| line.count < 0 || line.datName.size() > kMaxDatNameLength)
			__builtin_trap();
		lastPosition = line.position;
	}
	if (parser.Offset() != size)
		__builtin_trap();
	return 0;
}
