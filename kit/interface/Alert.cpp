// BAlert: a modal window with up to three buttons; Go() blocks only its
// caller.

#include "Alert.h"

#include "AlertTextView.h"
#include <AppDefs.h>
#include "Button.h"
#include "DisplayHost.h"
#include "Invoker.h"
#include <Message.h>
#include <OS.h>
#include "View.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Lives on the stack of the blocking Go(), with fWaiter pointing at it. Whoever answers must write
// result before releasing sem, because the frame may be gone as soon as Go() wakes.
struct BAlert::Waiter {
	sem_id sem;
	int32 result;
};

namespace {

constexpr float kMargin = 12;
constexpr float kIconSpace = 44;
constexpr float kTextWidth = 300;

// The alert's icon: a round badge drawn with the BView API.
class AlertIconView : public BView {
public:
	AlertIconView(BRect frame, alert_type type)
		: BView(frame, "_alert_icon_", B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW), fType(type)
	{
		SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	}

	void Draw(BRect) override
	{
		rgb_color color;
		const char* glyph;
		switch (fType) {
		case B_WARNING_ALERT:
			color = make_color(230, 170, 0);
			glyph = "!";
			break;
		case B_STOP_ALERT:
			color = make_color(200, 30, 30);
			glyph = "!";
			break;
		case B_IDEA_ALERT:
			color = make_color(40, 150, 40);
			glyph = "?";
			break;
		default:
			color = make_color(40, 90, 200);
			glyph = "i";
			break;
		}
		BRect circle = Bounds().InsetByCopy(2, 2);
		SetHighColor(color);
		SetDrawingMode(B_OP_OVER);
		FillEllipse(circle);
		BFont font(be_bold_font);
		font.SetSize(20);
		SetFont(&font);
		SetHighColor(255, 255, 255);
		font_height fh;
		font.GetHeight(&fh);
		float x = circle.left + (circle.Width() + 1 - font.StringWidth(glyph)) / 2;
		// Centres the glyph box, then adds the ascent because DrawString() takes a baseline. The +
		// 1 turns a BRect width into a pixel count: a 32-pixel view inset by 2 spans 28 pixels, so
		// an 8-pixel glyph starts at 2 + 10 = 12.
		float y = circle.top + (circle.Height() + 1 - (fh.ascent + fh.descent)) / 2 + fh.ascent;
		DrawString(glyph, BPoint(std::floor(x), std::floor(y)));
	}

private:
	alert_type fType;
};

} // namespace

