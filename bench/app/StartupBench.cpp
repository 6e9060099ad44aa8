// Start-up to the filled board outline, from the board-menu cache: the
// real program, from the application object's constructor until the
// outline holds every category and board of the cached menu and its worker
// has ended. The baseline reads the same cache file and parses it into a
// sink that only counts, without any window.

#include "AppBench.h"

#include "BBS2chReader.h"
#include "BoardMenuParser.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace zzbench {

namespace {

class NullSink : public BoardMenuSink {
public:
	bool CategoryStarted(const char*) override { return true; }
	bool BoardFound(std::string_view, std::string_view) override { return true; }
};

void StartUp(benchmark::State& state)
{
	const int32 items = MenuItems();
	if (items == 0) {
		state.SkipWithError("the cached menu holds no boards");
		return;
	}
	for (auto _ : state) {
		auto start = std::chrono::steady_clock::now();
		Program program;
		bool filled = program.Window() != nullptr;
		while (filled && !program.OutlineFilled(items))
			std::this_thread::yield();
		auto end = std::chrono::steady_clock::now();
		if (!filled) {
			state.SkipWithError("the main window did not open");
			return;
		}
		state.SetIterationTime(std::chrono::duration<double>(end - start).count());
	}
	state.counters["items"] = items;
}

void MenuParse(benchmark::State& state)
{
	BenchHome::Get();
	// One reader for the whole run: it writes its cache file back only
	// when it goes.
	BBS2chReader reader;
	NullSink sink;
	for (auto _ : state) {
		benchmark::DoNotOptimize(reader.LoadFromLocal());
		benchmark::DoNotOptimize(reader.DrawBoardList(sink));
	}
}

const int sRegistered = [] {
	benchmark::RegisterBenchmark("StartUp", StartUp)
		->UseManualTime()
		->Unit(benchmark::kMillisecond)
		->Iterations(20);
	benchmark::RegisterBenchmark("MenuParse", MenuParse)
		->UseRealTime()
		->Unit(benchmark::kMillisecond);
	AddRatio("start-up to the filled outline / the same menu read and parsed into a null sink",
		"StartUp", "MenuParse");
	return 0;
}();

} // namespace

} // namespace zzbench
