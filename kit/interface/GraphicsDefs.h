#pragma once
// Colours, colour spaces, drawing modes and patterns of the interface kit.

#include <SupportDefs.h>

struct rgb_color {
	uint8 red;
	uint8 green;
	uint8 blue;
	uint8 alpha;

	constexpr bool operator==(const rgb_color& o) const
	{
		return red == o.red && green == o.green && blue == o.blue && alpha == o.alpha;
	}
	constexpr bool operator!=(const rgb_color& o) const { return !(*this == o); }
	void set_to(uint8 r, uint8 g, uint8 b, uint8 a = 255)
	{
		red = r;
		green = g;
		blue = b;
		alpha = a;
	}
};

constexpr rgb_color make_color(uint8 r, uint8 g, uint8 b, uint8 a = 255)
{
	return rgb_color{r, g, b, a};
}

// A view whose view colour is this is not erased before Draw: whatever its
// parent painted (or the window's white start) shows through.
inline constexpr rgb_color B_TRANSPARENT_COLOR = {0x77, 0x74, 0x77, 0x00};
inline constexpr rgb_color B_TRANSPARENT_32_BIT = B_TRANSPARENT_COLOR;
// The palette index that B_OP_OVER and B_OP_ALPHA leave undrawn.
inline constexpr uint8 B_TRANSPARENT_MAGIC_CMAP8 = 0xFF;
inline constexpr uint8 B_TRANSPARENT_8_BIT = B_TRANSPARENT_MAGIC_CMAP8;

enum color_space : uint32 {
	B_NO_COLOR_SPACE = 0,
	B_RGB32 = 0x0008, // B, G, R, unused: one 32-bit word per pixel
	B_RGBA32 = 0x2008, // B, G, R, A (not premultiplied)
	B_RGB24 = 0x0003,
	B_CMAP8 = 0x0004, // one byte per pixel, an index into the kit palette
	B_GRAY8 = 0x0002,
	B_GRAY1 = 0x0001,
};

enum drawing_mode : uint32 {
	B_OP_COPY, // source replaces destination, alpha ignored
	B_OP_OVER, // like copy, but transparent source pixels are skipped
	B_OP_ERASE, // draws in the low colour
	B_OP_INVERT, // inverts the destination
	B_OP_ADD,
	B_OP_SUBTRACT,
	B_OP_BLEND, // average of source and destination
	B_OP_MIN, // per component minimum, alpha ignored
	B_OP_MAX, // per component maximum, alpha ignored
	B_OP_SELECT,
	B_OP_ALPHA, // source alpha blending
};

enum source_alpha : uint32 { B_PIXEL_ALPHA = 0, B_CONSTANT_ALPHA = 1 };
enum alpha_function : uint32 { B_ALPHA_OVERLAY = 0, B_ALPHA_COMPOSITE = 1 };

// An 8x8 one-bit pattern: set bits take the high colour, clear bits the low.
struct pattern {
	uint8 data[8];
	constexpr bool operator==(const pattern& o) const
	{
		for (int i = 0; i < 8; i++)
			if (data[i] != o.data[i])
				return false;
		return true;
	}
};

inline constexpr pattern B_SOLID_HIGH = {{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}};
inline constexpr pattern B_SOLID_LOW = {{0, 0, 0, 0, 0, 0, 0, 0}};
inline constexpr pattern B_MIXED_COLORS = {{0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55}};

enum cap_mode : uint32 { B_ROUND_CAP, B_BUTT_CAP, B_SQUARE_CAP };
enum join_mode : uint32 { B_ROUND_JOIN, B_MITER_JOIN, B_BEVEL_JOIN, B_BUTT_JOIN, B_SQUARE_JOIN };
