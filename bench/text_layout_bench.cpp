// Thread text rendering against a plain scan of the same bytes: loading and
// laying out a 1000-response dat (conversion, index, split, layout, markup)
// into a sink that keeps nothing, and the markup parser alone on the bodies.
// The ratios printed at the end (our time / baseline time) are the figures
// to watch; absolute times depend on the machine.

#include "HtmlParser.h"
#include "MonaList.h"
#include "ResponseLayout.h"
#include "TextSink.h"

#include <DataIO.h>

#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

// Dat() takes exactly this many lines whenever the fixtures hold at least one, repeating or
// cutting them as needed.
constexpr int kResponses = 1000;

// The raw lines (Shift_JIS) of every real dat, in file order.
std::vector<std::string> RealLines()
{
	std::vector<std::filesystem::path> files;
	std::error_code error;
	std::filesystem::path folder = std::filesystem::path(ZZ_FIXTURES) / "dat";
	// With the error_code overload a missing folder gives an empty range instead of an exception,
	// so the benchmarks can skip themselves with a message.
	for (const auto& entry : std::filesystem::directory_iterator(folder, error))
		files.push_back(entry.path());
	// Directory iteration has no defined order; sorting keeps the text the same from run to run,
	// and so the figures comparable.
	std::sort(files.begin(), files.end());

	std::vector<std::string> lines;
	for (const auto& path : files) {
		std::ifstream in(path, std::ios::binary);
		std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
		size_t start = 0;
		// Each line keeps its line feed, so lines can be joined without a separator. Bytes after
		// the last feed are dropped: "a\nb\nc" gives "a\n" and "b\n".
		for (size_t feed; (feed = bytes.find('\n', start)) != std::string::npos; start = feed + 1)
			lines.push_back(bytes.substr(start, feed + 1 - start));
	}
	return lines;
}

// 1000 responses made by repeating the real ones.
const std::string& Dat()
{
	// Built once, on the first call. The benchmarks call this before their timed loops, so reading
	// the files is not measured.
	static const std::string dat = [] {
		std::vector<std::string> lines = RealLines();
		std::string text;
		for (int k = 0; !lines.empty() && k < kResponses; k++)
			text += lines[size_t(k) % lines.size()];
		return text;
	}();
	return dat;
}

// The bodies of Dat(), already split and converted.
const std::vector<std::string>& Bodies()
{
	static const std::vector<std::string> bodies = [] {
		std::vector<std::string> result;
		const std::string& dat = Dat();
		BMemoryIO in(dat.data(), dat.size());
		MonaList list;
		list.SetTo(&in);
		static char scratch[MonaList::kScratchSize];
		for (int32 k = 0; k < list.CountItems(); k++) {
			int32 argc = 0;
			const char* argv[MonaList::kMaxFields + 1];
			// argv[3], the body, is the fourth field, hence argc > 3. Entries that fail or are
			// shorter are skipped, so there may be fewer bodies than responses. The string copies
			// the body before the next pass reuses argv and scratch.
			if (list.OffsetAt(k, &argc, argv, scratch) == B_OK && argc > 3)
				result.emplace_back(argv[3]);
		}
		return result;
	}();
	return bodies;
}

size_t BodyBytes()
{
	size_t total = 0;
	for (const std::string& body : Bodies())
		total += body.size();
	return total;
}

// The baseline: find every line feed and every '<' with memchr.
size_t ScanLinesAndTags(const char* text, size_t length)
{
	size_t found = 0;
	// One pass per wanted byte, so the whole text is walked twice; "a<b\n" gives 2.
	for (char wanted : {'\n', '<'}) {
		const char* p = text;
		const char* end = text + length;
		// After a hit on the last byte p equals end, the length is 0, and memchr returns null,
		// which ends the loop.
		while (const void* hit = memchr(p, wanted, size_t(end - p))) {
			found++;
			p = static_cast<const char*>(hit) + 1;
		}
	}
	return found;
}

