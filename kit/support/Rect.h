/*
 * Stores a rectangle as four float edges and offers moving, insetting, hit testing, intersection
 * and union on them. The edges are never reordered or checked when set, so a rectangle may be
 * invalid, and callers ask IsValid. InsetBy and OffsetBy change the object and return it for
 * chaining; the Copy variants work on a duplicate.
 */
#pragma once
// An inclusive rectangle: (0,0,26,12) covers 27x13 pixels. The default
// rectangle (0,0,-1,-1) is invalid.

#include "Point.h"

#include <algorithm>

class BRect {
public:
	float left = 0;
	float top = 0;
	float right = -1;
	float bottom = -1;

	constexpr BRect() = default;
	constexpr BRect(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
	constexpr BRect(BPoint lt, BPoint rb) : left(lt.x), top(lt.y), right(rb.x), bottom(rb.y) {}

	void Set(float l, float t, float r, float b)
	{
		left = l;
		top = t;
		right = r;
		bottom = b;
	}
	// Equal edges are valid, since they still cover one pixel.
	constexpr bool IsValid() const { return left <= right && top <= bottom; }
	// The distance between the edges, one less than the pixels covered: 0 to 26 gives 26 for 27
	// columns.
	constexpr float Width() const { return right - left; }
	constexpr float Height() const { return bottom - top; }
	// The cast drops the fraction, so 26.9 gives 26.
	constexpr int32_t IntegerWidth() const { return int32_t(right - left); }
	constexpr int32_t IntegerHeight() const { return int32_t(bottom - top); }
	constexpr BPoint LeftTop() const { return BPoint(left, top); }
	constexpr BPoint RightBottom() const { return BPoint(right, bottom); }
	constexpr BPoint LeftBottom() const { return BPoint(left, bottom); }
	constexpr BPoint RightTop() const { return BPoint(right, top); }
	void SetLeftTop(BPoint p)
	{
		left = p.x;
		top = p.y;
	}
	void SetRightBottom(BPoint p)
	{
		right = p.x;
		bottom = p.y;
	}

	// Positive values shrink and negative ones grow. (0,0,26,12) inset by 2,3 becomes (2,3,24,9);
	// too large an inset crosses the edges and leaves an invalid rectangle.
	BRect& InsetBy(float dx, float dy)
	{
		left += dx;
		right -= dx;
		top += dy;
		bottom -= dy;
		return *this;
	}
	BRect& InsetBy(BPoint d) { return InsetBy(d.x, d.y); }
	BRect& OffsetBy(float dx, float dy)
	{
		left += dx;
		right += dx;
		top += dy;
		bottom += dy;
		return *this;
	}
	BRect& OffsetBy(BPoint d) { return OffsetBy(d.x, d.y); }
	// Both distances are computed before any edge moves, so the size is kept.
	BRect& OffsetTo(float x, float y) { return OffsetBy(x - left, y - top); }
	BRect& OffsetTo(BPoint p) { return OffsetTo(p.x, p.y); }
	BRect InsetByCopy(float dx, float dy) const
	{
		BRect r(*this);
		return r.InsetBy(dx, dy);
	}
	BRect OffsetByCopy(float dx, float dy) const
	{
		BRect r(*this);
		return r.OffsetBy(dx, dy);
	}
	BRect OffsetToCopy(float x, float y) const
	{
		BRect r(*this);
		return r.OffsetTo(x, y);
	}

	constexpr bool Contains(BPoint p) const
	{
		return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
	}
	constexpr bool Contains(const BRect& r) const
	{
		return r.left >= left && r.right <= right && r.top >= top && r.bottom <= bottom;
	}
	constexpr bool Intersects(const BRect& r) const
	{
		// Edges are inclusive, so touching counts: (0,0,4,4) and (4,4,8,8) share a pixel.
		return IsValid() && r.IsValid()
			&& !(r.left > right || r.right < left || r.top > bottom || r.bottom < top);
	}
	// Intersection.
	BRect operator&(const BRect& r) const
	{
		// Disjoint rectangles give an invalid result: (0,0,4,4) and (6,0,9,4) yield left 6, right
		// 4. Check IsValid before using it.
		return BRect(std::max(left, r.left), std::max(top, r.top), std::min(right, r.right),
			std::min(bottom, r.bottom));
	}
	// Union.
	BRect operator|(const BRect& r) const
	{
		// An invalid operand counts as empty, so a union can be built up from a default BRect.
		// Otherwise its zero corner would stretch (10,10,20,20) to (0,0,20,20).
		if (!IsValid())
			return r;
		if (!r.IsValid())
			return *this;
		return BRect(std::min(left, r.left), std::min(top, r.top), std::max(right, r.right),
			std::max(bottom, r.bottom));
	}
	constexpr bool operator==(const BRect& r) const
	{
		return left == r.left && top == r.top && right == r.right && bottom == r.bottom;
	}
	constexpr bool operator!=(const BRect& r) const { return !(*this == r); }
};
