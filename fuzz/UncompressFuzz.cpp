// libFuzzer target: inflating a gzip body from arbitrary bytes.

#include "NetUtil.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	BMallocIO out;
	int inflated = uncompress(reinterpret_cast<const char*>(data), size, out, 1 << 20);
	if (inflated < -1 || inflated > (1 << 20))
		__builtin_trap();
	// Success gives exactly the inflated bytes; failure leaves nothing.
	size_t expected = inflated < 0 ? 0 : size_t(inflated);
	if (out.BufferLength() != expected)
		__builtin_trap();
	return 0;
}
