// Menu and index parsing against a plain line count on the same bytes.
// The ratio printed at the end (parser time / baseline time) is the figure
// to watch; absolute times depend on the machine.

#include "BoardMenuParser.h"
#include "SubjectParser.h"

#include <DataIO.h>
#include <Util.h>

#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

// Keeps the biggest .html file by byte count and runs it through cutf8. The result is an empty
// string when the folder is missing or holds no such file, and both menu benchmarks test for that.
std::string LargestRealMenuUtf8()
{
	std::string best;
	std::error_code error;
	std::filesystem::path folder = std::filesystem::path(ZZ_FIXTURES) / "bbsmenu";
	// With the error_code overload a missing folder gives an end iterator instead of an exception,
	// so the loop body just never runs.
	for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
		if (entry.path().extension() != ".html")
			continue;
		std::ifstream in(entry.path(), std::ios::binary);
		std::ostringstream bytes;
		bytes << in.rdbuf();
		if (bytes.str().size() > best.size())
			best = bytes.str();
	}
	if (best.empty())
		return best;
	BMemoryIO in(best.data(), best.size());
	BMallocIO out;
	cutf8(&in, &out);
	return std::string(static_cast<const char*>(out.Buffer()), out.BufferLength());
}

const std::string& Menu()
{
	// Built on the first call only. The benchmarks call this before their timed loop, so reading
	// and converting the file is never measured.
	static const std::string menu = LargestRealMenuUtf8();
	return menu;
}

const std::string& Index()
{
	static const std::string index = [] {
		std::string text;
		for (int i = 0; i < 1000; i++) {
			// For i = 0 the line ends in "Part0 (1)", for i = 999 in "Part999 (1000)". The title
			// has brackets of its own ahead of the count's.
			text += std::to_string(1150000000 + i) + ".dat<>【テスト】括弧(テスト)のスレ Part"
				+ std::to_string(i) + " (" + std::to_string(i % 1001 + 1) + ")\n";
		}
		return text;
	}();
	return index;
}

// Counts line feeds, so a last line without one is not counted: "a\nb" gives 1.
size_t CountLines(const std::string& text)
{
	size_t lines = 0;
	const char* p = text.data();
	const char* end = p + text.size();
	while (const void* feed = memchr(p, '\n', size_t(end - p))) {
		lines++;
		// Stepping past the feed is what ends the loop; otherwise memchr would find the same byte
		// again.
		p = static_cast<const char*>(feed) + 1;
	}
	return lines;
}

class CountingSink : public BoardMenuSink {
public:
	bool CategoryStarted(const char* name) override
	{
		benchmark::DoNotOptimize(name);
		fCount++;
		return true;
	}
	bool BoardFound(std::string_view name, std::string_view uri) override
	{
		benchmark::DoNotOptimize(name);
		benchmark::DoNotOptimize(uri);
		fCount++;
		return true;
	}
	size_t fCount = 0;
};

void MenuParse(benchmark::State& state)
{
	const std::string& menu = Menu();
	if (menu.empty()) {
		state.SkipWithError("no real menu in the fixtures folder");
		return;
	}
	for (auto _ : state) {
		// A new sink for each pass starts the count at 0 again.
		CountingSink sink;
		ParseBoardMenu(menu.data(), menu.size(), nullptr, nullptr, sink);
		benchmark::DoNotOptimize(sink.fCount);
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(menu.size()));
}

void MenuBaseline(benchmark::State& state)
{
	const std::string& menu = Menu();
	if (menu.empty()) {
		state.SkipWithError("no real menu in the fixtures folder");
		return;
	}
	for (auto _ : state)
		benchmark::DoNotOptimize(CountLines(menu));
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(menu.size()));
}

void IndexParse(benchmark::State& state)
{
	const std::string& index = Index();
	for (auto _ : state) {
		// Next runs until it returns false, so each pass needs a parser of its own to go through
		// the whole text.
		SubjectParser parser(index.data(), index.size());
		SubjectLine line;
		int64_t sum = 0;
		// Every field is used: with Next inline, a field left unread
		// would not be filled at all.
		while (parser.Next(line)) {
			// The data pointers are mixed in as numbers: this uses where each field points without
			// reading its bytes.
			sum += line.position + line.count + int64(line.datName.size() + line.title.size())
				+ int64(uintptr_t(line.datName.data()) ^ uintptr_t(line.title.data()));
		}
		benchmark::DoNotOptimize(sum);
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(index.size()));
}

void IndexBaseline(benchmark::State& state)
{
	const std::string& index = Index();
	for (auto _ : state)
		benchmark::DoNotOptimize(CountLines(index));
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(index.size()));
}

// The ratios in main look these benchmarks up by function name. Under a name that does not match,
// the time found is 0 and no ratio is printed.
BENCHMARK(MenuParse);
BENCHMARK(MenuBaseline);
BENCHMARK(IndexParse);
BENCHMARK(IndexBaseline);

} // namespace

int main(int argc, char** argv)
{
	// Without a real menu both menu benchmarks report an error, which the reporter leaves out, so
	// only the index ratio appears.
	return RunBenchmarksWithRatios(argc, argv,
		{
			{"menu parse / memchr line count", "MenuParse", "MenuBaseline"},
			{"index parse / memchr line count", "IndexParse", "IndexBaseline"},
		},
		RatioReporter::Clock::kCpu);
}
