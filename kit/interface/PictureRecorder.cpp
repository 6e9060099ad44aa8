/*
 * Turns drawing calls into operations of a BPicture. Each call packs its arguments into one
 * operation and hands it to Record(), which first appends whatever drawing state has changed since
 * the last recorded call. Shapes do not carry their own color, mode, pen or font size, so this
 * order is what makes playback match.
 */
#include "PictureRecorder.h"

#include "Bitmap.h"

namespace {

// Op gives kind no default value, so operations are built here to be sure it is set.
BPicture::Op MakeOp(BPicture::Op::Kind kind)
{
	BPicture::Op op;
	op.kind = kind;
	return op;
}

BPicture::Op RectOp(BPicture::Op::Kind kind, BRect rect)
{
	BPicture::Op op = MakeOp(kind);
	op.rect = rect;
	return op;
}

BPicture::Op RoundRectOp(BPicture::Op::Kind kind, BRect rect, float xRadius, float yRadius)
{
	BPicture::Op op = RectOp(kind, rect);
	op.x = xRadius;
	op.y = yRadius;
	return op;
}

} // namespace

void PictureRecorder::StrokeLine(const BView* view, BPoint from, BPoint to, const pattern&)
{
	BPicture::Op op = MakeOp(BPicture::Op::kStrokeLine);
	op.a = from;
	op.b = to;
	Record(view, std::move(op));
}

void PictureRecorder::StrokeRect(const BView* view, BRect rect, const pattern&)
{
	Record(view, RectOp(BPicture::Op::kStrokeRect, rect));
}

void PictureRecorder::FillRect(const BView* view, BRect rect, const pattern& p)
{
	BPicture::Op op = RectOp(BPicture::Op::kFillRect, rect);
	// Stored as 1 for B_SOLID_LOW and 0 otherwise; playback uses it to pick the low or the high
	// color.
	op.value = p == B_SOLID_LOW;
	Record(view, std::move(op));
}

void PictureRecorder::StrokeRoundRect(
	const BView* view, BRect rect, float xRadius, float yRadius, const pattern&)
{
	Record(view, RoundRectOp(BPicture::Op::kStrokeRoundRect, rect, xRadius, yRadius));
}

void PictureRecorder::FillRoundRect(
	const BView* view, BRect rect, float xRadius, float yRadius, const pattern&)
{
	Record(view, RoundRectOp(BPicture::Op::kFillRoundRect, rect, xRadius, yRadius));
}

void PictureRecorder::StrokeEllipse(const BView* view, BRect rect, const pattern&)
{
	Record(view, RectOp(BPicture::Op::kStrokeEllipse, rect));
}

void PictureRecorder::FillEllipse(const BView* view, BRect rect, const pattern&)
{
	Record(view, RectOp(BPicture::Op::kFillEllipse, rect));
}

float PictureRecorder::DrawString(
	const BView* view, const char* string, int32 length, BPoint baseline)
{
	BPicture::Op op = MakeOp(BPicture::Op::kDrawString);
	// Takes exactly length bytes, so the string needs no terminator there. The length must not be
	// negative, because the cast would make it a huge count.
	op.text.assign(string, size_t(length));
	op.a = baseline;
	Record(view, std::move(op));
	// Nothing is drawn, but the caller still gets the text width, measured with the view's current
	// font.
	return StateOf(view).font.StringWidth(string, length);
}

void PictureRecorder::DrawBitmap(const BView* view, const BBitmap* bitmap, BRect, BRect destination)
{
	BPicture::Op op = RectOp(BPicture::Op::kDrawBitmap, destination);
	op.bitmap = std::make_shared<BBitmap>(*bitmap);
	Record(view, std::move(op));
}

// The first call finds fHaveState false and writes all five state operations before its own. Two
// rectangles in the same state therefore take 6 + 1 = 7 operations, and a third after a pen size
// change adds 2 more.
void PictureRecorder::Record(const BView* view, BPicture::Op op)
{
	const BView::State& state = StateOf(view);
	// Appends straight to the picture; going through Record() would start the state comparison
	// again.
	auto emit = [this](BPicture::Op::Kind kind, auto fill) {
		BPicture::Op change = MakeOp(kind);
		fill(change);
		fPicture->Append(std::move(change));
	};
	if (!fHaveState || fLast.high != state.high)
		emit(BPicture::Op::kHighColor, [&](BPicture::Op& o) { o.color = state.high; });
	if (!fHaveState || fLast.low != state.low)
		emit(BPicture::Op::kLowColor, [&](BPicture::Op& o) { o.color = state.low; });
	if (!fHaveState || fLast.mode != state.mode)
		emit(BPicture::Op::kDrawingMode, [&](BPicture::Op& o) { o.value = state.mode; });
	if (!fHaveState || fLast.penSize != state.penSize)
		emit(BPicture::Op::kPenSize, [&](BPicture::Op& o) { o.x = state.penSize; });
	if (!fHaveState || fLast.font.Size() != state.font.Size())
		emit(BPicture::Op::kFontSize, [&](BPicture::Op& o) { o.x = state.font.Size(); });
	// Updated only after the comparisons, which need the state of the previous call.
	fLast = state;
	fHaveState = true;
	fPicture->Append(std::move(op));
}
