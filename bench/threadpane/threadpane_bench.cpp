// Opening a cached 1000-response thread in the thread pane, to the first
// 100 responses rendered and to all of them, against raw Pango laying out
// exactly the text (and style runs) that the pane ends up with, one layout
// per paragraph at the view's wrap width; and showing the thread whole up
// to the frame that paints its first screen, against raw Pango laying out
// only that screen, and against the pane doing the same with a thread that
// holds only that screen's responses (what the thread's length still
// costs).
// The pane's figure holds everything a user waits for: reading and
// converting the cache file, indexing, the loader thread, the markup,
// one append per response under the window lock, the window's redraws.
// The ratios printed at the end are the figures to watch; the refresh
// figures (ten responses added to the cached copy, rendered on the last
// page and on the thread shown whole) are absolute.

#include "DisplayThreadView.h"
#include "K2chTextView.h"
#include "TSettings.h"
#include "datattr.h"
#include "messages.h"
#include "setting.h"

#include <Application.h>
#include <File.h>
#include <HeadlessHost.h>
#include <String.h>
#include <TextView.h>
#include <UTF8.h>
#include <Window.h>

#include "BenchDat.h"
#include "RawPangoLayout.h"
#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <unistd.h>

namespace {

constexpr char kBoardUri[] = "127.0.0.1:1/bench/";
constexpr char kDatName[] = "1150001000.dat";
// The same thread cut after the responses of its first screen.
constexpr char kShortDatName[] = "1150001001.dat";
const BRect kWindowFrame(40, 40, 40 + 799, 40 + 599);
// Shows the thread whole; the frames after it are watched.
constexpr uint32 kSHOW_WHOLE_WATCHED = FourCC("bSWW");

// Holds the pane and wakes the benchmark when a load has ended.
class BenchWindow : public BWindow {
public:
	BenchWindow() : BWindow(kWindowFrame, "Zizarodo", B_DOCUMENT_WINDOW, B_ASYNCHRONOUS_CONTROLS)
	{
		fPane = new DisplayThreadView(Bounds());
		AddChild(fPane);
	}

	void MessageReceived(BMessage* message) override
	{
		if (message->what == kMSG_THREAD_END) {
			std::lock_guard<std::mutex> guard(fMutex);
			fEnds++;
			fEnded.notify_all();
			return;
		}
		if (message->what == kSHOW_WHOLE_WATCHED) {
			// Handled here, so that no frame of the old text is watched:
			// the view drops the old text before it returns.
			BMessage show(kMENU_THREAD_SHOW_All);
			fPane->TextView()->MessageReceived(&show);
			fWatching = true;
			return;
		}
		if (message->what == kMSG_STATUS_MESSAGE || message->what == kMSG_UPDATE_THREADCOUNT)
			return;
		BWindow::MessageReceived(message);
	}

	// From the frame observer: the window's thread, the window locked. The
	// view lays out what it draws before it draws it, so the first frame
	// published once the screen's text is all in has painted that screen
	// with its final layout (earlier frames painted its top in place).
	void FramePublished()
	{
		if (!fWatching || fPane->TextView()->TextLength() < fScreenLength)
			return;
		fWatching = false;
		std::lock_guard<std::mutex> guard(fMutex);
		fScreens++;
		fEnded.notify_all();
	}

	// Shows the open thread whole and waits for the frame that paints its
	// first screen (screenLength bytes of text); untimed, the load then
	// runs to its end.
	void ShowWholeToFirstScreen(benchmark::State& state, size_t screenLength)
	{
		size_t ends;
		size_t screens;
		{
			std::lock_guard<std::mutex> guard(fMutex);
			ends = fEnds;
			screens = fScreens;
		}
		Lock();
		fScreenLength = int32(screenLength);
		Unlock();
		PostMessage(kSHOW_WHOLE_WATCHED);
		std::unique_lock<std::mutex> guard(fMutex);
		fEnded.wait(guard, [&] { return fScreens > screens; });
		state.PauseTiming();
		fEnded.wait(guard, [&] { return fEnds > ends; });
		guard.unlock();
		HeadlessHost::WaitIdle();
		state.ResumeTiming();
	}

	// Opens the thread and waits until it is rendered and drawn; with
	// whole, then shows it whole (a thread always opens partial) and waits
	// again.
	void OpenAndWait(bool whole = false, const char* dat = kDatName)
	{
		size_t ends;
		{
			std::lock_guard<std::mutex> guard(fMutex);
			ends = fEnds;
		}
		if (whole) {
			OpenAndWait();
			ShowWholeAndWait();
			return;
		}
		BMessage open(kMSG_OPEN_THREAD);
		open.AddInt32(kFIELD_NO, 1);
		open.AddString(kFIELD_TITLE, "１０００まで埋めるスレ");
		open.AddString(kFIELD_DAT, dat);
		open.AddString(kFIELD_HOST, kBoardUri);
		PostMessage(&open, fPane);
		std::unique_lock<std::mutex> guard(fMutex);
		fEnded.wait(guard, [&] { return fEnds > ends; });
		guard.unlock();
		HeadlessHost::WaitIdle();
	}

