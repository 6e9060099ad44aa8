// BView's drawing state and drawing calls. The calls check their arguments
// and move the pen; what is drawn, and where, is the canvas's business
// (SurfaceCanvas.cpp draws on the window, PictureRecorder records).

#include "View.h"

#include "Bitmap.h"
#include "Picture.h"
#include "PictureRecorder.h"
#include "ViewCanvas.h"

#include <cstring>
#include <memory>

// #pragma mark - state

void BView::SetHighColor(rgb_color color)
{
	// Stored in the State that PushState copies, so a change made after PushState is undone by the
	// matching PopState. The other setters here that write through CurrentState() work the same
	// way.
	CurrentState().high = color;
}
rgb_color BView::HighColor() const
{
	return CurrentState().high;
}
void BView::SetLowColor(rgb_color color)
{
	CurrentState().low = color;
}
rgb_color BView::LowColor() const
{
	return CurrentState().low;
}
void BView::SetDrawingMode(drawing_mode mode)
{
	CurrentState().mode = mode;
}
drawing_mode BView::DrawingMode() const
{
	return CurrentState().mode;
}
void BView::SetPenSize(float size)
{
	// Zero and negative sizes become 1, so the stored size is greater than zero: 0.5 stays 0.5,
	// while 0 and -3 both give 1.
	CurrentState().penSize = size > 0 ? size : 1;
}
float BView::PenSize() const
{
	return CurrentState().penSize;
}
void BView::MovePenTo(BPoint point)
{
	CurrentState().pen = point;
}
void BView::MovePenBy(float dx, float dy)
{
	CurrentState().pen += BPoint(dx, dy);
}
BPoint BView::PenLocation() const
{
	return CurrentState().pen;
}

void BView::SetBlendingMode(source_alpha srcAlpha, alpha_function alphaFunc)
{
	CurrentState().srcAlpha = srcAlpha;
	CurrentState().alphaFunc = alphaFunc;
}

void BView::SetLineMode(cap_mode lineCap, join_mode lineJoin, float)
{
	CurrentState().cap = lineCap;
	CurrentState().join = lineJoin;
}

// Changes the font of the current state, wholly or in part. With B_FONT_SIZE alone, for example,
// the view takes the size of font and keeps its own family, style and face. A null font changes
// nothing.
void BView::SetFont(const BFont* font, uint32 mask)
{
	if (font == nullptr)
		return;
	BFont& current = CurrentState().font;
	if (mask == B_FONT_ALL) {
		current = *font;
	} else {
		// Bits are tested one by one, so a mask can combine them. Bits other than these three have
		// no effect on this path.
		if (mask & B_FONT_FAMILY_AND_STYLE)
			current.SetFamilyAndStyle(font->Family(), font->Style());
		if (mask & B_FONT_SIZE)
			current.SetSize(font->Size());
		if (mask & B_FONT_FACE)
			current.SetFace(font->Face());
	}
}

void BView::GetFont(BFont* font) const
{
	if (font != nullptr)
		*font = CurrentState().font;
}

void BView::SetFontSize(float size)
{
	CurrentState().font.SetSize(size);
}

void BView::GetFontHeight(font_height* height) const
{
	CurrentState().font.GetHeight(height);
}

float BView::StringWidth(const char* string) const
{
	return CurrentState().font.StringWidth(string);
}

float BView::StringWidth(const char* string, int32 length) const
{
	return CurrentState().font.StringWidth(string, length);
}

void BView::TruncateString(BString* inOut, uint32 mode, float width) const
{
	CurrentState().font.TruncateString(inOut, mode, width);
}

void BView::PushState()
{
	// Copies the top entry, so drawing goes on with the same values. The stack must already hold
	// an entry, and growing it can invalidate a State reference taken earlier.
	fStates.push_back(fStates.back());
}

void BView::PopState()
{
	// The last entry is never popped, so surplus calls are harmless and PushState has a state to
	// copy.
	if (fStates.size() > 1)
		fStates.pop_back();
}

// #pragma mark - shapes

ViewCanvas& BView::Canvas() const
{
	// The reference is good only while the recorder lives; EndPicture destroys it, so fetch the
	// canvas afresh for each call.
	if (fRecorder)
		return *fRecorder;
	return WindowSurfaceCanvas();
}

void BView::StrokeLine(BPoint to, pattern p)
{
	StrokeLine(PenLocation(), to, p);
}

void BView::StrokeLine(BPoint from, BPoint to, pattern p)
{
	// The pen moves whether the line is drawn or recorded. With the pen at (0,0), StrokeLine to
	// (10,0) and then to (10,5) gives two joined segments.
	CurrentState().pen = to;
	Canvas().StrokeLine(this, from, to, p);
}

