/*
 * Manages the reference a GlyphFont holds: copying takes another one, moving passes it on and
 * leaves the source null, and destruction gives it back.
 */
#include "GlyphRun.h"

#include <cairo.h>

#include <utility>

GlyphFont::GlyphFont(cairo_scaled_font_t* font)
	: fFont(font != nullptr ? cairo_scaled_font_reference(font) : nullptr)
{}

GlyphFont::~GlyphFont()
{
	if (fFont != nullptr)
		cairo_scaled_font_destroy(fFont);
}

GlyphFont::GlyphFont(const GlyphFont& other) : GlyphFont(other.fFont) {}

GlyphFont& GlyphFont::operator=(const GlyphFont& other)
{
	if (this != &other) {
		// Copying first takes the new reference before the old one is dropped.
		GlyphFont copy(other);
		*this = std::move(copy);
	}
	return *this;
}

GlyphFont& GlyphFont::operator=(GlyphFont&& other) noexcept
{
	if (this != &other) {
		if (fFont != nullptr)
			cairo_scaled_font_destroy(fFont);
		fFont = other.fFont;
		other.fFont = nullptr;
	}
	return *this;
}
