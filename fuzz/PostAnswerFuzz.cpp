// libFuzzer target: the post answer's head reader and page classifier on
// arbitrary bytes.

#include "WriteProtocol.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	const char* text = reinterpret_cast<const char*>(data);
	BString cookie;
	status_t head = WriteProtocol::checkResponseHeader(text, size, cookie);
	if (head != B_OK && head != B_ERROR)
		__builtin_trap();
	// The cookie goes back into the next request: bounded, no control bytes.
	if (size_t(cookie.Length()) > kCookieMaxLength)
		__builtin_trap();
	for (int32 i = 0; i < cookie.Length(); i++) {
		unsigned char c = (unsigned char)cookie[i];
		if (c < 0x20 || c == 0x7f)
			__builtin_trap();
	}

	WriteProtocol protocol(nullptr);
	write_status status =
		protocol.AlertStatus(text, size, cookie.IsEmpty() ? nullptr : cookie.String());
	const tag_info* row = ClassifyAnswer(text, size, nullptr);
	if (status < WRITE_OK || status > WRITE_NO_COOKIE
		|| (row != nullptr && (row < kTagInfo || row >= kTagInfo + kTagInfoCount)))
		__builtin_trap();
	return 0;
}
