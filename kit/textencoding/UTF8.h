#pragma once
// Conversions between UTF-8 and the legacy encodings the boards use.
// Shift_JIS here is the Windows variant (CP932) with its vendor extensions.
//
// On input *srcLen/*dstLen are the buffer sizes; on return they are the
// bytes consumed and produced. Conversion stops before a character that no
// longer fits and never splits one. An incomplete multi-byte character at
// the end of the input is left unconsumed (consumed = 0 when nothing else
// remains). An unmappable or invalid byte is replaced by `substitute` and
// consumed, so conversion always makes progress.

#include <SupportDefs.h>

enum {
	B_ISO1_CONVERSION = 0,
	B_SJIS_CONVERSION = 5,
	B_EUC_CONVERSION = 6,
	B_JIS_CONVERSION = 7,
	B_MS_WINDOWS_CONVERSION = 11,
	B_UNICODE_CONVERSION = 16,
};

#define B_SUBSTITUTE 0x1A

status_t convert_to_utf8(uint32 srcEncoding, const char* src, int32* srcLen, char* dst,
	int32* dstLen, int32* state, char substitute = B_SUBSTITUTE);
status_t convert_from_utf8(uint32 dstEncoding, const char* src, int32* srcLen, char* dst,
	int32* dstLen, int32* state, char substitute = B_SUBSTITUTE);