void BView::StrokeRect(BRect rect, pattern p)
{
	if (rect.IsValid())
		Canvas().StrokeRect(this, rect, p);
}

void BView::FillRect(BRect rect, pattern p)
{
	if (rect.IsValid())
		Canvas().FillRect(this, rect, p);
}

void BView::StrokeRoundRect(BRect rect, float xRadius, float yRadius, pattern p)
{
	if (rect.IsValid())
		Canvas().StrokeRoundRect(this, rect, xRadius, yRadius, p);
}

void BView::FillRoundRect(BRect rect, float xRadius, float yRadius, pattern p)
{
	if (rect.IsValid())
		Canvas().FillRoundRect(this, rect, xRadius, yRadius, p);
}

void BView::StrokeEllipse(BRect rect, pattern p)
{
	if (rect.IsValid())
		Canvas().StrokeEllipse(this, rect, p);
}

void BView::FillEllipse(BRect rect, pattern p)
{
	if (rect.IsValid())
		Canvas().FillEllipse(this, rect, p);
}

void BView::StrokeTriangle(BPoint a, BPoint b, BPoint c, pattern p)
{
	Canvas().StrokeTriangle(this, a, b, c, p);
}

void BView::FillTriangle(BPoint a, BPoint b, BPoint c, pattern p)
{
	Canvas().FillTriangle(this, a, b, c, p);
}

void BView::StrokeArc(BRect rect, float startAngle, float arcAngle, pattern p)
{
	if (rect.IsValid())
		Canvas().StrokeArc(this, rect, startAngle, arcAngle, p);
}

// #pragma mark - text

void BView::DrawString(const char* string, int32 length)
{
	DrawString(string, length, PenLocation());
}

void BView::DrawString(const char* string, BPoint baseline)
{
	// The length is computed before the call, so null must be caught here too; the overload called
	// then returns without drawing.
	DrawString(string, string ? int32(std::strlen(string)) : 0, baseline);
}

void BView::DrawChar(char c, BPoint baseline)
{
	// c has no terminating zero after it, so the length of 1 must be passed.
	DrawString(&c, 1, baseline);
}

void BView::DrawString(const char* string, int32 length, BPoint baseline)
{
	if (string == nullptr)
		return;
	if (length < 0)
		length = int32(std::strlen(string));
	float advance = Canvas().DrawString(this, string, length, baseline);
	// With baseline (10,20) and an advance of 35 the pen ends at (45,20). A length of 0 still
	// reaches this line.
	CurrentState().pen = BPoint(baseline.x + advance, baseline.y);
}

void BView::DrawGlyphs(const GlyphPiece* pieces, int32 count, BPoint origin, const char* text,
	int32 length, BPoint baseline, float xEnd)
{
	// Empty text leaves the pen where it was, unlike DrawString.
	if (text == nullptr || length <= 0)
		return;
	Canvas().DrawGlyphs(this, pieces, count, origin, text, length, baseline);
	CurrentState().pen = BPoint(xEnd, baseline.y);
}

void BView::DrawUnderline(BPoint from, float width)
{
	Canvas().DrawUnderline(this, from, width);
}

// #pragma mark - bitmaps and pictures

void BView::DrawBitmap(const BBitmap* bitmap)
{
	DrawBitmap(bitmap, PenLocation());
}

void BView::DrawBitmap(const BBitmap* bitmap, BPoint where)
{
	if (bitmap == nullptr)
		return;
	// The destination keeps the bitmap's size, so nothing is scaled: bounds (0,0,15,15) drawn at
	// (100,50) give (100,50,115,65).
	DrawBitmap(bitmap, bitmap->Bounds(), bitmap->Bounds().OffsetToCopy(where.x, where.y));
}

void BView::DrawBitmap(const BBitmap* bitmap, BRect destination)
{
	if (bitmap == nullptr)
		return;
	DrawBitmap(bitmap, bitmap->Bounds(), destination);
}

void BView::DrawBitmap(const BBitmap* bitmap, BRect source, BRect destination)
{
	// The other DrawBitmap overloads end here, so this check covers them as well.
	if (bitmap == nullptr || !bitmap->IsValid() || !source.IsValid() || !destination.IsValid())
		return;
	Canvas().DrawBitmap(this, bitmap, source, destination);
}

void BView::DrawPicture(const BPicture* picture, BPoint where)
{
	if (picture != nullptr)
		picture->Play(this, where);
}

void BView::BeginPicture(BPicture* picture)
{
	if (picture != nullptr)
		fRecorder = std::make_unique<PictureRecorder>(picture);
}

BPicture* BView::EndPicture()
{
	if (!fRecorder)
		return nullptr;
	// Fetch the picture before the reset, which destroys the recorder and sends later drawing back
	// to the window.
	BPicture* picture = fRecorder->Picture();
	fRecorder.reset();
	return picture;
}
