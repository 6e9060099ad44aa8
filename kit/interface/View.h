#pragma once
// BView: a rectangle in a window's view tree that draws itself and gets
// input. Frame() is in the parent's coordinates; Bounds() is in the view's
// own, and its left-top is the scroll offset. Children keep the order of
// AddChild; later children lie above earlier ones.
//
// Threading: a view belongs to its window's thread. Other threads touch it
// only with the window locked (LockLooper). Drawing happens on the window
// thread: inside Draw during an update, or directly from any hook; either
// way it lands in the window's back surface and reaches the screen when
// the current dispatch ends.
//
// Views draw only through the methods below; the implementation behind
// them is Cairo and Pango (ViewDrawing.cpp).

#include <AppDefs.h>
#include <Handler.h>
#include "Font.h"
#include "InterfaceDefs.h"
#include <Point.h>
#include <Rect.h>

#include <memory>
#include <vector>

class BBitmap;
struct GlyphPiece;
class BCursor;
class BMessage;
class BPicture;
class BScrollBar;
class BWindow;
class BString;
class ViewPainter;
class PictureRecorder;
class ViewCanvas;

// Resizing modes: one horizontal and one vertical rule. The left/top rule
// is the default (B_FOLLOW_NONE).
enum : uint32 {
	B_FOLLOW_NONE = 0,
	B_FOLLOW_LEFT = 0x0001,
	B_FOLLOW_RIGHT = 0x0002,
	B_FOLLOW_LEFT_RIGHT = 0x0003,
	B_FOLLOW_H_CENTER = 0x0004,
	B_FOLLOW_TOP = 0x0010,
	B_FOLLOW_BOTTOM = 0x0020,
	B_FOLLOW_TOP_BOTTOM = 0x0030,
	B_FOLLOW_V_CENTER = 0x0040,
	B_FOLLOW_ALL_SIDES = 0x0033,
	B_FOLLOW_ALL = 0x0033,
};

// View flags.
enum : uint32 {
	B_FULL_UPDATE_ON_RESIZE = 0x80000000u,
	B_WILL_DRAW = 0x20000000u,
	B_PULSE_NEEDED = 0x10000000u,
	B_NAVIGABLE_JUMP = 0x08000000u,
	B_FRAME_EVENTS = 0x04000000u,
	B_NAVIGABLE = 0x02000000u,
	B_SUBPIXEL_PRECISE = 0x01000000u,
	B_DRAW_ON_CHILDREN = 0x00800000u,
	B_INPUT_METHOD_AWARE = 0x00400000u,
};

// Transit codes of MouseMoved.
enum : uint32 {
	B_ENTERED_VIEW = 0,
	B_INSIDE_VIEW,
	B_EXITED_VIEW,
	B_OUTSIDE_VIEW,
};

// SetMouseEventMask.
enum : uint32 {
	B_POINTER_EVENTS = 0x1,
	B_KEYBOARD_EVENTS = 0x2,
	B_LOCK_WINDOW_FOCUS = 0x1,
	B_SUSPEND_VIEW_FOCUS = 0x2,
	B_NO_POINTER_HISTORY = 0x4,
};

