#include "InterfaceTestSupport.h"

#include "MessageRunner.h"

namespace {

class InterfaceEnvironment : public ::testing::Environment {
public:
	void SetUp() override
	{
		HeadlessHost::Install();
		fApp = new BApplication("application/x-vnd.zz-test-interface");
	}
	void TearDown() override
	{
		delete fApp;
		fApp = nullptr;
	}

private:
	BApplication* fApp = nullptr;
};

[[maybe_unused]] const auto* sEnvironment = ::testing::AddGlobalTestEnvironment(new InterfaceEnvironment);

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
