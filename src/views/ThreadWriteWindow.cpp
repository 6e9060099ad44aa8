/*
 * Builds the reply form and keeps it for reuse. A write request sets the title and the target
 * thread in fProtocol; the 書き込む button then hands that same object the three texts, sends them and
 * hides the window. The protocol object reports back through ShowAlert and PostAccepted, so this
 * window must outlive it. The position is read from the settings while building and stored again
 * on closing.
 */
#include "ThreadWriteWindow.h"

#include "AlertKeys.h"
#include <Alert.h>
#include <Application.h>
#include <Button.h>
#include <InterfaceDefs.h>
#include <ScrollView.h>
#include "TSettings.h"
#include <TextControl.h>
#include <TextView.h>
#include "messages.h"
#include "setting.h"

#include <cmath>
#include <cstring>

namespace {

constexpr char kInitialTitle[] = "WriteThread";
constexpr char kContentViewName[] = "ContentView";
constexpr char kBodyViewName[] = "text";
constexpr float kDivider = 60;
// ContentView's child that takes the focus on Tab in the body: 書き込む.
constexpr int32 kOkButtonIndex = 3;

// A stored position is outside input: one no screen could have is skipped.
bool IsSanePoint(BPoint point)
{
	// Both coordinates must pass, and the bound is exclusive: (200, 100) is accepted, (100000, 5)
	// is not. NaN and infinity fail before the range test.
	return std::isfinite(point.x) && std::isfinite(point.y) && std::fabs(point.x) < 100000
		&& std::fabs(point.y) < 100000;
}

} // namespace

ThreadWriteWindow::ThreadWriteWindow()
	: BWindow(BRect(200, 100, 599, 299), kInitialTitle, B_TITLED_WINDOW,
		B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE | B_ASYNCHRONOUS_CONTROLS),
	  fProtocol(this)
{
	// 400 to 800 by 200 to 700 pixels; the kit measures a size as Frame()
	// does (pixels less one), and the first frame is the smallest.
	SetSizeLimits(399, 799, 199, 699);

	auto* content = new BView(Bounds(), kContentViewName, B_FOLLOW_ALL, B_WILL_DRAW);
	content->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	AddChild(content);

	fNameControl = new BTextControl(BRect(6, 7, 325, 26), "name", "名　前：", "Guest",
		new BMessage(kNAMETEXT), B_FOLLOW_LEFT | B_FOLLOW_TOP);
	fNameControl->SetDivider(kDivider);
	content->AddChild(fNameControl);

	fMailControl = new BTextControl(BRect(6, 30, 325, 49), "mail", "メール：", "sage",
		new BMessage(kMAILTEXT), B_FOLLOW_LEFT | B_FOLLOW_TOP);
	fMailControl->SetDivider(kDivider);
	content->AddChild(fMailControl);

	BRect textFrame(6, 55, 380, 154);
	// The text rectangle is in the text view's own coordinates, hence the move to the origin: (6,
	// 55, 380, 154) becomes (0, 0, 374, 99).
	BRect textRect = textFrame;
	textRect.OffsetTo(0, 0);
	fTextView = new BTextView(textFrame, kBodyViewName, textRect, B_FOLLOW_ALL,
		B_WILL_DRAW | B_NAVIGABLE | B_PULSE_NEEDED);
	content->AddChild(new BScrollView("", fTextView, B_FOLLOW_ALL, 0, false, true, B_FANCY_BORDER));
	fTextView->SetTextRect(fTextView->Bounds());

	// Fourth child of content, after the name, the mail and the scroll view: this order is what
	// makes kOkButtonIndex 3. A view added earlier would take the focus on Tab instead.
	content->AddChild(new BButton(BRect(300, 172, 374, 191), "", "書き込む",
		new BMessage(kOKBUTTON), B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM));
	content->AddChild(new BButton(BRect(225, 172, 299, 191), "", "取り消し",
		new BMessage(kCANSELBUTTON), B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM));

	// The body is what one came to write: typing goes there first.
	fTextView->MakeFocus(true);

	BPoint stored;
	if (theSettings != nullptr && theSettings->GetPoint(kSETTING_THREADWRITEWINDOW, &stored) == B_OK
		&& IsSanePoint(stored))
		MoveTo(stored);
}

void ThreadWriteWindow::ShowWhenFree()
{
	// The first Show also starts the window's message loop. Before that, a posted request would
	// have nobody to read it.
	if (!fStarted) {
		fStarted = true;
		Show();
		return;
	}
	PostMessage(kSHOW_WHEN_FREE);
}

void ThreadWriteWindow::MessageReceived(BMessage* message)
{
	switch (message->what) {
	case kMEG_WRITE_BUTTON:
		SetThread(message);
		break;
	case kOKBUTTON:
		// Presses made while a post ran wait in the queue and come
		// after it hid the window: they must not send the reply again.
		if (IsHidden())
			break;
		Post();
		Hide();
		break;
	case kCANSELBUTTON:
		Hide();
		break;
	case kSHOW_WHEN_FREE:
		Show();
		break;
	default:
		BWindow::MessageReceived(message);
		break;
	}
}

void ThreadWriteWindow::DispatchMessage(BMessage* message, BHandler* handler)
{
	int8 byte = 0;
	if (message->what == B_KEY_DOWN && message->FindInt8("byte", &byte) == B_OK && byte == B_TAB) {
		auto* view = dynamic_cast<BView*>(handler);
		if (view != nullptr && view->Name() != nullptr
			&& std::strcmp(view->Name(), kBodyViewName) == 0) {
			BView* content = FindView(kContentViewName);
			if (BView* button = content != nullptr ? content->ChildAt(kOkButtonIndex) : nullptr)
				button->MakeFocus(true);
			// Returns even when no button was found, so a typed tab does not reach the body.
			return;
		}
	}
	BWindow::DispatchMessage(message, handler);
}

bool ThreadWriteWindow::QuitRequested()
{
	// Frame() and MoveTo() both speak of the content area, so the position does not drift by the
	// border's size from one opening to the next.
	if (theSettings != nullptr)
		theSettings->SetPoint(kSETTING_THREADWRITEWINDOW, Frame().LeftTop());
	if (be_app != nullptr)
		be_app->PostMessage(kMSG_CLOSE_WRITE_WINDOW);
	return true;
}

void ThreadWriteWindow::FrameResized(float width, float height)
{
	BWindow::FrameResized(width, height);
	if (fTextView != nullptr)
		fTextView->SetTextRect(fTextView->Bounds());
}

void ThreadWriteWindow::SetThread(BMessage* message)
{
	BMessage sure;
	// Without the inner message the earlier title and target stay; a field missing inside it
	// becomes an empty string.
	if (message->FindMessage(kFIELD_SURE, &sure) != B_OK)
		return;
	SetTitle(sure.GetString(kFIELD_TITLE, ""));
	fProtocol.SetThread(sure.GetString(kFIELD_HOST, ""), sure.GetString(kFIELD_DAT, ""));
}

void ThreadWriteWindow::Post()
{
	fProtocol.SetTexts(fNameControl->Text(), fMailControl->Text(), fTextView->Text());
	fProtocol.sendData();
}

void ThreadWriteWindow::ShowAlert(const char* text)
{
	auto* alert = new BAlert("", text, "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, B_INFO_ALERT);
	SetEscapeButton(alert);
	// Go() without an invoker blocks until a button is pressed, and the alert then deletes itself,
	// so it must not be touched afterwards.
	alert->Go();
}

void ThreadWriteWindow::PostAccepted()
{
	if (be_app != nullptr)
		be_app->PostMessage(kMENU_THREAD_REFREASH);
}
