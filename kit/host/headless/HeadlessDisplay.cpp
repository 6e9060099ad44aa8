/*
 * Plays the desktop's part in memory: it decides which window is active, records cursors, alert
 * texts and launches, and answers alerts by posting mouse input to them. One HeadlessDisplay per
 * process holds this state, and its mutex guards what window threads and the test share. The mutex
 * is released before messages are sent or the observer runs, since it is not recursive and their
 * code may come back here. The clock choice has to be made before Started(), which reads it once.
 */
#include "HeadlessDisplay.h"
#include <HostFactories.h>

#include <Alert.h>
#include <AppDefs.h>
#include <Button.h>
#include <HostPeer.h>
#include <Message.h>
#include <MessageRunner.h>
#include <Roster.h>
#include <Looper.h>
#include <OS.h>
#include <Window.h>

#include <cstdlib>
#include <cstring>

namespace {

// Goes straight to the peer and leaves the display's pressed, buttons and pointer alone. The point
// is in window coordinates, and buttons is the state after the event: 1 for the press, 0 for the
// release.
void PostInput(const std::shared_ptr<HostPeer>& peer, uint32 what, BPoint where, int32 buttons)
{
	BMessage input(BWindow::kHostInput);
	input.AddInt32("_what", int32(what));
	input.AddPoint("where", where);
	input.AddInt32("buttons", buttons);
	input.AddInt32("modifiers", 0);
	input.AddInt64("when", BMessageRunner::Now());
	peer->Messenger().SendMessage(&input);
}

} // namespace

HeadlessDisplay* headless_display()
{
	// Initialised once even if threads race to be first, and never deleted, so threads still
	// running at exit find it intact.
	static HeadlessDisplay* sDisplay = new HeadlessDisplay;
	return sDisplay;
}

DisplayHost* create_headless_host()
{
	HeadlessDisplay* display = headless_display();
	// Just the exact value "real" turns the virtual clock off; with another value, or none, the
	// flag keeps what it had.
	const char* clock = std::getenv("ZZ_HEADLESS_CLOCK");
	if (clock != nullptr && std::strcmp(clock, "real") == 0)
		display->virtualClock = false;
	return display;
}

void HeadlessDisplay::FrameReady(const std::shared_ptr<HostPeer>&, BRect)
{
	std::function<void(BWindow*)> observer;
	{
		std::lock_guard<std::mutex> guard(mutex);
		if (!frameObserver)
			return;
		// Copied so that it runs without the mutex: an observer may then call test functions that
		// lock it, or replace itself.
		observer = frameObserver;
	}
	// Published from the window's own thread.
	if (auto* window = dynamic_cast<BWindow*>(BLooper::LooperForThread(find_thread(nullptr))))
		observer(window);
}

void HeadlessDisplay::Started(BApplication*)
{
	if (virtualClock)
		BMessageRunner::UseVirtualClock(true);
	// Tests must never start the desktop's browser: record, and run only
	// an opener a test put in place.
	BRoster::SetLaunchObserver([this](const char* argument) {
		{
			std::lock_guard<std::mutex> guard(mutex);
			launched.emplace_back(argument);
		}
		// True holds the launch back, false lets it run: with "xdg-open" as opener it is only
		// recorded, with a test's own opener it is recorded and started.
		return std::strcmp(BRoster::Opener(), "xdg-open") == 0;
	});
}

void HeadlessDisplay::WindowCreated(const std::shared_ptr<HostPeer>&)
{}

// Clears only what refers to this peer. No successor is activated here; that choice is made in
// ShowWindow() when a window is hidden.
void HeadlessDisplay::WindowDestroyed(const std::shared_ptr<HostPeer>& peer)
{
	std::lock_guard<std::mutex> guard(mutex);
	if (active.lock() == peer)
		active.reset();
	if (pressed.lock() == peer)
		pressed.reset();
	cursors.erase(peer->Token());
}

void HeadlessDisplay::SetCursor(const std::shared_ptr<HostPeer>& peer, int32 cursor)
{
	std::lock_guard<std::mutex> guard(mutex);
	cursors[peer->Token()] = cursor;
}

std::shared_ptr<HostPeer> HeadlessDisplay::Active()
{
	std::lock_guard<std::mutex> guard(mutex);
	return active.lock();
}

// Null leaves no window active. Setting the same peer again sends nothing, so neither window sees
// a repeated activation. Going from A to B, A is told false first, then B is raised and told true.
void HeadlessDisplay::SetActive(const std::shared_ptr<HostPeer>& peer)
{
	std::shared_ptr<HostPeer> old;
	{
		std::lock_guard<std::mutex> guard(mutex);
		old = active.lock();
		if (old == peer)
			return;
		active = peer;
	}
	if (old) {
		BMessage off(B_WINDOW_ACTIVATED);
		off.AddBool("active", false);
		old->Messenger().SendMessage(&off);
	}
	if (peer) {
		peer->RaiseToTop();
		BMessage on(B_WINDOW_ACTIVATED);
		on.AddBool("active", true);
		peer->Messenger().SendMessage(&on);
	}
}

void HeadlessDisplay::ActivateWindow(const std::shared_ptr<HostPeer>& peer)
{
	if (peer->TakesFocus() && peer->IsShown())
		SetActive(peer);
}

void HeadlessDisplay::ShowWindow(BWindow* window, const std::shared_ptr<HostPeer>& peer, bool show)
{
	if (!show) {
		if (Active() == peer) {
			// The next shown window that takes the focus becomes active.
			std::shared_ptr<HostPeer> next;
			// The first match in LivePeers() order wins; if there is none, next stays null and
			// nothing is active. The window being hidden is ruled out by identity, whatever
			// IsShown() says of it.
			for (const auto& other : HostPeer::LivePeers()) {
				if (other != peer && other->IsShown() && other->TakesFocus()) {
					next = other;
					break;
				}
			}
			SetActive(next);
		}
		return;
	}
	auto* alert = dynamic_cast<BAlert*>(window);
	int32 answer = -1;
	// Noted before the alert becomes active: a test that waits for the
	// active alert then finds its text (seen missing on two busy cores).
	if (alert != nullptr) {
		std::lock_guard<std::mutex> guard(mutex);
		alertTexts.push_back(alert->Text());
		alertsShown++;
		// Each alert takes one answer from the front: with 1 and 0 queued, the first alert gets
		// button 1 and the next button 0. With none queued the index stays -1, no button is found
		// and the alert stays open.
		if (!answers.empty()) {
			answer = answers.front();
			answers.pop_front();
		}
	}
	if (peer->TakesFocus())
		SetActive(peer);
	if (alert == nullptr)
		return;
	// The caller holds the alert's lock: its buttons can be read here.
	BButton* button = alert->ButtonAt(answer);
	if (button == nullptr)
		return;
	// A button at left 100 and 80 wide is hit at x = 140. The move comes first, then press and
	// release at the same point, as from a real pointer.
	BRect frame = button->ConvertToWindow(button->Bounds());
	BPoint center(frame.left + frame.Width() / 2, frame.top + frame.Height() / 2);
	PostInput(peer, B_MOUSE_MOVED, center, 0);
	PostInput(peer, B_MOUSE_DOWN, center, 1);
	PostInput(peer, B_MOUSE_UP, center, 0);
}
