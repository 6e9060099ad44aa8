// BView: the tree, geometry, visibility, focus and the input hooks.
// Drawing lives in ViewDrawing.cpp.

#include "View.h"

#include "WindowPrivate.h"

#include <AppDefs.h>
#include <Message.h>
#include "PictureRecorder.h"
#include "ScrollBar.h"
#include "ViewPainter.h"
#include "Window.h"

#include <algorithm>
#include <cstring>

// Keeps a tree of views in which each parent owns its children and each frame is in the parent's
// coordinates. Attaching and detaching walk the tree, set the window pointer and call the hooks in
// a fixed order. Changes of geometry, scrolling and visibility end in Invalidate, which clips the
// area to what is visible and hands it to the window; _DrawTree later paints the dirty part,
// parents before children. Hooks may change the tree, so walks that call them go over a copy of
// the child list. Without a window, most requests to the window do nothing.
BView::BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags)
	: BHandler(name), fFrame(frame), fResizingMode(resizingMode), fFlags(flags),
	  fViewColor(make_color(255, 255, 255))
{
	State state{make_color(0, 0, 0), make_color(255, 255, 255), B_OP_COPY, B_PIXEL_ALPHA,
		B_ALPHA_OVERLAY, 1.0f, B_BUTT_CAP, B_MITER_JOIN, BPoint(0, 0), BFont()};
	// CurrentState reads the last entry, so the stack needs this base state from the start.
	fStates.push_back(state);
}

BView::~BView()
{
	// Leaves the parent or window first, which detaches the whole subtree. The derived part is
	// already destroyed here, so this view's own hooks run as the empty ones of BView.
	if (fParent != nullptr)
		fParent->RemoveChild(this);
	else if (fWindow != nullptr)
		_Detach();
	std::vector<BView*> children;
	// The list is emptied and each fParent cleared before the delete, so that a child's destructor
	// does not call RemoveChild on a list being walked.
	children.swap(fChildren);
	for (BView* child : children) {
		child->fParent = nullptr;
		child->SetNextHandler(nullptr);
		delete child;
	}
	// The bars hold this view as their target and may outlive it.
	if (fHorizontalBar != nullptr)
		fHorizontalBar->SetTarget(nullptr);
	if (fVerticalBar != nullptr)
		fVerticalBar->SetTarget(nullptr);
}

// #pragma mark - hooks

void BView::AttachedToWindow()
{}
// Called once the whole added subtree has its window, for children before their parents. Code that
// needs its descendants attached belongs here and not in AttachedToWindow.
void BView::AllAttached()
{}
void BView::DetachedFromWindow()
{}
// Called after the descendants are detached, while this view still has its window.
void BView::AllDetached()
{}
void BView::Draw(BRect)
{}
// Needs both B_WILL_DRAW and B_DRAW_ON_CHILDREN to be called.
void BView::DrawAfterChildren(BRect)
{}
void BView::MouseDown(BPoint)
{}
void BView::MouseUp(BPoint)
{}
void BView::MouseMoved(BPoint, uint32, const BMessage*)
{}
void BView::KeyUp(const char*, int32)
{}
void BView::Pulse()
{}
void BView::FrameMoved(BPoint)
{}
void BView::FrameResized(float, float)
{}
void BView::WindowActivated(bool)
{}

// An unhandled key climbs from parent to parent, and the topmost view hands it to the window's
// default handling.
void BView::KeyDown(const char* bytes, int32 numBytes)
{
	if (fParent != nullptr)
		fParent->KeyDown(bytes, numBytes);
	else if (fWindow != nullptr)
		BWindow::Private::DefaultKeyDown(fWindow, bytes, numBytes);
}

void BView::MakeFocus(bool focus)
{
	if (fWindow == nullptr)
		return;
	if (focus) {
		// Asking again for a focus already held does nothing, and a view can give up just its own
		// focus, not that of another view.
		if (fWindow->CurrentFocus() != this)
			BWindow::Private::SetFocus(fWindow, this);
	} else if (fWindow->CurrentFocus() == this) {
		BWindow::Private::SetFocus(fWindow, nullptr);
	}
}

