#pragma once
// JumpWindow: the jump dialog ("Jump"). It takes a response number and
// hands it to the application as kMSG_JUMP; a number that is not positive
// is not sent, and the text is selected for a new try.
//
// Lifecycle: as the find dialog's. Show() may be called from any thread;
// the rest runs on the dialog's own window thread.

#include "Dialog.h"

class JumpWindow : public Dialog {
public:
	JumpWindow();

	// Selects and focuses the old text, so that typing replaces it, then
	// shows the window.
	void Show() override;
	void MessageReceived(BMessage* message) override;

	// The decimal number text starts with (leading spaces and a sign
	// allowed, reading stops at the first other character; no digits give
	// 0), kept within the int32 range.
	static int32 ReadNumber(const char* text);

private:
	void Jump();
	void SelectInput();
};
