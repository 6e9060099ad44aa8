// BScreen and the kit's frozen 256-colour palette (see Screen.h).

#include "Screen.h"

#include "DisplayHost.h"

#include <mutex>

namespace {

// Fills only the colours; BuildMap derives both lookup tables from them, so this must run first.
void FillPalette(color_map* map)
{
	map->id = 0;
	for (int i = 0; i < 32; i++) {
		// Adding 15 rounds to nearest: i = 1 gives 270 / 31 = 8, and i = 31 gives 255.
		uint8 v = uint8((i * 255 + 15) / 31);
		map->color_list[i] = make_color(v, v, v);
	}
	static const uint8 kCube[6] = {0, 51, 102, 153, 204, 255};
	// Red varies slowest: r = 1, g = 2, b = 3 lands at 32 + 36 + 12 + 3 = 83, colour (51, 102,
	// 153).
	for (int r = 0; r < 6; r++)
		for (int g = 0; g < 6; g++)
			for (int b = 0; b < 6; b++)
				map->color_list[32 + r * 36 + g * 6 + b] = make_color(kCube[r], kCube[g], kCube[b]);
	map->color_list[248] = make_color(216, 216, 216);
	map->color_list[249] = make_color(232, 232, 232);
	map->color_list[250] = make_color(184, 184, 184);
	map->color_list[251] = make_color(152, 152, 152);
	map->color_list[252] = make_color(128, 128, 128);
	map->color_list[253] = make_color(96, 96, 96);
	map->color_list[254] = make_color(0, 0, 229);
	map->color_list[255] = make_color(119, 116, 119, 0);
}

// The palette alone, for the colour of an index: cheap, unlike the
// nearest-entry tables (32,768 searches over the palette).
const color_map* Palette()
{
	static const color_map* sPalette = [] {
		auto* map = new color_map();
		FillPalette(map);
		return map;
	}();
	return sPalette;
}

color_map* BuildMap()
{
	auto* map = new color_map();
	FillPalette(map);
	// Squared RGB distance. The strict comparison lets the lowest index win a tie, and stopping
	// before 255 keeps the transparent entry from being chosen.
	auto nearest = [map](int r, int g, int b) {
		int best = 0;
		int bestDistance = 1 << 30;
		for (int i = 0; i < 255; i++) {
			const rgb_color& c = map->color_list[i];
			int dr = c.red - r, dg = c.green - g, db = c.blue - b;
			int distance = dr * dr + dg * dg + db * db;
			if (distance < bestDistance) {
				bestDistance = distance;
				best = i;
			}
		}
		return uint8(best);
	};
	// 15-bit index map: 5 bits per component.
	for (int i = 0; i < 32768; i++) {
		// Repeating the top bits widens 5 bits to the full 8-bit range: 31 becomes 248 | 7 = 255,
		// 16 becomes 128 | 4 = 132.
		int r = (i >> 10) & 31, g = (i >> 5) & 31, b = i & 31;
		map->index_map[i] = nearest((r << 3) | (r >> 2), (g << 3) | (g >> 2), (b << 3) | (b >> 2));
	}
	for (int i = 0; i < 256; i++) {
		const rgb_color& c = map->color_list[i];
		// Black at index 0 maps to 31, the first white, and 31 maps back to 0.
		map->inversion_map[i] = nearest(255 - c.red, 255 - c.green, 255 - c.blue);
	}
	return map;
}

} // namespace

const color_map* system_colors()
{
	// The search runs once, on the first call; later calls share the same table.
	static const color_map* sMap = BuildMap();
	return sMap;
}

BScreen::BScreen() = default;

BScreen::BScreen(BWindow*)
{}

BRect BScreen::Frame() const
{
	return DisplayHost::Current()->ScreenFrame();
}

BRect BScreen::FrameAt(BPoint screenPoint)
{
	return DisplayHost::Current()->ScreenFrameAt(screenPoint);
}

uint8 BScreen::IndexForColor(rgb_color color) const
{
	// Only alpha 0 is transparent; other alpha values are ignored and the colour is matched as if
	// opaque.
	if (color.alpha == 0)
		return B_TRANSPARENT_MAGIC_CMAP8;
	const color_map* map = system_colors();
	// An exact entry wins over the 15-bit approximation.
	for (int i = 0; i < 255; i++) {
		const rgb_color& c = map->color_list[i];
		if (c.red == color.red && c.green == color.green && c.blue == color.blue)
			return uint8(i);
	}
	// Packs the top 5 bits of each component as BuildMap unpacks them: (100, 150, 200) gives 12288
	// + 576 + 25 = 12889.
	return map->index_map[((color.red >> 3) << 10) | ((color.green >> 3) << 5) | (color.blue >> 3)];
}

uint8 BScreen::IndexForColor(uint8 r, uint8 g, uint8 b, uint8 a) const
{
	return IndexForColor(make_color(r, g, b, a));
}

rgb_color BScreen::ColorForIndex(uint8 index) const
{
	return Palette()->color_list[index];
}

const color_map* BScreen::ColorMap() const
{
	return system_colors();
}
