#pragma once
// What the whole-program benchmarks share: a settings folder holding what
// the program reads from its cache (the 2ch board menu, one board's index
// and a 1000-response thread made of real responses), off-line, with a
// board-menu source nobody listens on; the program itself on its own
// application thread, with a main window that tells the benchmarks when a
// thread has been rendered and when a probe message was handled; and the
// ratios printed at the end of the run.
//
// Every input comes from the real documents in the fixtures folder; when
// it is absent nothing is measured.

#include "MonaList.h"
#include "ZizarodoShell.h"
#include "mainWindow.h"

#include <Messenger.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class a2chViewer;

namespace zzbench {

bool FixturesPresent();

class BenchHome {
public:
	// Made on first use, removed when the run ends.
	static BenchHome& Get();
	~BenchHome();

	const std::string& BoardUri() const { return fBoardUri; }
	const std::string& DatName() const { return fDatName; }
	int32 Responses() const { return fResponses; }

private:
	BenchHome();

	std::filesystem::path fRoot;
	std::string fBoardUri = "127.0.0.1:1/bench/";
	std::string fDatName;
	int32 fResponses = 0;
};

// A message the benchmarks post to the main window: "sent" is its
// steady-clock time in nanoseconds, "counted" whether it was sent while
// the text loader ran.
inline constexpr uint32 kProbe = 0x7A7A5042; // 'zzPB'

class ProbedWindow : public mainWindow {
public:
	explicit ProbedWindow(BRect frame) : mainWindow(frame) {}

	void DispatchMessage(BMessage* message, BHandler* handler) override;

	// How many thread renderings have ended so far.
	size_t Ends();
	// When the window last showed the status text "Insert 100" (the first
	// 100 responses appended), on the steady clock.
	std::chrono::steady_clock::time_point Hundredth();
	bool WaitForEnds(size_t count);
	// The waits of the probes handled since the last call, in
	// microseconds: those sent while the loader ran, and all of them.
	void TakeWaits(std::vector<double>* counted, std::vector<double>* all);

private:
	std::mutex fMutex;
	std::condition_variable fChanged;
	size_t fEnds = 0;
	std::chrono::steady_clock::time_point fHundredth;
	std::vector<double> fCounted;
	std::vector<double> fAll;
};

class BenchShell : public ZizarodoShell {
public:
	BLooper* CreateWindow(Window which, BRect frame) override;
};

// The program, started as main() starts it, on a thread of its own.
class Program {
public:
	Program();
	~Program();
	Program(const Program&) = delete;
	Program& operator=(const Program&) = delete;

	ProbedWindow* Window() const { return fWindow; }
	// The board outline holds count items and its worker has ended.
	bool OutlineFilled(int32 count);
	// Opens the cached board and selects the cached thread's row.
	bool ShowBoard();
	// How the next openings show the thread: partial (the first page) or
	// whole (opened, then shown whole).
	void SetDispmode(disp_mode mode);
	// Invokes the selected row, as a double click does, and waits until
	// the thread is rendered (shown whole, when so set) and the window idle
	// again.
	bool OpenThread();

private:
	ProbedWindow* fWindow = nullptr;
	bool fWhole = false;
	// Still safe to use once the window has gone.
	BMessenger fMessenger;
	std::thread fThread;
};

// The number of categories and boards the cached 2ch menu gives.
int32 MenuItems();

// Printed at the end of the run: measured / baseline, for the benchmarks
// of those names: their real time, or the named counter (the measured
// one's, and the baseline's when baselineCounter is empty).
void AddRatio(const char* what, const char* measured, const char* baseline,
	const char* counter = "", const char* baselineCounter = nullptr);

// Percentile p (0..100) of values, nearest rank; 0 for none.
double Percentile(std::vector<double> values, double p);

} // namespace zzbench
