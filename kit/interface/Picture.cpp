// BPicture: replays its recorded operations through the BView API.

#include "Picture.h"

#include "Bitmap.h"
#include "View.h"

BPicture::BPicture() = default;
// Copies the operation list and its strings, but the bitmaps are held by shared_ptr, so both
// pictures refer to the same ones.
BPicture::BPicture(const BPicture& other) = default;
BPicture::~BPicture() = default;

// Replays the operations in recorded order, since each shape relies on the state operations before
// it. Positions are shifted by where, while sizes and radii are not. The pushed state keeps the
// picture's colors, mode, pen and font size from staying behind in the view.
void BPicture::Play(BView* view, BPoint where) const
{
	if (view == nullptr)
		return;
	view->PushState();
	auto at = [&](BPoint p) { return p + where; };
	auto rectAt = [&](BRect r) { return r.OffsetByCopy(where.x, where.y); };
	for (const Op& op : fOps) {
		switch (op.kind) {
		case Op::kHighColor:
			view->SetHighColor(op.color);
			break;
		case Op::kLowColor:
			view->SetLowColor(op.color);
			break;
		case Op::kDrawingMode:
			view->SetDrawingMode(drawing_mode(op.value));
			break;
		case Op::kPenSize:
			view->SetPenSize(op.x);
			break;
		case Op::kFontSize:
			view->SetFontSize(op.x);
			break;
		case Op::kFillRect:
			view->FillRect(rectAt(op.rect), op.value ? B_SOLID_LOW : B_SOLID_HIGH);
			break;
		case Op::kStrokeRect:
			view->StrokeRect(rectAt(op.rect));
			break;
		case Op::kStrokeLine:
			view->StrokeLine(at(op.a), at(op.b));
			break;
		case Op::kFillRoundRect:
			view->FillRoundRect(rectAt(op.rect), op.x, op.y);
			break;
		case Op::kStrokeRoundRect:
			view->StrokeRoundRect(rectAt(op.rect), op.x, op.y);
			break;
		case Op::kFillEllipse:
			view->FillEllipse(rectAt(op.rect));
			break;
		case Op::kStrokeEllipse:
			view->StrokeEllipse(rectAt(op.rect));
			break;
		case Op::kDrawString:
			view->DrawString(op.text.c_str(), at(op.a));
			break;
		case Op::kDrawBitmap:
			if (op.bitmap)
				view->DrawBitmap(op.bitmap.get(), op.bitmap->Bounds(), rectAt(op.rect));
			break;
		}
	}
	view->PopState();
}

// Joins the recorded shapes without the offset given to Play(). Strings add nothing here, and
// neither does the pen size.
BRect BPicture::Bounds() const
{
	BRect bounds;
	for (const Op& op : fOps) {
		switch (op.kind) {
		case Op::kFillRect:
		case Op::kStrokeRect:
		case Op::kFillRoundRect:
		case Op::kStrokeRoundRect:
		case Op::kFillEllipse:
		case Op::kStrokeEllipse:
		case Op::kDrawBitmap:
			bounds = bounds | op.rect;
			break;
		case Op::kStrokeLine:
			// Each end point becomes its own rectangle, so the direction of the line does not
			// matter: (50, 10) to (20, 30) covers 20 to 50 across and 10 to 30 down.
			bounds = bounds | BRect(op.a, op.a) | BRect(op.b, op.b);
			break;
		default:
			break;
		}
	}
	return bounds;
}
