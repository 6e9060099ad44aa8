#pragma once
// HostPeer: what a window shares with the host thread. It outlives either
// side (shared_ptr). The window thread publishes finished frames into the
// front surface under fMutex; the host paints from it under the same
// mutex and posts input to Messenger(). Nothing here touches the BWindow.

#include "InterfaceDefs.h"
#include <Messenger.h>
#include <Rect.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

class HostPeer {
public:
	HostPeer(const BMessenger& messenger, int32 token, int32 look, int32 feel, uint32 flags,
		const char* title, BRect frame, bool isMenu);
	~HostPeer();

	const BMessenger& Messenger() const { return fMessenger; }
	int32 Token() const { return fToken; }
	int32 Look() const { return fLook; }
	int32 Feel() const { return fFeel; }
	uint32 Flags() const { return fFlags; }
	bool IsMenu() const { return fIsMenu; }
	bool IsPopup() const; // no border
	bool TakesFocus() const;

	// Title and frame as last set (screen coordinates of the content area).
	std::string Title() const;
	void SetTitle(const char* title);
	BRect Frame() const;
	void SetFrame(BRect frame);
	bool IsShown() const { return fShown.load(); }
	void SetShown(bool shown);
	uint64 Stacking() const { return fStacking.load(); }
	void RaiseToTop();

	// The front surface: ARGB32, width*scale x height*scale device pixels.
	// Lock fMutex to read it.
	std::mutex& Mutex() { return fMutex; }
	cairo_surface_t* Front() const { return fFront; }
	int32 Scale() const { return fScale; }
	// Window thread: copies the dirty part of back (same size) to the front.
	void Publish(cairo_surface_t* back, BRect dirty, int32 scale);

	// The host's own per-window data (owned by the host).
	void* HostData() const { return fHostData; }
	void SetHostData(void* data) { fHostData = data; }

	// Every live peer, topmost first (for drops and headless routing).
	static std::vector<std::shared_ptr<HostPeer>> LivePeers();
	static void Register(const std::shared_ptr<HostPeer>& peer);
	static void Unregister(const HostPeer* peer);
	static std::shared_ptr<HostPeer> ForToken(int32 token);

private:
	BMessenger fMessenger;
	int32 fToken;
	int32 fLook;
	int32 fFeel;
	uint32 fFlags;
	bool fIsMenu;
	mutable std::mutex fMutex;
	std::string fTitle;
	BRect fFrame;
	std::atomic<bool> fShown{false};
	std::atomic<uint64> fStacking{0};
	cairo_surface_t* fFront = nullptr;
	int32 fScale = 1;
	void* fHostData = nullptr;
};
