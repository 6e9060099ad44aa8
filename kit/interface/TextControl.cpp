// BTextControl: a label and a one-line editor.

#include "TextControl.h"

#include "ControlLook.h"
#include <Message.h>
#include "TextInput.h"
#include "Window.h"

#include <algorithm>
#include <cmath>

// Joins a label, which the control draws itself, to a child TextInput that holds the text and does
// the editing. Layout splits the width at fDivider. The editor reports back through _Modified,
// _Confirm and _EditorFocusChanged, and fChangedSinceConfirm records whether an edit still awaits
// its message.
BTextControl::BTextControl(BRect frame, const char* name, const char* label, const char* text,
	BMessage* message, uint32 resizingMode, uint32 flags)
	: BControl(frame, name, label, message, resizingMode, (flags | B_WILL_DRAW) & ~B_NAVIGABLE)
{
	// A label 41.3 wide gives 42 + 6 = 48; without a label the editor starts at the left edge.
	fDivider = (label != nullptr && label[0] != '\0') ? std::ceil(StringWidth(label)) + 6 : 0;
	fInput = new TextInput(BRect(0, 0, 10, 10), "_input_", this);
	// Keyboard navigation stops at the editor, not the control, so the caller's choice is carried
	// over to it.
	if ((flags & B_NAVIGABLE) == 0)
		fInput->SetFlags(fInput->Flags() & ~B_NAVIGABLE);
	fInput->SetText(text);
	AddChild(fInput);
	LayoutEditor();
}

BTextControl::~BTextControl()
{
	delete fModificationMessage;
}

void BTextControl::LayoutEditor()
{
	BRect bounds = Bounds();
	font_height fh;
	GetFontHeight(&fh);
	// In a control 30 high, a font height of 15 gives an editor 21 high, placed at floor(4.5) = 4
	// from the top.
	float height = std::min(bounds.Height(), std::ceil(fh.ascent + fh.descent) + 6);
	float top = std::floor(bounds.top + (bounds.Height() - height) / 2);
	fInput->MoveTo(bounds.left + fDivider, top);
	fInput->ResizeTo(std::max(4.0f, bounds.Width() - fDivider), height);
}

void BTextControl::AttachedToWindow()
{
	BControl::AttachedToWindow();
}

void BTextControl::Draw(BRect)
{
	if (fDivider <= 0)
		return;
	uint32 flags = IsEnabled() ? 0 : uint32(BControlLook::B_DISABLED);
	BRect label(Bounds().left, Bounds().top, Bounds().left + fDivider - 4, Bounds().bottom);
	be_control_look->DrawLabel(this, Label(), label, flags, fLabelAlign);
}

void BTextControl::MouseDown(BPoint)
{
	if (IsEnabled())
		fInput->MakeFocus(true);
}

void BTextControl::MakeFocus(bool focus)
{
	// The editor takes the focus for the control.
	fInput->MakeFocus(focus);
}

void BTextControl::FrameResized(float, float)
{
	LayoutEditor();
}

void BTextControl::GetPreferredSize(float* width, float* height)
{
	font_height fh;
	GetFontHeight(&fh);
	if (width != nullptr)
		*width = std::max(Bounds().Width(), fDivider + 60);
	// Two more than LayoutEditor gives the editor, which leaves one pixel above and below it.
	if (height != nullptr)
		*height = std::ceil(fh.ascent + fh.descent) + 8;
}

void BTextControl::SetEnabled(bool enabled)
{
	BControl::SetEnabled(enabled);
	// Dropping the focus reaches _EditorFocusChanged, which confirms an edit still pending.
	if (!enabled && fInput->IsFocus())
		fInput->MakeFocus(false);
	fInput->Invalidate();
}

void BTextControl::SetText(const char* text)
{
	fInput->SetText(text);
	// Text set by the program is not an edit, so a later focus loss sends nothing for it.
	fChangedSinceConfirm = false;
}

const char* BTextControl::Text() const
{
	return fInput->Text();
}

void BTextControl::SetDivider(float divider)
{
	fDivider = std::max(0.0f, divider);
	LayoutEditor();
	Invalidate();
}

void BTextControl::SetAlignment(alignment label, alignment text)
{
	fLabelAlign = label;
	fInput->SetAlignment(text);
	Invalidate();
}

void BTextControl::GetAlignment(alignment* label, alignment* text) const
{
	if (label)
		*label = fLabelAlign;
	if (text)
		*text = fInput->Alignment();
}

void BTextControl::SetModificationMessage(BMessage* message)
{
	// The control owns this message and frees it here or in its destructor.
	delete fModificationMessage;
	fModificationMessage = message;
}

void BTextControl::_Confirm()
{
	// Cleared before Invoke() so that a focus loss from then on does not confirm the same edit
	// twice.
	fChangedSinceConfirm = false;
	Invoke();
}

void BTextControl::_Modified()
{
	fChangedSinceConfirm = true;
	if (fModificationMessage != nullptr)
		Invoke(fModificationMessage);
}

void BTextControl::_EditorFocusChanged(bool focused)
{
	if (!focused && fChangedSinceConfirm)
		_Confirm();
}
