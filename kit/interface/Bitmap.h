#pragma once
// BBitmap: pixels in memory. B_CMAP8 rows are padded to a multiple of four
// bytes (14 px wide: 16 bytes per row); each byte indexes the kit palette
// (Screen.h). B_RGB32/B_RGBA32 store B, G, R, A bytes per pixel.

#include "GraphicsDefs.h"
#include <Rect.h>

#include <vector>

class BBitmap {
public:
	enum { B_BITMAP_ACCEPTS_VIEWS = 0x1 };

	BBitmap(
		BRect bounds, color_space space, bool acceptsViews = false, bool needsContiguous = false);
	BBitmap(BRect bounds, uint32 flags, color_space space, int32 bytesPerRow = -1);
	BBitmap(const BBitmap& source);
	BBitmap& operator=(const BBitmap&) = delete;
	virtual ~BBitmap();

	status_t InitCheck() const { return fInit; }
	bool IsValid() const { return fInit == B_OK; }
	BRect Bounds() const { return fBounds; }
	color_space ColorSpace() const { return fSpace; }
	void* Bits();
	const void* Bits() const { return fBits.data(); }
	int32 BitsLength() const { return int32(fBits.size()); }
	int32 BytesPerRow() const { return fBytesPerRow; }
	int32 Width() const { return int32(fBounds.IntegerWidth()) + 1; }
	int32 Height() const { return int32(fBounds.IntegerHeight()) + 1; }

	// Copies length bytes of data in colorSpace to the bitmap from byte
	// offset; data in another colour space is converted pixel by pixel
	// (only whole rows from offset 0 then).
	void SetBits(const void* data, int32 length, int32 offset, color_space colorSpace);
	status_t ImportBits(const BBitmap* source);

	// The colour of one pixel (CMAP8 through the palette; the transparent
	// index answers alpha 0).
	rgb_color ColorAt(int32 x, int32 y) const;
	// Counts changes of the pixels, so cached conversions can be refreshed.
	uint32 Generation() const { return fGeneration; }

private:
	void Init(BRect bounds, color_space space, int32 bytesPerRow);

	BRect fBounds;
	color_space fSpace;
	int32 fBytesPerRow = 0;
	std::vector<uint8> fBits;
	status_t fInit = B_NO_INIT;
	uint32 fGeneration = 0;
};

// Bytes per row for a width in a colour space, with the four-byte padding.
int32 bytes_per_row_for(color_space space, int32 width);
