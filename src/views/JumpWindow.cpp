/*
 * Reads a number from a text field and posts it to be_app. Enter and OK both lead to Jump, which
 * hides the window once ReadNumber gives a positive number, while the cancel button hides it
 * without sending. SelectInput serves a new showing and a rejected number alike, leaving the old
 * text selected and the field focused.
 */
#include "JumpWindow.h"

#include <Application.h>
#include <Button.h>
#include <InterfaceDefs.h>
#include <TextControl.h>
#include <TextInput.h>
#include "messages.h"
#include "setting.h"

#include <cstdint>

namespace {

constexpr uint32 kDialogFlags =
	B_NOT_RESIZABLE | B_NOT_CLOSABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE;
constexpr char kInputName[] = "input";

} // namespace

JumpWindow::JumpWindow()
	: Dialog(IEtoBRect(300, 200, 221, 82), kJUMP_WINDOW_TITLE, B_TITLED_WINDOW, kDialogFlags)
{
	auto* content = new BView(Bounds(), "ContentView", B_FOLLOW_NONE, B_WILL_DRAW);
	content->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	AddChild(content);

	auto* input = new BTextControl(IEtoBRect(15, 12, 184, 20), kInputName, "ジャンプする行番号：",
		"", new BMessage(kJUMPTEXT));
	// Of the control's width of 184, the label takes 123 and the number gets the remaining 61.
	input->SetDivider(123);
	content->AddChild(input);
	auto* ok = new BButton(IEtoBRect(143, 50, 75, 20), "", "OK", new BMessage(kOKBUTTON));
	content->AddChild(ok);
	SetDefaultButton(ok);
	content->AddChild(
		new BButton(IEtoBRect(50, 50, 75, 20), "", "Cansel", new BMessage(kCANSELBUTTON)));
}

int32 JumpWindow::ReadNumber(const char* text)
{
	if (text == nullptr)
		return 0;
	const char* p = text;
	while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
		p++;
	bool negative = false;
	if (*p == '+' || *p == '-')
		negative = *p++ == '-';
	int64 value = 0;
	for (; *p >= '0' && *p <= '9'; p++) {
		value = value * 10 + (*p - '0');
		// Holding value at one past INT32_MAX keeps the next multiplication far inside int64,
		// however many digits follow. The extra one matters for the sign: "-2147483648" still
		// comes out as INT32_MIN, while "2147483648" is cut to 2147483647 below.
		if (value > INT32_MAX)
			value = int64(INT32_MAX) + 1;
	}
	if (negative)
		value = -value;
	if (value > INT32_MAX)
		return INT32_MAX;
	if (value < INT32_MIN)
		return INT32_MIN;
	return int32(value);
}

void JumpWindow::SelectInput()
{
	auto* input = dynamic_cast<BTextControl*>(FindView(kInputName));
	if (input == nullptr)
		return;
	if (input->TextView() != nullptr)
		input->TextView()->SelectAll();
	input->MakeFocus(true);
}

void JumpWindow::Show()
{
	// The views may be touched only with the window locked, and the caller may be on another
	// thread.
	if (Lock()) {
		SelectInput();
		Unlock();
	}
	Dialog::Show();
}

void JumpWindow::MessageReceived(BMessage* message)
{
	switch (message->what) {
	case kCANSELBUTTON:
		Hide();
		break;
	case kJUMPTEXT: {
		// Only Enter jumps, not the confirmation when the field loses
		// the focus.
		auto* input = dynamic_cast<BTextControl*>(FindView(kInputName));
		if (input != nullptr && input->TextView() != nullptr && input->TextView()->IsFocus())
			Jump();
		break;
	}
	case kOKBUTTON:
		Jump();
		break;
	default:
		Dialog::MessageReceived(message);
		break;
	}
}

void JumpWindow::Jump()
{
	auto* input = dynamic_cast<BTextControl*>(FindView(kInputName));
	if (input == nullptr)
		return;
	int32 number = ReadNumber(input->Text());
	// Empty text and "abc" both read as 0 and "-5" as -5, so all of them keep the window open.
	if (number <= 0) {
		SelectInput();
		return;
	}
	Hide();
	BMessage jump(kMSG_JUMP);
	jump.AddInt32(kFIELD_JUMP, number);
	if (be_app != nullptr)
		be_app->PostMessage(&jump);
}
