#pragma once
// ViewCanvas: where a view's drawing calls end up. BView checks its
// arguments and keeps the pen, then hands the call to one canvas chosen per
// call: the picture recorder while a picture is open, otherwise the
// window's surface. Kit-internal.

#include "GlyphRun.h"
#include "View.h"

class BBitmap;

class ViewCanvas {
public:
	virtual ~ViewCanvas() = default;

	virtual void StrokeLine(const BView* view, BPoint from, BPoint to, const pattern& p) = 0;
	virtual void StrokeRect(const BView* view, BRect rect, const pattern& p) = 0;
	virtual void FillRect(const BView* view, BRect rect, const pattern& p) = 0;
	virtual void StrokeRoundRect(
		const BView* view, BRect rect, float xRadius, float yRadius, const pattern& p) = 0;
	virtual void FillRoundRect(
		const BView* view, BRect rect, float xRadius, float yRadius, const pattern& p) = 0;
	virtual void StrokeEllipse(const BView* view, BRect rect, const pattern& p) = 0;
	virtual void FillEllipse(const BView* view, BRect rect, const pattern& p) = 0;
	virtual void StrokeTriangle(
		const BView* view, BPoint a, BPoint b, BPoint c, const pattern& p) = 0;
	virtual void FillTriangle(
		const BView* view, BPoint a, BPoint b, BPoint c, const pattern& p) = 0;
	virtual void StrokeArc(
		const BView* view, BRect rect, float startAngle, float arcAngle, const pattern& p) = 0;
	// Returns how far the pen moves along the baseline.
	virtual float DrawString(
		const BView* view, const char* string, int32 length, BPoint baseline) = 0;
	// Glyphs a layout placed, in the high colour, at origin (each glyph at
	// origin plus its position). They show text, which a canvas that keeps
	// no glyphs (a picture) records as a string at baseline instead.
	virtual void DrawGlyphs(const BView* view, const GlyphPiece* pieces, int32 count,
		BPoint origin, const char* text, int32 length, BPoint baseline) = 0;
	virtual void DrawUnderline(const BView* view, BPoint from, float width) = 0;
	virtual void DrawBitmap(
		const BView* view, const BBitmap* bitmap, BRect source, BRect destination) = 0;

protected:
	static const BView::State& StateOf(const BView* view) { return view->CurrentState(); }
};

// The canvas that draws onto the window a view is attached to.
ViewCanvas& WindowSurfaceCanvas();
