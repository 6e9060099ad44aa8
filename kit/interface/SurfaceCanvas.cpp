// The canvas that draws a view's calls onto its window's back surface over
// Cairo and Pango. Coordinates are the view's; a pixel (x, y) covers
// [x, x+1) x [y, y+1) in Cairo, so 1-px strokes run along pixel centres at
// +0.5 and rectangles are inclusive.

#include "ViewCanvas.h"

#include "WindowPrivate.h"

#include "Bitmap.h"
#include "FontContext.h"
#include "ViewPainter.h"
#include "Window.h"
#include "WindowSurface.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// The context a drawing call uses: the window's update painter while this
// view is being updated, otherwise a short-lived painter whose damage is
// flushed when the current dispatch ends.
class DrawScope {
public:
	explicit DrawScope(const BView* view)
	{
		BWindow* window = view->Window();
		if (window == nullptr || BWindow::Private::Surface(window) == nullptr)
			return;
		ViewPainter* update = BWindow::Private::UpdatePainter(window);
		if (update != nullptr && BWindow::Private::UpdatingView(window) == view) {
			cr = update->Context();
			return;
		}
		BRect visible = view->VisibleWindowRect();
		if (!visible.IsValid())
			return;
		BRect clip = visible;
		if (update != nullptr)
			clip = clip & update->Clip();
		fOwn = std::make_unique<ViewPainter>(BWindow::Private::Surface(window), clip);
		if (!fOwn->Begin(view)) {
			fOwn.reset();
			return;
		}
		cr = fOwn->Context();
		fWindow = window;
		fTouched = clip;
	}
	~DrawScope()
	{
		if (fOwn) {
			fOwn.reset();
			BWindow::Private::SurfaceTouched(fWindow, fTouched);
		}
	}
	cairo_t* cr = nullptr;

private:
	std::unique_ptr<ViewPainter> fOwn;
	BWindow* fWindow = nullptr;
	BRect fTouched;
};

void SetColor(cairo_t* cr, rgb_color c, double alpha)
{
	cairo_set_source_rgba(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0, alpha);
}

rgb_color PatternColor(const BView::State& s, const pattern& p)
{
	if (p == B_SOLID_LOW)
		return s.low;
	if (p == B_SOLID_HIGH)
		return s.high;
	// Other patterns: the average of the two colours.
	return make_color(uint8((s.high.red + s.low.red) / 2), uint8((s.high.green + s.low.green) / 2),
		uint8((s.high.blue + s.low.blue) / 2), uint8((s.high.alpha + s.low.alpha) / 2));
}

// Operator for the mode. B_OP_SUBTRACT has no clamped Cairo operator and
// draws |destination - source|.
void SetOperator(cairo_t* cr, drawing_mode mode)
{
	switch (mode) {
	case B_OP_MIN:
		cairo_set_operator(cr, CAIRO_OPERATOR_DARKEN);
		break;
	case B_OP_MAX:
		cairo_set_operator(cr, CAIRO_OPERATOR_LIGHTEN);
		break;
	case B_OP_ADD:
		cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
		break;
	case B_OP_SUBTRACT:
	case B_OP_INVERT:
		cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
		break;
	default:
		cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
		break;
	}
}

// Source colour for a shape in the current mode: alpha only counts in
// B_OP_ALPHA (and halves in B_OP_BLEND).
void ApplySource(cairo_t* cr, const BView::State& s, const pattern& p)
{
	rgb_color c = PatternColor(s, p);
	SetOperator(cr, s.mode);
	switch (s.mode) {
	case B_OP_ALPHA:
		SetColor(cr, c, c.alpha / 255.0);
		break;
	case B_OP_BLEND:
		SetColor(cr, c, 0.5);
		break;
	case B_OP_ERASE:
		SetColor(cr, s.low, 1.0);
		break;
	case B_OP_INVERT:
		cairo_set_source_rgb(cr, 1, 1, 1);
		break;
	default:
		SetColor(cr, c, 1.0);
		break;
	}
}