bool BView::IsFocus() const
{
	return fWindow != nullptr && fWindow->CurrentFocus() == this;
}

void BView::MessageReceived(BMessage* message)
{
	if (message->what == B_MOUSE_WHEEL_CHANGED) {
		bool handled = false;
		float dx = message->GetFloat("be:wheel_delta_x", 0);
		float dy = message->GetFloat("be:wheel_delta_y", 0);
		auto wheel = [&](BScrollBar* bar, float delta) {
			if (bar == nullptr || delta == 0)
				return;
			float small, big;
			bar->GetSteps(&small, &big);
			// One unit of wheel movement is three small steps: with a small step of 10, a delta of
			// 1 adds 30 to the value.
			bar->SetValue(bar->Value() + delta * small * 3);
			handled = true;
		};
		wheel(fVerticalBar, dy);
		wheel(fHorizontalBar, dx);
		// With no bar to move, the message goes to the base class, which passes it to the next
		// handler, the parent. The wheel over a plain child therefore scrolls the view around it.
		if (handled)
			return;
	}
	BHandler::MessageReceived(message);
}

// #pragma mark - tree

void BView::AddChild(BView* child, BView* before)
{
	// A view that already has a parent or window is ignored, not moved; remove it from there
	// first.
	if (child == nullptr || child->fParent != nullptr || child->fWindow != nullptr || child == this)
		return;
	// If before is null or not a child here, find gives the end and the child is appended.
	auto position = std::find(fChildren.begin(), fChildren.end(), before);
	fChildren.insert(position, child);
	child->fParent = this;
	child->SetNextHandler(this);
	if (fWindow != nullptr) {
		// Attaching the whole subtree comes first, then AllAttached, so that those hooks find
		// every view in place.
		child->_Attach(fWindow);
		struct Local {
			static void AllAttached(BView* view)
			{
				for (BView* c : view->fChildren)
					AllAttached(c);
				view->AllAttached();
			}
		};
		Local::AllAttached(child);
		child->Invalidate();
	}
}

// Takes the child out without deleting it: the caller owns it from then on. False means it was not
// a child of this view.
bool BView::RemoveChild(BView* child)
{
	if (child == nullptr || child->fParent != this)
		return false;
	if (fWindow != nullptr) {
		// Must come before _Detach, since a view without a window invalidates nothing and the
		// child would stay on screen.
		child->Invalidate();
		child->_Detach();
	}
	fChildren.erase(std::find(fChildren.begin(), fChildren.end(), child));
	child->fParent = nullptr;
	child->SetNextHandler(nullptr);
	return true;
}

bool BView::RemoveSelf()
{
	return fParent != nullptr && fParent->RemoveChild(this);
}

BView* BView::ChildAt(int32 index) const
{
	if (index < 0 || size_t(index) >= fChildren.size())
		return nullptr;
	return fChildren[size_t(index)];
}

BView* BView::NextSibling() const
{
	if (fParent == nullptr)
		return nullptr;
	auto& siblings = fParent->fChildren;
	auto it = std::find(siblings.begin(), siblings.end(), this);
	return (it == siblings.end() || ++it == siblings.end()) ? nullptr : *it;
}

BView* BView::PreviousSibling() const
{
	if (fParent == nullptr)
		return nullptr;
	auto& siblings = fParent->fChildren;
	auto it = std::find(siblings.begin(), siblings.end(), this);
	return (it == siblings.begin() || it == siblings.end()) ? nullptr : *(it - 1);
}

// Searches depth first, starting with this view, so the first match in tree order wins when names
// repeat.
BView* BView::FindView(const char* name) const
{
	if (name == nullptr)
		return nullptr;
	if (std::strcmp(Name(), name) == 0)
		return const_cast<BView*>(this);
	for (BView* child : fChildren) {
		if (BView* found = child->FindView(name))
			return found;
	}
	return nullptr;
}

