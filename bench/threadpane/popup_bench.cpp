// Anchor pop-ups and hover hit-testing over a 1000-response thread.
//
// Pop-up: the pop-up text of responses of a 1000-response thread (the split,
// the markup, the layout at the 2000-pixel wrap, the measurement), and all
// of K2chTextView::Clone (that and the pop-up window made and shown),
// against a text view laying out the same response's text and style runs
// alone.
//
// Hover: the range under a point (the offset under the point and the range
// lookup, what every pointer move costs) over a window's height in the
// middle of the whole 1000-response text, against the same over a
// 100-response text.
//
// The ratios printed at the end are the figures to watch.

#include "K2chTextView.h"
#include "K2chTipTextView.h"

#include <Application.h>
#include <File.h>
#include <HeadlessHost.h>
#include <TextView.h>
#include <Window.h>

#include "BenchDat.h"
#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

const BRect kViewFrame(0, 0, 760, 540);
const BRect kMeasureFrame(0, 0, 2006, 2006);
// The responses popped up, in turn: spread over the whole thread.
constexpr int32 kPopUps = 64;
constexpr int32 kPoints = 1024;

BWindow* sWindow = nullptr;
K2chTextView* sThread = nullptr;
K2chTextView* sWhole = nullptr;
K2chTextView* sFirst100 = nullptr;

struct Response {
	std::string text;
	text_run_array* runs = nullptr;
};
std::vector<Response> sResponses;
std::vector<BPoint> sWholePoints;
std::vector<BPoint> sFirst100Points;

int32 PopUpNumber(int32 k)
{
	return 1 + (k * 997 / kPopUps) % bench::kResponses;
}

K2chTextView* MakeThreadView(const std::string& path, disp_mode mode)
{
	BRect textRect = kViewFrame;
	textRect.InsetBy(3, 3);
	auto* view = new K2chTextView(
		kViewFrame, "2ch:TextView", textRect, B_FOLLOW_ALL, B_WILL_DRAW | B_NAVIGABLE);
	view->SetDispmode(mode);
	// Outside a window the view renders on the caller's thread.
	view->LoadFile(new BFile(path.c_str(), B_READ_ONLY), false);
	view->CountLines();
	return view;
}

// Points where a pointer goes: over a window's height of text in the
// middle of the thread, over ranges and between them.
std::vector<BPoint> PointsOver(K2chTextView* view)
{
	std::vector<BPoint> points;
	float height = view->TextHeight(0, view->CountLines() - 1);
	float top = height / 2;
	for (int32 k = 0; k < kPoints; k++)
		points.emplace_back(
			10 + float((k * 37) % 500), top + kViewFrame.Height() * float(k) / kPoints);
	return points;
}

void PopUp(benchmark::State& state)
{
	int32 k = 0;
	for (auto _ : state) {
		sWindow->Lock();
		sThread->Clone(PopUpNumber(k++ % kPopUps));
		sWindow->Unlock();
	}
	// The quit pop-ups go away outside the timed loop.
	HeadlessHost::WaitIdle();
}

// What Clone does before the pop-up window: the response split, marked up
// and laid out into a pop-up text view, and its lines measured.
void BuildPopUpText(benchmark::State& state)
{
	BRect textRect = kMeasureFrame;
	textRect.InsetBy(3, 3);
	int32 k = 0;
	for (auto _ : state) {
		K2chTipTextView tip(kMeasureFrame, "", textRect, B_FOLLOW_NONE, B_WILL_DRAW);
		sWindow->Lock();
		sThread->InsertThread(PopUpNumber(k++ % kPopUps) - 1, &tip);
		sWindow->Unlock();
		float width = 0;
		int32 last = tip.LineAt(tip.TextLength());
		for (int32 line = 0; line < last; line++)
			width = std::max(width, tip.LineWidth(line) + tip.LineHeight(line));
		benchmark::DoNotOptimize(width);
	}
}

