#pragma once
// PictureRecorder: collects a view's drawing into a BPicture between
// BeginPicture and EndPicture, with the state changes that matter.

#include "Picture.h"
#include "View.h"

class PictureRecorder {
public:
	explicit PictureRecorder(BPicture* picture) : fPicture(picture) {}

	BPicture* Picture() const { return fPicture; }
	// Records the state the next operation needs, then the operation.
	void Record(const BView::State& state, BPicture::Op op);

private:
	BPicture* fPicture;
	bool fHaveState = false;
	BView::State fLast{};
};