void ApplyLine(cairo_t* cr, const BView::State& s)
{
	cairo_set_line_width(cr, s.penSize);
	switch (s.cap) {
	case B_ROUND_CAP:
		cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
		break;
	case B_BUTT_CAP:
		cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
		break;
	default:
		cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
		break;
	}
	switch (s.join) {
	case B_ROUND_JOIN:
		cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
		break;
	case B_BEVEL_JOIN:
		cairo_set_line_join(cr, CAIRO_LINE_JOIN_BEVEL);
		break;
	default:
		cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
		break;
	}
}

void RoundRectPath(cairo_t* cr, double x, double y, double w, double h, double rx, double ry)
{
	rx = std::min(rx, w / 2);
	ry = std::min(ry, h / 2);
	if (rx <= 0 || ry <= 0) {
		cairo_rectangle(cr, x, y, w, h);
		return;
	}
	cairo_new_sub_path(cr);
	auto corner = [&](double cx, double cy, double from, double to) {
		cairo_save(cr);
		cairo_translate(cr, cx, cy);
		cairo_scale(cr, rx, ry);
		cairo_arc(cr, 0, 0, 1, from, to);
		cairo_restore(cr);
	};
	corner(x + w - rx, y + ry, -M_PI / 2, 0);
	corner(x + w - rx, y + h - ry, 0, M_PI / 2);
	corner(x + rx, y + h - ry, M_PI / 2, M_PI);
	corner(x + rx, y + ry, M_PI, 3 * M_PI / 2);
	cairo_close_path(cr);
}

void EllipsePath(cairo_t* cr, double x, double y, double w, double h)
{
	if (w <= 0 || h <= 0)
		return;
	cairo_save(cr);
	cairo_translate(cr, x + w / 2, y + h / 2);
	cairo_scale(cr, w / 2, h / 2);
	cairo_new_sub_path(cr);
	cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
	cairo_restore(cr);
}

void TrianglePath(cairo_t* cr, BPoint a, BPoint b, BPoint c)
{
	cairo_move_to(cr, a.x + 0.5, a.y + 0.5);
	cairo_line_to(cr, b.x + 0.5, b.y + 0.5);
	cairo_line_to(cr, c.x + 0.5, c.y + 0.5);
	cairo_close_path(cr);
}

// A premultiplied ARGB copy of the bitmap. keepAlpha false makes every
// pixel opaque except the CMAP8 transparent index.
cairo_surface_t* ToSurface(const BBitmap* bitmap, bool keepAlpha)
{
	int32 w = bitmap->Width(), h = bitmap->Height();
	cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
	uint8* data = cairo_image_surface_get_data(surface);
	int stride = cairo_image_surface_get_stride(surface);
	bool cmap = bitmap->ColorSpace() == B_CMAP8;
	const uint8* bits = static_cast<const uint8*>(bitmap->Bits());
	for (int32 y = 0; y < h; y++) {
		uint32* row = reinterpret_cast<uint32*>(data + y * stride);
		for (int32 x = 0; x < w; x++) {
			rgb_color c = bitmap->ColorAt(x, y);
			uint32 a;
			if (cmap)
				a = bits[y * bitmap->BytesPerRow() + x] == B_TRANSPARENT_MAGIC_CMAP8 ? 0 : 255;
			else
				a = keepAlpha ? c.alpha : 255;
			row[x] = (a << 24) | ((c.red * a / 255) << 16) | ((c.green * a / 255) << 8)
				| (c.blue * a / 255);
		}
	}
	cairo_surface_mark_dirty(surface);
	return surface;
}

class SurfaceCanvas final : public ViewCanvas {
public:
	void StrokeLine(const BView* view, BPoint from, BPoint to, const pattern& p) override
	{
		Paint(view, p, [&](cairo_t* cr, const BView::State& s) {
			ApplyLine(cr, s);
			// A thin line covers both end pixels whatever the cap.
			if (s.penSize <= 1)
				cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
			cairo_move_to(cr, from.x + 0.5, from.y + 0.5);
			cairo_line_to(cr, to.x + 0.5, to.y + 0.5);
			cairo_stroke(cr);
		});
	}

