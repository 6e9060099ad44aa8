// Start-up to the filled board outline, from the board-menu cache: the real
// program on the headless host, from the application object's constructor
// until the outline holds every category and board and its worker has
// ended. The baseline is the same menu read from the same cache file and
// parsed without any window. The ratio printed at the end (start-up /
// baseline) is the figure to watch; absolute times depend on the machine.
//
// The menu is the largest real one in the fixtures folder, or a made-up
// one of the same shape when the fixtures are absent.

#include "BBS2chReader.h"
#include "BoardListView.h"
#include "BoardOutLineListView.h"
#include "HeadlessHost.h"
#include "OS.h"
#include "TSettings.h"
#include "Util.h"
#include "Zizarodo.h"
#include "ZizarodoShell.h"
#include "mainWindow.h"
#include "setting.h"

#include <DataIO.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

std::string RealMenuUtf8()
{
	std::string best;
	std::error_code error;
	for (const auto& entry : fs::directory_iterator(fs::path(ZZ_FIXTURES) / "bbsmenu", error)) {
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

std::string MadeUpMenu()
{
	std::string menu = "<HTML><BODY>\n";
	for (int c = 0; c < 40; c++) {
		menu += "<BR><BR><B>カテゴリ" + std::to_string(c) + "</B><BR>\n";
		for (int b = 0; b < 20; b++) {
			std::string dir = "b" + std::to_string(c * 20 + b);
			menu += "<A HREF=http://127.0.0.1:1/" + dir + "/>板" + dir + "</A><br>\n";
		}
	}
	return menu + "<BR><BR><B>大人の時間</B><BR>\n</BODY></HTML>\n";
}

class CountingSink : public BoardMenuSink {
public:
	bool CategoryStarted(const char*) override { return ++fCount > 0; }
	bool BoardFound(const char*, const char*) override { return ++fCount > 0; }
	int32 fCount = 0;
};

// A settings folder with the 2ch board menu in its cache, off-line, and a
// menu source nobody listens on, so that a fetch could never succeed.
class CachedHome {
public:
	CachedHome()
	{
		char pattern[] = "/tmp/zzstartup-XXXXXX";
		fRoot = mkdtemp(pattern);
		setenv("XDG_CONFIG_HOME", (fRoot / "config").c_str(), 1);
		setenv("XDG_DATA_HOME", (fRoot / "data").c_str(), 1);
		fs::path folder = fRoot / "config" / kSETTING_DIR_NAME;
		fs::create_directories(folder / kBBS_DIR_NAME);
		std::string menu = RealMenuUtf8();
		if (menu.empty())
			menu = MadeUpMenu();
		std::ofstream(folder / kBBS_DIR_NAME / kBBS2chReaderName, std::ios::binary) << menu;
		TSettings settings((folder / kSETTING_FILE_NAME).c_str());
		settings.SetString(kSETTING_BBS_SOURCE, "127.0.0.1:1/bbsmenu.html");
		settings.SetBool(kSETTING_OFFLINE, true);
	}
	~CachedHome()
	{
		std::error_code ignored;
		fs::remove_all(fRoot, ignored);
	}

private:
	fs::path fRoot;
};

CachedHome& Home()
{
	static CachedHome home;
	return home;
}

int32 MenuItems(BBS2chReader& reader)
{
	CountingSink sink;
	if (reader.LoadFromLocal() == B_OK)
		reader.DrawBoardList(sink);
	return sink.fCount;
}

bool OutlineFilled(mainWindow* window, int32 items)
{
	bool filled = false;
	if (window->Lock()) {
		BoardOutLineListView* outline = window->BoardPane()->OutLineView();
		thread_id worker = window->BoardPane()->ReaderThread();
		thread_info info;
		filled = outline != nullptr && outline->FullListCountItems() == items
			&& (worker <= 0 || get_thread_info(worker, &info) != B_OK);
		window->Unlock();
	}
	return filled;
}

void StartUp(benchmark::State& state)
{
	Home();
	const int32 items = [] {
		BBS2chReader reader;
		return MenuItems(reader);
	}();
	if (items == 0) {
		state.SkipWithError("the cached menu holds no boards");
		return;
	}
	for (auto _ : state) {
		auto start = std::chrono::steady_clock::now();
		std::promise<a2chViewer*> started;
		std::thread app([&started] {
			auto* viewer = new a2chViewer(new ZizarodoShell);
			started.set_value(viewer);
			viewer->Run();
			delete viewer;
		});
		started.get_future().get();
		auto* window = dynamic_cast<mainWindow*>(HeadlessHost::FindWindow("Zizarodo"));
		bool filled = window != nullptr;
		while (filled && !OutlineFilled(window, items))
			std::this_thread::yield();
		auto end = std::chrono::steady_clock::now();
		if (window != nullptr)
			BMessenger(window).SendMessage(B_QUIT_REQUESTED);
		app.join();
		if (!filled) {
			state.SkipWithError("the main window did not open");
			return;
		}
		state.SetIterationTime(std::chrono::duration<double>(end - start).count());
	}
	state.counters["items"] = items;
}

void MenuFromCache(benchmark::State& state)
{
	Home();
	// One reader for the whole run: it writes its cache file back only
	// when it goes.
	BBS2chReader reader;
	for (auto _ : state)
		benchmark::DoNotOptimize(MenuItems(reader));
}

BENCHMARK(StartUp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(MenuFromCache)->UseRealTime()->Unit(benchmark::kMillisecond);

class RatioReporter : public benchmark::ConsoleReporter {
public:
	void ReportRuns(const std::vector<Run>& runs) override
	{
		for (const Run& run : runs) {
			if (!run.error_occurred && run.run_type == Run::RT_Iteration)
				fTimes[run.run_name.function_name] = run.GetAdjustedRealTime();
		}
		ConsoleReporter::ReportRuns(runs);
	}
	void Finalize() override
	{
		ConsoleReporter::Finalize();
		auto startUp = fTimes.find("StartUp");
		auto baseline = fTimes.find("MenuFromCache");
		if (startUp != fTimes.end() && baseline != fTimes.end() && baseline->second > 0)
			printf("ratio start-up to filled outline / menu read and parsed: %.1f\n",
				startUp->second / baseline->second);
	}

private:
	std::map<std::string, double> fTimes;
};

} // namespace

int main(int argc, char** argv)
{
	HeadlessHost::Install();
	benchmark::Initialize(&argc, argv);
	RatioReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	benchmark::Shutdown();
	return 0;
}
