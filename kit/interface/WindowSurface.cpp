/*
 * Keeps the white-initialised Cairo image that a window is drawn into. The constructor makes it,
 * Resize swaps in another and the destructor frees the last, so a pointer taken from Back() is
 * stale once a resize has changed anything.
 */
#include "WindowSurface.h"

#include <cairo.h>

#include <algorithm>

namespace {

cairo_surface_t* NewWhite(int32 width, int32 height, int32 scale)
{
	// Never below one pixel a side: 0 by 0 at scale 2 still gives a 1 by 1 image.
	cairo_surface_t* surface = cairo_image_surface_create(
		CAIRO_FORMAT_ARGB32, std::max(1, width * scale), std::max(1, height * scale));
	cairo_surface_set_device_scale(surface, scale, scale);
	cairo_t* cr = cairo_create(surface);
	cairo_set_source_rgb(cr, 1, 1, 1);
	cairo_paint(cr);
	cairo_destroy(cr);
	return surface;
}

} // namespace

WindowSurface::WindowSurface(int32 width, int32 height, int32 scale)
	: fWidth(width), fHeight(height), fScale(std::max(1, scale))
{
	fBack = NewWhite(fWidth, fHeight, fScale);
}

WindowSurface::~WindowSurface()
{
	cairo_surface_destroy(fBack);
}

void WindowSurface::Resize(int32 width, int32 height, int32 scale)
{
	scale = std::max(1, scale);
	if (width == fWidth && height == fHeight && scale == fScale)
		return;
	cairo_surface_t* back = NewWhite(width, height, scale);
	// Pixels of another scale would not match, so a scale change starts blank.
	if (scale == fScale) {
		cairo_t* cr = cairo_create(back);
		cairo_set_source_surface(cr, fBack, 0, 0);
		cairo_rectangle(cr, 0, 0, std::min(width, fWidth), std::min(height, fHeight));
		cairo_fill(cr);
		cairo_destroy(cr);
	}
	cairo_surface_destroy(fBack);
	fBack = back;
	fWidth = width;
	fHeight = height;
	fScale = scale;
}
