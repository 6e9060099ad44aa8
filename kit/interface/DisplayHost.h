#pragma once
// The display host seam: the only place where the interface kit meets a
// display. One host is chosen at start (ChooseAtStartup) by the chooser the
// program links from kit/host: zkit_headless picks the headless host when a
// test asks for it (ZZ_HOST=headless in the environment, or
// HeadlessHost::Install() before the BApplication is made); zkit_gtk adds
// the GTK host when a display is available. Every virtual has a harmless default, so a
// host implements only what it needs.
//
// Threading: the window side calls these from window threads (usually with
// the window locked) or from the thread that constructs or shows a window.
// A host must not call back into a window synchronously: it answers by
// posting messages to the window's messenger (HostPeer::Messenger) and
// reads pixels only from the peer's front surface.

#include "InterfaceDefs.h"
#include <Point.h>
#include <Rect.h>

#include <memory>
#include <string>

class BApplication;
class BMessage;
class BWindow;
class HostPeer;

class DisplayHost {
public:
	virtual ~DisplayHost();

	virtual const char* Name() const { return "none"; }

	// A window was made (its peer carries look, feel, flags, title, frame).
	virtual void WindowCreated(const std::shared_ptr<HostPeer>&) {}
	// The window is being destroyed; the host lets go of its peer.
	virtual void WindowDestroyed(const std::shared_ptr<HostPeer>&) {}
	// Show or hide. window is locked by the caller and valid for the call.
	// While a menu window (HostPeer::IsMenu) is shown, the topmost one takes
	// all pointer and key input.
	virtual void ShowWindow(BWindow*, const std::shared_ptr<HostPeer>&, bool) {}
	virtual void ActivateWindow(const std::shared_ptr<HostPeer>&) {}
	virtual void SetTitle(const std::shared_ptr<HostPeer>&, const char*) {}
	// The content area in screen coordinates.
	virtual void SetFrame(const std::shared_ptr<HostPeer>&, BRect) {}
	virtual void SetSizeLimits(const std::shared_ptr<HostPeer>&, float, float, float, float) {}
	// The front surface changed in that window rectangle.
	virtual void FrameReady(const std::shared_ptr<HostPeer>&, BRect) {}
	// A BCursor kind (Cursor.h).
	virtual void SetCursor(const std::shared_ptr<HostPeer>&, int32) {}
	// Where the input method should put its candidate window.
	virtual void SetInputMethodArea(const std::shared_ptr<HostPeer>&, BRect) {}
	virtual BRect ScreenFrame() const { return BRect(0, 0, 1279, 799); }
	// The frame of the screen (monitor) that holds a point; the nearest one
	// when none does.
	virtual BRect ScreenFrameAt(BPoint) const { return ScreenFrame(); }
	// The token of our topmost shown window under a screen point, or -1.
	virtual int32 WindowTokenAt(BPoint screenPoint) const;
	virtual void Beep() {}
	// A view of the window started dragging drag (replies go to the
	// handler of those tokens); a host with other programs' windows may
	// carry it out of ours. DragEnded: the kit dropped it or let it go.
	virtual void DragStarted(const std::shared_ptr<HostPeer>&, const BMessage&, int32, int32) {}
	virtual void DragEnded(const std::shared_ptr<HostPeer>&) {}
	// Called once, right after the host was chosen, on the thread that
	// constructs the BApplication.
	virtual void Started(BApplication*) {}

	// The chosen host; a do-nothing host until one is chosen.
	static DisplayHost* Current();
	// Chooses a host explicitly (tests). Call before BApplication exists.
	static void Select(DisplayHost* host);
	// The startup hook: picks a host when none was selected, through the
	// chooser of highest rank. A chooser that finds no host it can open
	// prints why on stderr and ends the process with exit code 1, and so
	// does a program linked without any.
	static void ChooseAtStartup(BApplication* app);

	// Host libraries register their chooser before main; the one of
	// highest rank is asked (the GTK chooser also knows the headless host).
	typedef DisplayHost* (*Chooser)(BApplication* app);
	static void SetChooser(Chooser chooser, int rank);
};
