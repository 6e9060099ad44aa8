#pragma once
// MSticker: the borderless window "TipWindow" that carries a pop-up's text
// view on an MBackGrounds. It hides itself when the pointer leaves the text
// ('Vout') and when a click in the text ends ('Mup '); the thread view that
// made it quits it when the next pop-up comes or when it goes away itself.
//
// A click's end hides the window only once the double-click time has passed
// without a new press, and only when the click left nothing selected: a
// double click on a response number (or a drag over text) keeps the pop-up,
// so that the selection can open the next pop-up or be copied.
//
// Threading: made and placed on the thread view's window thread, then its
// own window thread.

#include <Window.h>

class BMessageRunner;
class K2chTipTextView;

class MSticker : public BWindow {
public:
	// With a view: the window grows by 7 to the right and bottom for the
	// frame and shadow, and carries view at 1, 1.
	MSticker(BRect frame, K2chTipTextView* view);
	~MSticker() override;

	void DispatchMessage(BMessage* message, BHandler* handler) override;
	void MessageReceived(BMessage* message) override;

	// Places the window for the screen point (its left edge at the point,
	// its bottom 32 pixels below it, moved left and up as far as needed to
	// show it whole on that screen) and shows it.
	void ShowSticker(BPoint point);

	K2chTipTextView* TextView() const { return fTextView; }

	// Window frame for a pointer point on a screen of screenFrame.
	static BRect PlaceFor(BRect frame, BPoint point, BRect screenFrame);

private:
	enum : uint32 { kHideAfterClick = 0x5F4D4844 }; // '_MHD'

	void CancelHide();

	int32 fDragCount = 0;
	K2chTipTextView* fTextView = nullptr;
	BMessageRunner* fHideRunner = nullptr;
};
