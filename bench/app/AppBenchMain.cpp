// The whole-program benchmarks' main: the headless host on the real clock
// (pulses run as they would on a desktop), the benchmarks, and at the end
// every ratio of a measured figure to its baseline from the same run.
// Absolute times depend on the machine; the ratios are the figures to watch.

#include "AppBench.h"

#include "RatioReporter.h"

#include <HeadlessHost.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace zzbench {

namespace {

struct Ratio {
	std::string what;
	std::string measured;
	std::string baseline;
	std::string counter;
	std::string baselineCounter;
};

std::vector<Ratio>& Ratios()
{
	static std::vector<Ratio> ratios;
	return ratios;
}

// The median over repetitions of each figure, as the shared reporter.
class AppRatioReporter : public benchmark::ConsoleReporter {
public:
	void ReportRuns(const std::vector<Run>& runs) override
	{
		for (const Run& run : runs) {
			if (run.error_occurred || run.run_type != Run::RT_Iteration)
				continue;
			std::string name = run.run_name.function_name;
			fFigures[name][""].push_back(run.GetAdjustedRealTime());
			for (const auto& [counter, value] : run.counters)
				fFigures[name][counter].push_back(value.value);
		}
		ConsoleReporter::ReportRuns(runs);
	}

	void Finalize() override
	{
		ConsoleReporter::Finalize();
		for (const Ratio& ratio : Ratios()) {
			double measured = Figure(ratio.measured, ratio.counter);
			double baseline = Figure(ratio.baseline, ratio.baselineCounter);
			if (measured > 0 && baseline > 0)
				printf("ratio %s: %.2f\n", ratio.what.c_str(), measured / baseline);
		}
	}

private:
	double Figure(const std::string& name, const std::string& counter)
	{
		auto run = fFigures.find(name);
		if (run == fFigures.end())
			return 0;
		auto figure = run->second.find(counter);
		return figure != run->second.end() ? MedianOf(figure->second) : 0;
	}

	std::map<std::string, std::map<std::string, std::vector<double>>> fFigures;
};

} // namespace

void AddRatio(const char* what, const char* measured, const char* baseline, const char* counter,
	const char* baselineCounter)
{
	Ratios().push_back({what, measured, baseline, counter,
		baselineCounter != nullptr ? baselineCounter : counter});
}

} // namespace zzbench

int main(int argc, char** argv)
{
	benchmark::Initialize(&argc, argv);
	if (!zzbench::FixturesPresent()) {
		printf("app_bench: the real documents (%s) are absent; nothing measured\n", ZZ_FIXTURES);
		return 0;
	}
	HeadlessHost::Install(false);
	zzbench::AppRatioReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	benchmark::Shutdown();
	return 0;
}
