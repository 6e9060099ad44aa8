// HostPeer: the state a window shares with the host thread.

#include "HostPeer.h"

#include "Window.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace {

// The process-wide list of peers. It holds weak pointers, so being listed does not keep a peer
// alive; the stacking counter is atomic and needs no lock.
struct PeerList {
	std::mutex mutex;
	std::vector<std::weak_ptr<HostPeer>> peers;
	std::atomic<uint64> stacking{0};
};

PeerList& Peers()
{
	static PeerList* sList = new PeerList;
	return *sList;
}

} // namespace

HostPeer::HostPeer(const BMessenger& messenger, int32 token, int32 look, int32 feel, uint32 flags,
	const char* title, BRect frame, bool isMenu)
	: fMessenger(messenger), fToken(token), fLook(look), fFeel(feel), fFlags(flags),
	  fIsMenu(isMenu), fTitle(title ? title : ""), fFrame(frame)
{}

HostPeer::~HostPeer()
{
	if (fFront != nullptr)
		cairo_surface_destroy(fFront);
}

// A menu counts as a popup whatever its look.
bool HostPeer::IsPopup() const
{
	return fLook == B_NO_BORDER_WINDOW_LOOK || fIsMenu;
}

bool HostPeer::TakesFocus() const
{
	return !fIsMenu && (fFlags & B_AVOID_FOCUS) == 0;
}

std::string HostPeer::Title() const
{
	std::lock_guard<std::mutex> guard(fMutex);
	return fTitle;
}

void HostPeer::SetTitle(const char* title)
{
	std::lock_guard<std::mutex> guard(fMutex);
	fTitle = title ? title : "";
}

BRect HostPeer::Frame() const
{
	std::lock_guard<std::mutex> guard(fMutex);
	return fFrame;
}

void HostPeer::SetFrame(BRect frame)
{
	std::lock_guard<std::mutex> guard(fMutex);
	fFrame = frame;
}

// Showing also raises the window, even if it was shown already. Hiding leaves its stacking number
// as it was.
void HostPeer::SetShown(bool shown)
{
	fShown.store(shown);
	if (shown)
		RaiseToTop();
}

void HostPeer::RaiseToTop()
{
	// Each raise takes the next number of the shared counter, so the latest raised has the
	// highest. A peer never raised stays at 0, below the others of its kind.
	fStacking.store(++Peers().stacking);
}

// Copies back into the front surface while holding fMutex. A change of size or scale destroys the
// old surface, so a pointer from Front() must not be kept past the lock.
void HostPeer::Publish(cairo_surface_t* back, BRect dirty, int32 scale)
{
	std::lock_guard<std::mutex> guard(fMutex);
	int32 width = cairo_image_surface_get_width(back);
	int32 height = cairo_image_surface_get_height(back);
	// A new front surface has no earlier frame in it, so the dirty rectangle is not enough and
	// everything is copied.
	bool fresh = fFront == nullptr || cairo_image_surface_get_width(fFront) != width
		|| cairo_image_surface_get_height(fFront) != height || fScale != scale;
	if (fresh) {
		if (fFront != nullptr)
			cairo_surface_destroy(fFront);
		fFront = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
		fScale = scale;
	}
	cairo_t* cr = cairo_create(fFront);
	// SOURCE replaces the pixels including their alpha; the default operator would blend over the
	// old frame.
	cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
	cairo_set_source_surface(cr, back, 0, 0);
	if (!fresh && dirty.IsValid()) {
		double s = scale;
		double left = std::floor(dirty.left) * s;
		double top = std::floor(dirty.top) * s;
		// The right and bottom edges of a BRect are inclusive, hence the + 1. With left 10.5,
		// right 19.2 and scale 2, left becomes 20 and the width (19 + 1) * 2 - 20 = 20 device
		// pixels.
		cairo_rectangle(cr, left, top, (std::floor(dirty.right) + 1) * s - left,
			(std::floor(dirty.bottom) + 1) * s - top);
		cairo_fill(cr);
	} else {
		// Also reached with an invalid dirty rectangle, which therefore means the whole surface.
		cairo_paint(cr);
	}
	cairo_destroy(cr);
	cairo_surface_flush(fFront);
}

// The result holds shared pointers, so the peers stay alive while the caller walks it, even if
// they are unregistered meanwhile.
std::vector<std::shared_ptr<HostPeer>> HostPeer::LivePeers()
{
	// Sorted on a copy of each stacking: another thread may raise a window
	// meanwhile, and a key that changes under std::sort makes it walk off
	// the ends of the list.
	struct Stacked {
		std::shared_ptr<HostPeer> peer;
		bool menu;
		uint64 stacking;
	};
	std::vector<Stacked> stacked;
	{
		PeerList& list = Peers();
		// Held only while collecting; sorting works on the copies and needs no lock.
		std::lock_guard<std::mutex> guard(list.mutex);
		for (const auto& weak : list.peers) {
			if (auto peer = weak.lock()) {
				bool menu = peer->IsMenu();
				uint64 stacking = peer->Stacking();
				stacked.push_back({std::move(peer), menu, stacking});
			}
		}
	}
	std::sort(stacked.begin(), stacked.end(), [](const Stacked& a, const Stacked& b) {
		// Menus lie above everything else.
		if (a.menu != b.menu)
			return a.menu;
		// Higher numbers come first: a menu at 3 and windows at 5 and 9 are returned as menu, 9,
		// 5.
		return a.stacking > b.stacking;
	});
	std::vector<std::shared_ptr<HostPeer>> result;
	result.reserve(stacked.size());
	for (Stacked& entry : stacked)
		result.push_back(std::move(entry.peer));
	return result;
}

void HostPeer::Register(const std::shared_ptr<HostPeer>& peer)
{
	PeerList& list = Peers();
	std::lock_guard<std::mutex> guard(list.mutex);
	list.peers.push_back(peer);
}

// Entries whose peer is already gone are swept out on the same pass.
void HostPeer::Unregister(const HostPeer* peer)
{
	PeerList& list = Peers();
	std::lock_guard<std::mutex> guard(list.mutex);
	list.peers.erase(std::remove_if(list.peers.begin(), list.peers.end(),
						 [peer](const std::weak_ptr<HostPeer>& weak) {
							 auto locked = weak.lock();
							 return !locked || locked.get() == peer;
						 }),
		list.peers.end());
}

// Skips expired entries and returns null when no live peer has the token.
std::shared_ptr<HostPeer> HostPeer::ForToken(int32 token)
{
	PeerList& list = Peers();
	std::lock_guard<std::mutex> guard(list.mutex);
	for (const auto& weak : list.peers) {
		auto peer = weak.lock();
		if (peer && peer->Token() == token)
			return peer;
	}
	return nullptr;
}
