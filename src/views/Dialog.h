#pragma once
// Dialog: the base of the application's small windows (find, jump,
// preferences). It remembers each dialog's position in the settings store
// under the window title: the window moves to the stored point when it is
// built, and its closing (at quit) stores the top-left corner again.
//
// Threading: built on the application's thread; everything else runs on
// the dialog's own window thread.

#include <Window.h>

// The dialog rectangle convention, left, top, width, height, as a platform
// rectangle: right = left + width - 1, bottom = top + height - 1.
BRect IEtoBRect(float left, float top, float width, float height);

class Dialog : public BWindow {
public:
	Dialog(BRect frame, const char* title, window_type type, uint32 flags);

	bool QuitRequested() override;

	static BRect IEtoBRect(float left, float top, float width, float height)
	{
		return ::IEtoBRect(left, top, width, height);
	}
};