void BView::_Attach(BWindow* window)
{
	// The window is set and the handler added before the hook, which may use both. The next
	// handler is set after AddHandler so that the link to the parent is the one that stays.
	fWindow = window;
	window->AddHandler(this);
	SetNextHandler(fParent != nullptr ? static_cast<BHandler*>(fParent) : window);
	AttachedToWindow();
	// Children added inside AttachedToWindow are attached already.
	std::vector<BView*> children = fChildren;
	for (BView* child : children) {
		// The hook may also have removed or moved a child of the copied list, so its parent is
		// checked again.
		if (child->fWindow == nullptr && child->fParent == this)
			child->_Attach(window);
	}
}

void BView::_Detach()
{
	if (fWindow == nullptr)
		return;
	// DetachedFromWindow runs from the parent down and AllDetached from the children up. Both
	// still see the window, which is cleared last because the calls before it need it.
	DetachedFromWindow();
	std::vector<BView*> children = fChildren;
	for (BView* child : children)
		child->_Detach();
	AllDetached();
	BWindow::Private::ViewRemoved(fWindow, this);
	fWindow->RemoveHandler(this);
	SetNextHandler(fParent);
	fWindow = nullptr;
}

// #pragma mark - geometry

BRect BView::Bounds() const
{
	// The visible part in the view's own coordinates: the scroll position is its left top corner.
	// A frame of 10, 10, 109, 59 scrolled to 0, 20 has the bounds 0, 20, 99, 69.
	return BRect(fScroll.x, fScroll.y, fScroll.x + fFrame.Width(), fScroll.y + fFrame.Height());
}

void BView::_FrameChanged(BRect oldFrame)
{
	if (fWindow == nullptr || fParent == nullptr) {
		if (fWindow != nullptr)
			Invalidate();
		return;
	}
	// Both areas lie in the parent's coordinates: the old one uncovers what was behind the view,
	// the new one shows it in its place. A view without a parent redraws itself instead.
	fParent->Invalidate(oldFrame);
	fParent->Invalidate(fFrame);
}

void BView::MoveTo(BPoint where)
{
	if (where == fFrame.LeftTop())
		return;
	BRect old = fFrame;
	fFrame.OffsetTo(where);
	_FrameChanged(old);
	// The frame is already updated when the hook runs, and the hook is called just for attached
	// views that asked for frame events.
	if (fWindow != nullptr && (fFlags & B_FRAME_EVENTS))
		FrameMoved(where);
}

void BView::MoveBy(float dx, float dy)
{
	MoveTo(fFrame.LeftTop() + BPoint(dx, dy));
}

void BView::ResizeTo(float width, float height)
{
	float dw = width - fFrame.Width();
	float dh = height - fFrame.Height();
	if (dw == 0 && dh == 0)
		return;
	BRect old = fFrame;
	fFrame.right = fFrame.left + width;
	fFrame.bottom = fFrame.top + height;
	std::vector<BView*> children = fChildren;
	// Children follow before this view's own FrameResized, so the hook finds them in their new
	// places.
	for (BView* child : children)
		child->_ParentResized(dw, dh);
	_FrameChanged(old);
	if (fWindow != nullptr && (fFlags & B_FRAME_EVENTS))
		FrameResized(width, height);
}

void BView::ResizeBy(float dx, float dy)
{
	ResizeTo(fFrame.Width() + dx, fFrame.Height() + dy);
}

// The low four bits of the mode say how to follow horizontally, the next four vertically; other
// values keep the left or top edge. If the parent grows by 20 in width, B_FOLLOW_RIGHT shifts by
// 20, B_FOLLOW_LEFT_RIGHT widens by 20 and B_FOLLOW_H_CENTER shifts by 10.
void BView::_ParentResized(float dw, float dh)
{
	BRect frame = fFrame;
	switch (fResizingMode & 0x0F) {
	case B_FOLLOW_RIGHT:
		frame.OffsetBy(dw, 0);
		break;
	case B_FOLLOW_LEFT_RIGHT:
		frame.right += dw;
		break;
	case B_FOLLOW_H_CENTER:
		frame.OffsetBy(dw / 2, 0);
		break;
	default:
		break;
	}
	switch (fResizingMode & 0xF0) {
	case B_FOLLOW_BOTTOM:
		frame.OffsetBy(0, dh);
		break;
	case B_FOLLOW_TOP_BOTTOM:
		frame.bottom += dh;
		break;
	case B_FOLLOW_V_CENTER:
		frame.OffsetBy(0, dh / 2);
		break;
	default:
		break;
	}
	// Goes through MoveTo and ResizeTo, so that redrawing, hooks and the children's own following
	// happen as for a direct call.
	if (frame.LeftTop() != fFrame.LeftTop())
		MoveTo(frame.LeftTop());
	if (frame.Width() != fFrame.Width() || frame.Height() != fFrame.Height())
		ResizeTo(frame.Width(), frame.Height());
}

