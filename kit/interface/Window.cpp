// BWindow: construction, showing, frame, the view tree, updates and
// pulses. Input routing is in WindowInput.cpp.

#include "Window.h"

#include <AppDefs.h>
#include <Application.h>
#include "Button.h"
#include "DisplayHost.h"
#include "FontContext.h"
#include "HostPeer.h"
#include "MenuBar.h"
#include "MenuSession.h"
#include <MessageRunner.h>
#include "View.h"
#include "ViewPainter.h"
#include "WindowPrivate.h"
#include "WindowSurface.h"

#include <algorithm>
#include <cmath>

namespace {

void LookAndFeelFor(window_type type, window_look* look, window_feel* feel)
{
	*feel = B_NORMAL_WINDOW_FEEL;
	switch (type) {
	case B_DOCUMENT_WINDOW:
		*look = B_DOCUMENT_WINDOW_LOOK;
		break;
	case B_MODAL_WINDOW:
		*look = B_MODAL_WINDOW_LOOK;
		*feel = B_MODAL_APP_WINDOW_FEEL;
		break;
	case B_FLOATING_WINDOW:
		*look = B_FLOATING_WINDOW_LOOK;
		*feel = B_FLOATING_APP_WINDOW_FEEL;
		break;
	case B_BORDERED_WINDOW:
		*look = B_BORDERED_WINDOW_LOOK;
		break;
	default:
		*look = B_TITLED_WINDOW_LOOK;
		break;
	}
}

int32 PixelSize(float extent)
{
	return int32(std::floor(extent)) + 1;
}

} // namespace

BWindow::BWindow(BRect frame, const char* title, window_type type, uint32 flags, uint32)
	: BLooper(title)
{
	window_look look;
	window_feel feel;
	LookAndFeelFor(type, &look, &feel);
	Init(frame, title, look, feel, flags, type);
}

BWindow::BWindow(
	BRect frame, const char* title, window_look look, window_feel feel, uint32 flags, uint32)
	: BLooper(title)
{
	Init(frame, title, look, feel, flags, B_UNTYPED_WINDOW);
}

void BWindow::Init(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
	window_type type)
{
	fTitle = title ? title : "";
	fType = type;
	fLook = look;
	fFeel = feel;
	fFlags = flags;
	fFrame = frame;
	fTopView = new BView(Bounds(), "", B_FOLLOW_ALL, B_WILL_DRAW);
	fTopView->_Attach(this);
	fSurface =
		std::make_unique<WindowSurface>(PixelSize(frame.Width()), PixelSize(frame.Height()), 1);
	fPeer = std::make_shared<HostPeer>(BMessenger(this), Token(), int32(look), int32(feel), flags,
		fTitle.c_str(), frame, (flags & kMenuWindowFlag) != 0);
	HostPeer::Register(fPeer);
	DisplayHost::Current()->WindowCreated(fPeer);
	// Menu windows are the kit's own business: the application neither
	// lists nor asks them.
	if (be_app != nullptr && !(flags & kMenuWindowFlag))
		be_app->RegisterWindow(this, this);
	_Invalidate(Bounds());
}

BWindow::~BWindow()
{
	// For a window deleted without Quit(); a no-op after it.
	_CloseMenus();
	delete fPulseRunner;
	fPulseRunner = nullptr;
	fPeer->SetShown(false);
	DisplayHost::Current()->WindowDestroyed(fPeer);
	HostPeer::Unregister(fPeer.get());
	// View destructors run with the window locked (the loop keeps the lock
	// for the teardown) and may unlock and relock it.
	BView* top = fTopView;
	delete top;
	fTopView = nullptr;
	fFocus = fEnteredView = fTrackingView = fMaskView = nullptr;
	if (be_app != nullptr)
		be_app->UnregisterWindow(this);
}

thread_id BWindow::Run()
{
	return BLooper::Run();
}

void BWindow::Quit()
{
	// Before any destructor runs (a subclass's included): the open menus
	// show items this window owns.
	if (Lock()) {
		_CloseMenus();
		Unlock();
	}
	BLooper::Quit();
}

void BWindow::_AddMenuSession(const std::shared_ptr<MenuSession>& session)
{
	std::erase_if(fMenuSessions, [](const auto& weak) { return weak.expired(); });
	fMenuSessions.push_back(session);
}

