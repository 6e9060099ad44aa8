// BControl: value, label, enabled state and invocation.

#include "Control.h"

#include "InterfaceDefs.h"
#include "Window.h"

// The invoker starts without a target; DefaultTarget() supplies the window.
BControl::BControl(BRect frame, const char* name, const char* label, BMessage* message,
	uint32 resizingMode, uint32 flags)
	: BView(frame, name, resizingMode, flags), BInvoker(message, nullptr),
	  fLabel(label ? label : "")
{
	SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	SetLowColor(ui_color(B_PANEL_BACKGROUND_COLOR));
}

BControl::~BControl() = default;

void BControl::AttachedToWindow()
{
	// The low colour follows the view colour, so both match the parent's background.
	if (Parent() != nullptr && Parent()->ViewColor() != B_TRANSPARENT_COLOR) {
		SetViewColor(Parent()->ViewColor());
		SetLowColor(Parent()->ViewColor());
	}
}

void BControl::DetachedFromWindow()
{}

void BControl::MakeFocus(bool focus)
{
	if (focus == IsFocus())
		return;
	BView::MakeFocus(focus);
	Invalidate();
}

void BControl::KeyDown(const char* bytes, int32 numBytes)
{
	if (fEnabled && numBytes == 1 && (bytes[0] == B_SPACE || bytes[0] == B_ENTER)) {
		// Toggles by default; BButton and BCheckBox override this with their own key handling.
		SetValue(Value() ? B_CONTROL_OFF : B_CONTROL_ON);
		Invoke();
		return;
	}
	BView::KeyDown(bytes, numBytes);
}

void BControl::MouseDown(BPoint)
{}
void BControl::MouseUp(BPoint)
{}
void BControl::MouseMoved(BPoint, uint32, const BMessage*)
{}

void BControl::WindowActivated(bool)
{
	if (IsFocus())
		Invalidate();
}

void BControl::SetLabel(const char* label)
{
	fLabel = label ? label : "";
	Invalidate();
}

void BControl::SetValue(int32 value)
{
	// An unchanged value causes no redraw, which matters while a button tracks the mouse. No
	// message is sent from here; callers use Invoke().
	if (value == fValue)
		return;
	fValue = value;
	Invalidate();
}

void BControl::SetEnabled(bool enabled)
{
	if (enabled == fEnabled)
		return;
	fEnabled = enabled;
	// A disabled control drops input, so it gives up the focus too.
	if (!enabled && IsFocus())
		MakeFocus(false);
	Invalidate();
}

status_t BControl::Invoke(BMessage* message)
{
	// A message passed in takes precedence over the control's own; with neither, nothing is sent.
	BMessage* m = message != nullptr ? message : Message();
	if (m == nullptr)
		return B_BAD_VALUE;
	// With two base classes, the BView part must be chosen explicitly for receivers that read the
	// source as a BView pointer.
	return SendFrom(m, static_cast<BView*>(this));
}

bool BControl::_IsNavigationTarget() const
{
	return fEnabled && BView::_IsNavigationTarget();
}

BHandler* BControl::DefaultTarget() const
{
	// Null while the control is not attached to a window.
	return Window();
}
