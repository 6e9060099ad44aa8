#include "StatusImages.h"

#include <array>

namespace status_images {

namespace {

// Palette indices of the colours the pictures use. The kit's palette is
// frozen (Screen.h): 0..31 a grey ramp, 32 + 36r + 6g + b the colour cube
// with components 0, 51, 102, ... 255, 248..253 the look's greys.
constexpr uint8 IndexFor(char c)
{
	switch (c) {
	case 'w':
		return 31; // white
	case 'k':
		return 0; // black
	case 'd':
		return 253; // grey 96: outlines, the dark bevel
	case 'm':
		return 251; // grey 152
	case 's':
		return 250; // grey 184
	case 'l':
		return 249; // grey 232
	case 'G':
		return 32 + 0 * 36 + 4 * 6 + 0; // (0, 204, 0) lit lamp
	case 'g':
		return 32 + 0 * 36 + 2 * 6 + 0; // (0, 102, 0) its rim
	case 'h':
		return 32 + 3 * 36 + 5 * 6 + 3; // (153, 255, 153) its shine
	case 'R':
		return 32 + 4 * 36 + 0 * 6 + 0; // (204, 0, 0) red lamp
	case 'r':
		return 32 + 2 * 36 + 0 * 6 + 0; // (102, 0, 0) its rim
	case 'q':
		return 32 + 5 * 36 + 3 * 6 + 3; // (255, 153, 153) its shine
	case 'Y':
		return 32 + 5 * 36 + 4 * 6 + 0; // (255, 204, 0) pencil
	case 'y':
		return 32 + 4 * 36 + 3 * 6 + 0; // (204, 153, 0) its edges
	case 't':
		return 32 + 5 * 36 + 4 * 6 + 3; // (255, 204, 153) bare wood
	case 'p':
		return 32 + 5 * 36 + 2 * 6 + 3; // (255, 102, 153) eraser
	case 'B':
		return 32 + 0 * 36 + 0 * 6 + 4; // (0, 0, 204) ink
	default:
		return 248; // panel grey (216)
	}
}

using Art = std::array<const char*, kImageHeight>;

constexpr Bits Paint(const Art& art)
{
	Bits bits{};
	for (int32 y = 0; y < kImageHeight; y++) {
		for (int32 x = 0; x < kImageWidth; x++)
			bits[size_t(y * kImageBytesPerRow + x)] = IndexFor(art[size_t(y)][x]);
		// The filler byte of each row.
		bits[size_t(y * kImageBytesPerRow + kImageWidth)] = IndexFor('.');
	}
	return bits;
}

constexpr bool RowsFit(const Art& art)
{
	for (const char* row : art) {
		int32 length = 0;
		while (row[length] != '\0')
			length++;
		if (length != kImageWidth)
			return false;
	}
	return true;
}

constexpr Art kOnLineArt = {
	"wwwwwwwwwwwwwwwwwwwwwwwwwwd",
	"w.........................d",
	"w.........................d",
	"w...ggg.............ddddd.d",
	"w..gGGGg.....dddd...dllld.d",
	"w.gGhGGGg....dmmdkkkkklld.d",
	"w.gGGGGGg.ddddmmd...dllld.d",
	"w.gGGGGGg....dmmdkkkkklld.d",
	"w..gGGGg.....dddd...dllld.d",
	"w...ggg.............ddddd.d",
	"w.........................d",
	"w.........................d",
	"wdddddddddddddddddddddddddd",
};

constexpr Art kOffLineArt = {
	"wwwwwwwwwwwwwwwwwwwwwwwwwwd",
	"w.........................d",
	"w.........................d",
	"w...rrr.............ddddd.d",
	"w..rRRRr...dddd.....dllld.d",
	"w.rRqRRRr..dmmdkk...dklld.d",
	"w.rRRRRRr.ddmmd.....dllld.d",
	"w.rRRRRRr..dmmdkk...dklld.d",
	"w..rRRRr...dddd.....dllld.d",
	"w...rrr.............ddddd.d",
	"w.........................d",
	"w.........................d",
	"wdddddddddddddddddddddddddd",
};

constexpr Art kWritingArt01 = {
	"wwwwwwwwwwwwwwwwwwwwwwwwwwd",
	"w.........................d",
	"w.........................d",
	"w......yyyyyyyyyyyyyssppp.d",
	"w....ttYYYYYYYYYYYYYmmppp.d",
	"w..ktttYYYYYYYYYYYYYssppp.d",
	"w....ttYYYYYYYYYYYYYmmppp.d",
	"w......yyyyyyyyyyyyyssppp.d",
	"w.........................d",
	"w.BB..BB..BB..............d",
	"wB..BB..BB................d",
	"w.........................d",
	"wdddddddddddddddddddddddddd",
};

// Pressed: the bevel turns sunken and the picture moves one pixel right
// and down, as if pushed into the bar.
constexpr Art kWritingArt02 = {
	"ddddddddddddddddddddddddddw",
	"d.........................w",
	"d.........................w",
	"d.........................w",
	"d.......yyyyyyyyyyyyysspppw",
	"d.....ttYYYYYYYYYYYYYmmpppw",
	"d...ktttYYYYYYYYYYYYYsspppw",
	"d.....ttYYYYYYYYYYYYYmmpppw",
	"d.......yyyyyyyyyyyyysspppw",
	"d.........................w",
	"d..BB..BB..BB.............w",
	"d.B..BB..BB...............w",
	"dwwwwwwwwwwwwwwwwwwwwwwwwww",
};

static_assert(
	RowsFit(kOnLineArt) && RowsFit(kOffLineArt) && RowsFit(kWritingArt01) && RowsFit(kWritingArt02),
	"every row is 27 pixels");

} // namespace

constinit const Bits kOnLineImageBits = Paint(kOnLineArt);
constinit const Bits kOffLineImageBits = Paint(kOffLineArt);
constinit const Bits kWritingImage01Bits = Paint(kWritingArt01);
constinit const Bits kWritingImage02Bits = Paint(kWritingArt02);

} // namespace status_images
