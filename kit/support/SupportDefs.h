#pragma once
// Basic types, status codes and type codes shared by the whole kit.

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

typedef int8_t int8;
typedef uint8_t uint8;
typedef int16_t int16;
typedef uint16_t uint16;
typedef int32_t int32;
typedef uint32_t uint32;
typedef int64_t int64;
typedef uint64_t uint64;
typedef int32 status_t;
typedef int64 bigtime_t;
typedef uint32 type_code;
typedef uint32 perform_code;

#include "Errors.h"

// A four-character code: the first character lands in the highest byte.
constexpr uint32 FourCC(const char (&s)[5])
{
	return (uint32(uint8(s[0])) << 24) | (uint32(uint8(s[1])) << 16) | (uint32(uint8(s[2])) << 8)
		| uint32(uint8(s[3]));
}

// Type codes. The int32 and string codes are stored on disk in file
// attributes, so none of these values may ever change.
enum : type_code {
	B_ANY_TYPE = 0x414E5954, // 'ANYT'
	B_BOOL_TYPE = 0x424F4F4C, // 'BOOL'
	B_CHAR_TYPE = 0x43484152, // 'CHAR'
	B_DOUBLE_TYPE = 0x44424C45, // 'DBLE'
	B_FLOAT_TYPE = 0x464C4F54, // 'FLOT'
	B_INT8_TYPE = 0x42595445, // 'BYTE'
	B_INT16_TYPE = 0x53485254, // 'SHRT'
	B_INT32_TYPE = 0x4C4F4E47, // 'LONG'
	B_INT64_TYPE = 0x4C4C4E47, // 'LLNG'
	B_UINT32_TYPE = 0x554C4E47, // 'ULNG'
	B_MESSAGE_TYPE = 0x4D534747, // 'MSGG'
	B_MESSENGER_TYPE = 0x4D534E47, // 'MSNG'
	B_MIME_TYPE = 0x4D494D45, // 'MIME'
	B_POINTER_TYPE = 0x504E5452, // 'PNTR'
	B_POINT_TYPE = 0x42504E54, // 'BPNT'
	B_RAW_TYPE = 0x52415754, // 'RAWT'
	B_RECT_TYPE = 0x52454354, // 'RECT'
	B_REF_TYPE = 0x52524546, // 'RREF'
	B_RGB_COLOR_TYPE = 0x52474243, // 'RGBC'
	B_STRING_TYPE = 0x43535452, // 'CSTR'
};

#ifndef B_INFINITE_TIMEOUT
#define B_INFINITE_TIMEOUT INT64_MAX
#endif

// Stops the program on a programmer error: prints the message and aborts.
[[noreturn]] void debugger(const char* message);
