// libFuzzer target: the Machi BBS page converter on arbitrary bytes.

#include "html2dat.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	BMallocIO in;
	if (size > 0)
		in.Write(data, size);
	html2dat result(&in, true);

	// The caller's buffer holds exactly the result, and the result only
	// whole dat lines: each ends with "<>" and a line feed.
	if (in.BufferLength() != result.BufferLength() || in.Position() != 0
		|| (result.BufferLength() > 0
			&& std::memcmp(in.Buffer(), result.Buffer(), result.BufferLength()) != 0))
		__builtin_trap();
	const char* text = static_cast<const char*>(result.Buffer());
	size_t length = result.BufferLength();
	if (length > 0 && text[length - 1] != '\n')
		__builtin_trap();
	for (size_t i = 0; i < length; i++) {
		if (text[i] == '\n' && (i < 2 || text[i - 2] != '<' || text[i - 1] != '>'))
			__builtin_trap();
	}
	return 0;
}