void BView::ScrollTo(BPoint where)
{
	// Also ends the exchange with a scroll bar that answers with the position already set. The
	// position is not limited to a range here; callers such as HandleReadingKey clamp it
	// themselves.
	if (where == fScroll)
		return;
	fScroll = where;
	Invalidate();
	if (fHorizontalBar != nullptr)
		fHorizontalBar->_TargetScrolled(where.x);
	if (fVerticalBar != nullptr)
		fVerticalBar->_TargetScrolled(where.y);
}

void BView::ScrollBy(float dx, float dy)
{
	ScrollTo(BPoint(fScroll.x + dx, fScroll.y + dy));
}

void BView::GetPreferredSize(float* width, float* height)
{
	if (width != nullptr)
		*width = fFrame.Width();
	if (height != nullptr)
		*height = fFrame.Height();
}

void BView::ResizeToPreferred()
{
	float width, height;
	GetPreferredSize(&width, &height);
	ResizeTo(width, height);
}

void BView::SetFlags(uint32 flags)
{
	fFlags = flags;
}

// #pragma mark - conversions

BPoint BView::ConvertToParent(BPoint point) const
{
	// With the frame at 10, 10 and a scroll of 0, 20, the point 5, 25 becomes 15, 15 in the
	// parent.
	return point - fScroll + fFrame.LeftTop();
}

void BView::ConvertToParent(BPoint* point) const
{
	*point = ConvertToParent(*point);
}

BRect BView::ConvertToParent(BRect rect) const
{
	return BRect(ConvertToParent(rect.LeftTop()), ConvertToParent(rect.RightBottom()));
}

BPoint BView::ConvertFromParent(BPoint point) const
{
	return point - fFrame.LeftTop() + fScroll;
}

void BView::ConvertFromParent(BPoint* point) const
{
	*point = ConvertFromParent(*point);
}

BRect BView::ConvertFromParent(BRect rect) const
{
	return BRect(ConvertFromParent(rect.LeftTop()), ConvertFromParent(rect.RightBottom()));
}

BPoint BView::ConvertToWindow(BPoint point) const
{
	for (const BView* view = this; view != nullptr; view = view->fParent)
		point = view->ConvertToParent(point);
	return point;
}

BRect BView::ConvertToWindow(BRect rect) const
{
	return BRect(ConvertToWindow(rect.LeftTop()), ConvertToWindow(rect.RightBottom()));
}

BPoint BView::ConvertFromWindow(BPoint point) const
{
	// The way to the window is a pure shift, so subtracting where the local origin lands reverses
	// it. With that origin at 10, -10, the window point 15, 15 is 5, 25 here.
	return point - ConvertToWindow(BPoint(0, 0));
}

BPoint BView::ConvertToScreen(BPoint point) const
{
	BPoint p = ConvertToWindow(point);
	// Without a window the point stays in the coordinates of the topmost view's frame.
	return fWindow != nullptr ? fWindow->ConvertToScreen(p) : p;
}

void BView::ConvertToScreen(BPoint* point) const
{
	*point = ConvertToScreen(*point);
}

BRect BView::ConvertToScreen(BRect rect) const
{
	return BRect(ConvertToScreen(rect.LeftTop()), ConvertToScreen(rect.RightBottom()));
}

BPoint BView::ConvertFromScreen(BPoint point) const
{
	if (fWindow != nullptr)
		point = fWindow->ConvertFromScreen(point);
	return ConvertFromWindow(point);
}

