#pragma once
// K2chTipTextView: the text of a pop-up, one rendered response. Its text
// can be selected; it tells its window (MSticker) when a click ends in it
// ('Mup '), when the pointer moves with a button held ('Drag') and when the
// pointer leaves it ('Vout'). It never looks up ranges under the pointer,
// so links in a pop-up neither open nor name themselves, and the rest
// countdown of the base always ends in SelectionInvoke: a response number
// selected here opens the next pop-up in place of this one.
//
// When its window loses activation the text is veiled in grey until it is
// next redrawn.
//
// Threading: built on the main window's thread before its window is shown,
// then the pop-up window's own.

#include "Base2chTextView.h"

class K2chTipTextView : public Base2chTextView {
public:
	K2chTipTextView(
		BRect frame, const char* name, BRect textRect, uint32 resizingMode, uint32 flags);

	void AttachedToWindow() override;
	// The text keeps the width it was measured at.
	void FrameResized(float width, float height) override;
	void MouseDown(BPoint where) override;
	void MouseUp(BPoint where) override;
	void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
	void WindowActivated(bool active) override;

	int32 MouseDownClicks() const { return fMouseDown; }

private:
	void TellWindow(uint32 what, const BPoint* point = nullptr);

	int32 fMouseDown = 0;
};
