// The chooser of programs linked with the GTK host: the headless host on
// request, else GTK on the display, else a clear stop. Linked into each
// program as an object of its own so its registration runs; it outranks
// the headless-only chooser.

#include <DisplayHost.h>
#include <HostFactories.h>

#include <Application.h>

#include <cstdio>
#include <cstdlib>

namespace {

bool EnvSet(const char* name)
{
	const char* v = std::getenv(name);
	return v != nullptr && v[0] != '\0';
}

DisplayHost* ChooseGtk(BApplication* app)
{
	if (headless_host_requested())
		return create_headless_host();
	if (!EnvSet("DISPLAY") && !EnvSet("WAYLAND_DISPLAY")) {
		std::fprintf(stderr,
			"%s: no display (DISPLAY and WAYLAND_DISPLAY are unset); "
			"set ZZ_HOST=headless to run without one\n",
			app->Signature());
		std::exit(1);
	}
	std::string error;
	DisplayHost* gtk = create_gtk_host(&error);
	if (gtk == nullptr) {
		std::fprintf(stderr, "%s: cannot open the display: %s\n", app->Signature(), error.c_str());
		std::exit(1);
	}
	return gtk;
}

const bool sRegistered = [] {
	DisplayHost::SetChooser(ChooseGtk, 1);
	return true;
}();

} // namespace
