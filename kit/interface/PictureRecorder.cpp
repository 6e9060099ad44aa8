#include "PictureRecorder.h"

void PictureRecorder::Record(const BView::State& state, BPicture::Op op)
{
	auto emit = [this](BPicture::Op::Kind kind, auto fill) {
		BPicture::Op change;
		change.kind = kind;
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
	fLast = state;
	fHaveState = true;
	fPicture->Append(std::move(op));
}