	// Shows the open thread whole and waits until its first screen (and
	// the screens the view lays out around it) is drawn.
	void ShowWholeAndWait()
	{
		size_t ends;
		{
			std::lock_guard<std::mutex> guard(fMutex);
			ends = fEnds;
		}
		PostMessage(kMENU_THREAD_SHOW_All, fPane->TextView());
		std::unique_lock<std::mutex> guard(fMutex);
		fEnded.wait(guard, [&] { return fEnds > ends; });
		guard.unlock();
		HeadlessHost::WaitIdle();
	}

	// What a refresh renders once the new copy is in the cache: the view
	// reloads the file (the fetch itself is left out) and the loader ends.
	// The copy only grew, as after a fetch that appended to it.
	void ReloadAndWait(const std::string& path)
	{
		size_t ends;
		{
			std::lock_guard<std::mutex> guard(fMutex);
			ends = fEnds;
		}
		Lock();
		fPane->TextView()->LoadFile(new BFile(path.c_str(), B_READ_ONLY), true, true);
		Unlock();
		std::unique_lock<std::mutex> guard(fMutex);
		fEnded.wait(guard, [&] { return fEnds > ends; });
		guard.unlock();
		HeadlessHost::WaitIdle();
	}

	DisplayThreadView* Pane() const { return fPane; }

private:
	DisplayThreadView* fPane;
	std::mutex fMutex;
	std::condition_variable fEnded;
	size_t fEnds = 0;
	size_t fScreens = 0;
	// Under the window lock.
	bool fWatching = false;
	int32 fScreenLength = 0;
};

BenchWindow* sWindow = nullptr;

struct Rendered {
	std::string text;
	text_run_array* runs = nullptr;
	BRect frame;
	BRect textRect;
};
Rendered sFirst100;
Rendered sAll;
// The paragraphs the first screen of the whole thread shows.
Rendered sFirstScreen;
// How many responses that screen shows, and the text of a thread of only
// those responses.
int32 sScreenResponses = 0;
size_t sShortLength = 0;
// Resident memory per response, from showing the first 100 to showing
// all of them (first screen laid out; then every paragraph laid out).
double sKbPerResponse = 0;
double sKbPerResponseSettled = 0;

void SetMode(disp_mode mode)
{
	sWindow->Lock();
	sWindow->Pane()->TextView()->SetDispmode(mode);
	sWindow->Unlock();
}

Rendered Capture()
{
	Rendered rendered;
	sWindow->Lock();
	K2chTextView* view = sWindow->Pane()->TextView();
	rendered.text = view->Text();
	rendered.runs = view->RunArray(0, view->TextLength());
	rendered.frame = view->Frame();
	rendered.textRect = view->TextRect();
	sWindow->Unlock();
	return rendered;
}

// The text and runs up to the end of the paragraph at the bottom of the
// view, scrolled to the top.
Rendered CaptureFirstScreen()
{
	Rendered rendered;
	sWindow->Lock();
	K2chTextView* view = sWindow->Pane()->TextView();
	view->ScrollTo(0, 0);
	BRect bounds = view->Bounds();
	std::string text = view->Text();
	size_t bottom = size_t(view->OffsetAt(BPoint(bounds.left, bounds.bottom)));
	size_t end = text.find('\n', bottom);
	rendered.text = text.substr(0, end);
	rendered.runs = view->RunArray(0, int32(rendered.text.size()));
	rendered.frame = view->Frame();
	rendered.textRect = view->TextRect();
	// The response at the bottom, as the one at the top once scrolled there.
	view->ScrollTo(0, bounds.Height());
	sScreenResponses = view->TopResponse();
	view->ScrollTo(0, 0);
	sWindow->Unlock();
	return rendered;
}

double ResidentKb()
{
	long pages = 0;
	long resident = 0;
	if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
		if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
			resident = 0;
		std::fclose(statm);
	}
	return double(resident) * double(sysconf(_SC_PAGESIZE)) / 1024.0;
}

void OpenFirst100(benchmark::State& state)
{
	for (auto _ : state) {
		SetMode(DISP_PARTIAL_THREAD);
		sWindow->OpenAndWait();
	}
	state.counters["bytes shown"] = double(sFirst100.text.size());
}

