#pragma once
// BPicture: a recording of drawing calls made between BView::BeginPicture
// and EndPicture, replayed by BView::DrawPicture. It keeps its own copies
// of bitmaps and strings, so what was drawn may go away afterwards.

#include "GraphicsDefs.h"
#include <Point.h>
#include <Rect.h>

#include <memory>
#include <string>
#include <vector>

class BBitmap;
class BView;

class BPicture {
public:
	BPicture();
	BPicture(const BPicture& other);
	BPicture& operator=(const BPicture&) = delete;
	virtual ~BPicture();

	// One recorded operation. Kit-internal.
	struct Op {
		enum Kind {
			kHighColor,
			kLowColor,
			kDrawingMode,
			kPenSize,
			kFillRect,
			kStrokeRect,
			kStrokeLine,
			kFillRoundRect,
			kStrokeRoundRect,
			kFillEllipse,
			kStrokeEllipse,
			kDrawString,
			kDrawBitmap,
			kFontSize,
		} kind;
		BRect rect;
		BPoint a, b;
		float x = 0, y = 0;
		rgb_color color{};
		uint32 value = 0;
		std::string text;
		std::shared_ptr<BBitmap> bitmap;
	};
	void Append(Op op) { fOps.push_back(std::move(op)); }
	void Play(BView* view, BPoint where) const;
	int32 CountOps() const { return int32(fOps.size()); }
	BRect Bounds() const;

private:
	std::vector<Op> fOps;
};
