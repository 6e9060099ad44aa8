#pragma once
// Glyphs a layout has already placed, kept so that drawing them again
// shapes nothing. Kit-internal.
//
// A GlyphFont holds a reference to the Cairo scaled font the glyphs were
// shaped with. Scaled fonts are reference-counted and safe to use from any
// thread, so glyphs shaped with one thread's Pango font map can be drawn by
// another thread after that map is gone.

#include <SupportDefs.h>

typedef struct _cairo_scaled_font cairo_scaled_font_t;

class GlyphFont {
public:
	GlyphFont() = default;
	// Takes a reference of its own.
	explicit GlyphFont(cairo_scaled_font_t* font);
	~GlyphFont();
	GlyphFont(const GlyphFont& other);
	GlyphFont& operator=(const GlyphFont& other);
	GlyphFont(GlyphFont&& other) noexcept : fFont(other.fFont) { other.fFont = nullptr; }
	GlyphFont& operator=(GlyphFont&& other) noexcept;

	cairo_scaled_font_t* Get() const { return fFont; }

private:
	cairo_scaled_font_t* fFont = nullptr;
};

struct PlacedGlyph {
	uint32 index; // in the font
	float x; // from the origin the glyphs are drawn at
	float y; // from the baseline
	int32 cluster; // first byte of the text it shows
};

// A stretch of glyphs in one font.
struct GlyphPiece {
	const GlyphFont* font;
	const PlacedGlyph* glyphs;
	int32 count;
};