void BView::ConvertFromScreen(BPoint* point) const
{
	*point = ConvertFromScreen(*point);
}

BRect BView::ConvertFromScreen(BRect rect) const
{
	return BRect(ConvertFromScreen(rect.LeftTop()), ConvertFromScreen(rect.RightBottom()));
}

// The view's area in the window, cut by each ancestor's. A hidden view or ancestor gives the empty
// default rect, and the intersection with it is not valid, which is how Invalidate and _DrawTree
// notice.
BRect BView::VisibleWindowRect() const
{
	if (fWindow == nullptr || fHidden > 0)
		return BRect();
	BRect rect = ConvertToWindow(Bounds());
	if (fParent != nullptr)
		rect = rect & fParent->VisibleWindowRect();
	return rect;
}

// #pragma mark - visibility

void BView::Show()
{
	// Hide calls are counted: two need two Show calls. An extra Show is ignored, so the count
	// cannot go below zero.
	if (fHidden == 0)
		return;
	if (--fHidden == 0)
		Invalidate();
}

void BView::Hide()
{
	if (fHidden++ == 0 && fWindow != nullptr) {
		// The count is already raised, so VisibleWindowRect and with it Invalidate would find
		// nothing to redraw. The area is worked out here and clipped by the parent alone.
		BRect area = ConvertToWindow(Bounds());
		if (fParent != nullptr)
			area = area & fParent->VisibleWindowRect();
		BWindow::Private::Invalidate(fWindow, area);
	}
}

bool BView::IsHidden() const
{
	for (const BView* view = this; view != nullptr; view = view->fParent) {
		if (view->fHidden > 0)
			return true;
	}
	return false;
}

bool BView::IsHidden(const BView* lookingFrom) const
{
	// Stops before lookingFrom, whose own hiding and that of its ancestors does not count. With
	// null it walks to the top, like the version without an argument.
	for (const BView* view = this; view != nullptr && view != lookingFrom; view = view->fParent) {
		if (view->fHidden > 0)
			return true;
	}
	return false;
}

void BView::SetViewColor(rgb_color color)
{
	if (color == fViewColor)
		return;
	fViewColor = color;
	Invalidate();
}

// #pragma mark - updates

void BView::Invalidate()
{
	Invalidate(Bounds());
}

void BView::Invalidate(BRect rect)
{
	if (fWindow == nullptr || !rect.IsValid())
		return;
	BRect area = ConvertToWindow(rect) & VisibleWindowRect();
	if (area.IsValid())
		BWindow::Private::Invalidate(fWindow, area);
}

// The dirty rect is in window coordinates and goes unchanged to each child, which clips it to its
// own visible area.
void BView::_DrawTree(ViewPainter& painter, BRect dirty)
{
	if (fHidden > 0)
		return;
	BRect visible = VisibleWindowRect() & dirty;
	if (!visible.IsValid())
		return;
	BPoint leftTop = ConvertFromWindow(visible.LeftTop());
	// The visible part in local coordinates, which is what Draw receives.
	BRect update(leftTop.x, leftTop.y, leftTop.x + visible.Width(), leftTop.y + visible.Height());
	bool willDraw = (fFlags & B_WILL_DRAW) != 0;
	if (fViewColor != B_TRANSPARENT_COLOR || willDraw) {
		if (painter.Begin(this)) {
			BWindow::Private::SetUpdatingView(fWindow, this);
			if (fViewColor != B_TRANSPARENT_COLOR) {
				// The state is pushed so that the background's colour and drawing mode do not
				// reach Draw.
				PushState();
				SetHighColor(fViewColor);
				SetDrawingMode(B_OP_COPY);
				FillRect(update);
				PopState();
			}
			if (willDraw)
				Draw(update);
			BWindow::Private::SetUpdatingView(fWindow, nullptr);
		}
		// End is called even when Begin refused, so the two calls stay paired.
		painter.End();
	}
	std::vector<BView*> children = fChildren;
	for (BView* child : children)
		child->_DrawTree(painter, dirty);
	// A second pass over the same area, now on top of what the children drew.
	if (willDraw && (fFlags & B_DRAW_ON_CHILDREN)) {
		if (painter.Begin(this)) {
			BWindow::Private::SetUpdatingView(fWindow, this);
			DrawAfterChildren(update);
			BWindow::Private::SetUpdatingView(fWindow, nullptr);
		}
		painter.End();
	}
}

