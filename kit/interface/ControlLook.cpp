// The house look: plain and light, panel grey, 1-px bevels, focus in the
// keyboard navigation blue. Everything is drawn through the BView API.

#include "ControlLook.h"

#include "View.h"

#include <algorithm>
#include <cmath>

namespace {

// Holds no state: BControlLook has no data members, so what a Draw method paints depends on its
// arguments, the view and the ui colours alone.
BControlLook sLook;

constexpr rgb_color kWhite = {255, 255, 255, 255};
constexpr rgb_color kBlack = {0, 0, 0, 255};
constexpr rgb_color kFrame = {120, 120, 120, 255};
constexpr rgb_color kShadow = {152, 152, 152, 255};
constexpr rgb_color kFace = {232, 232, 232, 255};
constexpr rgb_color kPressed = {184, 184, 184, 255};

} // namespace

BControlLook* be_control_look = &sLook;

// Asks ui_color on each call and keeps no copy, while the constants above are fixed greys.
rgb_color BControlLook::PanelColor() const
{
	return ui_color(B_PANEL_BACKGROUND_COLOR);
}

// Looks at B_DISABLED alone; pressed or focused text keeps the plain black.
rgb_color BControlLook::TextColor(uint32 flags) const
{
	return (flags & B_DISABLED) ? tint_color(kBlack, B_LIGHTEN_2_TINT) : kBlack;
}

// Fills the whole of rect first and then draws the edges over the fill, so the order matters. Each
// corner pixel has one owner: for a rect from 0,0 to 9,9 the first colour takes 0,9 to 0,0 to 9,0,
// and the second takes 9,1 to 9,9 and 9,9 to 1,9.
void BControlLook::DrawBevel(BView* view, BRect rect, rgb_color base, bool sunken)
{
	// The push and pop keep colour and mode changes from reaching the caller, which is often
	// another Draw method halfway through its own work. An early return has to come before the
	// push, as in DrawLabel, or the pairs no longer balance.
	view->PushState();
	view->SetDrawingMode(B_OP_COPY);
	view->SetHighColor(base);
	view->FillRect(rect);
	// The two names stand for the top left and bottom right edges; when sunken, light holds the
	// shadow colour and dark holds white.
	rgb_color light = sunken ? kShadow : kWhite;
	rgb_color dark = sunken ? kWhite : kShadow;
	view->SetHighColor(light);
	view->StrokeLine(rect.LeftBottom(), rect.LeftTop());
	view->StrokeLine(rect.LeftTop(), rect.RightTop());
	view->SetHighColor(dark);
	view->StrokeLine(rect.RightTop() + BPoint(0, 1), rect.RightBottom());
	view->StrokeLine(rect.RightBottom(), rect.LeftBottom() + BPoint(1, 0));
	view->PopState();
}

// Null and empty labels draw nothing. The text is neither cut nor clipped here: a 50-px label
// centred in a rect 40 pixels wide starts 5 px left of rect.left.
void BControlLook::DrawLabel(
	BView* view, const char* label, BRect rect, uint32 flags, alignment align)
{
	if (label == nullptr || label[0] == '\0')
		return;
	view->PushState();
	// Over mode leaves the background that the caller has painted visible around the glyphs.
	view->SetDrawingMode(B_OP_OVER);
	view->SetHighColor(TextColor(flags));
	font_height fh;
	view->GetFontHeight(&fh);
	float width = view->StringWidth(label);
	float x = rect.left;
	// Width() is right minus left, one less than the pixels covered, hence the + 1. With left 0,
	// right 99 and a 40-px label, centring gives 30 and right alignment gives 60.
	if (align == B_ALIGN_CENTER)
		x = rect.left + (rect.Width() + 1 - width) / 2;
	else if (align == B_ALIGN_RIGHT)
		x = rect.right + 1 - width;
	// DrawString takes the baseline, so the text height is centred and the ascent added. For top
	// 0, bottom 19, ascent 11 and descent 3 that is (20 - 14) / 2 + 11 = 14.
	float y = rect.top + (rect.Height() + 1 - (fh.ascent + fh.descent)) / 2 + fh.ascent;
	view->DrawString(label, BPoint(std::floor(x), std::floor(y)));
	view->PopState();
}

