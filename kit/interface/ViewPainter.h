#pragma once
// ViewPainter: a Cairo context on a window's back surface, clipped to a
// window rectangle. Begin(view) narrows the clip to the view's visible part
// and moves the origin to the view's coordinates; End() undoes it. The
// window makes one per update; a view drawing outside an update makes a
// short-lived one.

#include <Rect.h>
#include <SupportDefs.h>

typedef struct _cairo cairo_t;

class BView;
class WindowSurface;

class ViewPainter {
public:
	ViewPainter(WindowSurface* surface, BRect clipInWindow);
	~ViewPainter();
	ViewPainter(const ViewPainter&) = delete;
	ViewPainter& operator=(const ViewPainter&) = delete;

	// False when nothing of the view can be seen; End() is needed either way.
	bool Begin(const BView* view);
	void End();
	cairo_t* Context() const { return fContext; }
	BRect Clip() const { return fClip; }

private:
	cairo_t* fContext;
	BRect fClip;
	int32 fDepth = 0;
};
