#pragma once
// BWindow: a looper that owns a view tree and a double-buffered ARGB
// surface. The window thread draws into the back surface without any host
// lock; when a dispatch ends the damaged part is copied to the front
// surface under a small mutex and the host is asked to repaint, so a
// window whose thread is blocked still shows its last frame.
//
// Lifecycle: construct (registers with be_app and the host), the first
// Show() starts the thread, Quit() destroys the views with the window
// locked and deletes the window. Lock() from any thread is legal and
// answers false once the window is gone.
//
// Input from the host arrives as kit-internal messages that pass through
// DispatchMessage once as they are, and once more as the platform event
// (B_MOUSE_DOWN, B_KEY_DOWN, ...) with its target resolved: the view under
// the pointer (or the one holding the press), the focus view for keys, the
// view under the drop point for drops. Overrides of DispatchMessage see
// every message and call the base for what they do not consume.

#include <Looper.h>
#include "ClickCounter.h"
#include "DragSession.h"
#include "InterfaceDefs.h"
#include <Rect.h>
#include "ShortcutTable.h"

#include <memory>
#include <vector>

class BButton;
class BMenuBar;
class BMenuItem;
class BView;
class HostPeer;
class MenuSession;
class ViewPainter;
class WindowSurface;

enum window_type {
	B_UNTYPED_WINDOW = 0,
	B_TITLED_WINDOW = 1,
	B_MODAL_WINDOW = 3,
	B_DOCUMENT_WINDOW = 11,
	B_BORDERED_WINDOW = 20,
	B_FLOATING_WINDOW = 21,
};

enum window_look {
	B_BORDERED_WINDOW_LOOK = 20,
	B_NO_BORDER_WINDOW_LOOK = 19,
	B_TITLED_WINDOW_LOOK = 1,
	B_DOCUMENT_WINDOW_LOOK = 11,
	B_MODAL_WINDOW_LOOK = 3,
	B_FLOATING_WINDOW_LOOK = 7,
};

enum window_feel {
	B_NORMAL_WINDOW_FEEL = 0,
	B_MODAL_SUBSET_WINDOW_FEEL = 2,
	B_MODAL_APP_WINDOW_FEEL = 1,
	B_MODAL_ALL_WINDOW_FEEL = 3,
	B_FLOATING_SUBSET_WINDOW_FEEL = 5,
	B_FLOATING_APP_WINDOW_FEEL = 4,
	B_FLOATING_ALL_WINDOW_FEEL = 6,
};

enum : uint32 {
	B_NOT_MOVABLE = 0x00000001,
	B_NOT_RESIZABLE = 0x00000002,
	B_NOT_H_RESIZABLE = 0x00000004,
	B_NOT_V_RESIZABLE = 0x00000008,
	B_WILL_ACCEPT_FIRST_CLICK = 0x00000010,
	B_NOT_CLOSABLE = 0x00000020,
	B_NOT_ZOOMABLE = 0x00000040,
	B_AVOID_FRONT = 0x00000080,
	B_NO_WORKSPACE_ACTIVATION = 0x00000100,
	B_OUTLINE_RESIZE = 0x00001000,
	B_AVOID_FOCUS = 0x00002000,
	B_NOT_MINIMIZABLE = 0x00004000,
	B_NOT_ANCHORED_ON_ACTIVATE = 0x00020000,
	B_ASYNCHRONOUS_CONTROLS = 0x00080000,
	B_QUIT_ON_WINDOW_CLOSE = 0x00100000,
};

class BWindow : public BLooper {
public:
	BWindow(BRect frame, const char* title, window_type type, uint32 flags,
		uint32 workspace = B_CURRENT_WORKSPACE);
	BWindow(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
		uint32 workspace = B_CURRENT_WORKSPACE);
	~BWindow() override;

