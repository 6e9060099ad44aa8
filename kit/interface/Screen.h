#pragma once
// BScreen: the screen's frame (from the host) and the kit's own frozen
// 256-colour palette. Index 255 is B_TRANSPARENT_MAGIC_CMAP8. Entries:
//   0..31    a grey ramp from black to white
//   32..247  a 6x6x6 colour cube (components 0, 51, 102, 153, 204, 255)
//   248..254 the look's greys (216, 232, 184, 152, 128, 96) and the
//            keyboard navigation blue (0,0,229)
// The icons of the program are authored against these values, so the table
// must never change.

#include "GraphicsDefs.h"
#include <Point.h>
#include <Rect.h>

struct color_map {
	int32 id;
	rgb_color color_list[256];
	uint8 inversion_map[256];
	uint8 index_map[32768];
};

class BWindow;

class BScreen {
public:
	BScreen();
	explicit BScreen(BWindow* window);

	bool IsValid() const { return true; }
	status_t InitCheck() const { return B_OK; }
	BRect Frame() const;
	// Not in the classic API: the frame of the monitor that holds a screen
	// point, for windows that must appear whole next to the pointer.
	static BRect FrameAt(BPoint screenPoint);
	color_space ColorSpace() const { return B_RGB32; }
	uint8 IndexForColor(rgb_color color) const;
	uint8 IndexForColor(uint8 r, uint8 g, uint8 b, uint8 a = 255) const;
	rgb_color ColorForIndex(uint8 index) const;
	const color_map* ColorMap() const;
};

const color_map* system_colors();
