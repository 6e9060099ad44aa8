/*
 * Checks the arguments and picks a converter for the requested encoding. ISO 8859-1 is done here
 * with plain arithmetic, CP932 decoding prefers the prebuilt table, and the rest goes to iconv
 * under the name iconv_charset gives. Encoding to CP932 also uses iconv, with sjis_fallback
 * supplying bytes for a few characters it refuses. The length pointers are passed straight
 * through, and each converter overwrites them with the bytes consumed and produced.
 */
#include "UTF8.h"

#include "IconvConverter.h"
#include "SjisTable.h"

using zkit::textencoding::IconvConverter;
using zkit::textencoding::SjisTable;

namespace {

bool arguments_ok(const char* src, const int32* srcLen, const char* dst, const int32* dstLen)
{
	return srcLen != nullptr && dstLen != nullptr && *srcLen >= 0 && *dstLen >= 0
		&& (src != nullptr || *srcLen == 0) && (dst != nullptr || *dstLen == 0);
}

// Characters that input methods produce in their JIS form, which CP932
// writes with another code point: WAVE DASH, DOUBLE VERTICAL LINE, MINUS
// SIGN, CENT, POUND and NOT SIGN. The boards expect the CP932 bytes.
int sjis_fallback(uint32 cp, char* out)
{
	static const struct {
		uint32 cp;
		unsigned char bytes[2];
	} kMap[] = {
		{0x301C, {0x81, 0x60}},
		{0x2016, {0x81, 0x61}},
		{0x2212, {0x81, 0x7C}},
		{0x00A2, {0x81, 0x91}},
		{0x00A3, {0x81, 0x92}},
		{0x00AC, {0x81, 0xCA}},
	};
	// A linear scan is enough: it runs only for characters iconv has refused.
	for (const auto& entry : kMap) {
		if (entry.cp == cp) {
			out[0] = char(entry.bytes[0]);
			out[1] = char(entry.bytes[1]);
			return 2;
		}
	}
	// No bytes of our own, which makes FromUtf8 write the substitute.
	return 0;
}

// Needs no substitute, since every byte is the code point of the same value. The output can be
// twice as long as the input.
void latin1_to_utf8(const char* src, int32* srcLen, char* dst, int32* dstLen)
{
	int32 in = 0, out = 0;
	for (; in < *srcLen; in++) {
		unsigned char byte = uint8(src[in]);
		if (byte < 0x80) {
			if (out + 1 > *dstLen)
				break;
			dst[out++] = char(byte);
		} else {
			if (out + 2 > *dstLen)
				break;
			// 0xE9 becomes C3 A9: the top two bits go into the first byte, the low six into the
			// second.
			dst[out++] = char(0xC0 | (byte >> 6));
			dst[out++] = char(0x80 | (byte & 0x3F));
		}
	}
	*srcLen = in;
	*dstLen = out;
}

void utf8_to_latin1(const char* src, int32* srcLen, char* dst, int32* dstLen, char substitute)
{
	const unsigned char* s = reinterpret_cast<const unsigned char*>(src);
	int32 in = 0, out = 0;
	// One free byte is enough, as each character yields exactly one.
	while (in < *srcLen && out < *dstLen) {
		uint32 cp = 0;
		int length = IconvConverter::Utf8Sequence(s + in, size_t(*srcLen - in), &cp);
		if (length == 0)
			break;
		// A valid character above U+00FF gives one substitute and is consumed whole; an invalid
		// byte gives one and is consumed alone.
		dst[out++] = length > 0 && cp <= 0xFF ? char(cp) : substitute;
		in += length > 0 ? length : 1;
	}
	*srcLen = in;
	*dstLen = out;
}

const char* iconv_charset(uint32 encoding)
{
	switch (encoding) {
	case B_SJIS_CONVERSION:
		return "CP932";
	case B_EUC_CONVERSION:
		return "EUC-JP";
	case B_MS_WINDOWS_CONVERSION:
		return "CP1252";
	default:
		// Reached for B_JIS_CONVERSION and B_UNICODE_CONVERSION, which the callers turn into
		// B_ERROR.
		return nullptr;
	}
}

} // namespace

status_t convert_to_utf8(uint32 srcEncoding, const char* src, int32* srcLen, char* dst,
	int32* dstLen, int32* /*state: no supported encoding keeps any*/, char substitute)
{
	if (!arguments_ok(src, srcLen, dst, dstLen))
		return B_BAD_VALUE;
	if (srcEncoding == B_ISO1_CONVERSION) {
		latin1_to_utf8(src, srcLen, dst, dstLen);
		return B_OK;
	}
	if (srcEncoding == B_SJIS_CONVERSION) {
		// Without a table, control falls through to the iconv path below, which reports B_ERROR if
		// CP932 cannot be opened.
		if (const SjisTable* table = SjisTable::Get()) {
			table->Decode(src, srcLen, dst, dstLen, substitute);
			return B_OK;
		}
	}
	const char* charset = iconv_charset(srcEncoding);
	if (charset == nullptr)
		return B_ERROR;
	return IconvConverter::ToUtf8(charset, src, srcLen, dst, dstLen, substitute);
}

status_t convert_from_utf8(uint32 dstEncoding, const char* src, int32* srcLen, char* dst,
	int32* dstLen, int32* /*state*/, char substitute)
{
	if (!arguments_ok(src, srcLen, dst, dstLen))
		return B_BAD_VALUE;
	if (dstEncoding == B_ISO1_CONVERSION) {
		utf8_to_latin1(src, srcLen, dst, dstLen, substitute);
		return B_OK;
	}
	const char* charset = iconv_charset(dstEncoding);
	if (charset == nullptr)
		return B_ERROR;
	// The fallback's bytes are CP932 codes, so it must not be passed for another charset.
	return IconvConverter::FromUtf8(charset, src, srcLen, dst, dstLen, substitute,
		dstEncoding == B_SJIS_CONVERSION ? sjis_fallback : nullptr);
}