BAlert::BAlert(const char* title, const char* text, const char* button0, const char* button1,
	const char* button2, button_width, alert_type type)
	: BWindow(BRect(0, 0, 100, 100), title ? title : "", B_MODAL_WINDOW_LOOK,
		B_MODAL_APP_WINDOW_FEEL,
		B_NOT_RESIZABLE | B_NOT_CLOSABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE
			| B_ASYNCHRONOUS_CONTROLS),
	  fText(text ? text : ""), fType(type)
{
	BView* panel = new BView(Bounds(), "_alert_panel_", B_FOLLOW_ALL, B_WILL_DRAW);
	panel->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	AddChild(panel);

	float textLeft = type == B_EMPTY_ALERT ? kMargin : kMargin + kIconSpace;
	auto* textView = new AlertTextView(
		BRect(textLeft, kMargin, textLeft + kTextWidth - 1, kMargin + 20), fText.c_str());
	// The frame height given above is provisional; the wrapped lines decide it, with 20 pixels as
	// the least.
	float textHeight = std::max(20.0f, textView->WrapToWidth(kTextWidth));
	textView->ResizeTo(kTextWidth - 1, textHeight - 1);
	panel->AddChild(textView);
	if (type != B_EMPTY_ALERT)
		panel->AddChild(
			new AlertIconView(BRect(kMargin, kMargin, kMargin + 31, kMargin + 31), type));

	const char* labels[3] = {button0, button1, button2};
	float buttonHeight = 0;
	float widths[3] = {0, 0, 0};
	float total = 0;
	// Stops at the first null label, so a null button1 also drops button2.
	for (int32 i = 0; i < 3 && labels[i] != nullptr; i++) {
		BMessage* message = new BMessage(kButtonPressed);
		message->AddInt32("which", i);
		fButtons[i] = new BButton(
			BRect(0, 0, 10, 10), labels[i], labels[i], message, B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
		float width, height;
		fButtons[i]->GetPreferredSize(&width, &height);
		widths[i] = width;
		buttonHeight = std::max(buttonHeight, height);
		// Ten pixels separate neighbours: three buttons of 75 give 75 + 85 + 85 = 245.
		total += width + (i > 0 ? 10 : 0);
		fButtonCount = i + 1;
	}
	float contentHeight = std::max(textHeight, type == B_EMPTY_ALERT ? 0.0f : 32.0f);
	// Sums are pixel counts, while a window size is one less. With an icon and a total of 245,
	// max(56 + 300 + 12, 245 + 24) - 1 is 367.
	float windowWidth = std::max(textLeft + kTextWidth + kMargin, total + 2 * kMargin) - 1;
	float windowHeight = kMargin + contentHeight + kMargin + buttonHeight + kMargin - 1;
	ResizeTo(windowWidth, windowHeight);
	// Right-aligns the row: 367 - 12 + 1 - 245 = 111, so the last button ends at pixel 355 and the
	// margin stays free.
	float x = windowWidth - kMargin + 1 - total;
	float y = windowHeight - kMargin + 1 - buttonHeight;
	for (int32 i = 0; i < fButtonCount; i++) {
		fButtons[i]->MoveTo(x, y);
		fButtons[i]->ResizeTo(widths[i] - 1, buttonHeight - 1);
		panel->AddChild(fButtons[i]);
		x += widths[i] + 10;
	}
	// Must come after AddChild(), since MakeDefault() does nothing for a button without a window.
	if (fButtonCount > 0)
		fButtons[fButtonCount - 1]->MakeDefault(true);

	BRect screen = DisplayHost::Current()->ScreenFrame();
	MoveTo(std::floor(screen.left + (screen.Width() - windowWidth) / 2),
		std::floor(screen.top + (screen.Height() - windowHeight) / 3));
	SetPulseRate(0);
}

BAlert::~BAlert()
{
	// The alert owns the invoker passed to Go(), so the caller must allocate it with new and not
	// delete it.
	delete fInvoker;
}

int32 BAlert::Go()
{
	// Must be in place before Show(), as the window thread can answer at once. The count of 0
	// makes the acquire below block.
	Waiter waiter{create_sem(0, "alert"), -1};
	fWaiter = &waiter;
	// From here the alert belongs to its own thread; it deletes itself.
	Show();
	// A signal can interrupt the wait without an answer, so it is repeated. From here only the
	// local waiter is read, because the alert may already be deleted.
	while (acquire_sem(waiter.sem) == B_INTERRUPTED) {
	}
	delete_sem(waiter.sem);
	return waiter.result;
}

status_t BAlert::Go(BInvoker* invoker)
{
	fInvoker = invoker;
	Show();
	return B_OK;
}

// Common end for button messages and shortcut keys.
void BAlert::Finish(int32 index)
{
	// A second press that arrives before the window is gone must not answer twice.
	if (fDone)
		return;
	fDone = true;
	if (fInvoker != nullptr && fInvoker->Message() != nullptr) {
		// Works on a copy so that "which" is not added to the invoker's own message.
		BMessage copy(*fInvoker->Message());
		copy.AddInt32("which", index);
		fInvoker->Invoke(&copy);
	}
	// Detached first, so that QuitRequested() cannot release the same semaphore again.
	Waiter* waiter = fWaiter;
	fWaiter = nullptr;
	// Mark the alert as quitting before Go() wakes, so a caller that goes
	// on to delete the application waits for this window's teardown.
	Quit();
	if (waiter != nullptr) {
		waiter->result = index;
		release_sem(waiter->sem);
	}
}

void BAlert::MessageReceived(BMessage* message)
{
	if (message->what == kButtonPressed) {
		Finish(message->GetInt32("which", -1));
		return;
	}
	BWindow::MessageReceived(message);
}

void BAlert::DispatchMessage(BMessage* message, BHandler* handler)
{
	if (message->what == B_KEY_DOWN) {
		const char* bytes = message->GetString("bytes", "");
		// Only one-byte keys can match; an empty string or a multi-byte UTF-8 character skips the
		// loop. The comparison is exact, so 'y' and 'Y' differ. A match is consumed before the
		// focus view sees it.
		for (int32 i = 0; i < fButtonCount && bytes[0] != '\0' && bytes[1] == '\0'; i++) {
			if (fKeys[i] != 0 && fKeys[i] == bytes[0] && fButtons[i]->IsEnabled()) {
				Finish(i);
				return;
			}
		}
	}
	BWindow::DispatchMessage(message, handler);
}

bool BAlert::QuitRequested()
{
	// The application is quitting: a waiting Go() answers -1.
	if (Waiter* waiter = fWaiter) {
		fWaiter = nullptr;
		waiter->result = -1;
		release_sem(waiter->sem);
	}
	// Makes Finish() ignore a button press still in the queue.
	fDone = true;
	return true;
}

void BAlert::SetShortcut(int32 index, char key)
{
	if (index >= 0 && index < 3)
		fKeys[index] = key;
}

char BAlert::Shortcut(int32 index) const
{
	return index >= 0 && index < 3 ? fKeys[index] : 0;
}

BButton* BAlert::ButtonAt(int32 index) const
{
	return index >= 0 && index < fButtonCount ? fButtons[index] : nullptr;
}