// Paints from the outside in, shrinking rect by one pixel after each ring. The black ring of a
// default button is taken out of frame, so its face is a pixel smaller on each side than that of a
// plain button in the same frame.
void BControlLook::DrawButton(BView* view, BRect frame, const char* label, uint32 flags)
{
	view->PushState();
	view->SetDrawingMode(B_OP_COPY);
	BRect rect = frame;
	if (flags & B_DEFAULT_BUTTON) {
		view->SetHighColor(kBlack);
		view->StrokeRoundRect(rect, 3, 3);
		rect.InsetBy(1, 1);
	}
	view->SetHighColor(kFrame);
	view->StrokeRoundRect(rect, 2, 2);
	rect.InsetBy(1, 1);
	bool pressed = (flags & B_ACTIVATED) != 0;
	DrawBevel(view, rect, pressed ? kPressed : kFace, pressed);
	// Covers the outermost pixel of the bevel, so it has to follow DrawBevel, whose fill would
	// wipe it out.
	if ((flags & B_FOCUSED) && !(flags & B_DISABLED)) {
		view->SetHighColor(keyboard_navigation_color());
		view->StrokeRect(rect);
	}
	// A pressed label moves one pixel right and down, along with the bevel that has turned sunken.
	BRect text = rect;
	if (pressed)
		text.OffsetBy(1, 1);
	DrawLabel(view, label, text, flags, B_ALIGN_CENTER);
	view->PopState();
}

// Focus recolours the frame instead of adding a ring, so the box has the same size in every state.
void BControlLook::DrawCheckBox(BView* view, BRect box, uint32 flags)
{
	view->PushState();
	view->SetDrawingMode(B_OP_COPY);
	view->SetHighColor((flags & B_DISABLED) ? kFace : kWhite);
	view->FillRect(box);
	view->SetHighColor((flags & B_FOCUSED) ? keyboard_navigation_color() : kFrame);
	view->StrokeRect(box);
	if (flags & B_ACTIVATED) {
		view->SetHighColor(TextColor(flags));
		view->SetPenSize(2);
		// The tick is two strokes meeting at the bottom. A box from 0,0 to 12,12 gives a mark from
		// 3,3 to 9,9, drawn from 3,6 to 5,9 and on to 9,3.
		BRect mark = box.InsetByCopy(3, 3);
		view->SetDrawingMode(B_OP_OVER);
		view->StrokeLine(BPoint(mark.left, mark.top + mark.Height() / 2),
			BPoint(mark.left + mark.Width() / 3, mark.bottom));
		view->StrokeLine(BPoint(mark.left + mark.Width() / 3, mark.bottom), mark.RightTop());
	}
	view->PopState();
}

// Paints only the ellipse, so the corners of box keep what the view showed there before.
void BControlLook::DrawRadioButton(BView* view, BRect box, uint32 flags)
{
	view->PushState();
	view->SetDrawingMode(B_OP_OVER);
	view->SetHighColor((flags & B_DISABLED) ? kFace : kWhite);
	view->FillEllipse(box);
	view->SetHighColor((flags & B_FOCUSED) ? keyboard_navigation_color() : kFrame);
	view->StrokeEllipse(box);
	if (flags & B_ACTIVATED) {
		view->SetHighColor(TextColor(flags));
		// The dot is the same ellipse three pixels further in: 3,3 to 9,9 for a box from 0,0 to
		// 12,12.
		view->FillEllipse(box.InsetByCopy(3, 3));
	}
	view->PopState();
}

void BControlLook::DrawTextFieldFrame(BView* view, BRect frame, uint32 flags)
{
	view->PushState();
	view->SetDrawingMode(B_OP_COPY);
	view->SetHighColor((flags & B_DISABLED) ? kFace : kWhite);
	// Leaves out the outermost pixel, which both branches below cover all the way round.
	view->FillRect(frame.InsetByCopy(1, 1));
	if ((flags & B_FOCUSED) && !(flags & B_DISABLED)) {
		view->SetHighColor(keyboard_navigation_color());
		view->StrokeRect(frame);
	} else {
		view->SetHighColor(kShadow);
		view->StrokeLine(frame.LeftBottom(), frame.LeftTop());
		view->StrokeLine(frame.LeftTop(), frame.RightTop());
		view->SetHighColor(kWhite);
		view->StrokeLine(frame.RightTop() + BPoint(0, 1), frame.RightBottom());
		view->StrokeLine(frame.RightBottom(), frame.LeftBottom() + BPoint(1, 0));
	}
	view->PopState();
}

// Uses only the bottom edge of rect, so a caller sets the height of the line through rect.bottom,
// as DrawTab does.
void BControlLook::DrawFocusLine(BView* view, BRect rect)
{
	view->PushState();
	view->SetHighColor(keyboard_navigation_color());
	view->StrokeLine(rect.LeftBottom(), rect.RightBottom());
	view->PopState();
}

