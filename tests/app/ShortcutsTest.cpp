// Menu shortcuts typed on real keyboards: characters that need Shift on
// the layout, and the keypad.

#include "AppTestSupport.h"

#include "BoardListView.h"
#include "BoardOutLineListView.h"
#include "mainWindow.h"

using namespace zzapp;

TEST_F(AppTest, CtrlPlusExpandsEveryCategoryFromTheMainKeysAndTheKeypad)
{
	UseSimulator(true);
	Start();
	mainWindow* window = Window();
	ASSERT_TRUE(WaitFor(window, [&] { return HasBoards(window); }));
	BoardOutLineListView* outline = window->BoardPane()->OutLineView();
	auto shownAll = [&] {
		bool all = false;
		WithLock(window, [&] { all = outline->CountItems() == outline->FullListCountItems(); });
		return all;
	};
	const uint32 ctrl = B_COMMAND_KEY | B_CONTROL_KEY;
	// '+' is Shift+';' (JIS) or Shift+'=' (US); the keypad's needs no Shift.
	for (uint32 shift : {uint32(B_SHIFT_KEY), uint32(0)}) {
		HeadlessHost::Activate(window);
		HeadlessHost::KeyDown("-", ctrl, window);
		Settle();
		ASSERT_FALSE(shownAll());
		HeadlessHost::KeyDown("+", ctrl | shift, window);
		Settle();
		EXPECT_TRUE(shownAll()) << "shift " << shift;
	}
}
