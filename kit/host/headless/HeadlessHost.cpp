// The headless host's test API.

#include "HeadlessHost.h"

#include <WindowPrivate.h>

#include <Alert.h>
#include <AppDefs.h>
#include <Cursor.h>
#include <DisplayHost.h>
#include "HeadlessDisplay.h"
#include <HostPeer.h>
#include <InterfaceDefs.h>
#include <Looper.h>
#include <LooperControl.h>
#include <Message.h>
#include <MessageRunner.h>
#include <OS.h>
#include <View.h>
#include <Window.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The window's own thread may delete it at any moment (an alert that was
// answered, say): the cast reads its type under the token lock, which the
// deletion must pass before the memory goes. What the caller then does with
// the window is its own affair, as with any window it does not lock.
template<class T = BWindow> T* WindowFor(const std::shared_ptr<HostPeer>& peer)
{
	// Stays null when no handler is visited or the handler is not a T, so callers must test the
	// result.
	T* window = nullptr;
	BHandler::VisitToken(
		peer->Token(), [&window](BHandler* handler) { window = dynamic_cast<T*>(handler); });
	return window;
}

std::shared_ptr<HostPeer> TopMenu()
{
	// The first match wins, so the order of LivePeers() decides which of several open menus counts
	// as topmost.
	for (const auto& peer : HostPeer::LivePeers()) {
		if (peer->IsMenu() && peer->IsShown())
			return peer;
	}
	return nullptr;
}

std::shared_ptr<HostPeer> PeerAt(BPoint screen)
{
	for (const auto& peer : HostPeer::LivePeers()) {
		if (peer->IsShown() && peer->Frame().Contains(screen))
			return peer;
	}
	return nullptr;
}

// Where input at a screen point goes: an open menu grabs it, a held
// button keeps it in the window that got the press.
std::shared_ptr<HostPeer> Route(BPoint screen, const std::shared_ptr<HostPeer>& preferred)
{
	HeadlessDisplay* display = headless_display();
	// Tested before the held button, so a menu that opens during a press takes the rest of that
	// press, its release included.
	if (auto menu = TopMenu())
		return menu;
	{
		std::lock_guard<std::mutex> guard(display->mutex);
		if (display->buttons != 0) {
			// If the window that got the press is gone, the input falls through to the normal
			// choice below.
			if (auto pressed = display->pressed.lock())
				return pressed;
		}
	}
	// A preferred window is taken even if another one covers the point; the hit test runs only
	// without one, and may find nothing.
	return preferred ? preferred : PeerAt(screen);
}

void Post(const std::shared_ptr<HostPeer>& peer, BMessage& input)
{
	input.AddInt64("when", BMessageRunner::Now());
	peer->Messenger().SendMessage(&input);
}

// Every pointer move, press and release from the test API passes through here; the wheel and
// PointerLeft() do not. Routing comes first, while buttons still holds the state before this
// event: a release must reach the window that got the press, and clearing buttons earlier would
// lose that. Input that finds no window is dropped and changes no state.
void Inject(uint32 what, BPoint screen, int32 buttons, const std::shared_ptr<HostPeer>& preferred)
{
	HeadlessDisplay* display = headless_display();
	std::shared_ptr<HostPeer> target = Route(screen, preferred);
	if (!target)
		return;
	int32 held;
	{
		std::lock_guard<std::mutex> guard(display->mutex);
		if (what == B_MOUSE_DOWN) {
			display->pressed = target;
			// Presses add up: 1 and then 2 gives 3. A release clears them all at once, as it does
			// not name a button.
			display->buttons |= uint32(buttons);
		} else if (what == B_MOUSE_UP) {
			display->buttons = 0;
		}
		held = int32(display->buttons);
		display->pointer = screen;
	}
	// Done after the guard's block, because SetActive() locks the same mutex. It precedes the
	// post, so the window hears of its activation before the press.
	if (what == B_MOUSE_DOWN && target->TakesFocus())
		display->SetActive(target);
	BMessage input(BWindow::kHostInput);
	input.AddInt32("_what", int32(what));
	// Screen to window coordinates: with the frame's corner at (100, 50), the screen point (130,
	// 70) becomes (30, 20).
	input.AddPoint("where", screen - target->Frame().LeftTop());
	// A press reports only the buttons just pressed, other events the ones now held. Pressing 2
	// while 1 is held sends 2; the next move sends 3.
	input.AddInt32("buttons", what == B_MOUSE_DOWN ? buttons : held);
	input.AddInt32("modifiers", int32(modifiers()));
	Post(target, input);
}

