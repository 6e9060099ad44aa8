/*
 * Draws a line of status text beside two picture buttons and keeps the offline setting, its button
 * and its menu mark in step. The buttons are built on attachment, because recording their pictures
 * and targeting the window both need a window. DoOnOff flips the stored setting and then updates
 * the marks, while SyncOnOff changes nothing in the store and only shows what it holds.
 */
#include "StatusBarView.h"

#include <Bitmap.h>
#include <Menu.h>
#include <MenuBar.h>
#include <MenuItem.h>
#include <Picture.h>
#include <PictureButton.h>
#include "StatusImages.h"
#include "TSettings.h"
#include <Window.h>
#include "Zizarodo.h"
#include "messages.h"
#include "setting.h"

namespace {

constexpr char kWelcomeText[] = "Zizarodoへようこそ！";
constexpr char kOffLineItemLabel[] = "オフライン";
constexpr rgb_color kRuleGrey = {125, 125, 125, 255};
constexpr rgb_color kRuleWhite = {255, 255, 255, 255};
constexpr rgb_color kTextBlack = {0, 0, 0, 255};

bool StoredOffLine()
{
	// Without a settings store the program counts as offline.
	return theSettings == nullptr || theSettings->GetBool(kSETTING_OFFLINE);
}

} // namespace

StatusBarView::StatusBarView(BRect frame)
	: BView(frame, "StatusBarView", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM, B_WILL_DRAW),
	  fText(kWelcomeText)
{}

StatusBarView::~StatusBarView() = default;

BPicture* StatusBarView::MakePicture(BView* view, const unsigned char* data, size_t size)
{
	// The bitmap takes its size from the view, so the view's bounds must match the image that data
	// describes. EndPicture returns the picture handed to BeginPicture, and the caller has to
	// delete it.
	BBitmap bitmap(view->Bounds(), B_CMAP8);
	bitmap.SetBits(data, int32(size), 0, B_CMAP8);
	view->BeginPicture(new BPicture);
	view->DrawBitmap(&bitmap, BPoint(0, 0));
	return view->EndPicture();
}

void StatusBarView::AttachedToWindow()
{
	using namespace status_images;
	SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));

	BRect frame = Bounds();
	frame.top += 1;
	frame.right = frame.left + kImageWidth;
	frame.bottom = frame.top + kImageHeight;

	// Pictures are recorded on a scratch view of the images' size.
	auto* scratch =
		new BView(BRect(0, 0, kImageWidth - 1, kImageHeight - 1), "", B_FOLLOW_NONE, B_WILL_DRAW);
	// A view can record pictures only while it is attached to a window, so this comes before the
	// first MakePicture.
	AddChild(scratch);
	BPicture* onLine = MakePicture(scratch, kOnLineImageBits.data(), kOnLineImageBits.size());
	BPicture* offLine = MakePicture(scratch, kOffLineImageBits.data(), kOffLineImageBits.size());
	fOnOffButton = new BPictureButton(frame, "", onLine, offLine, new BMessage(kMEG_ONOFF_BUTTON),
		B_TWO_STATE_BUTTON, B_FOLLOW_LEFT | B_FOLLOW_BOTTOM, B_WILL_DRAW | B_NAVIGABLE);
	// A click on this button comes back to this view's MessageReceived; the write button below
	// reports to the window instead.
	fOnOffButton->SetTarget(this);
	fOnOffButton->SetValue(StoredOffLine() ? kOFFLINE : kONLINE);

	frame.OffsetBy(28, 0);
	BPicture* atRest = MakePicture(scratch, kWritingImage01Bits.data(), kWritingImage01Bits.size());
	BPicture* pressed =
		MakePicture(scratch, kWritingImage02Bits.data(), kWritingImage02Bits.size());
	fWriteButton = new BPictureButton(frame, "", atRest, pressed, new BMessage(kMEG_WRITE_BUTTON),
		B_ONE_STATE_BUTTON, B_FOLLOW_LEFT | B_FOLLOW_BOTTOM, B_WILL_DRAW | B_NAVIGABLE);
	fWriteButton->SetTarget(Window());

	// Detach before deleting: a view must not be deleted while it still has a parent.
	RemoveChild(scratch);
	delete scratch;
	// The buttons keep copies of the pictures.
	delete onLine;
	delete offLine;
	delete atRest;
	delete pressed;
	AddChild(fOnOffButton);
	AddChild(fWriteButton);
}

void StatusBarView::Draw(BRect updateRect)
{
	BRect bounds = Bounds();
	SetHighColor(ui_color(B_MENU_BACKGROUND_COLOR));
	// The fill comes first, since it would cover the rules and the text. They are drawn whole each
	// time, and the system clips them to the area being updated.
	FillRect(updateRect);
	SetHighColor(kRuleGrey);
	StrokeLine(BPoint(bounds.left, 0), BPoint(bounds.right, 0));
	SetHighColor(kRuleWhite);
	StrokeLine(BPoint(bounds.left, 1), BPoint(bounds.right, 1));
	if (fText.IsEmpty())
		return;
	SetHighColor(kTextBlack);
	// Smoothed glyph edges blend towards the low colour, so it has to equal the background just
	// filled.
	SetLowColor(ui_color(B_MENU_BACKGROUND_COLOR));
	DrawString(fText.String(), BPoint(kTextLeft, bounds.bottom - 1));
}

void StatusBarView::MessageReceived(BMessage* message)
{
	switch (message->what) {
	case kMSG_STATUS_MESSAGE:
		ShowStatusText(message);
		break;
	case kMENU_FILE_OFFLINE:
		// The menu item leaves the button untouched, so DoOnOff must set it. A click on the
		// two-state button has already switched it, hence false below.
		DoOnOff(true);
		break;
	case kMEG_ONOFF_BUTTON:
		DoOnOff(false);
		break;
	case kMSG_ONOFF_CHANGED:
		SyncOnOff();
		break;
	default:
		BView::MessageReceived(message);
		break;
	}
}

void StatusBarView::ShowStatusText(BMessage* message)
{
	const char* text = nullptr;
	// A message without text clears the line; Draw then stops after the rules.
	fText = message->FindString(kFIELD_MESSAGE, &text) == B_OK ? text : "";
	Invalidate();
}

void StatusBarView::DoOnOff(bool setButton)
{
	if (theSettings == nullptr)
		return;
	// The new state is the opposite of the stored one, not of what the button shows. A stored
	// false becomes true, and the item gets its mark.
	bool offline = !theSettings->GetBool(kSETTING_OFFLINE);
	theSettings->SetBool(kSETTING_OFFLINE, offline);
	SetOffLineMark(offline);
	if (setButton && fOnOffButton != nullptr)
		fOnOffButton->SetValue(offline ? kOFFLINE : kONLINE);
}

void StatusBarView::SyncOnOff()
{
	bool offline = StoredOffLine();
	SetOffLineMark(offline);
	if (fOnOffButton != nullptr)
		fOnOffButton->SetValue(offline ? kOFFLINE : kONLINE);
}

void StatusBarView::SetOffLineMark(bool offline)
{
	// The item is looked up by its label in the first menu of the key menu bar, so
	// kOffLineItemLabel must equal the item's text. If any step finds nothing, no mark is changed.
	BMenuBar* bar = Window() != nullptr ? Window()->KeyMenuBar() : nullptr;
	BMenu* first = bar != nullptr ? bar->SubmenuAt(0) : nullptr;
	BMenuItem* item = first != nullptr ? first->FindItem(kOffLineItemLabel) : nullptr;
	if (item != nullptr)
		item->SetMarked(offline);
}