// Focus changes the colour and not the thickness: a plain border takes one pixel and a fancy one
// two, focused or not, so the content inside need not move. Any style other than none and plain
// takes the sunken path when unfocused.
void BControlLook::DrawBorder(BView* view, BRect frame, border_style border, bool focused)
{
	if (border == B_NO_BORDER)
		return;
	view->PushState();
	view->SetDrawingMode(B_OP_COPY);
	if (focused) {
		view->SetHighColor(keyboard_navigation_color());
		view->StrokeRect(frame);
		if (border == B_FANCY_BORDER)
			view->StrokeRect(frame.InsetByCopy(1, 1));
	} else if (border == B_PLAIN_BORDER) {
		view->SetHighColor(kFrame);
		view->StrokeRect(frame);
	} else {
		// Sunken: shadow outside at the top left, then a dark inner line.
		view->SetHighColor(kShadow);
		view->StrokeLine(frame.LeftBottom(), frame.LeftTop());
		view->StrokeLine(frame.LeftTop(), frame.RightTop());
		view->SetHighColor(kWhite);
		view->StrokeLine(frame.RightTop() + BPoint(0, 1), frame.RightBottom());
		view->StrokeLine(frame.RightBottom(), frame.LeftBottom() + BPoint(1, 0));
		view->SetHighColor(kFrame);
		view->StrokeRect(frame.InsetByCopy(1, 1));
	}
	view->PopState();
}

// The triangle has a base of 2r and a depth of r around the centre of rect. For a rect from 0,0 to
// 16,16, r is 4, and the down arrow runs from 4,6 and 12,6 to its tip at 8,10.
void BControlLook::DrawArrow(BView* view, BRect rect, arrow_direction direction, uint32 flags)
{
	view->PushState();
	view->SetDrawingMode(B_OP_OVER);
	view->SetHighColor((flags & B_DISABLED) ? kShadow : rgb_color{64, 64, 64, 255});
	// Rounding the centre down puts the tip on a whole pixel in the direction across the arrow.
	float cx = std::floor(rect.left + rect.Width() / 2);
	float cy = std::floor(rect.top + rect.Height() / 2);
	// The lower limit keeps an arrow in tiny rects: a shorter side of 3 would give a quarter of
	// 0.75, rounded down to 0.
	float r = std::max(1.0f, std::floor(std::min(rect.Width(), rect.Height()) / 4));
	switch (direction) {
	case B_UP_ARROW_DIR:
		view->FillTriangle(
			BPoint(cx - r, cy + r / 2), BPoint(cx + r, cy + r / 2), BPoint(cx, cy - r / 2));
		break;
	case B_DOWN_ARROW_DIR:
		view->FillTriangle(
			BPoint(cx - r, cy - r / 2), BPoint(cx + r, cy - r / 2), BPoint(cx, cy + r / 2));
		break;
	case B_LEFT_ARROW_DIR:
		view->FillTriangle(
			BPoint(cx + r / 2, cy - r), BPoint(cx + r / 2, cy + r), BPoint(cx - r / 2, cy));
		break;
	case B_RIGHT_ARROW_DIR:
		view->FillTriangle(
			BPoint(cx - r / 2, cy - r), BPoint(cx - r / 2, cy + r), BPoint(cx + r / 2, cy));
		break;
	}
	view->PopState();
}

// The orientation goes unnamed because the flat fill is the same both ways.
void BControlLook::DrawScrollBarTrack(BView* view, BRect rect, orientation, uint32 flags)
{
	view->PushState();
	view->SetHighColor((flags & B_DISABLED) ? kFace : rgb_color{200, 200, 200, 255});
	view->FillRect(rect);
	view->PopState();
}

// A pressed thumb darkens but stays raised, unlike a pressed scroll bar button, which also sinks.
void BControlLook::DrawScrollBarThumb(BView* view, BRect rect, orientation posture, uint32 flags)
{
	view->PushState();
	view->SetHighColor(kFrame);
	view->StrokeRect(rect);
	DrawBevel(view, rect.InsetByCopy(1, 1), (flags & B_ACTIVATED) ? kPressed : PanelColor(), false);
	// Three grip lines in the middle.
	view->SetHighColor(kShadow);
	BPoint c(std::floor(rect.left + rect.Width() / 2), std::floor(rect.top + rect.Height() / 2));
	// i takes -2, 0 and 2, which leaves one empty pixel between the lines. They run across the
	// direction of scrolling, and a thumb of 12 or less along that direction gets none. A vertical
	// thumb from 0,0 to 14,40 has them at y 18, 20 and 22, from x 3 to 11.
	for (int i = -2; i <= 2; i += 2) {
		if (posture == B_VERTICAL && rect.Height() > 12)
			view->StrokeLine(BPoint(rect.left + 3, c.y + i), BPoint(rect.right - 3, c.y + i));
		else if (posture == B_HORIZONTAL && rect.Width() > 12)
			view->StrokeLine(BPoint(c.x + i, rect.top + 3), BPoint(c.x + i, rect.bottom - 3));
	}
	view->PopState();
}

