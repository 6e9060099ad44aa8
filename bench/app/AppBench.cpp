/*
 * Prepares a temporary settings folder from the fixture documents, then runs the real program
 * against it on a separate thread and drives it with messages. BenchHome has to exist before the
 * application object or a menu reader, so Program and MenuItems both ask for it first. A benchmark
 * then shows the board, which selects the cached thread's row, and opens that row as often as it
 * likes. ProbedWindow links the two sides: its dispatching counts finished renderings and records
 * probe waits under one mutex, while the benchmark's thread waits for the count to rise.
 */
#include "AppBench.h"

#include "BBS2chReader.h"
#include "BoardListView.h"
#include "BoardOutLineListView.h"
#include "DisplayThreadView.h"
#include "K2chTextView.h"
#include "TSettings.h"
#include "ThreadListView.h"
#include "Util.h"
#include "Zizarodo.h"
#include "datattr.h"
#include "messages.h"
#include "setting.h"

#include <DataIO.h>
#include <File.h>
#include <HeadlessHost.h>
#include <Messenger.h>
#include <OS.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <sstream>

namespace fs = std::filesystem;

namespace zzbench {

namespace {

constexpr int32 kThreadLength = 1000;
constexpr char kLongThread[] = "simple2ch-vcr_2ch.sc_tech_1382307475.dat";

fs::path Fixtures()
{
	return fs::path(ZZ_FIXTURES);
}

std::string ReadAll(const fs::path& path)
{
	// A file that cannot be opened gives an empty string, not an error.
	std::ifstream in(path, std::ios::binary);
	std::ostringstream bytes;
	bytes << in.rdbuf();
	return bytes.str();
}

// The largest real 2ch menu, in UTF-8 as the reader caches it.
std::string RealMenuUtf8()
{
	std::string best;
	std::error_code error;
	for (const auto& entry : fs::directory_iterator(Fixtures() / "bbsmenu", error)) {
		std::string bytes = ReadAll(entry.path());
		if (bytes.size() > best.size())
			best = bytes;
	}
	BMemoryIO in(best.data(), best.size());
	BMallocIO out;
	cutf8(&in, &out);
	return std::string(static_cast<const char*>(out.Buffer()), out.BufferLength());
}

std::vector<std::string> Lines(const std::string& bytes)
{
	std::vector<std::string> lines;
	std::istringstream in(bytes);
	// getline drops the newline, so it is put back; a last line without one gains it.
	for (std::string line; std::getline(in, line);)
		lines.push_back(line + "\n");
	return lines;
}

// The longest real thread, made up to 1000 responses with the responses
// of the other real threads.
std::vector<std::string> RealThread()
{
	std::vector<std::string> thread = Lines(ReadAll(Fixtures() / "dat" / kLongThread));
	std::vector<fs::path> others;
	std::error_code error;
	for (const auto& entry : fs::directory_iterator(Fixtures() / "dat", error)) {
		if (entry.path().filename() != kLongThread)
			others.push_back(entry.path());
	}
	// Directory order is unspecified; sorting makes every run fill up with the same responses.
	std::sort(others.begin(), others.end());
	for (const fs::path& other : others) {
		for (const std::string& line : Lines(ReadAll(other))) {
			// Tested before each append, so filling stops at exactly 1000. With too few fixtures
			// the thread stays shorter.
			if (thread.size() >= size_t(kThreadLength))
				return thread;
			thread.push_back(line);
		}
	}
	return thread;
}

// The fifth field of a dat line: the thread's title, as the server wrote it.
std::string TitleOf(const std::string& line)
{
	size_t at = 0;
	// Steps past four separators: in "a<>b<>c<>d<>Title" the offset goes 3, 6, 9, 12, and the
	// title starts at 12. With fewer separators the offset becomes npos and the title is empty.
	for (int field = 0; field < 4 && at != std::string::npos; field++) {
		at = line.find("<>", at);
		if (at != std::string::npos)
			at += 2;
	}
	if (at == std::string::npos)
		return "";
	std::string title = line.substr(at);
	while (!title.empty() && title.back() == '\n')
		title.pop_back();
	return title;
}

// Counts categories and boards alike, since the total is compared with the outline's full item
// count.
class CountingSink : public BoardMenuSink {
public:
	bool CategoryStarted(const char*) override { return ++fCount > 0; }
	bool BoardFound(std::string_view, std::string_view) override { return ++fCount > 0; }
	int32 fCount = 0;
};

// Must keep the clock and unit of the probes' "sent" field, or the computed waits mean nothing.
int64 Now()
{
	return std::chrono::duration_cast<std::chrono::nanoseconds>(
		std::chrono::steady_clock::now().time_since_epoch())
		.count();
}

} // namespace

bool FixturesPresent()
{
	return fs::is_regular_file(Fixtures() / "dat" / kLongThread)
		&& fs::is_directory(Fixtures() / "bbsmenu");
}

// #pragma mark - BenchHome

BenchHome& BenchHome::Get()
{
	static BenchHome home;
	return home;
}

BenchHome::BenchHome()
{
	// mkdtemp replaces the X's in place, so it needs a writable buffer, which afterwards holds the
	// real path.
	std::string pattern = (fs::temp_directory_path() / "zzappbench-XXXXXX").string();
	if (mkdtemp(pattern.data()) == nullptr)
		abort();
	fRoot = pattern;
	// The 1 overwrites any inherited value, so the user's own folders are not the ones named
	// during the run.
	setenv("XDG_CONFIG_HOME", (fRoot / "config").c_str(), 1);
	setenv("XDG_DATA_HOME", (fRoot / "data").c_str(), 1);
	fs::path folder = fRoot / "config" / kSETTING_DIR_NAME;
	fs::create_directories(folder / kBBS_DIR_NAME);
	std::ofstream(folder / kBBS_DIR_NAME / kBBS2chReaderName, std::ios::binary) << RealMenuUtf8();
	{
		TSettings settings((folder / kSETTING_FILE_NAME).c_str());
		settings.SetString(kSETTING_BBS_SOURCE, "127.0.0.1:1/bbsmenu.html");
		settings.SetBool(kSETTING_OFFLINE, true);
	}

	// The board: the thread first in its index, then a real index.
	std::vector<std::string> thread = RealThread();
	fResponses = int32(thread.size());
	fDatName = "1382307475.dat";
	fs::path board = folder / kCACHE_DIR_NAME / fBoardUri;
	fs::create_directories(board);
	// Gives a line such as "1382307475.dat<>Title (1000)". It comes first because ShowBoard
	// selects row 0. The thread needs at least one line here.
	std::string subject = fDatName + "<>" + TitleOf(thread.front()) + " ("
		+ std::to_string(fResponses) + ")\n"
		+ ReadAll(Fixtures() / "subject" / "shiwano-2ch_subject.txt");
	std::ofstream(board / kSUBJECT_FILE_NAME, std::ios::binary) << subject;

	std::string dat;
	for (const std::string& line : thread)
		dat += line;
	BFile file((board / fDatName).c_str(), B_READ_WRITE | B_CREATE_FILE | B_ERASE_FILE);
	file.Write(dat.data(), dat.size());
	BString name(fDatName.c_str());
	file.WriteAttrString(DAT_ATTR_DATNAME, &name);
}

BenchHome::~BenchHome()
{
	// The error_code overload reports failure without throwing, which matters in a destructor.
	std::error_code ignored;
	fs::remove_all(fRoot, ignored);
}

int32 MenuItems()
{
	BenchHome::Get();
	BBS2chReader reader;
	CountingSink sink;
	// A failed load leaves the count at 0, which StartUp reports as an error.
	if (reader.LoadFromLocal() == B_OK)
		reader.DrawBoardList(sink);
	return sink.fCount;
}

// #pragma mark - ProbedWindow

void ProbedWindow::DispatchMessage(BMessage* message, BHandler* handler)
{
	if (message->what == kProbe) {
		// Nanoseconds to microseconds: 2500000 becomes 2500. Probes stop here and never reach the
		// main window's own handling.
		double wait = double(Now() - message->GetInt64("sent", Now())) / 1000.0;
		std::lock_guard<std::mutex> guard(fMutex);
		fAll.push_back(wait);
		if (message->GetBool("counted", false))
			fCounted.push_back(wait);
		return;
	}
	bool end = message->what == kMSG_THREAD_END;
	if (message->what == kMSG_STATUS_MESSAGE
		&& strcmp(message->GetString(kFIELD_MESSAGE, ""), "Insert 100") == 0) {
		// The lock is released before the message is forwarded, so other threads can call Ends or
		// Hundredth while the window handles it.
		std::lock_guard<std::mutex> guard(fMutex);
		fHundredth = std::chrono::steady_clock::now();
	}
	mainWindow::DispatchMessage(message, handler);
	// Counted only after the base class has handled the message, so a woken waiter finds that work
	// done.
	if (end) {
		std::lock_guard<std::mutex> guard(fMutex);
		fEnds++;
		fChanged.notify_all();
	}
}

size_t ProbedWindow::Ends()
{
	std::lock_guard<std::mutex> guard(fMutex);
	return fEnds;
}

std::chrono::steady_clock::time_point ProbedWindow::Hundredth()
{
	std::lock_guard<std::mutex> guard(fMutex);
	return fHundredth;
}

bool ProbedWindow::WaitForEnds(size_t count)
{
	std::unique_lock<std::mutex> guard(fMutex);
	// The count is a running total, and the condition is tested before sleeping, so an end that
	// came earlier is not missed. Gives false after 60 seconds.
	return fChanged.wait_for(guard, std::chrono::seconds(60), [&] { return fEnds >= count; });
}

void ProbedWindow::TakeWaits(std::vector<double>* counted, std::vector<double>* all)
{
	std::lock_guard<std::mutex> guard(fMutex);
	// The swap hands the caller's old contents to the members, so they are cleared afterwards.
	counted->swap(fCounted);
	all->swap(fAll);
	fCounted.clear();
	fAll.clear();
}

BLooper* BenchShell::CreateWindow(Window which, BRect frame)
{
	if (which == Window::kMain)
		return new ProbedWindow(frame);
	return ZizarodoShell::CreateWindow(which, frame);
}

// #pragma mark - Program

Program::Program()
{
	BenchHome::Get();
	std::promise<void> started;
	fThread = std::thread([&started] {
		auto* viewer = new a2chViewer(new BenchShell);
		started.set_value();
		viewer->Run();
		delete viewer;
	});
	// Waits until the application object is constructed, since the window is looked up next. It
	// also keeps the promise, captured by reference, alive until it is set.
	started.get_future().wait();
	fWindow = dynamic_cast<ProbedWindow*>(HeadlessHost::FindWindow("Zizarodo"));
	if (fWindow != nullptr)
		fMessenger = BMessenger(fWindow);
}

Program::~Program()
{
	// If the window is gone or was not found, the application is asked instead. Run has to return,
	// or the join below blocks forever.
	if (fMessenger.SendMessage(B_QUIT_REQUESTED) != B_OK && be_app != nullptr)
		BMessenger(be_app).SendMessage(B_QUIT_REQUESTED);
	fThread.join();
}

bool Program::OutlineFilled(int32 count)
{
	bool filled = false;
	if (fWindow->Lock()) {
		BoardOutLineListView* outline = fWindow->BoardPane()->OutLineView();
		thread_id worker = fWindow->BoardPane()->ReaderThread();
		thread_info info;
		// The count alone could be reached while the worker still runs. An id of 0 or less, or one
		// the system no longer knows, means no worker is running.
		filled = outline != nullptr && outline->FullListCountItems() == count
			&& (worker <= 0 || get_thread_info(worker, &info) != B_OK);
		fWindow->Unlock();
	}
	return filled;
}

bool Program::ShowBoard()
{
	BenchHome& home = BenchHome::Get();
	ThreadListView* list = fWindow->ThreadListPane();
	BMessage open(kMSG_OPEN_BOARD);
	open.AddString(kFIELD_URI, home.BoardUri().c_str());
	BMessenger(list).SendMessage(&open);
	auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
	// An idle window does not prove the board is read, as a worker may still be busy, so rows and
	// worker are checked again after each wait.
	while (std::chrono::steady_clock::now() < deadline) {
		HeadlessHost::WaitIdle(1000000);
		bool shown = false;
		if (fWindow->Lock()) {
			thread_info info;
			thread_id worker = list->ReaderThread();
			if (list->CountRows() > 0 && (worker <= 0 || get_thread_info(worker, &info) != B_OK)) {
				list->SetFocusRow(int32(0), true);
				shown = true;
			}
			// Unlocked before the next idle wait, because the window needs its lock to draw.
			fWindow->Unlock();
		}
		// The selected row is drawn before anything is measured.
		if (shown)
			return HeadlessHost::WaitIdle(10000000);
	}
	return false;
}

void Program::SetDispmode(disp_mode mode)
{
	fWhole = mode == DISP_ALL_THREAD;
}

bool Program::OpenThread()
{
	// Read before the message is sent, or a quick rendering could be counted already. From 3 ends,
	// a partial opening waits for 4 and a whole one then for 5.
	size_t ends = fWindow->Ends();
	BMessenger(fWindow->ThreadListPane()).SendMessage(kMSG_THREADLIST_INVOCATION);
	if (!fWindow->WaitForEnds(ends + 1))
		return false;
	if (fWhole) {
		// A thread always opens partial; the whole thread is one command
		// away, as the user shows it.
		BMessenger(fWindow->ThreadPane()->TextView()).SendMessage(kMENU_THREAD_SHOW_All);
		if (!fWindow->WaitForEnds(ends + 2))
			return false;
	}
	return HeadlessHost::WaitIdle(60000000);
}

double Percentile(std::vector<double> values, double p)
{
	if (values.empty())
		return 0;
	std::sort(values.begin(), values.end());
	// For 150 values and p = 99, 148.5 rounds up to rank 149, index 148. The clamp lifts p = 0 to
	// rank 1.
	size_t rank = size_t(std::ceil(p / 100.0 * double(values.size())));
	return values[std::clamp<size_t>(rank, 1, values.size()) - 1];
}

} // namespace zzbench