void BWindow::_CloseMenus()
{
	std::vector<std::weak_ptr<MenuSession>> sessions;
	sessions.swap(fMenuSessions);
	for (const auto& weak : sessions) {
		if (std::shared_ptr<MenuSession> session = weak.lock())
			session->Abort();
	}
}

bool BWindow::QuitRequested()
{
	return true;
}

void BWindow::MessageReceived(BMessage* message)
{
	BLooper::MessageReceived(message);
}

// #pragma mark - hooks

void BWindow::FrameMoved(BPoint)
{}
void BWindow::FrameResized(float, float)
{}
void BWindow::WindowActivated(bool)
{}
void BWindow::MenusBeginning()
{}
void BWindow::MenusEnded()
{}
void BWindow::ScreenChanged(BRect, color_space)
{}
void BWindow::Zoom()
{}

// #pragma mark - showing

void BWindow::Show()
{
	if (!Lock())
		return;
	if (fHidden) {
		fHidden = false;
		if (!fShownOnce) {
			fShownOnce = true;
			thread_id thread = Run();
			// A thread that built this window and runs no looper of its own
			// (the program's start, a test) passes its fonts on: its views'
			// layouts keep their font map, and the window's thread does not
			// load the same fonts again. The window is locked: its thread
			// dispatches nothing before it has them.
			if (thread >= 0 && BLooper::LooperForThread(find_thread(nullptr)) == nullptr)
				FontContext::HandOver(thread);
		}
		_Invalidate(Bounds());
		fPeer->SetShown(true);
		DisplayHost::Current()->ShowWindow(this, fPeer, true);
		StartPulse();
	} else {
		Activate(true);
	}
	Unlock();
}

void BWindow::Hide()
{
	if (!Lock())
		return;
	if (!fHidden) {
		fHidden = true;
		fPeer->SetShown(false);
		DisplayHost::Current()->ShowWindow(this, fPeer, false);
	}
	Unlock();
}

bool BWindow::IsHidden() const
{
	return fHidden;
}

void BWindow::Activate(bool active)
{
	if (active && !fHidden) {
		fPeer->RaiseToTop();
		DisplayHost::Current()->ActivateWindow(fPeer);
	}
}

bool BWindow::IsActive() const
{
	return fActive;
}

void BWindow::Minimize(bool minimize)
{
	if (minimize)
		Hide();
	else
		Show();
}

bool BWindow::IsModal() const
{
	return fFeel == B_MODAL_APP_WINDOW_FEEL || fFeel == B_MODAL_SUBSET_WINDOW_FEEL
		|| fFeel == B_MODAL_ALL_WINDOW_FEEL;
}

bool BWindow::IsFloating() const
{
	return fFeel == B_FLOATING_APP_WINDOW_FEEL || fFeel == B_FLOATING_SUBSET_WINDOW_FEEL
		|| fFeel == B_FLOATING_ALL_WINDOW_FEEL;
}

void BWindow::SetActive(bool active)
{
	if (active == fActive)
		return;
	fActive = active;
	WindowActivated(active);
	struct Local {
		static void Tell(BView* view, void* data)
		{
			view->WindowActivated(*static_cast<bool*>(data));
		}
	};
	fTopView->_ForEach(&Local::Tell, &active);
}

// #pragma mark - frame

BRect BWindow::Frame() const
{
	return fFrame;
}

BRect BWindow::Bounds() const
{
	return BRect(0, 0, fFrame.Width(), fFrame.Height());
}

void BWindow::MoveTo(BPoint where)
{
	fFrame.OffsetTo(where);
	fPeer->SetFrame(fFrame);
	DisplayHost::Current()->SetFrame(fPeer, fFrame);
}

void BWindow::MoveBy(float dx, float dy)
{
	MoveTo(fFrame.LeftTop() + BPoint(dx, dy));
}

void BWindow::ResizeTo(float width, float height)
{
	width = std::clamp(width, fMinWidth, std::max(fMinWidth, fMaxWidth));
	height = std::clamp(height, fMinHeight, std::max(fMinHeight, fMaxHeight));
	ResizeContent(width, height, false);
}

void BWindow::ResizeBy(float dx, float dy)
{
	ResizeTo(fFrame.Width() + dx, fFrame.Height() + dy);
}