BView* BView::_ViewAt(BPoint pointInParent)
{
	if (fHidden > 0 || !fFrame.Contains(pointInParent))
		return nullptr;
	BPoint local = ConvertFromParent(pointInParent);
	// Children are tried from last to first, since later ones are drawn above earlier ones. The
	// deepest view under the point wins; a point outside this frame does not reach the children.
	for (auto it = fChildren.rbegin(); it != fChildren.rend(); ++it) {
		if (BView* found = (*it)->_ViewAt(local))
			return found;
	}
	return this;
}

bool BView::_IsNavigationTarget() const
{
	return (fFlags & B_NAVIGABLE) != 0;
}

void BView::_CollectNavigable(std::vector<BView*>& out)
{
	// A hidden view leaves out its whole subtree. The rest are listed parents first, then children
	// in their order.
	if (fHidden > 0)
		return;
	if (_IsNavigationTarget())
		out.push_back(this);
	for (BView* child : fChildren)
		child->_CollectNavigable(out);
}

// Unlike the navigable views, hidden ones are collected too.
void BView::_CollectPulse(std::vector<BView*>& out)
{
	if (fFlags & B_PULSE_NEEDED)
		out.push_back(this);
	for (BView* child : fChildren)
		child->_CollectPulse(out);
}

void BView::_ForEach(void (*fn)(BView*, void*), void* data)
{
	// The children are copied after the call, so those fn adds here are visited as well. The view
	// must still exist when fn returns.
	fn(this, data);
	std::vector<BView*> children = fChildren;
	for (BView* child : children)
		child->_ForEach(fn, data);
}

const BView::State& BView::CurrentState() const
{
	return fStates.back();
}

BView::State& BView::CurrentState()
{
	return fStates.back();
}

// #pragma mark - input

void BView::GetMouse(BPoint* location, uint32* buttons, bool)
{
	BPoint windowPoint;
	uint32 pressed = 0;
	if (fWindow != nullptr)
		BWindow::Private::GetMouse(fWindow, &windowPoint, &pressed);
	if (location != nullptr)
		*location = ConvertFromWindow(windowPoint);
	if (buttons != nullptr)
		*buttons = pressed;
}

status_t BView::SetMouseEventMask(uint32 mask, uint32)
{
	fEventMask = mask;
	if (fWindow != nullptr)
		BWindow::Private::SetMouseMask(fWindow, this, mask);
	return B_OK;
}

void BView::DragMessage(BMessage* message, BRect dragRect, BHandler* replyTo)
{
	if (message == nullptr || fWindow == nullptr)
		return;
	// Without a handler for replies, they come to this view.
	BWindow::Private::StartDrag(
		fWindow, message, ConvertToWindow(dragRect), this, replyTo ? replyTo : this);
}

void BView::DragMessage(BMessage* message, BBitmap*, BPoint, BHandler* replyTo)
{
	DragMessage(message, Bounds(), replyTo);
}

void BView::SetViewCursor(const BCursor* cursor, bool)
{
	// Just the pointer is kept, so the cursor must live as long as the view uses it. If the
	// pointer is over this view the change shows at once, without waiting for a move.
	fCursor = cursor;
	if (fWindow != nullptr && fWindow->LastMouseMovedView() == this)
		BWindow::Private::SetCursorFor(fWindow, this);
}

BScrollBar* BView::ScrollBar(orientation posture) const
{
	return posture == B_VERTICAL ? fVerticalBar : fHorizontalBar;
}

void BView::_SetScrollBar(BScrollBar* bar, orientation posture)
{
	if (posture == B_VERTICAL)
		fVerticalBar = bar;
	else
		fHorizontalBar = bar;
}