void BControlLook::DrawScrollBarButton(
	BView* view, BRect rect, arrow_direction direction, uint32 flags)
{
	view->PushState();
	view->SetHighColor(kFrame);
	view->StrokeRect(rect);
	DrawBevel(view, rect.InsetByCopy(1, 1), (flags & B_ACTIVATED) ? kPressed : PanelColor(),
		(flags & B_ACTIVATED) != 0);
	// Gets the outer rect, so the arrow is sized by the whole button and not by the bevel inside
	// the frame.
	DrawArrow(view, rect, direction, flags);
	view->PopState();
}

// A menu bar gets only a top and a bottom line; a menu window gets a full frame with a raised edge
// inside it.
void BControlLook::DrawMenuBackground(BView* view, BRect bounds, bool bar)
{
	view->PushState();
	view->SetDrawingMode(B_OP_COPY);
	view->SetHighColor(ui_color(B_MENU_BACKGROUND_COLOR));
	view->FillRect(bounds);
	if (bar) {
		view->SetHighColor(kWhite);
		view->StrokeLine(bounds.LeftTop(), bounds.RightTop());
		view->SetHighColor(kShadow);
		view->StrokeLine(bounds.LeftBottom(), bounds.RightBottom());
	} else {
		view->SetHighColor(kFrame);
		view->StrokeRect(bounds);
		BRect inner = bounds.InsetByCopy(1, 1);
		view->SetHighColor(kWhite);
		view->StrokeLine(inner.LeftBottom(), inner.LeftTop());
		view->StrokeLine(inner.LeftTop(), inner.RightTop());
		view->SetHighColor(kShadow);
		// Starts on the corner that the white line ended on, so here the top right and bottom left
		// pixels end up in shadow, unlike in DrawBevel.
		view->StrokeLine(inner.RightTop(), inner.RightBottom());
		view->StrokeLine(inner.RightBottom(), inner.LeftBottom());
	}
	view->PopState();
}

// An unselected item paints nothing and shows what lies beneath it, so the menu background has to
// be drawn again before an item that has lost its selection.
void BControlLook::DrawMenuItemBackground(BView* view, BRect frame, uint32 flags)
{
	if (!(flags & B_ACTIVATED))
		return;
	view->PushState();
	view->SetHighColor(ui_color(B_MENU_SELECTED_BACKGROUND_COLOR));
	view->FillRect(frame);
	view->PopState();
}

// The same two strokes as the tick in DrawCheckBox, but without an inset: they run to the edges of
// box, and any margin is up to the caller.
void BControlLook::DrawMenuMark(BView* view, BRect box, uint32 flags)
{
	view->PushState();
	view->SetDrawingMode(B_OP_OVER);
	view->SetHighColor(TextColor(flags));
	view->SetPenSize(2);
	view->StrokeLine(BPoint(box.left, box.top + box.Height() / 2),
		BPoint(box.left + box.Width() / 3, box.bottom));
	view->StrokeLine(BPoint(box.left + box.Width() / 3, box.bottom), box.RightTop());
	view->PopState();
}

// Draws a groove, a shadow line with a white one right below it. The frame needs a Height() of at
// least 1 to hold both: from top 0 to bottom 1 they fall on 0 and 1.
void BControlLook::DrawSeparator(BView* view, BRect frame)
{
	view->PushState();
	float y = std::floor(frame.top + frame.Height() / 2);
	view->SetHighColor(kShadow);
	view->StrokeLine(BPoint(frame.left + 1, y), BPoint(frame.right - 1, y));
	view->SetHighColor(kWhite);
	view->StrokeLine(BPoint(frame.left + 1, y + 1), BPoint(frame.right - 1, y + 1));
	view->PopState();
}

