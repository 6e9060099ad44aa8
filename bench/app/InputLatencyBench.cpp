// How long a message posted to the main window waits while "InsertMona"
// renders a whole 1000-response thread: a probe is posted every 2 ms from
// another thread, and the window notes when it dispatches it. Only probes
// sent while the loader ran count (max and 99th percentile); "open max"
// also counts those sent while the window read and indexed the file. The
// baseline is the same probing of the same window for as long, with
// nothing running.

#include "AppBench.h"

#include "DisplayThreadView.h"
#include "K2chTextView.h"

#include <HeadlessHost.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>

namespace zzbench {

namespace {

constexpr auto kProbeEvery = std::chrono::milliseconds(2);
// How long the whole rendering took, for the baseline to probe as long.
std::atomic<int64> sRenderMicros{500000};

int64 Nanos()
{
	return std::chrono::duration_cast<std::chrono::nanoseconds>(
		std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Posts probes to window until stop; counting() tells whether the one
// about to go counts.
class Prober {
public:
	Prober(BWindow* window, std::function<bool()> counting)
		:
		fThread([this, window, counting] {
			while (!fStop.load()) {
				BMessage probe(kProbe);
				probe.AddInt64("sent", Nanos());
				probe.AddBool("counted", counting());
				window->PostMessage(&probe);
				std::this_thread::sleep_for(kProbeEvery);
			}
		})
	{
	}
	~Prober()
	{
		fStop.store(true);
		fThread.join();
	}

private:
	std::atomic<bool> fStop{false};
	std::thread fThread;
};

void Report(benchmark::State& state, ProbedWindow* window)
{
	HeadlessHost::WaitIdle(10000000);
	std::vector<double> counted;
	std::vector<double> all;
	window->TakeWaits(&counted, &all);
	state.counters["max us"] = Percentile(counted, 100);
	state.counters["p99 us"] = Percentile(counted, 99);
	state.counters["open max us"] = Percentile(all, 100);
	state.counters["probes"] = double(counted.size());
}

// Probes the idle window for a while and forgets the waits: the first
// messages after the board was shown also wait for its first full draw.
void WarmUp(ProbedWindow* window)
{
	{
		Prober prober(window, [] { return true; });
		std::this_thread::sleep_for(std::chrono::milliseconds(200));
	}
	HeadlessHost::WaitIdle(10000000);
	std::vector<double> counted;
	std::vector<double> all;
	window->TakeWaits(&counted, &all);
}

void WaitWhileRendering(benchmark::State& state)
{
	Program program;
	if (program.Window() == nullptr || !program.ShowBoard()) {
		state.SkipWithError("the board did not open");
		return;
	}
	K2chTextView* text = program.Window()->ThreadPane()->TextView();
	WarmUp(program.Window());
	// The first rendering of a run also loads fonts and fills caches: it
	// is measured on its own.
	program.SetDispmode(DISP_ALL_THREAD);
	{
		Prober prober(program.Window(), [text] { return text->IsLoading(); });
		program.OpenThread();
	}
	HeadlessHost::WaitIdle(10000000);
	std::vector<double> firstCounted;
	std::vector<double> firstAll;
	program.Window()->TakeWaits(&firstCounted, &firstAll);

	int64 total = 0;
	for (auto _ : state) {
		program.SetDispmode(DISP_ALL_THREAD);
		auto start = std::chrono::steady_clock::now();
		{
			Prober prober(program.Window(), [text] { return text->IsLoading(); });
			if (!program.OpenThread()) {
				state.SkipWithError("the thread was not rendered");
				return;
			}
		}
		auto took = std::chrono::steady_clock::now() - start;
		total += std::chrono::duration_cast<std::chrono::microseconds>(took).count();
		state.SetIterationTime(std::chrono::duration<double>(took).count());
	}
	sRenderMicros.store(total / std::max<int64>(1, state.iterations()));
	Report(state, program.Window());
	state.counters["first max us"] = Percentile(firstCounted, 100);
}

void WaitWhileIdle(benchmark::State& state)
{
	Program program;
	if (program.Window() == nullptr || !program.ShowBoard()) {
		state.SkipWithError("the board did not open");
		return;
	}
	const auto duration = std::chrono::microseconds(sRenderMicros.load());
	WarmUp(program.Window());
	for (auto _ : state) {
		auto start = std::chrono::steady_clock::now();
		{
			Prober prober(program.Window(), [] { return true; });
			std::this_thread::sleep_for(duration);
		}
		state.SetIterationTime(
			std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
	}
	Report(state, program.Window());
}

const int sRegistered = [] {
	benchmark::RegisterBenchmark("WaitWhileRendering", WaitWhileRendering)
		->UseManualTime()
		->Unit(benchmark::kMillisecond)
		->Iterations(5);
	benchmark::RegisterBenchmark("WaitWhileIdle", WaitWhileIdle)
		->UseManualTime()
		->Unit(benchmark::kMillisecond)
		->Iterations(5);
	AddRatio("longest wait of a posted message while a whole thread renders / idle",
		"WaitWhileRendering", "WaitWhileIdle", "max us");
	AddRatio("99th percentile wait while a whole thread renders / idle", "WaitWhileRendering",
		"WaitWhileIdle", "p99 us");
	return 0;
}();

} // namespace

} // namespace zzbench
