// BButton: tracks a press, invokes on release inside.

#include "Button.h"

#include "ControlLook.h"
#include "Window.h"

#include <algorithm>
#include <cmath>

BButton::BButton(BRect frame, const char* name, const char* label, BMessage* message,
	uint32 resizingMode, uint32 flags)
	: BControl(frame, name, label, message, resizingMode, flags | B_WILL_DRAW)
{}

BButton::~BButton() = default;

void BButton::Draw(BRect)
{
	uint32 flags = 0;
	if (!IsEnabled())
		flags |= BControlLook::B_DISABLED;
	// While the mouse is down, the value serves as the pressed look and not as a lasting state.
	if (Value() == B_CONTROL_ON)
		flags |= BControlLook::B_ACTIVATED;
	if (IsFocus() && Window() != nullptr && Window()->IsActive())
		flags |= BControlLook::B_FOCUSED;
	if (IsDefault())
		flags |= BControlLook::B_DEFAULT_BUTTON;
	be_control_look->DrawButton(this, Bounds(), Label(), flags);
}

void BButton::MouseDown(BPoint)
{
	if (!IsEnabled())
		return;
	SetTracking(true);
	SetValue(B_CONTROL_ON);
	// Keeps pointer events coming when the mouse leaves the button, so a release outside still
	// ends the tracking.
	SetMouseEventMask(B_POINTER_EVENTS);
}

void BButton::MouseMoved(BPoint where, uint32, const BMessage*)
{
	if (!IsTracking())
		return;
	// Dragging out lifts the button and dragging back in presses it again.
	SetValue(Bounds().Contains(where) ? B_CONTROL_ON : B_CONTROL_OFF);
}

void BButton::MouseUp(BPoint where)
{
	if (!IsTracking())
		return;
	// Tracking and value are reset before Invoke(), so the button is already at rest when its
	// message goes out.
	SetTracking(false);
	SetValue(B_CONTROL_OFF);
	if (IsEnabled() && Bounds().Contains(where))
		Invoke();
}

void BButton::KeyDown(const char* bytes, int32 numBytes)
{
	if (IsEnabled() && numBytes == 1 && (bytes[0] == B_SPACE || bytes[0] == B_ENTER)) {
		Press();
		return;
	}
	BView::KeyDown(bytes, numBytes);
}

void BButton::Press()
{
	if (!IsEnabled())
		return;
	Invoke();
}

// Has no effect before the button is attached, because the default is stored in the window.
void BButton::MakeDefault(bool isDefault)
{
	BWindow* window = Window();
	if (window == nullptr)
		return;
	if (isDefault)
		window->SetDefaultButton(this);
	else if (window->DefaultButton() == this)
		window->SetDefaultButton(nullptr);
}

bool BButton::IsDefault() const
{
	return Window() != nullptr && Window()->DefaultButton() == this;
}

void BButton::DetachedFromWindow()
{
	// The window must not keep a pointer to a button that has left it.
	if (IsDefault())
		Window()->SetDefaultButton(nullptr);
	BControl::DetachedFromWindow();
}

void BButton::GetPreferredSize(float* width, float* height)
{
	font_height fh;
	GetFontHeight(&fh);
	// Short labels share a 75-pixel minimum: a text 40 wide gives 75, one 70 wide gives 90.
	if (width != nullptr)
		*width = std::max(75.0f, std::ceil(StringWidth(Label())) + 20);
	if (height != nullptr)
		*height = std::ceil(fh.ascent + fh.descent) + 10;
}