void BWindow::ResizeContent(float width, float height, bool fromHost)
{
	if (width == fFrame.Width() && height == fFrame.Height())
		return;
	fFrame.right = fFrame.left + width;
	fFrame.bottom = fFrame.top + height;
	fPeer->SetFrame(fFrame);
	fSurface->Resize(PixelSize(width), PixelSize(height), fSurface->Scale());
	fTopView->ResizeTo(width, height);
	_Invalidate(Bounds());
	if (!fromHost)
		DisplayHost::Current()->SetFrame(fPeer, fFrame);
	FrameResized(width, height);
}

void BWindow::SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight)
{
	fMinWidth = minWidth;
	fMaxWidth = maxWidth;
	fMinHeight = minHeight;
	fMaxHeight = maxHeight;
	DisplayHost::Current()->SetSizeLimits(fPeer, minWidth, maxWidth, minHeight, maxHeight);
	float width = std::clamp(fFrame.Width(), minWidth, std::max(minWidth, maxWidth));
	float height = std::clamp(fFrame.Height(), minHeight, std::max(minHeight, maxHeight));
	if (width != fFrame.Width() || height != fFrame.Height())
		ResizeTo(width, height);
}

void BWindow::GetSizeLimits(
	float* minWidth, float* maxWidth, float* minHeight, float* maxHeight) const
{
	if (minWidth)
		*minWidth = fMinWidth;
	if (maxWidth)
		*maxWidth = fMaxWidth;
	if (minHeight)
		*minHeight = fMinHeight;
	if (maxHeight)
		*maxHeight = fMaxHeight;
}

void BWindow::SetTitle(const char* title)
{
	fTitle = title ? title : "";
	SetName(fTitle.c_str());
	fPeer->SetTitle(fTitle.c_str());
	DisplayHost::Current()->SetTitle(fPeer, fTitle.c_str());
}

const char* BWindow::Title() const
{
	return fTitle.c_str();
}

BPoint BWindow::ConvertToScreen(BPoint windowPoint) const
{
	return windowPoint + fFrame.LeftTop();
}

BRect BWindow::ConvertToScreen(BRect windowRect) const
{
	return windowRect.OffsetByCopy(fFrame.left, fFrame.top);
}

BPoint BWindow::ConvertFromScreen(BPoint screenPoint) const
{
	return screenPoint - fFrame.LeftTop();
}

BRect BWindow::ConvertFromScreen(BRect screenRect) const
{
	return screenRect.OffsetByCopy(-fFrame.left, -fFrame.top);
}

// #pragma mark - views

void BWindow::AddChild(BView* child, BView* before)
{
	fTopView->AddChild(child, before);
}

bool BWindow::RemoveChild(BView* child)
{
	return fTopView->RemoveChild(child);
}

int32 BWindow::CountChildren() const
{
	return fTopView->CountChildren();
}

BView* BWindow::ChildAt(int32 index) const
{
	return fTopView->ChildAt(index);
}

BView* BWindow::FindView(const char* name) const
{
	for (int32 i = 0; i < fTopView->CountChildren(); i++) {
		if (BView* found = fTopView->ChildAt(i)->FindView(name))
			return found;
	}
	return nullptr;
}

BView* BWindow::FindView(BPoint point) const
{
	return fTopView->_ViewAt(point);
}

void BWindow::_ViewRemoved(BView* view)
{
	if (fFocus == view)
		fFocus = nullptr;
	if (fEnteredView == view)
		fEnteredView = nullptr;
	if (fTrackingView == view)
		fTrackingView = nullptr;
	if (fMaskView == view)
		fMaskView = nullptr;
	if (static_cast<BView*>(fDefaultButton) == view)
		fDefaultButton = nullptr;
	if (static_cast<BView*>(fKeyMenuBar) == view)
		fKeyMenuBar = nullptr;
}

void BWindow::SetDefaultButton(BButton* button)
{
	if (button == fDefaultButton)
		return;
	BButton* old = fDefaultButton;
	fDefaultButton = button;
	if (old != nullptr)
		old->Invalidate();
	if (button != nullptr)
		button->Invalidate();
}

// #pragma mark - updates