void BControlLook::DrawPopUpButton(BView* view, BRect frame, const char* label, uint32 flags)
{
	view->PushState();
	view->SetHighColor(kFrame);
	view->StrokeRect(frame);
	BRect inner = frame.InsetByCopy(1, 1);
	// Stays raised when pressed; only the face colour changes, and the label does not shift as it
	// does in DrawButton.
	DrawBevel(view, inner, (flags & B_ACTIVATED) ? kPressed : kFace, false);
	if ((flags & B_FOCUSED) && !(flags & B_DISABLED)) {
		view->SetHighColor(keyboard_navigation_color());
		view->StrokeRect(inner);
	}
	// The arrow has a strip at the right end and the label the rest. With inner.right at 100 the
	// strip runs from 88 to 98 and the text area ends at 86.
	BRect arrow(inner.right - 12, inner.top, inner.right - 2, inner.bottom);
	DrawArrow(view, arrow.InsetByCopy(0, 2), B_DOWN_ARROW_DIR, flags);
	BRect text(inner.left + 4, inner.top, arrow.left - 2, inner.bottom);
	DrawLabel(view, label, text, flags, B_ALIGN_LEFT);
	view->PopState();
}

void BControlLook::DrawTab(BView* view, BRect frame, const char* label, uint32 flags)
{
	view->PushState();
	view->SetDrawingMode(B_OP_COPY);
	bool selected = (flags & B_ACTIVATED) != 0;
	BRect tab = frame;
	// Unselected tabs start two pixels lower, so the selected one stands out above its neighbours.
	// No tab gets a bottom line, which lets the selected one run into a panel of the same colour.
	if (!selected)
		tab.top += 2;
	view->SetHighColor(selected ? PanelColor() : rgb_color{200, 200, 200, 255});
	view->FillRect(tab);
	view->SetHighColor(kWhite);
	view->StrokeLine(tab.LeftBottom(), tab.LeftTop());
	view->StrokeLine(tab.LeftTop(), tab.RightTop());
	view->SetHighColor(kFrame);
	view->StrokeLine(tab.RightTop(), tab.RightBottom());
	DrawLabel(view, label, tab.InsetByCopy(4, 0), flags, B_ALIGN_CENTER);
	if (flags & B_FOCUSED) {
		float width = view->StringWidth(label);
		// Repeats the centring of DrawLabel to put the line under the text. The 4-px inset passed
		// to DrawLabel is equal on both sides and cancels out, so tab itself can be used here.
		float x = std::floor(tab.left + (tab.Width() + 1 - width) / 2);
		DrawFocusLine(view, BRect(x, tab.top, x + width, tab.bottom - 3));
	}
	view->PopState();
}

// The border is drawn first, then a gap is erased in it for the label, then the text goes into the
// gap; another order would strike the line through the text. Styles other than fancy and plain
// draw no border but still show the label.
void BControlLook::DrawGroupFrame(BView* view, BRect frame, const char* label, border_style border)
{
	view->PushState();
	view->SetDrawingMode(B_OP_COPY);
	font_height fh;
	view->GetFontHeight(&fh);
	BRect box = frame;
	bool hasLabel = label != nullptr && label[0] != '\0';
	// Lowers the top line to the middle of the label: with ascent 11 and descent 3 it runs 7 px
	// below frame.top.
	if (hasLabel)
		box.top = std::floor(frame.top + (fh.ascent + fh.descent) / 2);
	// Two outlines one pixel apart make a groove; white comes second and wins where they cross.
	if (border == B_FANCY_BORDER) {
		view->SetHighColor(kShadow);
		view->StrokeRect(BRect(box.left, box.top, box.right - 1, box.bottom - 1));
		view->SetHighColor(kWhite);
		view->StrokeRect(BRect(box.left + 1, box.top + 1, box.right, box.bottom));
	} else if (border == B_PLAIN_BORDER) {
		view->SetHighColor(kShadow);
		view->StrokeRect(box);
	}
	if (hasLabel) {
		float width = view->StringWidth(label);
		// Leaves 2 px on either side of the text: a 30-px label is drawn from 10 to 40 and the gap
		// runs from 8 to 42.
		BRect gap(
			frame.left + 8, frame.top, frame.left + 12 + width, frame.top + fh.ascent + fh.descent);
		// Erases with the view's own colour, so the gap blends in only where that colour is the
		// background around the frame.
		view->SetHighColor(view->ViewColor());
		view->FillRect(gap);
		view->SetHighColor(kBlack);
		view->SetDrawingMode(B_OP_OVER);
		view->DrawString(label, BPoint(frame.left + 10, std::floor(frame.top + fh.ascent)));
	}
	view->PopState();
}
