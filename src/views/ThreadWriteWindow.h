#pragma once
// ThreadWriteWindow: the post window, where a reply to the shown thread is
// written and sent to the board's posting script. The application keeps at
// most one: it is made on the first request to write, hidden (not
// destroyed) after each post or cancel, and destroyed only when the user
// closes it. Each kMEG_WRITE_BUTTON names the thread to post to and sets
// the title; the typed texts and the server's cookie stay as they are.
//
// Threading: everything here runs on the window's own thread, the post
// included: it blocks this window (and only this one) from the request
// until its last alert is dismissed. ShowWhenFree is for the application's
// thread.

#include <Window.h>
#include "WriteProtocol.h"

class BTextControl;
class BTextView;

class ThreadWriteWindow
	: public BWindow
	, private WriteNotifier {
public:
	ThreadWriteWindow();

	void MessageReceived(BMessage* message) override;
	// Tab in the body moves the focus to the 書き込む button instead of
	// inserting a tab.
	void DispatchMessage(BMessage* message, BHandler* handler) override;
	bool QuitRequested() override;
	void FrameResized(float width, float height) override;

	// Shows the window without waiting for its lock, which a post in
	// progress holds: once the thread runs, the window shows itself when
	// it gets to the request (after the post and the thread message).
	void ShowWhenFree();
	// What ShowWhenFree posts; a messenger may send it to a running window.
	enum : uint32 { kSHOW_WHEN_FREE = 0x5F575357 }; // '_WSW'

	BTextView* TextView() const { return fTextView; }
	// The thread posted to, and the cookie the server gave us.
	const char* CurrentHost() const { return fProtocol.CurrentHost().String(); }
	const char* CurrentDat() const { return fProtocol.CurrentDat().String(); }
	const char* Cookie() const { return fProtocol.Cookie().String(); }

private:
	void SetThread(BMessage* message);
	void Post();

	// WriteNotifier.
	void ShowAlert(const char* text) override;
	void PostAccepted() override;

	BTextView* fTextView = nullptr;
	BTextControl* fNameControl = nullptr;
	BTextControl* fMailControl = nullptr;
	// The thread, the cookie and, during a post, the captured texts.
	WriteProtocol fProtocol;
	// Only the application's thread reads or sets it.
	bool fStarted = false;
};
