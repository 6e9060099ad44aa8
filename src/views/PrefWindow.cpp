/*
 * Lets the user edit a private copy of the settings and writes it back on request. CloneMessage
 * copies the store into fClone, and the shown page fills its controls from that. ModifiedMessage
 * records each reported edit in fClone and enables the buttons; DispatchButton then compares the
 * copy with the store, replaces the store's content and sends out the difference. Settings() gives
 * access to the live message under the store's lock, so each non-null result is paired with an
 * Unlock().
 */
#include "PrefWindow.h"

#include <Application.h>
#include <Button.h>
#include <Menu.h>
#include <MenuField.h>
#include <MenuItem.h>
#include "PrefPages.h"
#include <RadioButton.h>
#include "TSettings.h"
#include <TabView.h>
#include <TextControl.h>
#include "Util.h"
#include "messages.h"
#include "setting.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr uint32 kWindowFlags =
	B_NOT_RESIZABLE | B_NOT_CLOSABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE;
constexpr const char* kRadioKeys[] = {
	DISPLAY_ALL_THREAD, DISPLAY_FIRST_THREAD, DISPLAY_LAST_THREAD};
// These are child indexes in fContent. They hold because the constructor adds the three buttons
// before the tab view.
enum { kCancelIndex = 0, kApplyIndex = 1, kOKIndex = 2 };

// Adds one value as the store holds it: strings as strings, every other
// type as one fixed-size item of its type.
void AddValue(BMessage* to, const char* name, type_code type, const void* data, ssize_t size)
{
	if (type == B_STRING_TYPE)
		to->AddString(name, static_cast<const char*>(data));
	else
		to->AddData(name, type, data, size, true);
}

} // namespace