void OpenAll(benchmark::State& state)
{
	for (auto _ : state) {
		SetMode(DISP_ALL_THREAD);
		sWindow->OpenAndWait(true);
	}
	state.counters["bytes shown"] = double(sAll.text.size());
	state.counters["KB/response"] = sKbPerResponse;
	state.counters["KB/response settled"] = sKbPerResponseSettled;
}

// From an open thread (first 100 shown) to the first screen of the whole
// thread painted: the command handled, the old text dropped, the loader's
// first batches appended, the screen laid out and drawn, the frame
// published. What the reader waits for before the thread can be read.
void ShowWholeToFirstScreen(benchmark::State& state)
{
	for (auto _ : state) {
		state.PauseTiming();
		SetMode(DISP_ALL_THREAD);
		sWindow->OpenAndWait();
		state.ResumeTiming();
		sWindow->ShowWholeToFirstScreen(state, sFirstScreen.text.size());
	}
}

// The same with a thread of only the first screen's responses (opened,
// untimed; shown whole as the thread fits in one window), to the frame
// that paints all of its text or the long thread's first screen.
void ShowWholeShortToFirstScreen(benchmark::State& state)
{
	for (auto _ : state) {
		state.PauseTiming();
		sWindow->OpenAndWait(false, kShortDatName);
		state.ResumeTiming();
		sWindow->ShowWholeToFirstScreen(state, std::min(sShortLength, sFirstScreen.text.size()));
	}
	state.counters["responses"] = sScreenResponses;
}

// The same up to the loader's end: all 1000 responses appended and the
// window idle (the far paragraphs still estimated).
void ShowWholeToAllAppended(benchmark::State& state)
{
	for (auto _ : state) {
		state.PauseTiming();
		SetMode(DISP_ALL_THREAD);
		sWindow->OpenAndWait();
		state.ResumeTiming();
		sWindow->ShowWholeAndWait();
	}
}

// The baseline: raw Pango, every paragraph of the same text and runs laid
// out at the view's wrap width.
void LayOut(benchmark::State& state, const Rendered& rendered)
{
	RawPangoText raw;
	for (auto _ : state)
		benchmark::DoNotOptimize(
			raw.LayOut(rendered.text, rendered.runs, rendered.textRect.Width()));
}

void RawPangoFirst100(benchmark::State& state)
{
	LayOut(state, sFirst100);
}

void RawPangoAll(benchmark::State& state)
{
	LayOut(state, sAll);
}

void RawPangoFirstScreen(benchmark::State& state)
{
	LayOut(state, sFirstScreen);
}

std::string sDatPath;
int sAdded = 0;

// Ten more responses at the end of the cached copy.
void GrowCache()
{
	std::string more;
	for (int k = 0; k < 10; k++) {
		sAdded++;
		more += "名無しさん<>sage<>2006/06/11(日) 13:31:00.00 ID:p/w592yA<> 新しいレス "
			+ std::to_string(sAdded) + " &gt;&gt;1 <>\n";
	}
	std::string bytes = bench::ToShiftJis(more);
	BFile file(sDatPath.c_str(), B_WRITE_ONLY | B_OPEN_AT_END);
	file.Write(bytes.data(), bytes.size());
}

void Refresh(benchmark::State& state, bool whole)
{
	if (whole) {
		SetMode(DISP_ALL_THREAD);
		sWindow->OpenAndWait(true);
	} else {
		SetMode(DISP_PARTIAL_THREAD);
		sWindow->OpenAndWait();
		sWindow->PostMessage(kMENU_THREAD_GO_LAST100, sWindow->Pane()->TextView());
		HeadlessHost::WaitIdle();
		// The last page is rendered once the loader has ended.
		sWindow->ReloadAndWait(sDatPath);
	}
	for (auto _ : state) {
		state.PauseTiming();
		GrowCache();
		state.ResumeTiming();
		sWindow->ReloadAndWait(sDatPath);
	}
}

void RefreshAdds10OnLastPage(benchmark::State& state)
{
	Refresh(state, false);
}

void RefreshAdds10ShownWhole(benchmark::State& state)
{
	Refresh(state, true);
}

BENCHMARK(OpenFirst100)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(RawPangoFirst100)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(OpenAll)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(RawPangoAll)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ShowWholeToFirstScreen)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ShowWholeToAllAppended)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ShowWholeShortToFirstScreen)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(RawPangoFirstScreen)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(RefreshAdds10OnLastPage)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(RefreshAdds10ShownWhole)->UseRealTime()->Unit(benchmark::kMillisecond);

