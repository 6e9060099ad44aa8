// The chooser of programs linked with the headless host only (tests,
// benchmarks): the headless host on request, else a clear stop. Linked
// into each program as an object of its own so its registration runs.

#include <DisplayHost.h>
#include <HostFactories.h>

#include <Application.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

bool headless_host_requested()
{
	const char* v = std::getenv("ZZ_HOST");
	return v != nullptr && std::strcmp(v, "headless") == 0;
}

namespace {

DisplayHost* ChooseHeadless(BApplication* app)
{
	if (headless_host_requested())
		return create_headless_host();
	std::fprintf(stderr,
		"%s: built without a display host; "
		"set ZZ_HOST=headless to run without a display\n",
		app->Signature());
	std::exit(1);
}

const bool sRegistered = [] {
	DisplayHost::SetChooser(ChooseHeadless, 0);
	return true;
}();

} // namespace