void LayOutResponse(benchmark::State& state)
{
	BRect textRect = kMeasureFrame;
	textRect.InsetBy(3, 3);
	BTextView view(kMeasureFrame, "baseline", textRect, B_FOLLOW_NONE, B_WILL_DRAW);
	int32 k = 0;
	for (auto _ : state) {
		const Response& response = sResponses[size_t(k++ % kPopUps)];
		view.SetText(response.text.c_str(), int32(response.text.size()), response.runs);
		benchmark::DoNotOptimize(view.CountLines());
	}
}

void Hover(benchmark::State& state, K2chTextView* view, const std::vector<BPoint>& points)
{
	size_t k = 0;
	for (auto _ : state) {
		benchmark::DoNotOptimize(view->ActionUnder(points[k]));
		k = (k + 1) % points.size();
	}
}

void HoverWhole(benchmark::State& state)
{
	Hover(state, sWhole, sWholePoints);
}

void HoverFirst100(benchmark::State& state)
{
	Hover(state, sFirst100, sFirst100Points);
}

BENCHMARK(PopUp)->Unit(benchmark::kMicrosecond);
BENCHMARK(BuildPopUpText)->Unit(benchmark::kMicrosecond);
BENCHMARK(LayOutResponse)->Unit(benchmark::kMicrosecond);
BENCHMARK(HoverWhole)->Unit(benchmark::kNanosecond);
BENCHMARK(HoverFirst100)->Unit(benchmark::kNanosecond);

} // namespace

int main(int argc, char** argv)
{
	benchmark::Initialize(&argc, argv);
	std::string folder = (std::filesystem::temp_directory_path() / "zzbench-XXXXXX").string();
	if (mkdtemp(folder.data()) == nullptr)
		return 1;
	std::string path = folder + "/thread.dat";
	{
		std::string dat = bench::ToShiftJis(bench::MakeDatUtf8());
		BFile file(path.c_str(), B_READ_WRITE | B_CREATE_FILE | B_ERASE_FILE);
		file.Write(dat.data(), dat.size());
	}
	HeadlessHost::Install();
	auto* app = new BApplication("application/x-vnd.zz-bench-popup");
	{
		sWhole = MakeThreadView(path, DISP_ALL_THREAD);
		sFirst100 = MakeThreadView(path, DISP_PARTIAL_THREAD);
		sWholePoints = PointsOver(sWhole);
		sFirst100Points = PointsOver(sFirst100);

		// The pop-ups' thread view lives in a shown window, as in the program.
		sThread = MakeThreadView(path, DISP_PARTIAL_THREAD);
		sWindow = new BWindow(BRect(40, 40, 40 + 760, 40 + 540), "Zizarodo", B_DOCUMENT_WINDOW,
			B_ASYNCHRONOUS_CONTROLS);
		sWindow->AddChild(sThread);
		sWindow->Show();
		HeadlessHost::WaitIdle();

		BRect textRect = kMeasureFrame;
		textRect.InsetBy(3, 3);
		for (int32 k = 0; k < kPopUps; k++) {
			K2chTipTextView tip(kMeasureFrame, "", textRect, B_FOLLOW_NONE, B_WILL_DRAW);
			sThread->InsertThread(PopUpNumber(k) - 1, &tip);
			sResponses.push_back({tip.Text(), tip.RunArray(0, tip.TextLength())});
		}

		// CPU time of the thread that asks: the pop-up window's own thread
		// (its start and first paint) runs beside it.
		RatioReporter reporter(
			{
				{"pop-up text of a response of a 1000-response thread / laying out that response "
				 "alone",
					"BuildPopUpText", "LayOutResponse"},
				{"pop-up with its window (Clone) / laying out that response alone", "PopUp",
					"LayOutResponse"},
				{"hover hit test over 1000 responses / over 100 responses", "HoverWhole",
					"HoverFirst100"},
			},
			RatioReporter::Clock::kCpu);
		benchmark::RunSpecifiedBenchmarks(&reporter);

		if (sWindow->Lock())
			sWindow->Quit();
		HeadlessHost::WaitIdle();
		delete sWhole;
		delete sFirst100;
		for (Response& response : sResponses)
			BTextView::FreeRunArray(response.runs);
	}
	delete app;
	benchmark::Shutdown();
	std::error_code ignored;
	std::filesystem::remove_all(folder, ignored);
	return 0;
}
