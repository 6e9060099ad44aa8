/*
 * Installs the headless environment when the program starts and gives the tests helpers that wait
 * for the windows or hold their locks.
 */
#include "InterfaceTestSupport.h"

#include "HeadlessEnvironment.h"

#include <MessageRunner.h>

namespace {

[[maybe_unused]] const auto* sEnvironment =
	zztest::InstallHeadlessEnvironment("application/x-vnd.zz-test-interface");

} // namespace

bool Settle()
{
	return HeadlessHost::WaitIdle(10000000);
}

void ShowAndSettle(BWindow* window)
{
	window->Show();
	ASSERT_TRUE(Settle());
}

void CloseWindow(BWindow* window)
{
	// Quit() gives up the lock along with the window, so no Unlock() follows.
	if (window->Lock())
		window->Quit();
	Settle();
}

void WithLock(BWindow* window, const std::function<void()>& fn)
{
	ASSERT_TRUE(window->Lock());
	fn();
	window->Unlock();
}

BPoint CenterOf(BView* view)
{
	BRect b = view->Bounds();
	return BPoint(b.left + b.Width() / 2, b.top + b.Height() / 2);
}