	void StrokeRect(const BView* view, BRect rect, const pattern& p) override
	{
		float pen = StateOf(view).penSize;
		if (rect.Width() < pen || rect.Height() < pen) {
			FillRect(view, rect, p);
			return;
		}
		Paint(view, p, [&](cairo_t* cr, const BView::State&) {
			cairo_set_line_width(cr, pen);
			cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
			double inset = pen / 2;
			cairo_rectangle(cr, rect.left + inset, rect.top + inset, rect.Width() + 1 - pen,
				rect.Height() + 1 - pen);
			cairo_stroke(cr);
		});
	}

	void FillRect(const BView* view, BRect rect, const pattern& p) override
	{
		Paint(view, p, [&](cairo_t* cr, const BView::State&) {
			cairo_rectangle(cr, rect.left, rect.top, rect.Width() + 1, rect.Height() + 1);
			cairo_fill(cr);
		});
	}

	void StrokeRoundRect(
		const BView* view, BRect rect, float xRadius, float yRadius, const pattern& p) override
	{
		Paint(view, p, [&](cairo_t* cr, const BView::State& s) {
			float pen = s.penSize;
			cairo_set_line_width(cr, pen);
			RoundRectPath(cr, rect.left + pen / 2, rect.top + pen / 2, rect.Width() + 1 - pen,
				rect.Height() + 1 - pen, xRadius, yRadius);
			cairo_stroke(cr);
		});
	}

	void FillRoundRect(
		const BView* view, BRect rect, float xRadius, float yRadius, const pattern& p) override
	{
		Paint(view, p, [&](cairo_t* cr, const BView::State&) {
			RoundRectPath(
				cr, rect.left, rect.top, rect.Width() + 1, rect.Height() + 1, xRadius, yRadius);
			cairo_fill(cr);
		});
	}

	void StrokeEllipse(const BView* view, BRect rect, const pattern& p) override
	{
		Paint(view, p, [&](cairo_t* cr, const BView::State& s) {
			float pen = s.penSize;
			cairo_set_line_width(cr, pen);
			EllipsePath(cr, rect.left + pen / 2, rect.top + pen / 2, rect.Width() + 1 - pen,
				rect.Height() + 1 - pen);
			cairo_stroke(cr);
		});
	}

	void FillEllipse(const BView* view, BRect rect, const pattern& p) override
	{
		Paint(view, p, [&](cairo_t* cr, const BView::State&) {
			EllipsePath(cr, rect.left, rect.top, rect.Width() + 1, rect.Height() + 1);
			cairo_fill(cr);
		});
	}

	void StrokeTriangle(const BView* view, BPoint a, BPoint b, BPoint c, const pattern& p) override
	{
		Paint(view, p, [&](cairo_t* cr, const BView::State& s) {
			ApplyLine(cr, s);
			TrianglePath(cr, a, b, c);
			cairo_stroke(cr);
		});
	}

	void FillTriangle(const BView* view, BPoint a, BPoint b, BPoint c, const pattern& p) override
	{
		Paint(view, p, [&](cairo_t* cr, const BView::State&) {
			// Through the pixel centres, grown by half a pixel so that the
			// corner pixels are covered like those of a stroke.
			TrianglePath(cr, a, b, c);
			cairo_fill_preserve(cr);
			cairo_set_line_width(cr, 1);
			cairo_stroke(cr);
		});
	}

	void StrokeArc(
		const BView* view, BRect rect, float startAngle, float arcAngle, const pattern& p) override
	{
		Paint(view, p, [&](cairo_t* cr, const BView::State& s) {
			// The path is built in a scaled space and stroked outside it,
			// so that the pen keeps its width.
			cairo_save(cr);
			double w = rect.Width() + 1 - s.penSize;
			double h = rect.Height() + 1 - s.penSize;
			cairo_translate(
				cr, rect.left + (rect.Width() + 1) / 2, rect.top + (rect.Height() + 1) / 2);
			cairo_scale(cr, w / 2, h / 2);
			// Angles in degrees, counter-clockwise from 3 o'clock.
			double from = -startAngle * M_PI / 180;
			double to = -(startAngle + arcAngle) * M_PI / 180;
			cairo_arc_negative(cr, 0, 0, 1, from, to);
			cairo_restore(cr);
			ApplyLine(cr, s);
			cairo_stroke(cr);
		});
	}