bool ViewToScreen(BView* view, BPoint where, BPoint* screen, std::shared_ptr<HostPeer>* peer)
{
	// On failure screen and peer stay as they were, so callers must not use them after false.
	if (view == nullptr || !view->LockLooper())
		return false;
	*screen = view->ConvertToScreen(where);
	*peer = BWindow::Private::Peer(view->Window());
	// Unlocked before anything is injected, so the window's thread is free to handle the input.
	view->UnlockLooper();
	return true;
}

// A real pointer moves to where it presses.
void PressAt(BPoint screen, int32 buttons, const std::shared_ptr<HostPeer>& peer)
{
	// Read in a block of its own, since Inject() locks the same mutex. With the pointer at (10,
	// 10), a press at (40, 20) sends a move and then the press; a second press there sends no
	// move, so a double click stays unbroken.
	BPoint pointer;
	{
		std::lock_guard<std::mutex> guard(headless_display()->mutex);
		pointer = headless_display()->pointer;
	}
	if (pointer != screen)
		Inject(B_MOUSE_MOVED, screen, 0, peer);
	Inject(B_MOUSE_DOWN, screen, buttons, peer);
}

std::shared_ptr<HostPeer> KeyTarget(BWindow* window)
{
	if (auto menu = TopMenu())
		return menu;
	if (auto active = headless_display()->Active())
		return active;
	return window != nullptr ? BWindow::Private::Peer(window) : nullptr;
}

// Polls until found() gives something other than null. It is asked before the deadline is checked,
// so a timeout of 0 still makes one try. The result type must be one that nullptr converts to.
template<typename Found> auto WaitFor(bigtime_t timeout, Found found) -> decltype(found())
{
	bigtime_t deadline = system_time() + timeout;
	for (;;) {
		if (auto result = found())
			return result;
		if (system_time() >= deadline)
			return nullptr;
		// Waiting is cut into slices of at most 20 ms, so a result can be seen while some looper
		// stays busy; the deadline may be passed by about one slice. The snooze keeps the loop
		// from spinning when all are idle already.
		BLooper::WaitUntilAllIdle(20000);
		snooze(1000);
	}
}

} // namespace

void HeadlessHost::Install(bool virtualClock)
{
	HeadlessDisplay* display = headless_display();
	// Set before the host is selected, because HeadlessDisplay::Started() reads the flag once.
	display->virtualClock = virtualClock;
	DisplayHost::Select(display);
}

bool HeadlessHost::IsInstalled()
{
	// The question itself creates the display object if there is none yet, but does not select it.
	return DisplayHost::Current() == headless_display();
}

std::vector<BWindow*> HeadlessHost::Windows()
{
	std::vector<BWindow*> windows;
	for (const auto& peer : HostPeer::LivePeers()) {
		if (peer->IsShown()) {
			// A window may go between the listing and the cast; it is then left out. The pointers
			// returned are not locked.
			if (BWindow* window = WindowFor(peer))
				windows.push_back(window);
		}
	}
	return windows;
}

BWindow* HeadlessHost::FindWindow(const char* title, bigtime_t timeout)
{
	return WaitFor(timeout, [title]() -> BWindow* {
		for (const auto& peer : HostPeer::LivePeers()) {
			if (peer->IsShown() && peer->Title() == title)
				return WindowFor(peer);
		}
		return nullptr;
	});
}

BWindow* HeadlessHost::ActiveWindow()
{
	auto peer = headless_display()->Active();
	return peer ? WindowFor(peer) : nullptr;
}

BWindow* HeadlessHost::OpenMenuWindow(bigtime_t timeout)
{
	return WaitFor(timeout, []() -> BWindow* {
		auto menu = TopMenu();
		return menu ? WindowFor(menu) : nullptr;
	});
}

std::string HeadlessHost::OpenMenuTitle()
{
	// Reads the peer's copy of the title and never touches the window. The shared pointer keeps
	// the peer alive meanwhile.
	auto menu = TopMenu();
	return menu ? menu->Title() : std::string();
}

BView* HeadlessHost::FindView(BWindow* window, const char* name)
{
	if (window == nullptr || !window->Lock())
		return nullptr;
	BView* view = window->FindView(name);
	// The view is returned with the window unlocked, so the pointer holds only while the window
	// keeps that view.
	window->Unlock();
	return view;
}