	// Looper.
	void DispatchMessage(BMessage* message, BHandler* handler) override;
	void MessageReceived(BMessage* message) override;
	void Quit() override;
	void Close() { Quit(); }
	bool QuitRequested() override;
	thread_id Run() override;

	// Hooks.
	virtual void FrameMoved(BPoint newPosition);
	virtual void FrameResized(float newWidth, float newHeight);
	virtual void WindowActivated(bool active);
	virtual void MenusBeginning();
	virtual void MenusEnded();
	virtual void ScreenChanged(BRect screenSize, color_space depth);
	virtual void Zoom();

	// Showing. Both are idempotent: Show() on a shown window activates it.
	// The first Show() starts the thread.
	virtual void Show();
	virtual void Hide();
	bool IsHidden() const;
	void Activate(bool active = true);
	bool IsActive() const;
	void Minimize(bool minimize);

	// Frame and title. Frame() is the content area in screen coordinates.
	BRect Frame() const;
	BRect Bounds() const;
	void MoveTo(BPoint where);
	void MoveTo(float x, float y) { MoveTo(BPoint(x, y)); }
	void MoveBy(float dx, float dy);
	void ResizeTo(float width, float height);
	void ResizeBy(float dx, float dy);
	void SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight);
	void GetSizeLimits(float* minWidth, float* maxWidth, float* minHeight, float* maxHeight) const;
	void SetTitle(const char* title);
	const char* Title() const;
	window_look Look() const { return fLook; }
	window_feel Feel() const { return fFeel; }
	uint32 Flags() const { return fFlags; }
	void SetFlags(uint32 flags) { fFlags = flags; }
	window_type Type() const { return fType; }
	bool IsModal() const;
	bool IsFloating() const;

	// Views.
	void AddChild(BView* child, BView* before = nullptr);
	bool RemoveChild(BView* child);
	int32 CountChildren() const;
	BView* ChildAt(int32 index) const;
	// Depth-first pre-order: a parent is found before its children.
	BView* FindView(const char* name) const;
	BView* FindView(BPoint point) const;
	BView* CurrentFocus() const { return fFocus; }
	BView* LastMouseMovedView() const { return fEnteredView; }
	BMenuBar* KeyMenuBar() const { return fKeyMenuBar; }
	void SetKeyMenuBar(BMenuBar* bar) { fKeyMenuBar = bar; }

	// Keyboard.
	void SetDefaultButton(BButton* button);
	BButton* DefaultButton() const { return fDefaultButton; }
	// Tab navigation over B_NAVIGABLE views in tree order.
	void NavigateFocus(bool forward);
	void AddShortcut(uint32 key, uint32 modifiers, BMessage* message, BHandler* target = nullptr);
	void RemoveShortcut(uint32 key, uint32 modifiers);
	bool HasShortcut(uint32 key, uint32 modifiers);

	// Pulses go to every view with B_PULSE_NEEDED, also while inactive.
	void SetPulseRate(bigtime_t rate);
	bigtime_t PulseRate() const { return fPulseRate; }

	// Updates.
	void UpdateIfNeeded();
	bool NeedsUpdate() const;
	void DisableUpdates() { fUpdatesDisabled++; }
	void EnableUpdates();
	BPoint ConvertToScreen(BPoint windowPoint) const;
	BRect ConvertToScreen(BRect windowRect) const;
	BPoint ConvertFromScreen(BPoint screenPoint) const;
	BRect ConvertFromScreen(BRect screenRect) const;

	// The kit's own access to the window (WindowPrivate.h).
	class Private;
	// Kit-internal messages.
	enum : uint32 {
		kHostInput = 0x5F48494E, // '_HIN': raw input from the host
		kDrop = 0x5F44524F, // '_DRO': a drop from a drag
		kUpdate = 0x5F555044, // '_UPD': redraw what is damaged
		kScaleChanged = 0x5F53434C, // '_SCL': the host's scale factor
		kMenusEnded = 0x5F4D4E44, // '_MND'
		kCursorChanged = 0x5F435552, // '_CUR': the application's cursor
	};