class BView : public BHandler {
public:
	BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags);
	// Deletes the children (detaching them first when attached).
	~BView() override;

	// Hooks.
	virtual void AttachedToWindow();
	virtual void AllAttached();
	virtual void DetachedFromWindow();
	virtual void AllDetached();
	virtual void Draw(BRect updateRect);
	virtual void DrawAfterChildren(BRect updateRect);
	virtual void MouseDown(BPoint where);
	virtual void MouseUp(BPoint where);
	virtual void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage);
	// The default moves Tab navigation and the default button up the tree
	// to the window; every other key goes to the parent.
	virtual void KeyDown(const char* bytes, int32 numBytes);
	virtual void KeyUp(const char* bytes, int32 numBytes);
	virtual void Pulse();
	virtual void FrameMoved(BPoint newPosition);
	virtual void FrameResized(float newWidth, float newHeight);
	virtual void WindowActivated(bool active);
	virtual void MakeFocus(bool focus = true);
	// Handles B_MOUSE_WHEEL_CHANGED by moving the view's scroll bars; the
	// rest goes to the next handler (the parent view, then the window).
	void MessageReceived(BMessage* message) override;

	// Tree.
	void AddChild(BView* child, BView* before = nullptr);
	bool RemoveChild(BView* child);
	bool RemoveSelf();
	int32 CountChildren() const { return int32(fChildren.size()); }
	BView* ChildAt(int32 index) const;
	BView* NextSibling() const;
	BView* PreviousSibling() const;
	BView* Parent() const { return fParent; }
	BWindow* Window() const { return fWindow; }
	// Depth-first, a view before its children; this view included.
	BView* FindView(const char* name) const;

	// Geometry.
	BRect Frame() const { return fFrame; }
	BRect Bounds() const;
	void MoveTo(BPoint where);
	void MoveTo(float x, float y) { MoveTo(BPoint(x, y)); }
	void MoveBy(float dx, float dy);
	void ResizeTo(float width, float height);
	void ResizeBy(float dx, float dy);
	virtual void ScrollTo(BPoint where);
	void ScrollTo(float x, float y) { ScrollTo(BPoint(x, y)); }
	void ScrollBy(float dx, float dy);
	virtual void GetPreferredSize(float* width, float* height);
	virtual void ResizeToPreferred();
	uint32 ResizingMode() const { return fResizingMode; }
	void SetResizingMode(uint32 mode) { fResizingMode = mode; }
	uint32 Flags() const { return fFlags; }
	void SetFlags(uint32 flags);

	void ConvertToParent(BPoint* point) const;
	BPoint ConvertToParent(BPoint point) const;
	BRect ConvertToParent(BRect rect) const;
	void ConvertFromParent(BPoint* point) const;
	BPoint ConvertFromParent(BPoint point) const;
	BRect ConvertFromParent(BRect rect) const;
	void ConvertToScreen(BPoint* point) const;
	BPoint ConvertToScreen(BPoint point) const;
	BRect ConvertToScreen(BRect rect) const;
	void ConvertFromScreen(BPoint* point) const;
	BPoint ConvertFromScreen(BPoint point) const;
	BRect ConvertFromScreen(BRect rect) const;
	// Kit-internal: window coordinates (the top view's).
	BPoint ConvertToWindow(BPoint point) const;
	BRect ConvertToWindow(BRect rect) const;
	BPoint ConvertFromWindow(BPoint point) const;
	// The part of the view that can be seen, in window coordinates (clipped
	// by every ancestor); invalid when hidden or detached.
	BRect VisibleWindowRect() const;

	// Visibility (counted, as views nest).
	virtual void Show();
	virtual void Hide();
	bool IsHidden() const;
	bool IsHidden(const BView* lookingFrom) const;

	// Colours and state.
	void SetViewColor(rgb_color color);
	void SetViewColor(uint8 r, uint8 g, uint8 b, uint8 a = 255)
	{
		SetViewColor(make_color(r, g, b, a));
	}
	rgb_color ViewColor() const { return fViewColor; }
	void SetHighColor(rgb_color color);
	void SetHighColor(uint8 r, uint8 g, uint8 b, uint8 a = 255)
	{
		SetHighColor(make_color(r, g, b, a));
	}
	rgb_color HighColor() const;
	void SetLowColor(rgb_color color);
	void SetLowColor(uint8 r, uint8 g, uint8 b, uint8 a = 255)
	{
		SetLowColor(make_color(r, g, b, a));
	}
	rgb_color LowColor() const;
	void SetDrawingMode(drawing_mode mode);
	drawing_mode DrawingMode() const;
	void SetBlendingMode(source_alpha srcAlpha, alpha_function alphaFunc);
	void SetPenSize(float size);
	float PenSize() const;
	void SetLineMode(cap_mode lineCap, join_mode lineJoin, float miterLimit = 10);
	void SetFont(const BFont* font, uint32 mask = B_FONT_ALL);
	void GetFont(BFont* font) const;
	void SetFontSize(float size);
	void GetFontHeight(font_height* height) const;
	float StringWidth(const char* string) const;
	float StringWidth(const char* string, int32 length) const;
	void TruncateString(BString* inOut, uint32 mode, float width) const;
	void MovePenTo(BPoint point);
	void MovePenTo(float x, float y) { MovePenTo(BPoint(x, y)); }
	void MovePenBy(float dx, float dy);
	BPoint PenLocation() const;
	void PushState();
	void PopState();

	// Drawing (view coordinates; pixel centres on integers, rects inclusive).
	void StrokeLine(BPoint to, pattern p = B_SOLID_HIGH);
	void StrokeLine(BPoint from, BPoint to, pattern p = B_SOLID_HIGH);
	void StrokeRect(BRect rect, pattern p = B_SOLID_HIGH);
	void FillRect(BRect rect, pattern p = B_SOLID_HIGH);
	void StrokeRoundRect(BRect rect, float xRadius, float yRadius, pattern p = B_SOLID_HIGH);
	void FillRoundRect(BRect rect, float xRadius, float yRadius, pattern p = B_SOLID_HIGH);
	void StrokeEllipse(BRect rect, pattern p = B_SOLID_HIGH);
	void FillEllipse(BRect rect, pattern p = B_SOLID_HIGH);
	void StrokeTriangle(BPoint a, BPoint b, BPoint c, pattern p = B_SOLID_HIGH);
	void FillTriangle(BPoint a, BPoint b, BPoint c, pattern p = B_SOLID_HIGH);
	void StrokeArc(BRect rect, float startAngle, float arcAngle, pattern p = B_SOLID_HIGH);
	// Draws at the pen location (the baseline's left end) and moves the pen
	// past the text.
	void DrawString(const char* string, int32 length = -1);
	void DrawString(const char* string, BPoint baseline);
	void DrawString(const char* string, int32 length, BPoint baseline);
	void DrawChar(char c, BPoint baseline);
	void DrawBitmap(const BBitmap* bitmap, BPoint where);
	void DrawBitmap(const BBitmap* bitmap);
	void DrawBitmap(const BBitmap* bitmap, BRect source, BRect destination);
	void DrawBitmap(const BBitmap* bitmap, BRect destination);
	void DrawBitmapAsync(const BBitmap* bitmap, BPoint where) { DrawBitmap(bitmap, where); }
	void DrawPicture(const BPicture* picture, BPoint where = B_ORIGIN);
	// Kit-internal: one text run with an underline (input method pre-edit).
	void DrawUnderline(BPoint from, float width);
	// Kit-internal: glyphs a text layout already placed (see GlyphRun.h),
	// showing length bytes of text; the pen moves as DrawString would move
	// it, to xEnd.
	void DrawGlyphs(const GlyphPiece* pieces, int32 count, BPoint origin, const char* text,
		int32 length, BPoint baseline, float xEnd);

	// Pictures: while recording, drawing calls are stored instead of drawn.
	void BeginPicture(BPicture* picture);
	BPicture* EndPicture();
	bool IsRecordingPicture() const { return fRecorder != nullptr; }

	// Updates.
	void Invalidate();
	void Invalidate(BRect rect);
	void Sync() const {}
	void Flush() const {}

	// Input.
	bool IsFocus() const;
	void GetMouse(BPoint* location, uint32* buttons, bool checkMessageQueue = true);
	status_t SetMouseEventMask(uint32 mask, uint32 options = 0);
	uint32 EventMask() const { return fEventMask; }
	void DragMessage(BMessage* message, BRect dragRect, BHandler* replyTo = nullptr);
	void DragMessage(BMessage* message, BBitmap* image, BPoint offset, BHandler* replyTo = nullptr);
	void SetViewCursor(const BCursor* cursor, bool sync = true);
	const BCursor* ViewCursor() const { return fCursor; }
	BScrollBar* ScrollBar(orientation posture) const;

	// The drawing state that PushState saves.
	struct State {
		rgb_color high;
		rgb_color low;
		drawing_mode mode;
		source_alpha srcAlpha;
		alpha_function alphaFunc;
		float penSize;
		cap_mode cap;
		join_mode join;
		BPoint pen;
		BFont font;
	};

