/*
 * Paints into a window's back surface through one Cairo context whose saved states nest, one level
 * for each Begin().
 */
#include "ViewPainter.h"

#include "View.h"
#include "WindowSurface.h"

#include <cairo.h>

ViewPainter::ViewPainter(WindowSurface* surface, BRect clipInWindow)
	: fContext(cairo_create(surface->Back())), fClip(clipInWindow)
{}

ViewPainter::~ViewPainter()
{
	while (fDepth > 0)
		End();
	cairo_destroy(fContext);
}

bool ViewPainter::Begin(const BView* view)
{
	cairo_save(fContext);
	fDepth++;
	BRect visible = view->VisibleWindowRect() & fClip;
	if (!visible.IsValid())
		return false;
	// BRect edges are inclusive: left 0 and right 9 give Width() 9 but cover 10 pixels, hence the
	// + 1.
	cairo_rectangle(fContext, visible.left, visible.top, visible.Width() + 1, visible.Height() + 1);
	cairo_clip(fContext);
	BPoint origin = view->ConvertToWindow(BPoint(0, 0));
	cairo_translate(fContext, origin.x, origin.y);
	return true;
}

void ViewPainter::End()
{
	if (fDepth == 0)
		return;
	cairo_restore(fContext);
	fDepth--;
}
