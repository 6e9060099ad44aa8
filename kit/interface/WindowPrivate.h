#pragma once
// Kit-internal window details shared by the window's source files.

#include <SupportDefs.h>
#include "Window.h"

// A window flag no program passes: the window shows an open menu (the host
// makes it an override-redirect pop-up that never takes the focus).
inline constexpr uint32 kMenuWindowFlag = 0x80000000u;

// The calls the kit's views, menus and hosts make on a window; programs
// cannot reach them.
class BWindow::Private {
public:
	static void Invalidate(BWindow* window, BRect windowRect) { window->_Invalidate(windowRect); }
	static void SurfaceTouched(BWindow* window, BRect windowRect)
	{
		window->_SurfaceTouched(windowRect);
	}
	static void SetFocus(BWindow* window, BView* view) { window->_SetFocus(view); }
	static void ViewRemoved(BWindow* window, BView* view) { window->_ViewRemoved(view); }
	static void DefaultKeyDown(BWindow* window, const char* bytes, int32 numBytes)
	{
		window->_DefaultKeyDown(bytes, numBytes);
	}
	static void StartDrag(BWindow* window, BMessage* message, BRect dragRectInWindow, BView* source,
		BHandler* replyTo)
	{
		window->_StartDrag(message, dragRectInWindow, source, replyTo);
	}
	static void SetMouseMask(BWindow* window, BView* view, uint32 mask)
	{
		window->_SetMouseMask(view, mask);
	}
	static void GetMouse(const BWindow* window, BPoint* windowPoint, uint32* buttons)
	{
		window->_GetMouse(windowPoint, buttons);
	}
	static WindowSurface* Surface(const BWindow* window) { return window->_Surface(); }
	static const std::shared_ptr<HostPeer>& Peer(const BWindow* window) { return window->_Peer(); }
	static ViewPainter* UpdatePainter(const BWindow* window) { return window->_UpdatePainter(); }
	static BView* UpdatingView(const BWindow* window) { return window->_UpdatingView(); }
	static void SetUpdatingView(BWindow* window, BView* view) { window->_SetUpdatingView(view); }
	static void SetCursorFor(BWindow* window, BView* view) { window->_SetCursorFor(view); }
	static void AddMenuSession(BWindow* window, const std::shared_ptr<MenuSession>& session)
	{
		window->_AddMenuSession(session);
	}
};
