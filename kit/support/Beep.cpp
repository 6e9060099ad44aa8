// The bell: the display host installs the audible one; the count is kept
// either way so headless tests can assert that a beep happened.

#include "Beep.h"

#include <atomic>

namespace {

std::atomic<beep_hook> sHook{nullptr};
std::atomic<int32> sCount{0};

} // namespace

status_t beep()
{
	sCount.fetch_add(1);
	if (beep_hook hook = sHook.load())
		hook();
	return B_OK;
}

void set_beep_hook(beep_hook hook)
{
	sHook.store(hook);
}

int32 beep_count()
{
	return sCount.load();
}

void reset_beep_count()
{
	sCount.store(0);
}
