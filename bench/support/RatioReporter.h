#pragma once
// Prints Google Benchmark's usual table, then each measured figure over its
// baseline's, both measured in the same run: ratios hold when the machine's
// speed drifts, absolute times do not. With repetitions
// (--benchmark_repetitions=N or ->Repetitions(N)) each figure is the median
// of the repetitions, so one slow or lucky repetition does not decide it.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct BenchRatio {
	std::string what; // printed as "ratio <what>: <value>"
	std::string measured; // benchmark names as the table shows them
	std::string baseline;
};

// The median of values (the mean of the middle two for an even count);
// 0 for none.
inline double MedianOf(std::vector<double> values)
{
	if (values.empty())
		return 0;
	std::sort(values.begin(), values.end());
	size_t middle = values.size() / 2;
	return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// A run's name as the table shows it, without the "/repeats:N" that
// ->Repetitions() adds, so the ratios name benchmarks the same way
// whichever way repetitions were asked for.
inline std::string BenchRunName(const benchmark::BenchmarkReporter::Run& run)
{
	std::string name = run.benchmark_name();
	size_t repeats = name.find("/repeats:");
	if (repeats != std::string::npos) {
		size_t end = name.find('/', repeats + 1);
		name.erase(repeats, end == std::string::npos ? std::string::npos : end - repeats);
	}
	return name;
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
	enum class Clock { kCpu, kReal };

	RatioReporter(std::vector<BenchRatio> ratios, Clock clock)
		: fRatios(std::move(ratios)), fClock(clock)
	{}

	void ReportRuns(const std::vector<Run>& runs) override
	{
		for (const Run& run : runs) {
			if (run.error_occurred)
				continue;
			double time =
				fClock == Clock::kCpu ? run.GetAdjustedCPUTime() : run.GetAdjustedRealTime();
			// With --benchmark_report_aggregates_only only the aggregates
			// come: the median one stands for the repetitions then.
			if (run.run_type == Run::RT_Iteration)
				fTimes[BenchRunName(run)].push_back(time);
			else if (run.aggregate_name == "median") {
				std::string name = BenchRunName(run);
				if (name.size() > 7 && name.compare(name.size() - 7, 7, "_median") == 0)
					name.resize(name.size() - 7);
				fMedians[name] = time;
			}
		}
		ConsoleReporter::ReportRuns(runs);
	}

	void Finalize() override
	{
		ConsoleReporter::Finalize();
		for (const BenchRatio& ratio : fRatios) {
			double measured = Median(ratio.measured);
			double baseline = Median(ratio.baseline);
			if (measured > 0 && baseline > 0)
				printf("ratio %s: %.2f\n", ratio.what.c_str(), measured / baseline);
		}
	}

	// The median time of the named benchmark's repetitions (0: none ran).
	double Median(const std::string& name) const
	{
		auto it = fTimes.find(name);
		if (it != fTimes.end())
			return MedianOf(it->second);
		auto median = fMedians.find(name);
		return median == fMedians.end() ? 0 : median->second;
	}

private:
	std::vector<BenchRatio> fRatios;
	Clock fClock;
	std::map<std::string, std::vector<double>> fTimes;
	std::map<std::string, double> fMedians;
};

// The whole main() of a benchmark program that reports ratios.
inline int RunBenchmarksWithRatios(
	int argc, char** argv, std::vector<BenchRatio> ratios, RatioReporter::Clock clock)
{
	benchmark::Initialize(&argc, argv);
	RatioReporter reporter(std::move(ratios), clock);
	benchmark::RunSpecifiedBenchmarks(&reporter);
	benchmark::Shutdown();
	return 0;
}
