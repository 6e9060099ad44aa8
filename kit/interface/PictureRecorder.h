#pragma once
// PictureRecorder: the canvas a view draws onto between BeginPicture and
// EndPicture. It stores the drawing into a BPicture with the state changes
// that matter; triangles, arcs and underlines are not kept.

#include "Picture.h"
#include "ViewCanvas.h"

class PictureRecorder final : public ViewCanvas {
public:
	explicit PictureRecorder(BPicture* picture) : fPicture(picture) {}

	BPicture* Picture() const { return fPicture; }

	void StrokeLine(const BView* view, BPoint from, BPoint to, const pattern& p) override;
	void StrokeRect(const BView* view, BRect rect, const pattern& p) override;
	void FillRect(const BView* view, BRect rect, const pattern& p) override;
	void StrokeRoundRect(
		const BView* view, BRect rect, float xRadius, float yRadius, const pattern& p) override;
	void FillRoundRect(
		const BView* view, BRect rect, float xRadius, float yRadius, const pattern& p) override;
	void StrokeEllipse(const BView* view, BRect rect, const pattern& p) override;
	void FillEllipse(const BView* view, BRect rect, const pattern& p) override;
	void StrokeTriangle(const BView*, BPoint, BPoint, BPoint, const pattern&) override {}
	void FillTriangle(const BView*, BPoint, BPoint, BPoint, const pattern&) override {}
	void StrokeArc(const BView*, BRect, float, float, const pattern&) override {}
	float DrawString(const BView* view, const char* string, int32 length, BPoint baseline) override;
	void DrawGlyphs(const BView* view, const GlyphPiece*, int32, BPoint, const char* text,
		int32 length, BPoint baseline) override
	{
		DrawString(view, text, length, baseline);
	}
	void DrawUnderline(const BView*, BPoint, float) override {}
	void DrawBitmap(
		const BView* view, const BBitmap* bitmap, BRect source, BRect destination) override;

private:
	// Records the state the next operation needs, then the operation.
	void Record(const BView* view, BPicture::Op op);

	BPicture* fPicture;
	bool fHaveState = false;
	BView::State fLast{};
};
