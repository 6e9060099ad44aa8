// The host seam: the do-nothing default host and the startup hook that
// asks the linked-in host chooser (kit/host) for a host.

#include "DisplayHost.h"

#include <Application.h>
#include "HostPeer.h"
#include "InterfacePrivate.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

class NullHost : public DisplayHost {
public:
	const char* Name() const override { return "none"; }
};

std::atomic<DisplayHost*> sHost{nullptr};

// Made on first use and never deleted, so a pointer from Current() to it stays valid until the
// process ends.
DisplayHost* NullInstance()
{
	static NullHost* sNull = new NullHost;
	return sNull;
}

DisplayHost::Chooser sChooser = nullptr;
// Below zero, so that a chooser of rank 0 still registers. SetChooser compares strictly: on equal
// ranks the first one stays.
int sChooserRank = -1;

// Installed before main: BApplication's constructor calls the first,
// BApplication::SetCursor the second.
const bool sHookInstalled = [] {
	BApplication::SetStartupHook([](BApplication* app) { DisplayHost::ChooseAtStartup(app); });
	BApplication::SetCursorHook([](const BCursor* cursor) { set_app_cursor(cursor); });
	return true;
}();

} // namespace

DisplayHost::~DisplayHost() = default;

// Takes the first shown peer that contains the point, so the answer for overlapping windows rests
// on the order of LivePeers().
int32 DisplayHost::WindowTokenAt(BPoint screenPoint) const
{
	for (const auto& peer : HostPeer::LivePeers()) {
		if (peer->IsShown() && peer->Frame().Contains(screenPoint))
			return peer->Token();
	}
	return -1;
}

DisplayHost* DisplayHost::Current()
{
	DisplayHost* host = sHost.load();
	return host != nullptr ? host : NullInstance();
}

// Takes no ownership; null brings back the do-nothing host.
void DisplayHost::Select(DisplayHost* host)
{
	sHost.store(host);
}

void DisplayHost::SetChooser(Chooser chooser, int rank)
{
	if (rank > sChooserRank) {
		sChooser = chooser;
		sChooserRank = rank;
	}
}

void DisplayHost::ChooseAtStartup(BApplication* app)
{
	(void)sHookInstalled;
	// A host set through Select skips the chooser, so such a program runs even with no chooser
	// registered, and its host still gets Started below.
	if (sHost.load() == nullptr) {
		if (sChooser == nullptr) {
			std::fprintf(stderr,
				"%s: built without a display host; "
				"set ZZ_HOST=headless to run without a display\n",
				app->Signature());
			std::exit(1);
		}
		sHost.store(sChooser(app));
	}
	Current()->Started(app);
}
