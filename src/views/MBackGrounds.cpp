/*
 * Paints a pop-up's soft shadow and thin frame by stroking ever smaller round rectangles, each one
 * pixel inside the last.
 */
#include "MBackGrounds.h"

namespace {

struct Stroke {
	uint8 grey;
	float radius;
};

// Outside in: the shadow darkens towards the window's content.
constexpr Stroke kStrokes[] = {{250, 6}, {247, 5}, {238, 4}, {229, 3}, {210, 2}, {200, 1}};
constexpr uint8 kStrokeAlpha = 198;

} // namespace

MBackGrounds::MBackGrounds(BRect frame, const char* name, uint32 resizingMode, uint32 flags)
	: BView(frame, name, resizingMode, flags | B_FULL_UPDATE_ON_RESIZE)
{
	SetViewColor(B_TRANSPARENT_COLOR);
}

void MBackGrounds::Draw(BRect)
{
	SetDrawingMode(B_OP_MIN);
	BRect rect = Bounds();
	for (const Stroke& stroke : kStrokes) {
		SetHighColor(stroke.grey, stroke.grey, stroke.grey, kStrokeAlpha);
		StrokeRoundRect(rect, stroke.radius, stroke.radius);
		rect.InsetBy(1, 1);
	}
	// The loop also insets after its last stroke. One step back puts right and bottom 5 pixels
	// inside Bounds().
	rect.InsetBy(-1, -1);
	rect.left = 0;
	rect.top = 0;
	SetDrawingMode(B_OP_COPY);
	SetHighColor(200, 200, 200);
	StrokeRect(rect);
}
