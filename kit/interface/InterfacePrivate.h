#pragma once
// Kit-internal helpers of the interface kit shared between its files.

#include "SupportDefs.h"

// The modifiers of the latest input event (answered by modifiers()).
void set_current_modifiers(uint32 mods);

// Pixels of a window's top view bounds to surface pixels, and rounding
// helpers: the kit's pixel centres sit on integers.
inline int32 pixel_floor(float v)
{
	return int32(v >= 0 ? v : v - 0.9999f);
}