	float DrawString(const BView* view, const char* string, int32 length, BPoint baseline) override
	{
		const BFont& font = StateOf(view).font;
		float advance = 0;
		bool shaped = false;
		if (length > 0) {
			Paint(view, B_SOLID_HIGH, [&](cairo_t* cr, const BView::State&) {
				PangoLayout* layout = FontContext::Layout(font, string, length);
				pango_cairo_update_context(cr, FontContext::Context());
				pango_layout_context_changed(layout);
				double top = baseline.y - double(pango_layout_get_baseline(layout)) / PANGO_SCALE;
				cairo_move_to(cr, baseline.x, top);
				pango_cairo_show_layout(cr, layout);
				// The pen moves by the width of what was just shaped: no
				// second layout of the string to measure it.
				PangoRectangle logical;
				pango_layout_get_extents(layout, nullptr, &logical);
				advance = float(logical.width) / PANGO_SCALE;
				shaped = true;
			});
		}
		return shaped ? advance : font.StringWidth(string, length);
	}

	void DrawGlyphs(const BView* view, const GlyphPiece* pieces, int32 count, BPoint origin,
		const char*, int32, BPoint) override
	{
		if (count <= 0)
			return;
		Paint(view, B_SOLID_HIGH, [&](cairo_t* cr, const BView::State&) {
			// Reused: a frame draws many pieces.
			thread_local std::vector<cairo_glyph_t> glyphs;
			for (int32 k = 0; k < count; k++) {
				const GlyphPiece& piece = pieces[k];
				glyphs.resize(size_t(piece.count));
				for (int32 g = 0; g < piece.count; g++) {
					const PlacedGlyph& placed = piece.glyphs[g];
					glyphs[size_t(g)] = cairo_glyph_t{
						placed.index, double(origin.x) + placed.x, double(origin.y) + placed.y};
				}
				cairo_set_scaled_font(cr, piece.font->Get());
				cairo_show_glyphs(cr, glyphs.data(), piece.count);
			}
		});
	}

	void DrawUnderline(const BView* view, BPoint from, float width) override
	{
		Paint(view, B_SOLID_HIGH, [&](cairo_t* cr, const BView::State&) {
			cairo_rectangle(cr, from.x, from.y, width, 1);
			cairo_fill(cr);
		});
	}

	void DrawBitmap(
		const BView* view, const BBitmap* bitmap, BRect source, BRect destination) override
	{
		DrawScope scope(view);
		if (scope.cr == nullptr)
			return;
		cairo_t* cr = scope.cr;
		drawing_mode mode = StateOf(view).mode;
		bool keepAlpha = mode != B_OP_COPY;
		cairo_surface_t* surface = ToSurface(bitmap, keepAlpha);
		cairo_save(cr);
		SetOperator(cr, mode);
		cairo_rectangle(cr, destination.left, destination.top, destination.Width() + 1,
			destination.Height() + 1);
		cairo_clip(cr);
		double sx = (destination.Width() + 1) / (source.Width() + 1);
		double sy = (destination.Height() + 1) / (source.Height() + 1);
		cairo_translate(cr, destination.left, destination.top);
		cairo_scale(cr, sx, sy);
		BRect bounds = bitmap->Bounds();
		cairo_set_source_surface(cr, surface, bounds.left - source.left, bounds.top - source.top);
		cairo_pattern_set_filter(
			cairo_get_source(cr), sx == 1 && sy == 1 ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
		if (mode == B_OP_BLEND)
			cairo_paint_with_alpha(cr, 0.5);
		else
			cairo_paint(cr);
		cairo_restore(cr);
		cairo_surface_destroy(surface);
	}

private:
	// The steps every shape shares: a context for the view (none when it
	// cannot be seen), saved, with the pattern's colour in the current mode
	// as source; draw adds the shape.
	template<typename Draw> static void Paint(const BView* view, const pattern& p, Draw&& draw)
	{
		DrawScope scope(view);
		if (scope.cr == nullptr)
			return;
		const BView::State& state = StateOf(view);
		cairo_save(scope.cr);
		ApplySource(scope.cr, state, p);
		draw(scope.cr, state);
		cairo_restore(scope.cr);
	}
};

} // namespace

ViewCanvas& WindowSurfaceCanvas()
{
	static SurfaceCanvas canvas;
	return canvas;
}
