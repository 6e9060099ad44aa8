// The status bar: the on-line switch, the "オフライン" menu mark and the
// "OffLine" setting move together; status texts replace each other.

#include "AppTestSupport.h"

#include <MenuItem.h>
#include <PictureButton.h>
#include "StatusBarView.h"
#include "Zizarodo.h"
#include "mainWindow.h"
#include "messages.h"

#include <string>

using namespace zzapp;

namespace {

enum class Action { kSwitch, kMenu };

// The lamp of the switch picture, in window coordinates.
rgb_color Lamp(mainWindow* window)
{
	rgb_color lamp{};
	WithLock(window, [&] {
		BRect bar = window->StatusBar()->Frame();
		lamp = HeadlessHost::PixelAt(window, BPoint(bar.left + 5, bar.top + 1 + 6));
	});
	return lamp;
}

// Whether the text area right of the buttons shows anything but the bar's
// background.
bool ShowsText(mainWindow* window)
{
	bool drawn = false;
	WithLock(window, [&] {
		BRect bar = window->StatusBar()->Frame();
		rgb_color background = HeadlessHost::PixelAt(
			window, BPoint(bar.left + StatusBarView::kTextLeft - 2, bar.top + 7));
		for (float x = bar.left + StatusBarView::kTextLeft; x < bar.left + 200; x++) {
			for (float y = bar.top + 2; y <= bar.bottom; y++) {
				rgb_color c = HeadlessHost::PixelAt(window, BPoint(x, y));
				if (c.red != background.red || c.green != background.green
					|| c.blue != background.blue)
					drawn = true;
			}
		}
	});
	return drawn;
}

} // namespace

TEST_F(AppTest, SwitchMenuMarkAndSettingChangeTogether)
{
	UseSimulator(true);
	Start();
	mainWindow* window = Window();
	ASSERT_NE(window, nullptr);
	// From off-line, each step flips all three.
	const Action steps[] = {Action::kSwitch, Action::kSwitch, Action::kMenu, Action::kMenu,
		Action::kSwitch, Action::kMenu};
	bool offline = true;
	for (Action step : steps) {
		if (step == Action::kSwitch) {
			BPictureButton* button = window->StatusBar()->OnOffButton();
			HeadlessHost::Click(button, CenterOf(button));
		} else {
			ChooseMenuItem(window, "ファイル", "オフライン");
		}
		ASSERT_TRUE(Settle());
		offline = !offline;
		SCOPED_TRACE(std::string(step == Action::kSwitch ? "switch" : "menu") + " to "
			+ (offline ? "off-line" : "on-line"));
		EXPECT_EQ(StoredOffLine(), offline);
		WithLock(window, [&] {
			EXPECT_EQ(window->StatusBar()->OnOffButton()->Value(), offline ? kOFFLINE : kONLINE);
		});
		InspectMenuItem(window, "ファイル", "オフライン",
			[&](BMenuItem* item) { EXPECT_EQ(item->IsMarked(), offline); });
		// The picture: a red lamp off-line, a green one on-line.
		rgb_color lamp = Lamp(window);
		EXPECT_EQ(lamp.red > 150, offline);
		EXPECT_EQ(lamp.green > 150, !offline);
	}
}

TEST_F(AppTest, StartingOnLineShowsTheOnLinePicture)
{
	UseSimulator(false);
	Start();
	rgb_color lamp = Lamp(Window());
	EXPECT_GT(lamp.green, 150);
	EXPECT_LT(lamp.red, 60);
	InspectMenuItem(Window(), "ファイル", "オフライン",
		[](BMenuItem* item) { EXPECT_FALSE(item->IsMarked()); });
}

TEST_F(AppTest, StatusTextsReplaceEachOtherAndAnEmptyOneClearsTheBar)
{
	UseSimulator(true);
	Start();
	mainWindow* window = Window();
	EXPECT_TRUE(ShowsText(window)) << "the welcome text";
	const struct {
		const char* text; // nullptr: a message without "message"
		const char* shown;
	} cases[] = {
		{"Insert 100", "Insert 100"},
		{"", ""},
		{"スレッドを読み込みました", "スレッドを読み込みました"},
		{nullptr, ""},
	};
	for (const auto& [text, shown] : cases) {
		BMessage status(kMSG_STATUS_MESSAGE);
		if (text != nullptr)
			status.AddString(kFIELD_MESSAGE, text);
		window->PostMessage(&status);
		ASSERT_TRUE(Settle());
		WithLock(window, [&] { EXPECT_STREQ(window->StatusBar()->Text(), shown); });
		EXPECT_EQ(ShowsText(window), shown[0] != '\0') << shown;
	}
}
