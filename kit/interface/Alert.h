#pragma once
// BAlert: a modal window with a text and one to three buttons, laid out
// left to right in the order given; the last one is the default (Enter).
// Go() shows it and blocks only its caller until a button is pressed,
// answers that button's index and deletes the alert. It runs on its own
// window thread and needs neither the caller's thread nor its lock, so it
// may be called from a window thread, a worker holding a window's lock, or
// the application thread. The caller's window keeps its last frame.

#include "Window.h"

#include <string>

class BButton;
class BInvoker;

enum alert_type {
	B_EMPTY_ALERT = 0,
	B_INFO_ALERT,
	B_IDEA_ALERT,
	B_WARNING_ALERT,
	B_STOP_ALERT,
};

class BAlert : public BWindow {
public:
	BAlert(const char* title, const char* text, const char* button0, const char* button1 = nullptr,
		const char* button2 = nullptr, button_width width = B_WIDTH_AS_USUAL,
		alert_type type = B_INFO_ALERT);
	~BAlert() override;

	int32 Go();
	// Asynchronous: the invoker's message gets "which" (int32) and is sent.
	status_t Go(BInvoker* invoker);

	void MessageReceived(BMessage* message) override;
	void DispatchMessage(BMessage* message, BHandler* handler) override;
	bool QuitRequested() override;

	void SetShortcut(int32 index, char key);
	char Shortcut(int32 index) const;
	BButton* ButtonAt(int32 index) const;
	int32 CountButtons() const { return fButtonCount; }
	const char* Text() const { return fText.c_str(); }
	alert_type Type() const { return fType; }

	enum : uint32 { kButtonPressed = 0x5F414C42 }; // '_ALB'

private:
	struct Waiter;
	void Finish(int32 index);

	std::string fText;
	alert_type fType;
	BButton* fButtons[3] = {nullptr, nullptr, nullptr};
	char fKeys[3] = {0, 0, 0};
	int32 fButtonCount = 0;
	Waiter* fWaiter = nullptr;
	BInvoker* fInvoker = nullptr;
	bool fDone = false;
};
