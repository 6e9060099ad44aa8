#pragma once
// MBackGrounds: the background of a pop-up window. It draws everything
// itself over the window's white: six rounded strokes in the minimum mode,
// lighter outside and darker inside, then a thin grey frame, so the text
// view at 1, 1 (which leaves 6 pixels free on the right and bottom) gets a
// frame and a soft shadow to its right and below it.

#include <View.h>

class MBackGrounds : public BView {
public:
	// Redrawn whole on resize (added to flags); transparent view colour.
	MBackGrounds(BRect frame, const char* name, uint32 resizingMode, uint32 flags);

	void Draw(BRect updateRect) override;
};
