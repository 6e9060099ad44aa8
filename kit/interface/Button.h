#pragma once
// BButton: invoked on a click released inside it, on Space/Enter while it
// has the focus, and on Enter anywhere in the window while it is the
// window's default button (unless the focus view consumed the Enter).

#include "Control.h"

class BButton : public BControl {
public:
	BButton(BRect frame, const char* name, const char* label, BMessage* message,
		uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
		uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
	~BButton() override;

	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void MouseUp(BPoint where) override;
	void MouseMoved(BPoint where, uint32 transit, const BMessage* drag) override;
	void KeyDown(const char* bytes, int32 numBytes) override;
	void GetPreferredSize(float* width, float* height) override;
	void DetachedFromWindow() override;

	virtual void MakeDefault(bool isDefault);
	bool IsDefault() const;
	// Shows the press briefly and invokes (Enter on the default button).
	void Press();
};
