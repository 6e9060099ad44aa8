// The road a reader takes: a board from the outline, a thread from the
// list, its text in the thread pane; and the same road again off-line from
// what the first walk left in the cache.

#include "AppTestSupport.h"

#include <ColumnTypes.h>
#include "DisplayThreadView.h"
#include "K2chTextView.h"
#include "StatusBarView.h"
#include "TSettings.h"
#include "ThreadListView.h"
#include "mainWindow.h"
#include "setting.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;
using namespace zzapp;

namespace {

enum { kTitleField = 2, kReadField = 4, kDatField = 6 };

std::string StringField(BRow* row, int32 field)
{
	return static_cast<BStringField*>(row->GetField(field))->String();
}

int32 IntegerField(BRow* row, int32 field)
{
	return static_cast<BIntegerField*>(row->GetField(field))->Value();
}

int CountLines(const fs::path& file)
{
	std::ifstream in(file, std::ios::binary);
	return int(
		std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n'));
}

struct Shown {
	std::string title;
	std::string dat;
	std::string text;
	std::string status;
	std::string windowTitle;
	int32 read = 0;
};

// Opens the first thread of the list with a double click and waits until
// its text is shown.
Shown OpenFirstThread(mainWindow* window)
{
	Shown shown;
	ThreadListView* list = window->ThreadListPane();
	BRect rect;
	WithLock(window, [&] {
		BRow* row = list->RowAt(0);
		shown.title = StringField(row, kTitleField);
		shown.dat = StringField(row, kDatField);
		list->GetRowRect(row, &rect);
	});
	BPoint where(rect.left + 60, rect.top + rect.Height() / 2);
	HeadlessHost::Click(list->RowAreaView(), where);
	HeadlessHost::Click(list->RowAreaView(), where);
	K2chTextView* text = window->ThreadPane()->TextView();
	EXPECT_TRUE(WaitFor(window, [&] { return text->TextLength() > 0 && !text->IsLoading(); }));
	Settle();
	WithLock(window, [&] {
		shown.text = text->Text();
		shown.status = window->StatusBar()->Text();
		shown.windowTitle = window->Title();
		shown.read = IntegerField(list->RowAt(0), kReadField);
	});
	return shown;
}

} // namespace

TEST_F(AppTest, ABoardListsItsThreadsAndAThreadShowsItsText)
{
	UseSimulator(false);
	Start();
	mainWindow* window = Window();
	ShowBoard(window, "ニュー速VIP");
	fs::path dats = fSim.World() / "news4vip" / "dat";
	int threads = int(std::distance(fs::directory_iterator(dats), fs::directory_iterator()));
	WithLock(window, [&] { EXPECT_EQ(window->ThreadListPane()->CountRows(), threads); });

	Shown shown = OpenFirstThread(window);
	int responses = CountLines(dats / shown.dat);
	ASSERT_GT(responses, 0);
	EXPECT_EQ(shown.text.rfind("1 : ", 0), 0u) << shown.text.substr(0, 80);
	// The renderer's texts end with the fetch's outcome.
	EXPECT_EQ(shown.status, "新着 " + std::to_string(responses) + " 件");
	EXPECT_NE(shown.windowTitle.find(shown.title.substr(0, 12)), std::string::npos)
		<< shown.windowTitle;
	EXPECT_EQ(shown.read, responses) << "the row shows what was fetched";
	EXPECT_EQ(
		CountLines(fHome.Settings() / kCACHE_DIR_NAME / fSim.BoardUri("news4vip") / shown.dat),
		responses)
		<< "the thread is in the cache";
	fs::create_directories(ZZ_APP_SHOTS);
	EXPECT_EQ(HeadlessHost::WritePNG(window, ZZ_APP_SHOTS "/reading-road.png"), B_OK);
}

TEST_F(AppTest, WhatWasReadOnceOpensOffLineWithoutTheNetwork)
{
	UseSimulator(false);
	Start();
	ShowBoard(Window(), "ニュー速VIP");
	Shown first = OpenFirstThread(Window());
	Stop();

	EditSettingsFile(SettingsFile(), [](TSettings& settings) {
		settings.SetBool(kSETTING_OFFLINE, true);
		// Opened from its first response again, as the first time.
		settings.SetString(DISPLAY_ALL_THREAD, "1");
	});
	int before = fSim.CountRequests("/news4vip/");
	HeadlessHost::ClearAlertTexts();
	Start();
	ShowBoard(Window(), "ニュー速VIP");
	Shown again = OpenFirstThread(Window());
	EXPECT_EQ(again.dat, first.dat);
	EXPECT_EQ(again.text, first.text);
	EXPECT_EQ(fSim.CountRequests("/news4vip/"), before) << "nothing was fetched";
	EXPECT_TRUE(HeadlessHost::AlertTexts().empty()) << "and nothing was asked";
}
