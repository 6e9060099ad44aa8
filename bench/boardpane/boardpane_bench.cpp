// A board menu of 100,000 boards (1,000 categories of 100) put into the
// board pane's outline the way the pane's worker does it, one item per
// window lock in menu order, with the window shown and drawing, and then
// cleared the way a reload or quitting does, items deleted; against laying
// out the same labels once with the outline's font (a width and a height
// each), which filling cannot avoid. The ratio printed at the end is the
// figure to watch: filling and clearing must stay linear in the menu.

#include "BoardItem.h"
#include "BoardOutLineListView.h"

#include <Application.h>
#include <Font.h>
#include <HeadlessHost.h>
#include <ScrollView.h>
#include <Window.h>

#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int kCategories = 1000;
constexpr int kBoardsPerCategory = 100;

struct Menu {
	std::vector<std::string> categories;
	std::vector<std::string> boards; // kBoardsPerCategory per category
	std::vector<std::string> uris;
};

const Menu& BigMenu()
{
	static const Menu* sMenu = [] {
		auto* menu = new Menu;
		for (int c = 0; c < kCategories; c++) {
			menu->categories.push_back("カテゴリ" + std::to_string(c));
			for (int b = 0; b < kBoardsPerCategory; b++) {
				const int n = c * kBoardsPerCategory + b;
				menu->boards.push_back("ニュース速報板" + std::to_string(n));
				menu->uris.push_back("127.0.0.1:1/board" + std::to_string(n) + "/");
			}
		}
		return menu;
	}();
	return *sMenu;
}

BWindow* sWindow = nullptr;
BoardOutLineListView* sOutline = nullptr;

void BoardPaneFillAndClear(benchmark::State& state)
{
	const Menu& menu = BigMenu();
	for (auto _ : state) {
		for (int c = 0; c < kCategories; c++) {
			auto* category =
				new BoardItem(menu.categories[size_t(c)].c_str(), nullptr, BOARD_CATEGORY, 0, true);
			sWindow->Lock();
			sOutline->AddCategory(category);
			sWindow->Unlock();
			for (int b = 0; b < kBoardsPerCategory; b++) {
				const size_t n = size_t(c * kBoardsPerCategory + b);
				auto* board = new BoardItem(
					menu.boards[n].c_str(), menu.uris[n].c_str(), BOARD_NORMAL, 0, true);
				sWindow->Lock();
				sOutline->AddBoard(board, category);
				sWindow->Unlock();
			}
		}
		HeadlessHost::WaitIdle();
		sWindow->Lock();
		if (sOutline->FullListCountItems() != kCategories * (kBoardsPerCategory + 1))
			state.SkipWithError("the outline did not get every item");
		std::vector<BListItem*> items = sOutline->TakeAllItems();
		sWindow->Unlock();
		for (BListItem* item : items)
			delete item;
		HeadlessHost::WaitIdle();
	}
}

void LayOutLabelsOnce(benchmark::State& state)
{
	const Menu& menu = BigMenu();
	BFont font;
	sWindow->Lock();
	sOutline->GetFont(&font);
	sWindow->Unlock();
	for (auto _ : state) {
		float total = 0;
		auto measure = [&](const std::string& label) {
			font_height height;
			font.GetHeight(&height);
			total += font.StringWidth(label.c_str()) + height.ascent;
		};
		for (const std::string& label : menu.categories)
			measure(label);
		for (const std::string& label : menu.boards)
			measure(label);
		benchmark::DoNotOptimize(total);
	}
}

BENCHMARK(BoardPaneFillAndClear)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(LayOutLabelsOnce)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

} // namespace

int main(int argc, char** argv)
{
	benchmark::Initialize(&argc, argv);
	HeadlessHost::Install();
	auto* app = new BApplication("application/x-vnd.zz-bench-boardpane");
	sWindow = new BWindow(BRect(50, 50, 349, 649), "board pane", B_TITLED_WINDOW, 0);
	BRect frame = sWindow->Bounds();
	frame.right -= 17;
	sOutline = new BoardOutLineListView(frame);
	sWindow->AddChild(new BScrollView(
		"BoardListScrollView", sOutline, B_FOLLOW_ALL, 0, false, true, B_FANCY_BORDER));
	sWindow->Show();
	HeadlessHost::WaitIdle();

	RatioReporter reporter(
		{
			{"fill and clear 100,000 boards / lay out their labels once",
				"BoardPaneFillAndClear/min_time:2.000/real_time",
				"LayOutLabelsOnce/min_time:2.000/real_time"},
		},
		RatioReporter::Clock::kReal);
	benchmark::RunSpecifiedBenchmarks(&reporter);

	if (sWindow->Lock())
		sWindow->Quit();
	HeadlessHost::WaitIdle();
	delete app;
	benchmark::Shutdown();
	return 0;
}
