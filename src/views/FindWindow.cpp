/*
 * Lays out a text field, an OK button and three radio buttons, and turns their state into one
 * message to be_app. Each radio button's message updates fFindTarget as it is clicked, so DoFind
 * takes the target from that member and reads just the text from the control. Enter in the field
 * and the OK button both end in DoFind.
 */
#include "FindWindow.h"

#include <Application.h>
#include <Button.h>
#include <InterfaceDefs.h>
#include <RadioButton.h>
#include <TextControl.h>
#include <TextInput.h>
#include "messages.h"
#include "setting.h"

namespace {

constexpr uint32 kDialogFlags =
	B_NOT_RESIZABLE | B_NOT_CLOSABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE;
constexpr char kInputName[] = "input";

} // namespace

FindWindow::FindWindow()
	: Dialog(IEtoBRect(300, 200, 224, 100), kFIND_WINDOW_TITLE, B_TITLED_WINDOW, kDialogFlags)
{
	auto* content = new BView(Bounds(), "ContentView", B_FOLLOW_NONE, B_WILL_DRAW);
	content->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	AddChild(content);

	auto* input = new BTextControl(
		IEtoBRect(10, 9, 200, 21), kInputName, nullptr, "", new BMessage(kFINDTEXT));
	// The field has no label, so a divider at 0 leaves the whole width to the text.
	input->SetDivider(0);
	content->AddChild(input);
	auto* ok = new BButton(IEtoBRect(143, 62, 75, 33), "", "OK", new BMessage(kOKBUTTON));
	content->AddChild(ok);
	SetDefaultButton(ok);
	auto* thread = new BRadioButton(IEtoBRect(18, 37, 51, 18), "", "スレ", new BMessage(kRADIO1));
	// Must agree with the initial fFindTarget of 0: setting the value here sends no message, so
	// MessageReceived would not correct a mismatch.
	thread->SetValue(B_CONTROL_ON);
	content->AddChild(thread);
	// The radio buttons share content as their parent, which is what makes switching one on turn
	// the others off.
	content->AddChild(
		new BRadioButton(IEtoBRect(18, 58, 75, 18), "", "スレ一覧", new BMessage(kRADIO2)));
	content->AddChild(
		new BRadioButton(IEtoBRect(18, 81, 63, 18), "", "板一覧", new BMessage(kRADIO3)));
	input->MakeFocus(true);
}

void FindWindow::MessageReceived(BMessage* message)
{
	switch (message->what) {
	case kFINDTEXT: {
		// The field also confirms when it loses the focus after an
		// edit; only Enter (the focus still there) searches.
		auto* input = dynamic_cast<BTextControl*>(FindView(kInputName));
		if (input != nullptr && input->TextView() != nullptr && input->TextView()->IsFocus())
			DoFind();
		break;
	}
	case kOKBUTTON:
		DoFind();
		break;
	case kRADIO1:
		fFindTarget = FIND_IN_THREAD;
		break;
	case kRADIO2:
		fFindTarget = FIND_IN_THREADLIST;
		break;
	case kRADIO3:
		fFindTarget = FIND_IN_BOARDLIST;
		break;
	default:
		Dialog::MessageReceived(message);
		break;
	}
}

void FindWindow::DoFind()
{
	auto* input = dynamic_cast<BTextControl*>(FindView(kInputName));
	if (input == nullptr)
		return;
	const char* text = input->Text();
	if (text == nullptr || text[0] == '\0')
		return;
	Hide();
	BMessage find(kMSG_FIND);
	find.AddString(kFIELD_FINDTHIS, text);
	find.AddInt32(kFIELD_TARGETVIEW, fFindTarget);
	if (be_app != nullptr)
		be_app->PostMessage(&find);
}
