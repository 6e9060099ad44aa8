#pragma once
// Prints Google Benchmark's usual table, then each measured figure over its
// baseline's, both measured in the same run: ratios hold when the machine's
// speed drifts, absolute times do not.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct BenchRatio {
	std::string what;		// printed as "ratio <what>: <value>"
	std::string measured;	// benchmark names as the table shows them
	std::string baseline;
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
	enum class Clock { kCpu, kReal };

	RatioReporter(std::vector<BenchRatio> ratios, Clock clock)
		: fRatios(std::move(ratios)), fClock(clock) {}

	void ReportRuns(const std::vector<Run>& runs) override
	{
		for (const Run& run : runs) {
			if (!run.error_occurred && run.run_type == Run::RT_Iteration)
				fTimes[run.benchmark_name()] = fClock == Clock::kCpu
					? run.GetAdjustedCPUTime() : run.GetAdjustedRealTime();
		}
		ConsoleReporter::ReportRuns(runs);
	}

	void Finalize() override
	{
		ConsoleReporter::Finalize();
		for (const BenchRatio& ratio : fRatios) {
			auto m = fTimes.find(ratio.measured);
			auto b = fTimes.find(ratio.baseline);
			if (m != fTimes.end() && b != fTimes.end() && b->second > 0)
				printf("ratio %s: %.2f\n", ratio.what.c_str(), m->second / b->second);
		}
	}

private:
	std::vector<BenchRatio> fRatios;
	Clock fClock;
	std::map<std::string, double> fTimes;
};

// The whole main() of a benchmark program that reports ratios.
inline int
RunBenchmarksWithRatios(int argc, char** argv, std::vector<BenchRatio> ratios,
	RatioReporter::Clock clock)
{
	benchmark::Initialize(&argc, argv);
	RatioReporter reporter(std::move(ratios), clock);
	benchmark::RunSpecifiedBenchmarks(&reporter);
	benchmark::Shutdown();
	return 0;
}
