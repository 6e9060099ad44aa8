#pragma once
// PrefWindow: the preferences window ("Zozo設定"), three pages above
// キャンセル, 適用 and OK. It never edits the settings store while the user
// works: it records every change in a working copy of the whole store, and
// only 適用 or OK write the copy back (posting the changed fields to the
// application as one kUPDATEPREFS).
//
// Lifecycle: the application makes it on first use; キャンセル and OK hide
// it, and every showing takes a fresh working copy and fills the pages
// again. It closes only when the application quits, and stores no
// position. Everything but Show runs on its own window thread; every use
// of the store holds the store's lock for that use only.

#include "Dialog.h"
#include <Messenger.h>

class BMenuField;
class BRadioButton;
class BTabView;
class BTextControl;

class PrefWindow : public Dialog {
public:
	PrefWindow();
	~PrefWindow() override;

	// A fresh working copy, the pages filled from it, then shown.
	void Show() override;
	void MessageReceived(BMessage* message) override;
	// A quit request that arrives as a message hides the window; one made
	// directly (the application quitting) closes it.
	bool QuitRequested() override;

	// Fill one control from the working copy's string under the key value.
	void SetMarkeMenuField(BMenuField* target, const char* value);
	void SetRadioButton(BRadioButton* target, const char* value);
	void SetTextField(BTextControl* target, const char* value);

	// Records the change a control reports (kCONTROL_CHANGED).
	void ModifiedMessage(BMessage* message);
	// キャンセル, 適用 or OK, told apart by "source" (kOKBUTTON).
	void DispatchButton(BMessage* message);
	// Merges a kUPDATEPREFS into the store.
	void UpdateMessage(BMessage* message);
	// A new kUPDATEPREFS holding every value of src that dst does not hold
	// under the same name, type and index with the same bytes.
	static BMessage* DiffMessage(BMessage* src, BMessage* dst);
	void CloneMessage();
	void DeleteCloneMessage();
	void ButtonEnable(bool flags);

	// Where kUPDATEPREFS goes: the application unless set (tests listen).
	void SetUpdateTarget(const BMessenger& target) { fUpdateTarget = target; }

	BMessage* Clone() const { return fClone; }
	bool IsChanged() const { return fChanged; }
	BTabView* TabView() const { return fTabView; }

private:
	void FillShownPage();

	bool fChanged = false;
	BMessage* fClone = nullptr;
	BTabView* fTabView = nullptr;
	BView* fContent = nullptr;
	BMessenger fUpdateTarget;
};
