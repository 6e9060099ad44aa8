// cutf8 throughput on the largest real thread file against one raw iconv
// call over the same bytes. Prints the ratio of the two (ours / raw) from
// one run. Without the fixtures folder nothing is measured.

#include "Util.h"

#include <DataIO.h>
#include "RatioReporter.h"

#include <benchmark/benchmark.h>
#include <iconv.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Filled by main before the benchmarks run; both then convert these same bytes.
std::string gInput;

void BM_cutf8(benchmark::State& state)
{
	BMallocIO in;
	in.Write(gInput.data(), gInput.size());
	for (auto _ : state) {
		// The write above leaves the position at the end, so each pass has to rewind before cutf8
		// reads.
		in.Seek(0, SEEK_SET);
		// A new output for each pass puts the growth of its buffer into the measured time, while
		// the raw iconv benchmark allocates its buffer once, outside the loop.
		BMallocIO out;
		cutf8(&in, &out);
		benchmark::DoNotOptimize(out.Buffer());
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(gInput.size()));
}

void BM_iconv_one_shot(benchmark::State& state)
{
	iconv_t cd = iconv_open("UTF-8", "CP932");
	if (cd == iconv_t(-1)) {
		state.SkipWithError("iconv has no CP932");
		return;
	}
	// One CP932 byte becomes at most three bytes of UTF-8, as half-width katakana do, so 1000
	// bytes of input get 3016 bytes of room.
	std::vector<char> out(gInput.size() * 3 + 16);
	for (auto _ : state) {
		// A call without buffers puts the descriptor back into its initial state before the next
		// pass.
		iconv(cd, nullptr, nullptr, nullptr, nullptr);
		// iconv moves the pointers and lowers the counts it is given, so they are set afresh for
		// each pass.
		char* src = gInput.data();
		size_t srcLeft = gInput.size();
		char* dst = out.data();
		size_t dstLeft = out.size();
		iconv(cd, &src, &srcLeft, &dst, &dstLeft);
		benchmark::DoNotOptimize(out.data());
	}
	iconv_close(cd);
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(gInput.size()));
}

// Keeps the times of each benchmark (one per repetition) to print the ratio.
class TimeReporter : public benchmark::ConsoleReporter {
public:
	void ReportRuns(const std::vector<Run>& runs) override
	{
		ConsoleReporter::ReportRuns(runs);
		for (const Run& run : runs) {
			if (run.run_type == Run::RT_Iteration && !run.error_occurred)
				fTimes[BenchRunName(run)].push_back(run.GetAdjustedRealTime());
		}
	}
	// The median over repetitions.
	double Time(const std::string& name) const
	{
		auto it = fTimes.find(name);
		// A benchmark that did not run, for example because a filter left it out, gives 0, and
		// main then prints no ratio.
		return it == fTimes.end() ? 0 : MedianOf(it->second);
	}

private:
	std::map<std::string, std::vector<double>> fTimes;
};

// Returns an empty path when the folder is missing or no .dat file has any bytes: the size must
// exceed 0 to be chosen. Of two equal files the first one met stays.
fs::path LargestDat(const fs::path& folder)
{
	fs::path best;
	uintmax_t bestSize = 0;
	std::error_code error;
	if (!fs::is_directory(folder, error))
		return best;
	for (const auto& entry : fs::directory_iterator(folder, error)) {
		if (entry.is_regular_file() && entry.path().extension() == ".dat"
			&& entry.file_size() > bestSize) {
			best = entry.path();
			bestSize = entry.file_size();
		}
	}
	return best;
}

} // namespace

int main(int argc, char** argv)
{
	fs::path dat = LargestDat(fs::path(ZZ_FIXTURES) / "dat");
	if (dat.empty()) {
		printf("cutf8_bench: no real thread files in %s; nothing measured\n", ZZ_FIXTURES);
		return 0;
	}
	std::ifstream file(dat, std::ios::binary);
	gInput.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
	printf("cutf8_bench: %s, %zu bytes\n", dat.filename().c_str(), gInput.size());

	// The names given here are the keys that Time is asked for below, so they must change
	// together.
	benchmark::RegisterBenchmark("cutf8", BM_cutf8);
	benchmark::RegisterBenchmark("iconv_one_shot", BM_iconv_one_shot);
	benchmark::Initialize(&argc, argv);
	TimeReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	benchmark::Shutdown();

	double ours = reporter.Time("cutf8");
	double raw = reporter.Time("iconv_one_shot");
	if (ours > 0 && raw > 0)
		printf("cutf8 / one-shot iconv time ratio: %.2f\n", ours / raw);
	return 0;
}