protected:
	// Whether Tab stops here; subclasses narrow it.
	virtual bool _IsNavigationTarget() const;

private:
	friend class BWindow;
	friend class BScrollBar;
	friend class ViewPainter;
	friend class ViewCanvas;

	// Where drawing goes: the picture being recorded, else the window.
	ViewCanvas& Canvas() const;
	const State& CurrentState() const;
	State& CurrentState();
	void _SetWindowRecursive(BWindow* window);

	// Kit-internal: for the window and the scroll bars.
	void _SetScrollBar(BScrollBar* bar, orientation posture);
	void _Attach(BWindow* window);
	void _Detach();
	void _ParentResized(float dw, float dh);
	void _DrawTree(ViewPainter& painter, BRect dirtyInWindow);
	BView* _ViewAt(BPoint pointInParent);
	void _CollectNavigable(std::vector<BView*>& out);
	void _CollectPulse(std::vector<BView*>& out);
	void _ForEach(void (*fn)(BView*, void*), void* data);
	void _FrameChanged(BRect oldFrame);

	BRect fFrame;
	BPoint fScroll;
	uint32 fResizingMode;
	uint32 fFlags;
	BView* fParent = nullptr;
	BWindow* fWindow = nullptr;
	std::vector<BView*> fChildren;
	rgb_color fViewColor;
	std::vector<State> fStates;
	int32 fHidden = 0;
	uint32 fEventMask = 0;
	const BCursor* fCursor = nullptr;
	BScrollBar* fHorizontalBar = nullptr;
	BScrollBar* fVerticalBar = nullptr;
	std::unique_ptr<PictureRecorder> fRecorder;
};
