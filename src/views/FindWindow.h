#pragma once
// FindWindow: the find dialog ("Find"). It takes a search text and the
// pane to search in (the thread text, the thread list or the board list)
// and hands them to the application as kMSG_FIND. The text and the chosen
// pane stay for the next showing.
//
// Lifecycle: the application makes it on first use and shows the same one
// on every later request; it hides itself after a find and lives until
// the application quits. Everything runs on its own window thread.

#include "Dialog.h"

class BTextControl;

class FindWindow : public Dialog {
public:
	FindWindow();

	void MessageReceived(BMessage* message) override;
	// Sends the search when the field holds text; an empty field keeps the
	// dialog shown.
	void DoFind();

	int32 FindTarget() const { return fFindTarget; }

private:
	// 0 thread text, 1 thread list, 2 board list (a find_target).
	int32 fFindTarget = 0;
};
