#pragma once
// BTextControl: a label left of the divider and a one-line editor right of
// it. The message is sent when an edit is confirmed: on Enter, and when the
// editor loses the focus after a change that Enter did not confirm. Enter
// in the editor never also fires the window's default button. The
// modification message (optional) is sent on every change.

#include "Control.h"

class TextInput;

class BTextControl : public BControl {
public:
	BTextControl(BRect frame, const char* name, const char* label, const char* text,
		BMessage* message, uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
		uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
	~BTextControl() override;

	void AttachedToWindow() override;
	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void MakeFocus(bool focus = true) override;
	void FrameResized(float width, float height) override;
	void GetPreferredSize(float* width, float* height) override;
	void SetEnabled(bool enabled) override;

	virtual void SetText(const char* text);
	const char* Text() const;
	TextInput* TextView() const { return fInput; }
	void SetDivider(float divider);
	float Divider() const { return fDivider; }
	void SetAlignment(alignment label, alignment text);
	void GetAlignment(alignment* label, alignment* text) const;
	void SetModificationMessage(BMessage* message);
	BMessage* ModificationMessage() const { return fModificationMessage; }

protected:
	bool _IsNavigationTarget() const override { return false; }

private:
	friend class TextInput;

	// Called by the editor.
	void _Confirm();
	void _Modified();
	void _EditorFocusChanged(bool focused);

	void LayoutEditor();

	TextInput* fInput;
	float fDivider;
	alignment fLabelAlign = B_ALIGN_LEFT;
	BMessage* fModificationMessage = nullptr;
	bool fChangedSinceConfirm = false;
};