PrefWindow::PrefWindow()
	: Dialog(IEtoBRect(300, 200, 400, 300), kPREF_WINDOW_TITLE, B_TITLED_WINDOW, kWindowFlags)
{
	// The copy must exist before the tabs do: a page fills itself as soon as it is attached, and
	// reads fClone then.
	CloneMessage();
	fContent = new BView(Bounds(), "ContentView", B_FOLLOW_ALL, B_WILL_DRAW);
	fContent->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	AddChild(fContent);

	BRect bounds = fContent->Bounds();
	// Two steps of 106 and a last button 80 wide leave a margin of 9. With bounds.right at 400 the
	// buttons start at 99, 205 and 311.
	float x = bounds.right - 9 - 106 - 106 - 80;
	float y = bounds.bottom - 27 - 9;
	const char* labels[] = {"キャンセル", "適用", "OK"};
	for (int32 i = 0; i < 3; i++) {
		auto* button = new BButton(IEtoBRect(x + 106 * i, y, 80, 27), "", labels[i],
			new BMessage(kOKBUTTON), B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
		// Only キャンセル can be pressed until a change is recorded.
		button->SetEnabled(i == kCancelIndex);
		fContent->AddChild(button);
		if (i == kOKIndex)
			SetDefaultButton(button);
	}

	BRect tabFrame = bounds;
	tabFrame.top = 10;
	tabFrame.bottom -= 44;
	fTabView = new BTabView(tabFrame, "TabContain", B_WIDTH_FROM_LABEL);
	BRect pageFrame = tabFrame;
	pageFrame.top = 0;
	pageFrame.bottom -= fTabView->TabHeight() + 13;
	fTabView->AddTab(new ConnectionPrefs(pageFrame));
	fTabView->AddTab(new DisplayPrefs(pageFrame));
	fTabView->AddTab(new CachePrefs(pageFrame));
	fContent->AddChild(fTabView);
	fTabView->Select(0);
}

PrefWindow::~PrefWindow()
{
	DeleteCloneMessage();
}

void PrefWindow::Show()
{
	// Show may be called from another thread, so the window's lock guards the copy and the
	// controls. A window already on screen that still has its copy skips the refill and keeps the
	// edits in progress.
	if (Lock()) {
		// The last showing ended with its copy discarded (キャンセル, OK):
		// take a new one, so that what another part wrote since shows.
		if (fClone == nullptr || IsHidden()) {
			CloneMessage();
			fChanged = false;
			ButtonEnable(false);
			FillShownPage();
		}
		Unlock();
	}
	Dialog::Show();
}

bool PrefWindow::QuitRequested()
{
	if (CurrentMessage() != nullptr) {
		Hide();
		return false;
	}
	DeleteCloneMessage();
	return true;
}

void PrefWindow::MessageReceived(BMessage* message)
{
	switch (message->what) {
	case kCONTROL_CHANGED:
		ModifiedMessage(message);
		break;
	case kOKBUTTON:
		DispatchButton(message);
		break;
	case kUPDATEPREFS:
		UpdateMessage(message);
		break;
	case kMSG_CLEAR_ALL_CACHE:
		ClearBBSCache();
		break;
	default:
		Dialog::MessageReceived(message);
		break;
	}
}

// #pragma mark - filling

void PrefWindow::FillShownPage()
{
	if (fTabView == nullptr)
		return;
	if (auto* page = dynamic_cast<PrefPage*>(fTabView->ViewForTab(fTabView->Selection())))
		page->Fill();
}

void PrefWindow::SetMarkeMenuField(BMenuField* target, const char* value)
{
	const char* text = nullptr;
	if (target == nullptr || target->Menu() == nullptr || fClone == nullptr
		|| fClone->FindString(value, &text) != B_OK || text[0] == '\0')
		return;
	BMenu* menu = target->Menu();
	// The match is exact, by label. If no label equals the value, the menu's mark stays as it was.
	for (int32 i = 0; i < menu->CountItems(); i++) {
		BMenuItem* item = menu->ItemAt(i);
		if (item->Label() != nullptr && std::strcmp(item->Label(), text) == 0) {
			item->SetMarked(true);
			target->Invalidate();
			return;
		}
	}
}

void PrefWindow::SetRadioButton(BRadioButton* target, const char* value)
{
	const char* text = nullptr;
	if (target == nullptr || fClone == nullptr || fClone->FindString(value, &text) != B_OK
		|| text[0] == '\0')
		return;
	// Text that does not start with a number counts as 0 and turns the button off.
	target->SetValue(std::atoi(text) != 0 ? B_CONTROL_ON : B_CONTROL_OFF);
}

void PrefWindow::SetTextField(BTextControl* target, const char* value)
{
	const char* text = nullptr;
	if (target == nullptr || fClone == nullptr || fClone->FindString(value, &text) != B_OK
		|| text[0] == '\0')
		return;
	target->SetText(text);
}

// #pragma mark - recording and applying

void PrefWindow::ModifiedMessage(BMessage* message)
{
	// The pointer is read as a BInvoker, the base that menu items and controls share; the casts
	// below find out which one it is.
	BInvoker* invoker = nullptr;
	if (fClone == nullptr
		|| message->FindPointer("be:invoker", reinterpret_cast<void**>(&invoker)) != B_OK
		|| invoker == nullptr)
		return;
	// Replacing fails when the key is not there yet, and the value is added instead. Repeated
	// edits thus do not pile up several values under one key.
	auto record = [this](const char* key, const char* value) {
		if (fClone->ReplaceString(key, value) != B_OK)
			fClone->AddString(key, value);
	};
	if (auto* item = dynamic_cast<BMenuItem*>(invoker)) {
		const char* key = message->GetString("name", nullptr);
		if (key == nullptr && item->Menu() != nullptr)
			key = item->Menu()->Name();
		if (key == nullptr || item->Label() == nullptr)
			return;
		record(key, item->Label());
	} else if (auto* radio = dynamic_cast<BRadioButton*>(invoker)) {
		// Only the clicked button reports; the store holds all three.
		const char* name = radio->Name();
		// A radio button with an unknown name must stop here, or the loop below would set all
		// three modes to "0".
		bool known = false;
		for (const char* key : kRadioKeys)
			known = known || (name != nullptr && std::strcmp(name, key) == 0);
		if (!known)
			return;
		// Clicking the DISPLAY_FIRST_THREAD button, for example, records "0", "1" and "0" in the
		// order of kRadioKeys.
		for (const char* key : kRadioKeys)
			record(key, std::strcmp(name, key) == 0 ? "1" : "0");
	} else if (auto* field = dynamic_cast<BTextControl*>(invoker)) {
		if (field->Name() == nullptr || field->Name()[0] == '\0')
			return;
		record(field->Name(), field->Text());
	} else
		return;
	// Reached only when something was recorded; the returns above leave the buttons as they are.
	fChanged = true;
	ButtonEnable(true);
}

void PrefWindow::DispatchButton(BMessage* message)
{
	void* source = nullptr;
	message->FindPointer(kFIELD_SOURCE, &source);
	// Stays -1 when the source is absent or is none of the three buttons; then nothing is written
	// and the window stays open.
	int32 index = -1;
	for (int32 i = kCancelIndex; i <= kOKIndex && source != nullptr; i++) {
		if (fContent->ChildAt(i) == static_cast<BView*>(source))
			index = i;
	}
	if ((index == kApplyIndex || index == kOKIndex) && fClone != nullptr
		&& theSettings != nullptr) {
		std::unique_ptr<BMessage> diff;
		if (BMessage* live = theSettings->Settings()) {
			// The comparison has to come before Clear(), while the store still has the old values.
			diff.reset(DiffMessage(fClone, live));
			// The store takes exactly the working copy, in one hold of its
			// lock so that no reader sees it empty. A value written since
			// the copy was taken goes back to the copy's (the difference
			// reports it).
			theSettings->Clear();
			theSettings->SetTo(*fClone);
			theSettings->Unlock();
		}
		// Posted after the store holds the new values, so that whoever
		// applies them reads the store as it now is.
		if (diff != nullptr && diff->CountNames(B_ANY_TYPE) > 0) {
			if (fUpdateTarget.IsValid())
				fUpdateTarget.SendMessage(diff.get());
			else if (be_app != nullptr)
				be_app->PostMessage(diff.get());
		}
		fChanged = false;
	}
	// After 適用 the copy stays, so editing can go on. The quit is posted, not called, so that
	// QuitRequested finds a current message and hides the window instead of closing it.
	if (index == kCancelIndex || index == kOKIndex) {
		DeleteCloneMessage();
		PostMessage(B_QUIT_REQUESTED);
	}
	ButtonEnable(false);
}

BMessage* PrefWindow::DiffMessage(BMessage* src, BMessage* dst)
{
	// The caller owns the result. If src has "12" where dst has "10", the result has "12". A name
	// found only in dst is not reported, since the loop walks src alone.
	auto* diff = new BMessage(kUPDATEPREFS);
	if (src == nullptr)
		return diff;
	const char* name = nullptr;
	type_code type = 0;
	int32 count = 0;
	for (int32 i = 0; src->GetInfo(B_ANY_TYPE, i, &name, &type, &count) == B_OK; i++) {
		for (int32 k = 0; k < count; k++) {
			const void* data = nullptr;
			ssize_t size = 0;
			if (src->FindData(name, type, k, &data, &size) != B_OK)
				continue;
			const void* other = nullptr;
			ssize_t otherSize = 0;
			// Sizes are compared first, so memcmp reads no further than either value. A null dst
			// makes every value count as different.
			bool same = dst != nullptr && dst->FindData(name, type, k, &other, &otherSize) == B_OK
				&& otherSize == size && std::memcmp(other, data, size_t(size)) == 0;
			if (!same)
				AddValue(diff, name, type, data, size);
		}
	}
	return diff;
}

void PrefWindow::UpdateMessage(BMessage* message)
{
	if (theSettings == nullptr)
		return;
	if (BMessage* live = theSettings->Settings()) {
		const char* name = nullptr;
		type_code type = 0;
		int32 count = 0;
		for (int32 i = 0; message->GetInfo(B_ANY_TYPE, i, &name, &type, &count) == B_OK; i++) {
			const void* data = nullptr;
			ssize_t size = 0;
			if (message->FindData(name, type, 0, &data, &size) != B_OK)
				continue;
			if (live->HasData(name, type))
				live->ReplaceData(name, type, 0, data, size);
			else
				AddValue(live, name, type, data, size);
			fChanged = true;
		}
		theSettings->Unlock();
	}
	if (fChanged)
		ButtonEnable(true);
	// Without a copy there is nothing to refresh; the next Show takes one from the store.
	if (fClone != nullptr) {
		CloneMessage();
		FillShownPage();
	}
}

void PrefWindow::CloneMessage()
{
	DeleteCloneMessage();
	if (theSettings != nullptr)
		fClone = theSettings->MakeCopy();
	// An empty message stands in when there is no store or no copy could be had, so fClone is not
	// null on return.
	if (fClone == nullptr)
		fClone = new BMessage;
}

void PrefWindow::DeleteCloneMessage()
{
	delete fClone;
	fClone = nullptr;
	fChanged = false;
}

void PrefWindow::ButtonEnable(bool flags)
{
	if (fContent == nullptr)
		return;
	// Starts at 適用, so キャンセル stays usable whatever the flag.
	for (int32 i = kApplyIndex; i <= kOKIndex; i++) {
		if (auto* button = dynamic_cast<BButton*>(fContent->ChildAt(i)))
			button->SetEnabled(flags);
	}
}
