// BBitmap: pixel storage and conversion between colour spaces.

#include "Bitmap.h"

#include "Screen.h"

#include <algorithm>
#include <cstring>

// Answers 0 for an unsupported colour space, which Init() and SetBits() test for.
int32 bytes_per_row_for(color_space space, int32 width)
{
	int32 bytes;
	switch (space) {
	case B_CMAP8:
	case B_GRAY8:
		bytes = width;
		break;
	case B_GRAY1:
		bytes = (width + 7) / 8;
		break;
	case B_RGB24:
		bytes = width * 3;
		break;
	case B_RGB32:
	case B_RGBA32:
		bytes = width * 4;
		break;
	default:
		return 0;
	}
	// Rounds up to a multiple of four: five B_RGB24 pixels need 15 bytes and get 16.
	return (bytes + 3) & ~3;
}

BBitmap::BBitmap(BRect bounds, color_space space, bool, bool)
{
	Init(bounds, space, -1);
}

BBitmap::BBitmap(BRect bounds, uint32, color_space space, int32 bytesPerRow)
{
	Init(bounds, space, bytesPerRow);
}

// The pixels are copied, not shared, and the copy's generation starts again at 0.
BBitmap::BBitmap(const BBitmap& source)
	: fBounds(source.fBounds), fSpace(source.fSpace), fBytesPerRow(source.fBytesPerRow),
	  fBits(source.fBits), fInit(source.fInit)
{}

BBitmap::~BBitmap() = default;

void BBitmap::Init(BRect bounds, color_space space, int32 bytesPerRow)
{
	fBounds = bounds;
	fSpace = space;
	if (!bounds.IsValid()) {
		// A failed bitmap keeps an empty fBits, so the other methods check fInit before touching
		// pixels.
		fInit = B_BAD_VALUE;
		return;
	}
	int32 minimum = bytes_per_row_for(space, Width());
	if (minimum == 0) {
		fInit = B_BAD_VALUE;
		return;
	}
	// A requested row length can only widen the rows; -1 or anything too small falls back to the
	// minimum.
	fBytesPerRow = std::max(minimum, bytesPerRow);
	fBits.assign(size_t(fBytesPerRow) * size_t(Height()), 0);
	fInit = B_OK;
}

void* BBitmap::Bits()
{
	// Writes through the pointer cannot be seen, so a caller that asks for
	// writable bits counts as a change.
	fGeneration++;
	return fBits.data();
}

void BBitmap::SetBits(const void* data, int32 length, int32 offset, color_space colorSpace)
{
	if (data == nullptr || length <= 0 || offset < 0 || fInit != B_OK)
		return;
	fGeneration++;
	const uint8* source = static_cast<const uint8*>(data);
	// Same colour space: a plain byte copy, so the data must already use this bitmap's row length.
	// With 96 bytes of storage, length 100 at offset 60 copies 36; an offset past the end copies
	// nothing.
	if (colorSpace == fSpace) {
		int32 count = std::min(length, BitsLength() - offset);
		if (count > 0)
			std::memcpy(fBits.data() + offset, source, size_t(count));
		return;
	}
	// Convert row by row from the start.
	int32 sourceRow = bytes_per_row_for(colorSpace, Width());
	if (sourceRow == 0)
		return;
	BScreen screen;
	// Source rows are taken as padded to four bytes, and an incomplete last row is left out: with
	// 16-byte rows, a length of 40 converts two. The offset is not used on this path.
	for (int32 y = 0; y < Height() && (y + 1) * sourceRow <= length; y++) {
		const uint8* in = source + y * sourceRow;
		uint8* out = fBits.data() + y * fBytesPerRow;
		for (int32 x = 0; x < Width(); x++) {
			rgb_color c;
			switch (colorSpace) {
			case B_CMAP8:
				c = screen.ColorForIndex(in[x]);
				break;
			case B_GRAY8:
				c = make_color(in[x], in[x], in[x]);
				break;
			case B_RGB24:
				// Bytes lie in the order blue, green, red, so red is read from index 2.
				c = make_color(in[x * 3 + 2], in[x * 3 + 1], in[x * 3]);
				break;
			case B_RGB32:
				c = make_color(in[x * 4 + 2], in[x * 4 + 1], in[x * 4]);
				break;
			case B_RGBA32:
				c = make_color(in[x * 4 + 2], in[x * 4 + 1], in[x * 4], in[x * 4 + 3]);
				break;
			default:
				c = make_color(0, 0, 0);
				break;
			}
			switch (fSpace) {
			case B_CMAP8:
				out[x] = screen.IndexForColor(c);
				break;
			case B_GRAY8:
				// The weights add up to 100, so white stays 255; pure red becomes 255 * 30 / 100 =
				// 76.
				out[x] = uint8((c.red * 30 + c.green * 59 + c.blue * 11) / 100);
				break;
			case B_RGB32:
			case B_RGBA32:
				out[x * 4] = c.blue;
				out[x * 4 + 1] = c.green;
				out[x * 4 + 2] = c.red;
				out[x * 4 + 3] = fSpace == B_RGB32 ? 255 : c.alpha;
				break;
			default:
				break;
			}
		}
	}
}

status_t BBitmap::ImportBits(const BBitmap* source)
{
	if (source == nullptr || source->fInit != B_OK || fInit != B_OK)
		return B_BAD_VALUE;
	if (source->Width() != Width() || source->Height() != Height())
		return B_BAD_VALUE;
	// The source is const, so this picks the Bits() that leaves its generation alone; only this
	// bitmap counts a change.
	SetBits(source->Bits(), source->BitsLength(), 0, source->ColorSpace());
	return B_OK;
}

rgb_color BBitmap::ColorAt(int32 x, int32 y) const
{
	// A point outside the bitmap, or a bitmap that failed to initialise, answers transparent
	// black.
	if (fInit != B_OK || x < 0 || y < 0 || x >= Width() || y >= Height())
		return make_color(0, 0, 0, 0);
	const uint8* row = fBits.data() + y * fBytesPerRow;
	switch (fSpace) {
	case B_CMAP8:
		return BScreen().ColorForIndex(row[x]);
	case B_GRAY8:
		return make_color(row[x], row[x], row[x]);
	case B_GRAY1:
		// The highest bit is the leftmost pixel and a set bit is black: x = 10 tests byte 1 with
		// 0x80 >> 2 = 0x20.
		return (row[x / 8] & (0x80 >> (x % 8))) ? make_color(0, 0, 0) : make_color(255, 255, 255);
	case B_RGB24:
		return make_color(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]);
	case B_RGB32:
		return make_color(row[x * 4 + 2], row[x * 4 + 1], row[x * 4]);
	case B_RGBA32:
		return make_color(row[x * 4 + 2], row[x * 4 + 1], row[x * 4], row[x * 4 + 3]);
	default:
		return make_color(0, 0, 0, 0);
	}
}
