#pragma once
// Conversion through the C library's iconv in large runs, with the
// convert_to_utf8/convert_from_utf8 contract (UTF8.h) laid on top: at a
// byte the converter refuses, the bad byte (decoding) or character
// (encoding) is replaced and the run goes on; conversion stops before a
// character that does not fit and leaves an incomplete one at the end.
//
// An iconv descriptor must not be used by two threads at once, so every
// thread keeps its own, opened on first use and closed when it ends.
// Not part of the public kit.

#include <SupportDefs.h>

namespace zkit::textencoding {

class IconvConverter {
public:
	// Bytes for a character the converter cannot encode, or 0 when there
	// are none; out has room for 4 bytes.
	typedef int (*Fallback)(uint32 codePoint, char* out);

	// charset: the legacy side ("EUC-JP", "CP932", ...).
	static status_t ToUtf8(const char* charset, const char* src, int32* srcLen, char* dst,
		int32* dstLen, char substitute);
	static status_t FromUtf8(const char* charset, const char* src, int32* srcLen, char* dst,
		int32* dstLen, char substitute, Fallback fallback = nullptr);

	// Length of the UTF-8 sequence at src: > 0 for a whole valid one, 0 when
	// it is cut off by the end, -1 when invalid. Its code point in *cp.
	static int Utf8Sequence(const unsigned char* src, size_t available, uint32* cp);
};

} // namespace zkit::textencoding