void LoadAndLayout(benchmark::State& state)
{
	const std::string& dat = Dat();
	if (dat.empty()) {
		state.SkipWithError("no real dats in the fixtures folder");
		return;
	}
	MonaList list;
	for (auto _ : state) {
		// A new BMemoryIO starts at position 0, so every iteration reads the whole dat again.
		BMemoryIO in(dat.data(), dat.size());
		list.SetTo(&in);
		ResponseLayout layout(list);
		NullTextSink sink;
		for (int32 k = 0; k < list.CountItems(); k++)
			layout.InsertThread(k, sink);
		// Uses the result, so that the compiler cannot discard the work being timed.
		benchmark::DoNotOptimize(sink.TextLength());
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(dat.size()));
	state.counters["responses"] = double(list.CountItems());
}

// Serves as the baseline of both LoadAndLayout and LayoutOnly, since both cover the whole dat.
void LoadAndLayoutBaseline(benchmark::State& state)
{
	const std::string& dat = Dat();
	if (dat.empty()) {
		state.SkipWithError("no real dats in the fixtures folder");
		return;
	}
	for (auto _ : state)
		benchmark::DoNotOptimize(ScanLinesAndTags(dat.data(), dat.size()));
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(dat.size()));
}

// The layout alone, from a dat already converted and indexed.
void LayoutOnly(benchmark::State& state)
{
	const std::string& dat = Dat();
	if (dat.empty()) {
		state.SkipWithError("no real dats in the fixtures folder");
		return;
	}
	BMemoryIO in(dat.data(), dat.size());
	MonaList list;
	// Loading happens once, ahead of the timed loop; only the InsertThread calls and the sink are
	// measured.
	list.SetTo(&in);
	ResponseLayout layout(list);
	for (auto _ : state) {
		NullTextSink sink;
		for (int32 k = 0; k < list.CountItems(); k++)
			layout.InsertThread(k, sink);
		benchmark::DoNotOptimize(sink.TextLength());
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(dat.size()));
}

void ParseBodies(benchmark::State& state)
{
	const std::vector<std::string>& bodies = Bodies();
	if (bodies.empty()) {
		state.SkipWithError("no real dats in the fixtures folder");
		return;
	}
	// Declared outside the loop because its action count is read after the last pass.
	NullTextSink sink;
	for (auto _ : state) {
		sink.Reset();
		for (const std::string& body : bodies)
			HtmlParser(sink, body.c_str());
		benchmark::DoNotOptimize(sink.TextLength());
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(BodyBytes()));
	state.counters["ranges"] = double(sink.CountActions());
}

void ParseBodiesBaseline(benchmark::State& state)
{
	const std::vector<std::string>& bodies = Bodies();
	if (bodies.empty()) {
		state.SkipWithError("no real dats in the fixtures folder");
		return;
	}
	for (auto _ : state) {
		size_t found = 0;
		for (const std::string& body : bodies)
			found += ScanLinesAndTags(body.c_str(), strlen(body.c_str()));
		benchmark::DoNotOptimize(found);
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(BodyBytes()));
}

// Registration uses the function's name, and main() picks its pairs by the same strings, so a
// renamed benchmark must be renamed there too.
BENCHMARK(LoadAndLayout);
BENCHMARK(LoadAndLayoutBaseline);
BENCHMARK(LayoutOnly);
BENCHMARK(ParseBodies);
BENCHMARK(ParseBodiesBaseline);

} // namespace

int main(int argc, char** argv)
{
	// Each row holds a label, the benchmark measured and the one it is divided by.
	return RunBenchmarksWithRatios(argc, argv,
		{
			{"SetTo + layout of 1000 responses / memchr scan for '\\n' and '<'", "LoadAndLayout",
				"LoadAndLayoutBaseline"},
			{"layout alone (dat already loaded) / memchr scan for '\\n' and '<'", "LayoutOnly",
				"LoadAndLayoutBaseline"},
			{"HtmlParser on their bodies / memchr scan for '\\n' and '<'", "ParseBodies",
				"ParseBodiesBaseline"},
		},
		RatioReporter::Clock::kCpu);
}
