#pragma once
// HeadlessDisplay: the DisplayHost behind HeadlessHost. Activation follows
// showing and clicking; beeps are only counted (by the kit); cursors are
// recorded per window; the screen is 1280x800.

#include <DisplayHost.h>

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class HeadlessDisplay : public DisplayHost {
public:
	const char* Name() const override { return "headless"; }
	void WindowCreated(const std::shared_ptr<HostPeer>& peer) override;
	void WindowDestroyed(const std::shared_ptr<HostPeer>& peer) override;
	void ShowWindow(BWindow* window, const std::shared_ptr<HostPeer>& peer, bool show) override;
	void ActivateWindow(const std::shared_ptr<HostPeer>& peer) override;
	void SetCursor(const std::shared_ptr<HostPeer>& peer, int32 cursor) override;
	void Started(BApplication* app) override;
	void FrameReady(const std::shared_ptr<HostPeer>& peer, BRect dirty) override;

	// Makes peer the active window, telling the old and the new one.
	void SetActive(const std::shared_ptr<HostPeer>& peer);
	std::shared_ptr<HostPeer> Active();

	std::mutex mutex;
	std::weak_ptr<HostPeer> active;
	std::deque<int32> answers;
	std::vector<std::string> alertTexts;
	int32 alertsShown = 0;
	// The window that got the press while a button is held.
	std::weak_ptr<HostPeer> pressed;
	uint32 buttons = 0;
	BPoint pointer;
	bool virtualClock = true;
	std::map<int32, int32> cursors; // window token -> BCursorID
	std::vector<std::string> launched;
	std::function<void(BWindow*)> frameObserver;
};

HeadlessDisplay* headless_display();