protected:
	void DispatchFinished() override;

private:
	friend class Private;

	// Kit-internal, through Private.
	BView* _TopView() const { return fTopView; }
	void _Invalidate(BRect windowRect);
	void _SurfaceTouched(BRect windowRect);
	void _SetFocus(BView* view);
	void _ViewRemoved(BView* view);
	void _DefaultKeyDown(const char* bytes, int32 numBytes);
	void _StartDrag(BMessage* message, BRect dragRectInWindow, BView* source, BHandler* replyTo);
	void _SetMouseMask(BView* view, uint32 mask);
	void _GetMouse(BPoint* windowPoint, uint32* buttons) const;
	WindowSurface* _Surface() const { return fSurface.get(); }
	const std::shared_ptr<HostPeer>& _Peer() const { return fPeer; }
	ViewPainter* _UpdatePainter() const { return fUpdatePainter; }
	BView* _UpdatingView() const { return fUpdatingView; }
	void _SetUpdatingView(BView* view) { fUpdatingView = view; }
	bool _InUpdate() const { return fUpdatePainter != nullptr; }
	void _SetCursorFor(BView* view);
	// Invokes a menu item found by its shortcut; false when none matched.
	bool _HandleShortcut(uint32 key, uint32 modifiers);
	// A run of menus whose items this window owns (on its thread). Quit()
	// and the destructor abort every such run first, so no menu window
	// draws items while the views are destroyed.
	void _AddMenuSession(const std::shared_ptr<MenuSession>& session);
	void _CloseMenus();

	void Init(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
		window_type type);
	void HandleHostInput(BMessage* message);
	void HandleMouse(BMessage* message, uint32 what);
	void HandleKey(BMessage* message, uint32 what);
	void HandleDrop(BMessage* message);
	void DeliverToView(BMessage* message, BView* view);
	void SendMouseMoved(BView* view, BPoint windowPoint, uint32 transit);
	void DoUpdate();
	void FlushSurface();
	void ResizeContent(float width, float height, bool fromHost);
	void SetActive(bool active);
	void DoPulse();
	void StartPulse();
	void PublishFrame();

	std::string fTitle;
	window_type fType = B_UNTYPED_WINDOW;
	window_look fLook = B_TITLED_WINDOW_LOOK;
	window_feel fFeel = B_NORMAL_WINDOW_FEEL;
	uint32 fFlags = 0;
	BRect fFrame;
	float fMinWidth = 0, fMaxWidth = 32768, fMinHeight = 0, fMaxHeight = 32768;
	BView* fTopView = nullptr;
	BView* fFocus = nullptr;
	BView* fEnteredView = nullptr;
	BView* fTrackingView = nullptr;
	BView* fMaskView = nullptr;
	BView* fUpdatingView = nullptr;
	BButton* fDefaultButton = nullptr;
	BMenuBar* fKeyMenuBar = nullptr;
	bool fHidden = true;
	bool fShownOnce = false;
	bool fActive = false;
	bool fUpdateQueued = false;
	int32 fUpdatesDisabled = 0;
	// Areas to redraw, window coordinates, apart from each other: a status
	// line and a list row changed together do not redraw all between them.
	std::vector<BRect> fDirty;
	BRect fTouched; // drawn outside an update, to flush
	ViewPainter* fUpdatePainter = nullptr;
	std::unique_ptr<WindowSurface> fSurface;
	std::shared_ptr<HostPeer> fPeer;
	bigtime_t fPulseRate = 500000;
	class BMessageRunner* fPulseRunner = nullptr;
	// Pointer state, in window coordinates.
	BPoint fMouse;
	uint32 fButtons = 0;
	ClickCounter fClicks;
	DragSession fDrag;
	ShortcutTable fShortcuts;
	std::vector<std::weak_ptr<MenuSession>> fMenuSessions;
};
