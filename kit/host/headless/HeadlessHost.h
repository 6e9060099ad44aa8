#pragma once
// HeadlessHost: the display host without a display, for tests. Surfaces
// stay in memory; the test API below finds windows and views, injects
// pointer and key input at view coordinates exactly as the GTK host would
// post it, answers alerts, drives the virtual clock for pulses, waits until
// every looper is idle and writes any window to a PNG file.
//
// Select it with Install() before the BApplication is made, or with
// ZZ_HOST=headless in the environment. The virtual clock is on unless
// ZZ_HEADLESS_CLOCK=real (or Install(false)).
//
// Input injected while a menu is open goes to the topmost menu window,
// like a pointer grab; while a button is held it goes to the window that
// got the press. Every injection call returns once the input is posted;
// WaitIdle() then lets it be handled.

#include <GraphicsDefs.h>
#include <Point.h>
#include <Rect.h>

#include <functional>
#include <string>
#include <vector>

class BAlert;
class BMessage;
class BView;
class BWindow;

class HeadlessHost {
public:
	static void Install(bool virtualClock = true);
	static bool IsInstalled();

	// Windows.
	static std::vector<BWindow*> Windows(); // shown, topmost first
	static BWindow* FindWindow(const char* title, bigtime_t timeout = 5000000);
	static BWindow* ActiveWindow();
	// The topmost open menu window, waiting up to timeout for one.
	static BWindow* OpenMenuWindow(bigtime_t timeout = 5000000);
	// The title of the topmost open menu window (the menu's name), or ""
	// when none is open; safe while that window may be closing.
	static std::string OpenMenuTitle();
	// Looks a view up with the window locked.
	static BView* FindView(BWindow* window, const char* name);

	// Pointer input at view coordinates (the view's window is locked to
	// convert). buttons: B_PRIMARY_MOUSE_BUTTON etc.
	static void MouseMove(BView* view, BPoint where);
	static void MouseDown(BView* view, BPoint where, int32 buttons = 1);
	static void MouseUp(BView* view, BPoint where);
	static void Click(BView* view, BPoint where, int32 buttons = 1);
	static void Wheel(BView* view, float dx, float dy);
	// The same at screen coordinates, routed like real input.
	static void MouseMoveAt(BPoint screen);
	static void MouseDownAt(BPoint screen, int32 buttons = 1);
	static void MouseUpAt(BPoint screen);
	static void ClickAt(BPoint screen, int32 buttons = 1);
	static void PointerLeft(BWindow* window);

	// Drops a message (files from the desktop: B_SIMPLE_DATA with "refs")
	// on a view, as a drop from outside the program arrives.
	static void DropMessage(BView* view, BPoint where, const BMessage& message);

	// Keys to the window that has the input (the open menu, else the
	// active window, else window). bytes is UTF-8; modifiers as in
	// InterfaceDefs.h (B_COMMAND_KEY for Ctrl).
	static void KeyDown(const char* bytes, uint32 modifiers = 0, BWindow* window = nullptr);
	// A function key (B_F1_KEY ... B_F12_KEY) as the GTK host posts it.
	static void FunctionKey(int32 key, uint32 modifiers = 0, BWindow* window = nullptr);
	// One B_KEY_DOWN per character, as an input method commits text.
	static void TypeText(const char* utf8, BWindow* window = nullptr);
	static void Preedit(const char* utf8, BWindow* window = nullptr);
	static void Activate(BWindow* window);

	// Alerts: each alert shown takes the next queued answer (a click on
	// that button); without one it stays open until the test clicks.
	static void AnswerNextAlert(int32 buttonIndex);
	static std::vector<std::string> AlertTexts();
	static void ClearAlertTexts();
	static BAlert* WaitForAlert(bigtime_t timeout = 5000000);

	// Time and idleness.
	static void AdvanceClock(bigtime_t by);
	static bool WaitIdle(bigtime_t timeout = 10000000);

	// Every argument handed to the desktop's opener (web addresses, folders),
	// in order. With the default opener nothing is started: the host only
	// records; a test that set its own opener (BRoster::SetOpener) also
	// gets it run.
	static std::vector<std::string> Launched();
	static void ClearLaunched();

	// The pointer shape (a BCursorID) the kit last gave the window.
	static int32 CursorOf(BWindow* window);

	// Pixels of the window's front surface (what a display would show).
	static rgb_color PixelAt(BWindow* window, BPoint windowPoint);
	static status_t WritePNG(BWindow* window, const char* path);
	// Called on a window's thread, the window locked, each time the window
	// has published a frame (what it drew is on its front surface); one
	// observer at a time, an empty function removes it. For benchmarks
	// that time up to a drawn screen.
	static void ObserveFrames(std::function<void(BWindow*)> observer);
};
