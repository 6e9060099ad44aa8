#pragma once
// AppShell: what the application object needs from the window layer. The
// views library supplies the real one (main window, dialogs, alerts, the
// plain font); every hook has a harmless default so the application core
// runs headless and in tests without any window.
//
// All hooks are called on the application's thread, except Ask, which the
// thread list also calls on the main window's thread.

#include <Rect.h>
#include <SupportDefs.h>

class BLooper;
class BMessenger;

// Metrics of the plain system font that two settings defaults depend on.
struct PlainFontMetrics {
	float ascent = 10;
	float descent = 3;
	float leading = 0;
	float wideCharWidth = 12; // width of "あ"
};

class AppShell {
public:
	enum class Window { kMain, kFind, kJump, kPreferences, kWrite };

	virtual ~AppShell();

	// Creates the window, not yet shown; frame is used for the main window.
	// The answer is the window's looper (messages for it go there), or
	// nullptr when there is no such window.
	virtual BLooper* CreateWindow(Window which, BRect frame);
	// Shows a window CreateWindow made, reached through its messenger: a
	// window may close and be deleted on its own thread at any time, and
	// a new looper may then take its address.
	virtual void ShowWindow(const BMessenger& window, Window which);
	// A modal information alert; blocks until answered. Answers the index
	// of the chosen button, or -1 when no alert can be shown.
	virtual int32 Ask(const char* title, const char* text, const char* button0,
		const char* button1 = nullptr, const char* button2 = nullptr);
	virtual PlainFontMetrics PlainFont();
};
