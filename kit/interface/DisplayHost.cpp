// The host seam: the do-nothing default host and the choice at start.

#include "DisplayHost.h"

#include "Application.h"
#include "HostPeer.h"
#include "InterfacePrivate.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

class NullHost : public DisplayHost {
public:
	const char* Name() const override { return "none"; }
};

std::atomic<DisplayHost*> sHost{nullptr};

DisplayHost* NullInstance()
{
	static NullHost* sNull = new NullHost;
	return sNull;
}

bool EnvIs(const char* name, const char* value)
{
	const char* v = std::getenv(name);
	return v != nullptr && std::strcmp(v, value) == 0;
}

[[maybe_unused]] bool EnvSet(const char* name)
{
	const char* v = std::getenv(name);
	return v != nullptr && v[0] != '\0';
}

// Installed before main: BApplication's constructor calls the first,
// BApplication::SetCursor the second.
const bool sHookInstalled = [] {
	BApplication::SetStartupHook([](BApplication* app) { DisplayHost::ChooseAtStartup(app); });
	BApplication::SetCursorHook([](const BCursor* cursor) { set_app_cursor(cursor); });
	return true;
}();

} // namespace

DisplayHost::~DisplayHost() = default;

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

void DisplayHost::Select(DisplayHost* host)
{
	sHost.store(host);
}

void DisplayHost::ChooseAtStartup(BApplication* app)
{
	(void)sHookInstalled;
	if (sHost.load() == nullptr) {
		if (EnvIs("ZZ_HOST", "headless")) {
			sHost.store(create_headless_host());
		} else {
#ifdef ZZ_HAVE_GTK_HOST
			if (!EnvSet("DISPLAY") && !EnvSet("WAYLAND_DISPLAY")) {
				std::fprintf(stderr, "%s: no display (DISPLAY and WAYLAND_DISPLAY are unset); "
					"set ZZ_HOST=headless to run without one\n", app->Signature());
				std::exit(1);
			}
			std::string error;
			DisplayHost* gtk = create_gtk_host(&error);
			if (gtk == nullptr) {
				std::fprintf(stderr, "%s: cannot open the display: %s\n", app->Signature(),
					error.c_str());
				std::exit(1);
			}
			sHost.store(gtk);
#else
			std::fprintf(stderr, "%s: built without a display host; "
				"set ZZ_HOST=headless to run without a display\n", app->Signature());
			std::exit(1);
#endif
		}
	}
	Current()->Started(app);
}