namespace {

// More separate areas than this are drawn as one.
constexpr size_t kMaxDirtyAreas = 4;
// Float noise in a converted edge (29.00001) does not make a row more.
constexpr float kPixelSlack = 1.0f / 64;

// Two areas side by side whose union paints nothing more than the two (a
// row below a row).
bool Tiles(BRect a, BRect b)
{
	return (a.left == b.left && a.right == b.right) || (a.top == b.top && a.bottom == b.bottom);
}

// Adds area to the dirty ones, merged with every one it overlaps, and with
// every one it touches where that adds nothing to paint: a line of text and
// the scroll bar beside it stay apart instead of becoming the whole pane.
void AddDirty(std::vector<BRect>& dirty, BRect area)
{
	for (size_t k = 0; k < dirty.size();) {
		if (dirty[k].Intersects(area)
			|| (dirty[k].Intersects(area.InsetByCopy(-1, -1)) && Tiles(dirty[k], area))) {
			area = area | dirty[k];
			dirty.erase(dirty.begin() + ptrdiff_t(k));
			k = 0;
		} else
			k++;
	}
	if (dirty.size() >= kMaxDirtyAreas) {
		for (const BRect& other : dirty)
			area = area | other;
		dirty.clear();
	}
	dirty.push_back(area);
}

} // namespace

void BWindow::_Invalidate(BRect windowRect)
{
	// Whole pixels, rounded outwards: a view scrolled by a fraction maps
	// its bounds to a rectangle just short of its last row, and cutting
	// that would leave the row unpainted.
	BRect area(std::floor(windowRect.left), std::floor(windowRect.top),
		std::ceil(windowRect.right - kPixelSlack), std::ceil(windowRect.bottom - kPixelSlack));
	area = area & Bounds();
	if (!area.IsValid())
		return;
	AddDirty(fDirty, area);
	bool dispatchingHere = find_thread(nullptr) == Thread() && CurrentMessage() != nullptr;
	if (!dispatchingHere && !fUpdateQueued) {
		fUpdateQueued = true;
		PostMessage(kUpdate);
	}
}

void BWindow::_SurfaceTouched(BRect windowRect)
{
	fTouched = fTouched | windowRect;
	bool dispatchingHere = find_thread(nullptr) == Thread() && CurrentMessage() != nullptr;
	if (!dispatchingHere && !fUpdateQueued) {
		fUpdateQueued = true;
		PostMessage(kUpdate);
	}
}

bool BWindow::NeedsUpdate() const
{
	return !fDirty.empty();
}

void BWindow::EnableUpdates()
{
	if (fUpdatesDisabled > 0)
		fUpdatesDisabled--;
}

void BWindow::UpdateIfNeeded()
{
	if (find_thread(nullptr) != Thread() && Thread() >= 0)
		return;
	DoUpdate();
	FlushSurface();
}

void BWindow::DispatchFinished()
{
	if (fUpdatesDisabled > 0)
		return;
	DoUpdate();
	FlushSurface();
}

void BWindow::DoUpdate()
{
	std::vector<BRect> areas;
	areas.swap(fDirty);
	for (BRect dirty : areas) {
		dirty = dirty & Bounds();
		if (!dirty.IsValid())
			continue;
		ViewPainter painter(fSurface.get(), dirty);
		fUpdatePainter = &painter;
		fTopView->_DrawTree(painter, dirty);
		fUpdatePainter = nullptr;
		fUpdatingView = nullptr;
		fTouched = fTouched | dirty;
	}
}

void BWindow::FlushSurface()
{
	if (!fTouched.IsValid())
		return;
	BRect touched = fTouched;
	fTouched = BRect();
	fPeer->Publish(fSurface->Back(), touched, fSurface->Scale());
	DisplayHost::Current()->FrameReady(fPeer, touched);
}

// #pragma mark - pulses

void BWindow::SetPulseRate(bigtime_t rate)
{
	delete fPulseRunner;
	fPulseRunner = nullptr;
	fPulseRate = rate;
	if (!fHidden || fShownOnce)
		StartPulse();
}

void BWindow::StartPulse()
{
	if (fPulseRunner != nullptr || fPulseRate <= 0)
		return;
	BMessage pulse(B_PULSE);
	fPulseRunner = new BMessageRunner(BMessenger(this), &pulse, fPulseRate);
}

void BWindow::DoPulse()
{
	std::vector<BView*> views;
	fTopView->_CollectPulse(views);
	std::vector<int32> tokens;
	for (BView* view : views)
		tokens.push_back(view->Token());
	// A pulse may remove views: only those still attached here get one.
	for (size_t i = 0; i < views.size(); i++) {
		BHandler* handler = BHandler::ForToken(tokens[i]);
		if (handler == views[i] && views[i]->Window() == this)
			views[i]->Pulse();
	}
}
