#pragma once
// GtkDisplay: the DisplayHost that shows windows through GTK 3. GTK runs
// on a thread of its own, started (and gtk_init_check'ed) from the
// BApplication constructor while no other kit thread exists. Window threads
// never call GTK: every request goes over with g_idle_add and answers come
// back as messages posted to the window. The GTK thread never waits for a
// looper; a looper may wait for GTK (the clipboard fetch does, briefly).

#include <DisplayHost.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class GtkWindowPeer;

class GtkDisplay : public DisplayHost {
public:
	GtkDisplay();
	~GtkDisplay() override;

	// Starts the GTK thread; false (with error) when no display opens.
	bool Start(std::string* error);

	const char* Name() const override { return "gtk"; }
	void WindowCreated(const std::shared_ptr<HostPeer>& peer) override;
	void WindowDestroyed(const std::shared_ptr<HostPeer>& peer) override;
	void ShowWindow(BWindow* window, const std::shared_ptr<HostPeer>& peer, bool show) override;
	void ActivateWindow(const std::shared_ptr<HostPeer>& peer) override;
	void SetTitle(const std::shared_ptr<HostPeer>& peer, const char* title) override;
	void SetFrame(const std::shared_ptr<HostPeer>& peer, BRect frame) override;
	void SetSizeLimits(const std::shared_ptr<HostPeer>& peer, float minWidth, float maxWidth,
		float minHeight, float maxHeight) override;
	void FrameReady(const std::shared_ptr<HostPeer>& peer, BRect dirty) override;
	void SetCursor(const std::shared_ptr<HostPeer>& peer, int32 cursor) override;
	void SetInputMethodArea(const std::shared_ptr<HostPeer>& peer, BRect rect) override;
	BRect ScreenFrame() const override;
	BRect ScreenFrameAt(BPoint point) const override;
	void Beep() override;
	void DragStarted(const std::shared_ptr<HostPeer>& peer, const BMessage& drag, int32 replyLooper,
		int32 replyHandler) override;
	void DragEnded(const std::shared_ptr<HostPeer>& peer) override;
	void Started(BApplication* app) override;

	// GTK thread only.
	static void RunOnGtk(std::function<void()> work);
	static bool OnGtkThread();
	GtkWindowPeer* PeerFor(int32 token);
	// Open menus, topmost last; the last one holds the pointer grab.
	void MenuShown(GtkWindowPeer* peer, bool shown);

private:
	void Run(std::function<void(bool)> ready);
	void InstallClipboardHooks();
	// GTK thread: reads the monitors' geometry again.
	void UpdateMonitors();

	std::thread fThread;
	mutable std::mutex fMutex;
	BRect fScreen = BRect(0, 0, 1279, 799);
	std::vector<BRect> fMonitors;
	// GTK thread only.
	std::map<int32, GtkWindowPeer*> fPeers;
	std::vector<GtkWindowPeer*> fMenus;
};