// A private settings folder with the cached thread in it.
std::string PrepareCache()
{
	std::string pattern = (std::filesystem::temp_directory_path() / "zzbench-XXXXXX").string();
	if (mkdtemp(pattern.data()) == nullptr)
		return "";
	setenv("XDG_CONFIG_HOME", pattern.c_str(), 1);
	std::string folder = pattern + "/Zizarodo/" + kCACHE_DIR_NAME + "/" + kBoardUri;
	std::filesystem::create_directories(folder);
	std::string dat = bench::ToShiftJis(bench::MakeDatUtf8());
	sDatPath = folder + kDatName;
	BFile file(sDatPath.c_str(), B_READ_WRITE | B_CREATE_FILE | B_ERASE_FILE);
	file.Write(dat.data(), dat.size());
	BString name(kDatName);
	file.WriteAttrString(DAT_ATTR_DATNAME, &name);
	return pattern;
}

// The cached thread's first responses as a thread of their own.
void WriteShortThread(int32 responses)
{
	std::string utf8 = bench::MakeDatUtf8();
	size_t end = 0;
	for (int32 k = 0; k < responses && end != std::string::npos; k++) {
		end = utf8.find('\n', end);
		if (end != std::string::npos)
			end++;
	}
	std::string dat = bench::ToShiftJis(utf8.substr(0, end));
	std::string path = std::filesystem::path(sDatPath).replace_filename(kShortDatName).string();
	BFile file(path.c_str(), B_READ_WRITE | B_CREATE_FILE | B_ERASE_FILE);
	file.Write(dat.data(), dat.size());
	BString name(kShortDatName);
	file.WriteAttrString(DAT_ATTR_DATNAME, &name);
}

} // namespace

int main(int argc, char** argv)
{
	benchmark::Initialize(&argc, argv);
	std::string root = PrepareCache();
	if (root.empty())
		return 1;
	HeadlessHost::Install();
	auto* app = new BApplication("application/x-vnd.zz-bench-threadpane");
	{
		TSettings settings((root + "/Zizarodo/settings").c_str());
		settings.SetBool(kSETTING_OFFLINE, true);

		sWindow = new BenchWindow;
		HeadlessHost::ObserveFrames([](BWindow* window) {
			if (window == sWindow)
				sWindow->FramePublished();
		});
		sWindow->Show();
		HeadlessHost::WaitIdle();
		SetMode(DISP_PARTIAL_THREAD);
		sWindow->OpenAndWait();
		sFirst100 = Capture();
		double first100Kb = ResidentKb();
		SetMode(DISP_ALL_THREAD);
		sWindow->ShowWholeAndWait();
		sAll = Capture();
		sFirstScreen = CaptureFirstScreen();
		int shownMore = bench::kResponses - 100;
		sKbPerResponse = (ResidentKb() - first100Kb) / shownMore;
		// Past the idle delay the view lays out every far paragraph.
		HeadlessHost::AdvanceClock(2000000);
		HeadlessHost::WaitIdle();
		sKbPerResponseSettled = (ResidentKb() - first100Kb) / shownMore;
		WriteShortThread(sScreenResponses);
		sWindow->OpenAndWait(false, kShortDatName);
		sWindow->Lock();
		sShortLength = size_t(sWindow->Pane()->TextView()->TextLength());
		sWindow->Unlock();

		RatioReporter reporter(
			{
				{"open to the first 100 rendered / raw Pango of the same text",
					"OpenFirst100/real_time", "RawPangoFirst100/real_time"},
				{"open to all 1000 rendered / raw Pango of the same text", "OpenAll/real_time",
					"RawPangoAll/real_time"},
				{"whole thread to its first screen painted / raw Pango of that screen alone",
					"ShowWholeToFirstScreen/real_time", "RawPangoFirstScreen/real_time"},
				{"whole thread to its first screen painted / a thread of only that screen's "
				 "responses, the same",
					"ShowWholeToFirstScreen/real_time", "ShowWholeShortToFirstScreen/real_time"},
				{"whole thread to all appended / raw Pango of the first screen alone",
					"ShowWholeToAllAppended/real_time", "RawPangoFirstScreen/real_time"},
			},
			RatioReporter::Clock::kReal);
		benchmark::RunSpecifiedBenchmarks(&reporter);

		HeadlessHost::ObserveFrames(nullptr);
		if (sWindow->Lock())
			sWindow->Quit();
		HeadlessHost::WaitIdle();
		BTextView::FreeRunArray(sFirst100.runs);
		BTextView::FreeRunArray(sAll.runs);
		BTextView::FreeRunArray(sFirstScreen.runs);
	}
	delete app;
	benchmark::Shutdown();
	std::error_code ignored;
	std::filesystem::remove_all(root, ignored);
	return 0;
}
