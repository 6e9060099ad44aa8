// libFuzzer target: the HTTP answer head parser on arbitrary bytes, and the
// extra request lines composed from what it parsed.

#include "NetUtil.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	const char* text = reinterpret_cast<const char*>(data);
	http_info info;
	int head = checkResponseHeader(text, size, info);
	if (head > int(size) || (head >= 0 && info.header_length != head) || head < -1
		|| info.body_length < 0 || size_t(info.modified.Length()) > kModifiedMaxLength
		|| (info.status != 0 && (info.status < 0 || info.status > 999)))
		__builtin_trap();

	// A server's Last-Modified goes back out as If-Modified-Since: it must
	// never add a line of its own to our next request.
	info.body_length = int(size);
	char exheader[kExHeaderSize];
	initexheader(exheader, info);
	size_t length = std::strlen(exheader);
	for (size_t i = 0; i < length; i++) {
		if (exheader[i] == '\n' && (i == 0 || exheader[i - 1] != '\r'))
			__builtin_trap();
		if (exheader[i] == '\r' && exheader[i + 1] != '\n')
			__builtin_trap();
	}
	return 0;
}
