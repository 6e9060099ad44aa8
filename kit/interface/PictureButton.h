#pragma once
// BPictureButton: a button drawn with pictures. A one-state button shows
// the "on" picture only while pressed; a two-state button toggles its
// value on each click before it sends the message (value 0 shows "off").

#include "Control.h"

#include <memory>

class BPicture;

enum : uint32 { B_ONE_STATE_BUTTON = 0, B_TWO_STATE_BUTTON = 1 };

class BPictureButton : public BControl {
public:
	BPictureButton(BRect frame, const char* name, BPicture* off, BPicture* on, BMessage* message,
		uint32 behavior = B_ONE_STATE_BUTTON, uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
		uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
	~BPictureButton() override;

	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void MouseUp(BPoint where) override;
	void MouseMoved(BPoint where, uint32 transit, const BMessage* drag) override;
	void KeyDown(const char* bytes, int32 numBytes) override;
	void SetValue(int32 value) override;

	// The button keeps copies of the pictures.
	void SetEnabledOn(BPicture* on);
	void SetEnabledOff(BPicture* off);
	BPicture* EnabledOn() const { return fOn.get(); }
	BPicture* EnabledOff() const { return fOff.get(); }
	void SetBehavior(uint32 behavior) { fBehavior = behavior; }
	uint32 Behavior() const { return fBehavior; }

private:
	std::unique_ptr<BPicture> fOff;
	std::unique_ptr<BPicture> fOn;
	uint32 fBehavior;
	bool fPressedInside = false;
};
