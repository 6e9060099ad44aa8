/*
 * Draws a labelled pop-up button and runs its menu in an asynchronous MenuSession. MenuFrame gives
 * one rectangle for drawing, hit testing and placing the menu, so the three agree. fOpen is set by
 * OpenMenu and cleared by kMenuDone, and in between no second session can start.
 */
#include "MenuField.h"

#include "WindowPrivate.h"

#include <AppDefs.h>
#include "ControlLook.h"
#include "Menu.h"
#include "MenuItem.h"
#include "MenuSession.h"
#include <Message.h>
#include "Window.h"

#include <algorithm>
#include <cmath>

BMenuField::BMenuField(BRect frame, const char* name, const char* label, BMenu* menu,
	uint32 resizingMode, uint32 flags)
	: BView(frame, name, resizingMode, flags | B_WILL_DRAW), fMenu(menu), fLabel(label ? label : "")
{
	SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	// A text 41.3 wide puts the divider at 42 + 6 = 48; without a label it is 0 and the button
	// starts at the left edge.
	fDivider = fLabel.empty() ? 0 : std::ceil(StringWidth(fLabel.c_str())) + 6;
}

BMenuField::~BMenuField()
{
	delete fMenu;
}

void BMenuField::AttachedToWindow()
{
	if (Parent() != nullptr && Parent()->ViewColor() != B_TRANSPARENT_COLOR)
		SetViewColor(Parent()->ViewColor());
}

BRect BMenuField::MenuFrame() const
{
	BRect bounds = Bounds();
	font_height fh;
	GetFontHeight(&fh);
	// Font height plus 6, but no taller than the field, and centred: ascent + descent of 14.1
	// gives 21, and in a height of 30 the top lies at floor(4.5) = 4.
	float height = std::min(bounds.Height(), std::ceil(fh.ascent + fh.descent) + 6);
	float top = std::floor(bounds.top + (bounds.Height() - height) / 2);
	float right = bounds.right;
	if (!fFixedSize) {
		// As wide as the label it shows plus the arrow, never wider than
		// the frame: a field laid out wider than its room stays clear of
		// its neighbours.
		float width = std::ceil(StringWidth(ShownLabel())) + kArrowRoom;
		// With the divider at 48, a label 50 wide ends the button at 48 + 76 = 124, one 10 wide at
		// 48 + 40 = 88; a right edge of 100 cuts the first to 100.
		right = std::min(right, bounds.left + fDivider + std::max(width, kMinMenuWidth));
	}
	return BRect(bounds.left + fDivider, top, right, top + height);
}

const char* BMenuField::ShownLabel() const
{
	if (fMenu == nullptr)
		return "";
	BMenuItem* marked = fMenu->FindMarked();
	return marked != nullptr ? marked->Label() : fMenu->Name();
}

void BMenuField::SetFixedSize(bool fixed)
{
	fFixedSize = fixed;
	Invalidate();
}

void BMenuField::Draw(BRect)
{
	uint32 flags = fEnabled ? 0 : uint32(BControlLook::B_DISABLED);
	if (fDivider > 0) {
		BRect label(Bounds().left, Bounds().top, Bounds().left + fDivider - 4, Bounds().bottom);
		be_control_look->DrawLabel(this, fLabel.c_str(), label, flags, fAlign);
	}
	const char* shown = ShownLabel();
	// Added after the label is drawn, so only the button looks pressed or focused.
	if (fOpen)
		flags |= BControlLook::B_ACTIVATED;
	if (IsFocus() && Window() != nullptr && Window()->IsActive())
		flags |= BControlLook::B_FOCUSED;
	be_control_look->DrawPopUpButton(this, MenuFrame(), shown, flags);
}

void BMenuField::OpenMenu()
{
	if (fMenu == nullptr || fOpen || !fEnabled || Window() == nullptr)
		return;
	BPoint pointer;
	uint32 buttons;
	GetMouse(&pointer, &buttons);
	auto session = std::make_shared<MenuSession>(
		MenuSession::Kind::kAsync, BMessenger(this, Window()), ConvertToScreen(pointer));
	// The items find their default target through this; the pop-up's own window is not the one
	// that should get their messages.
	fMenu->_SetOwnerTarget(Window());
	BWindow::Private::AddMenuSession(Window(), session);
	fOpen = true;
	Invalidate();
	BRect box = MenuFrame();
	session->Open(0, fMenu, ConvertToScreen(BPoint(box.left, box.bottom + 1)), false);
}

void BMenuField::MouseDown(BPoint where)
{
	if (MenuFrame().Contains(where))
		OpenMenu();
}

void BMenuField::KeyDown(const char* bytes, int32 numBytes)
{
	if (numBytes == 1 && (bytes[0] == B_SPACE || bytes[0] == B_DOWN_ARROW)) {
		OpenMenu();
		return;
	}
	BView::KeyDown(bytes, numBytes);
}

void BMenuField::MakeFocus(bool focus)
{
	BView::MakeFocus(focus);
	Invalidate();
}

void BMenuField::MessageReceived(BMessage* message)
{
	if (message->what != MenuSession::kMenuDone) {
		BView::MessageReceived(message);
		return;
	}
	// Cleared even when item is null, that is when nothing was chosen; otherwise the menu could
	// not be opened again.
	fOpen = false;
	auto* item = static_cast<BMenuItem*>(message->GetPointer("item"));
	if (item != nullptr) {
		if (item->Menu() != nullptr && item->Menu()->IsRadioMode())
			item->SetMarked(true);
		item->Invoke();
	}
	Invalidate();
}

void BMenuField::GetPreferredSize(float* width, float* height)
{
	font_height fh;
	GetFontHeight(&fh);
	float widest = 0;
	// The widest item counts, not the marked one, so the size still fits when the choice changes.
	// With no menu, widest stays 0.
	for (int32 i = 0; fMenu != nullptr && i < fMenu->CountItems(); i++)
		widest = std::max(widest, StringWidth(fMenu->ItemAt(i)->Label()));
	if (width != nullptr)
		*width = fDivider + std::ceil(widest) + 30;
	if (height != nullptr)
		*height = std::ceil(fh.ascent + fh.descent) + 8;
}

void BMenuField::SetLabel(const char* label)
{
	fLabel = label ? label : "";
	Invalidate();
}

void BMenuField::SetDivider(float divider)
{
	// A divider of 0 also stops Draw from drawing the label.
	fDivider = std::max(0.0f, divider);
	Invalidate();
}

void BMenuField::SetAlignment(alignment label)
{
	fAlign = label;
	Invalidate();
}

void BMenuField::SetEnabled(bool enabled)
{
	fEnabled = enabled;
	Invalidate();
}

bool BMenuField::_IsNavigationTarget() const
{
	return fEnabled && BView::_IsNavigationTarget();
}
