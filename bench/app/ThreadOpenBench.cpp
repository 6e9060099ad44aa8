// Opening a cached 1000-response thread from the thread list, as a double
// click on its row does, in the whole program: to the first 100 responses
// rendered and to all of them, drawn and the window idle again. The
// baseline is raw Pango laying out exactly the text and style runs the
// program ended up with, one layout per paragraph at the view's wrap width
// (no text view, no file, no conversion, no loader, no window).

#include "AppBench.h"

#include "RawPangoLayout.h"

#include "DisplayThreadView.h"
#include "K2chTextView.h"

#include <TextView.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace zzbench {

namespace {

struct Rendered {
	std::string text;
	text_run_array* runs = nullptr;
	BRect frame;
	BRect textRect;
};
Rendered sFirst100;
Rendered sAll;

Rendered Capture(ProbedWindow* window)
{
	Rendered rendered;
	if (window->Lock()) {
		K2chTextView* view = window->ThreadPane()->TextView();
		rendered.text = view->Text();
		rendered.runs = view->RunArray(0, view->TextLength());
		rendered.frame = view->Frame();
		rendered.textRect = view->TextRect();
		window->Unlock();
	}
	return rendered;
}

void Open(benchmark::State& state, disp_mode mode, Rendered* rendered)
{
	Program program;
	if (program.Window() == nullptr || !program.ShowBoard()) {
		state.SkipWithError("the board did not open");
		return;
	}
	// Not counted: the first rendering of a run also loads fonts and
	// fills caches.
	program.SetDispmode(mode);
	program.OpenThread();
	double toHundredth = 0;
	for (auto _ : state) {
		program.SetDispmode(mode);
		auto start = std::chrono::steady_clock::now();
		if (!program.OpenThread()) {
			state.SkipWithError("the thread was not rendered");
			return;
		}
		state.SetIterationTime(
			std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
		toHundredth +=
			std::chrono::duration<double, std::milli>(program.Window()->Hundredth() - start)
				.count();
	}
	// Also while a whole thread renders: the first 100 are there to read.
	state.counters["to 100th ms"] = toHundredth / double(std::max<int64_t>(1, state.iterations()));
	BTextView::FreeRunArray(rendered->runs);
	*rendered = Capture(program.Window());
	state.counters["bytes shown"] = double(rendered->text.size());
}

void OpenFirst100(benchmark::State& state)
{
	Open(state, DISP_PARTIAL_THREAD, &sFirst100);
}

void OpenAll(benchmark::State& state)
{
	Open(state, DISP_ALL_THREAD, &sAll);
	state.counters["responses"] = BenchHome::Get().Responses();
}

void LayOut(benchmark::State& state, const Rendered& rendered)
{
	if (rendered.text.empty()) {
		state.SkipWithError("nothing was rendered to lay out");
		return;
	}
	RawPangoText raw;
	for (auto _ : state)
		benchmark::DoNotOptimize(
			raw.LayOut(rendered.text, rendered.runs, rendered.textRect.Width()));
}

void LayOutFirst100(benchmark::State& state)
{
	LayOut(state, sFirst100);
}

void LayOutAll(benchmark::State& state)
{
	LayOut(state, sAll);
}

const int sRegistered = [] {
	benchmark::RegisterBenchmark("OpenFirst100", OpenFirst100)
		->UseManualTime()
		->Unit(benchmark::kMillisecond);
	benchmark::RegisterBenchmark("RawPangoFirst100", LayOutFirst100)
		->UseRealTime()
		->Unit(benchmark::kMillisecond);
	benchmark::RegisterBenchmark("OpenAll", OpenAll)
		->UseManualTime()
		->Unit(benchmark::kMillisecond)
		->Iterations(5);
	benchmark::RegisterBenchmark("RawPangoAll", LayOutAll)
		->UseRealTime()
		->Unit(benchmark::kMillisecond);
	AddRatio("open from the list to the first 100 rendered / raw Pango of their text",
		"OpenFirst100", "RawPangoFirst100");
	AddRatio(
		"open from the list to all rendered / raw Pango of their text", "OpenAll", "RawPangoAll");
	AddRatio("open to the first 100 while all render / raw Pango of those 100", "OpenAll",
		"RawPangoFirst100", "to 100th ms", "");
	return 0;
}();

} // namespace

} // namespace zzbench
