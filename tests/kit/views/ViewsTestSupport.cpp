/*
 * Starts the headless environment from a static initialiser, before any test runs, and gives the
 * view tests a recording window and helpers to drive it. MessageReceived stores copies under
 * fMutex and Received reads them under the same lock, so a test may ask from its own thread.
 */
#include "ViewsTestSupport.h"

#include "HeadlessEnvironment.h"

namespace {

[[maybe_unused]] const auto* sEnvironment =
	zztest::InstallHeadlessEnvironment("application/x-vnd.zz-test-views");

} // namespace

void ViewsWindow::MessageReceived(BMessage* message)
{
	{
		// The inner block frees fMutex before the base class handles the message.
		std::lock_guard<std::mutex> guard(fMutex);
		fReceived.push_back(*message);
	}
	BWindow::MessageReceived(message);
}

std::vector<BMessage> ViewsWindow::Received(uint32 what)
{
	std::lock_guard<std::mutex> guard(fMutex);
	std::vector<BMessage> result;
	for (const BMessage& message : fReceived) {
		if (what == 0 || message.what == what)
			result.push_back(message);
	}
	return result;
}

bool Settle()
{
	return HeadlessHost::WaitIdle(10000000);
}

void ShowAndSettle(BWindow* window)
{
	window->Show();
	HeadlessHost::Activate(window);
	ASSERT_TRUE(Settle());
}

void CloseWindow(BWindow* window)
{
	// Quit() destroys the window, so no Unlock() follows and the pointer is dead afterwards.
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

// Both edges are included: a rect from 0 to 9 covers ten pixels each way.
int32 CountPixelsNot(BWindow* window, BRect rect, rgb_color color)
{
	int32 count = 0;
	for (float y = rect.top; y <= rect.bottom; y++) {
		for (float x = rect.left; x <= rect.right; x++) {
			if (!SameColor(HeadlessHost::PixelAt(window, BPoint(x, y)), color))
				count++;
		}
	}
	return count;
}

int32 CountPixelsOf(BWindow* window, BRect rect, rgb_color color)
{
	int32 count = 0;
	for (float y = rect.top; y <= rect.bottom; y++) {
		for (float x = rect.left; x <= rect.right; x++) {
			if (SameColor(HeadlessHost::PixelAt(window, BPoint(x, y)), color))
				count++;
		}
	}
	return count;
}