void HeadlessHost::MouseMove(BView* view, BPoint where)
{
	BPoint screen;
	std::shared_ptr<HostPeer> peer;
	// The 0 is not what gets sent: for a move Inject() reports the held buttons, so a move between
	// MouseDown() and MouseUp() counts as a drag.
	if (ViewToScreen(view, where, &screen, &peer))
		Inject(B_MOUSE_MOVED, screen, 0, peer);
}

void HeadlessHost::MouseDown(BView* view, BPoint where, int32 buttons)
{
	BPoint screen;
	std::shared_ptr<HostPeer> peer;
	if (ViewToScreen(view, where, &screen, &peer))
		PressAt(screen, buttons, peer);
}

void HeadlessHost::MouseUp(BView* view, BPoint where)
{
	BPoint screen;
	std::shared_ptr<HostPeer> peer;
	if (ViewToScreen(view, where, &screen, &peer))
		Inject(B_MOUSE_UP, screen, 0, peer);
}

void HeadlessHost::Click(BView* view, BPoint where, int32 buttons)
{
	// One conversion for both: once the press is posted, the window may
	// block in a handler (a pop-up menu's Go()) while holding its lock.
	BPoint screen;
	std::shared_ptr<HostPeer> peer;
	if (!ViewToScreen(view, where, &screen, &peer))
		return;
	PressAt(screen, buttons, peer);
	// Routed afresh: if the press has already opened a menu, the menu gets the release.
	Inject(B_MOUSE_UP, screen, 0, peer);
}

void HeadlessHost::Wheel(BView* view, float dx, float dy)
{
	if (view == nullptr || !view->LockLooper())
		return;
	BRect bounds = view->Bounds();
	// The wheel turns over the middle of the view's bounds. The recorded pointer and the active
	// window do not change, as this does not pass through Inject().
	BPoint screen = view->ConvertToScreen(
		BPoint(bounds.left + bounds.Width() / 2, bounds.top + bounds.Height() / 2));
	std::shared_ptr<HostPeer> peer = BWindow::Private::Peer(view->Window());
	view->UnlockLooper();
	std::shared_ptr<HostPeer> target = Route(screen, peer);
	BMessage input(BWindow::kHostInput);
	input.AddInt32("_what", B_MOUSE_WHEEL_CHANGED);
	input.AddPoint("where", screen - target->Frame().LeftTop());
	input.AddFloat("be:wheel_delta_x", dx);
	input.AddFloat("be:wheel_delta_y", dy);
	input.AddInt32("modifiers", 0);
	Post(target, input);
}

void HeadlessHost::MouseMoveAt(BPoint screen)
{
	Inject(B_MOUSE_MOVED, screen, 0, nullptr);
}

void HeadlessHost::MouseDownAt(BPoint screen, int32 buttons)
{
	// Sent even when the pointer is already there, unlike in PressAt(). Without a preferred
	// window, move and press are each routed on their own.
	Inject(B_MOUSE_MOVED, screen, 0, nullptr);
	Inject(B_MOUSE_DOWN, screen, buttons, nullptr);
}

void HeadlessHost::MouseUpAt(BPoint screen)
{
	Inject(B_MOUSE_UP, screen, 0, nullptr);
}

void HeadlessHost::ClickAt(BPoint screen, int32 buttons)
{
	MouseDownAt(screen, buttons);
	MouseUpAt(screen);
}

void HeadlessHost::PointerLeft(BWindow* window)
{
	if (window == nullptr)
		return;
	// Goes directly to the given window, past any open menu or held button, and the display's
	// recorded pointer stays where it was.
	BMessage input(BWindow::kHostInput);
	input.AddInt32("_what", B_MOUSE_MOVED);
	input.AddPoint("where", BPoint(-1, -1));
	input.AddInt32("buttons", 0);
	input.AddBool("_exit", true);
	Post(BWindow::Private::Peer(window), input);
}

void HeadlessHost::DropMessage(BView* view, BPoint where, const BMessage& message)
{
	BPoint screen;
	std::shared_ptr<HostPeer> peer;
	if (!ViewToScreen(view, where, &screen, &peer))
		return;
	// Sent to the view's own window without routing, so neither an open menu nor a held button
	// diverts it. The message does not name the view; the screen point alone tells where the drop
	// landed.
	BMessage drop(BWindow::kDrop);
	drop.AddMessage("_message", &message);
	drop.AddPoint("_screen", screen);
	drop.AddInt32("_reply_looper", -1);
	drop.AddInt32("_reply_handler", -1);
	peer->Messenger().SendMessage(&drop);
}

