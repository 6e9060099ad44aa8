#pragma once
// WindowSurface: a window's back surface (Cairo image, ARGB32) at the
// host's scale. Only the window thread touches it. A new surface starts
// white; resizing keeps the old pixels at the top left.

#include <SupportDefs.h>

typedef struct _cairo_surface cairo_surface_t;

class WindowSurface {
public:
	// width and height in window pixels (bounds width + 1).
	WindowSurface(int32 width, int32 height, int32 scale);
	~WindowSurface();
	WindowSurface(const WindowSurface&) = delete;
	WindowSurface& operator=(const WindowSurface&) = delete;

	void Resize(int32 width, int32 height, int32 scale);
	cairo_surface_t* Back() const { return fBack; }
	int32 Width() const { return fWidth; }
	int32 Height() const { return fHeight; }
	int32 Scale() const { return fScale; }

private:
	cairo_surface_t* fBack = nullptr;
	int32 fWidth;
	int32 fHeight;
	int32 fScale;
};