void HeadlessHost::KeyDown(const char* bytes, uint32 mods, BWindow* window)
{
	std::shared_ptr<HostPeer> target = KeyTarget(window);
	// Null and empty strings send nothing, as there is no first byte to report.
	if (!target || bytes == nullptr || bytes[0] == '\0')
		return;
	BMessage input(BWindow::kHostInput);
	input.AddInt32("_what", B_KEY_DOWN);
	input.AddString("bytes", bytes);
	// The whole string travels in one event, but these two fields describe its first byte only.
	// For "é", bytes C3 A9, byte is -61 and raw_char is 195. TypeText() is the call that splits
	// longer text.
	input.AddInt8("byte", int8(bytes[0]));
	input.AddInt32("raw_char", uint8(bytes[0]));
	input.AddInt32("key", 0);
	input.AddInt32("modifiers", int32(mods));
	Post(target, input);
}

void HeadlessHost::FunctionKey(int32 key, uint32 mods, BWindow* window)
{
	std::shared_ptr<HostPeer> target = KeyTarget(window);
	if (!target)
		return;
	// All function keys send the same single byte; only the "key" field tells them apart.
	const char bytes[2] = {char(B_FUNCTION_KEY), 0};
	BMessage input(BWindow::kHostInput);
	input.AddInt32("_what", B_KEY_DOWN);
	input.AddString("bytes", bytes);
	input.AddInt8("byte", int8(bytes[0]));
	input.AddInt32("raw_char", uint8(bytes[0]));
	input.AddInt32("key", key);
	input.AddInt32("modifiers", int32(mods));
	Post(target, input);
}

void HeadlessHost::TypeText(const char* utf8, BWindow* window)
{
	if (utf8 == nullptr)
		return;
	size_t length = std::strlen(utf8);
	for (size_t i = 0; i < length;) {
		size_t n = 1;
		// UTF-8 continuation bytes have 10 as their top bits, so they are taken along with the
		// byte before them. For "aé" the first round sends one byte and the second sends two.
		while (i + n < length && (uint8(utf8[i + n]) & 0xC0) == 0x80)
			n++;
		std::string character(utf8 + i, n);
		// The target is looked up again for each character, so the rest of the text follows if a
		// menu opens or the active window changes midway.
		KeyDown(character.c_str(), 0, window);
		i += n;
	}
}

void HeadlessHost::Preedit(const char* utf8, BWindow* window)
{
	std::shared_ptr<HostPeer> target = KeyTarget(window);
	if (!target)
		return;
	BMessage input(BWindow::kHostInput);
	input.AddInt32("_what", B_INPUT_METHOD_EVENT);
	// Null counts as an empty string, and an empty one is still sent, unlike in KeyDown().
	input.AddString("be:string", utf8 ? utf8 : "");
	input.AddInt32("modifiers", 0);
	Post(target, input);
}

void HeadlessHost::Activate(BWindow* window)
{
	// Null deactivates the current window. Whether the window is shown or takes the focus is not
	// checked here, as ActivateWindow() does.
	headless_display()->SetActive(window != nullptr ? BWindow::Private::Peer(window) : nullptr);
}

void HeadlessHost::AnswerNextAlert(int32 buttonIndex)
{
	std::lock_guard<std::mutex> guard(headless_display()->mutex);
	// Must be queued before the alert is shown: ShowWindow() takes the answer at that moment, and
	// an alert already open never looks again.
	headless_display()->answers.push_back(buttonIndex);
}

std::vector<std::string> HeadlessHost::AlertTexts()
{
	std::lock_guard<std::mutex> guard(headless_display()->mutex);
	// Returns a copy made under the mutex, so the caller can walk it while other alerts add their
	// texts.
	return headless_display()->alertTexts;
}

void HeadlessHost::ClearAlertTexts()
{
	std::lock_guard<std::mutex> guard(headless_display()->mutex);
	// Clears the texts only; the count of alerts shown and the queued answers remain.
	headless_display()->alertTexts.clear();
}

BAlert* HeadlessHost::WaitForAlert(bigtime_t timeout)
{
	// Only an alert that is up and takes input: one that was answered may
	// still be shown while it quits, and a new one is shown a moment before
	// it becomes the active window (keys would go elsewhere).
	return WaitFor(timeout, []() -> BAlert* {
		std::shared_ptr<HostPeer> active = headless_display()->Active();
		for (const auto& peer : HostPeer::LivePeers()) {
			// Showing never activates a window that does not take the focus, so for such an alert
			// being shown is enough.
			if (!peer->IsShown() || (peer->TakesFocus() && peer != active))
				continue;
			// Asked of the registry, never by locking: a window may be held
			// for as long as its own modal alert is up.
			std::shared_ptr<LooperControl> control = looper_registry::ForToken(peer->Token());
			if (!control || control->quitting.load())
				continue;
			// Other windows give null here and the search goes on behind them.
			if (auto* alert = WindowFor<BAlert>(peer))
				return alert;
		}
		return nullptr;
	});
}

void HeadlessHost::AdvanceClock(bigtime_t by)
{
	BMessageRunner::AdvanceVirtualClock(by);
}

bool HeadlessHost::WaitIdle(bigtime_t timeout)
{
	return BLooper::WaitUntilAllIdle(timeout);
}

std::vector<std::string> HeadlessHost::Launched()
{
	std::lock_guard<std::mutex> guard(headless_display()->mutex);
	return headless_display()->launched;
}

void HeadlessHost::ClearLaunched()
{
	std::lock_guard<std::mutex> guard(headless_display()->mutex);
	headless_display()->launched.clear();
}

int32 HeadlessHost::CursorOf(BWindow* window)
{
	HeadlessDisplay* display = headless_display();
	std::lock_guard<std::mutex> guard(display->mutex);
	// The window must not be null. One whose cursor was never set has no entry and reports the
	// system default.
	auto it = display->cursors.find(BWindow::Private::Peer(window)->Token());
	return it != display->cursors.end() ? it->second : int32(B_CURSOR_ID_SYSTEM_DEFAULT);
}

rgb_color HeadlessHost::PixelAt(BWindow* window, BPoint windowPoint)
{
	const std::shared_ptr<HostPeer>& peer = BWindow::Private::Peer(window);
	// Held until the pixel is read, since the surface and its data belong to the peer.
	std::lock_guard<std::mutex> guard(peer->Mutex());
	cairo_surface_t* front = peer->Front();
	if (front == nullptr)
		return make_color(0, 0, 0, 0);
	int32 scale = peer->Scale();
	// Takes the top left device pixel of the point: (10.6, 3.2) at scale 2 reads (20, 6). The
	// floor matters below zero: -0.5 becomes -1 and is refused, where a plain cast would give 0.
	// Points outside give the same transparent black as a missing surface.
	int x = int(std::floor(windowPoint.x)) * scale;
	int y = int(std::floor(windowPoint.y)) * scale;
	if (x < 0 || y < 0 || x >= cairo_image_surface_get_width(front)
		|| y >= cairo_image_surface_get_height(front))
		return make_color(0, 0, 0, 0);
	const uint8* data = cairo_image_surface_get_data(front);
	// Rows are found by the stride, which may exceed width * 4. The pixel is read as one native
	// 32-bit value with alpha in the top byte, so the shifts below hold in either byte order.
	uint32 pixel =
		*reinterpret_cast<const uint32*>(data + y * cairo_image_surface_get_stride(front) + x * 4);
	uint8 a = uint8(pixel >> 24);
	// Cairo stores colours multiplied by alpha; this divides it out again, rounding to nearest.
	// With alpha 128 a stored 64 gives (64 * 255 + 64) / 128 = 128. Alpha 0 is caught before the
	// division, and the cap at 255 covers a colour stored larger than its alpha.
	auto un = [a](uint32 c) {
		return a == 0 ? uint8(0) : uint8(std::min<uint32>(255, (c * 255 + a / 2) / a));
	};
	return make_color(un((pixel >> 16) & 0xff), un((pixel >> 8) & 0xff), un(pixel & 0xff), a);
}

void HeadlessHost::ObserveFrames(std::function<void(BWindow*)> observer)
{
	HeadlessDisplay* display = headless_display();
	std::lock_guard<std::mutex> guard(display->mutex);
	// FrameReady() works on a copy, so a frame already being reported may still call the former
	// observer once after this returns.
	display->frameObserver = std::move(observer);
}

status_t HeadlessHost::WritePNG(BWindow* window, const char* path)
{
	const std::shared_ptr<HostPeer>& peer = BWindow::Private::Peer(window);
	// Held until the file is written, so other users of the peer's mutex wait that long. Without a
	// front surface the result is B_NO_INIT and no file is made; B_ERROR means cairo could not
	// write it.
	std::lock_guard<std::mutex> guard(peer->Mutex());
	if (peer->Front() == nullptr)
		return B_NO_INIT;
	return cairo_surface_write_to_png(peer->Front(), path) == CAIRO_STATUS_SUCCESS ? B_OK : B_ERROR;
}
