// How long a message posted to the main window waits while "InsertMona"
// renders a whole 1000-response thread: a probe is posted every 2 ms from
// another thread, and the window notes when it dispatches it. Only probes
// sent while the loader ran count (max and 99th percentile); "open max"
// also counts those sent while the window read and indexed the file. The
// baseline is the same probing of the same window for as long, with
// nothing running. "WaitWhileFetching" probes the same way while a thread
// is downloaded whole from a slowed loopback server (its answer comes after
// a pause, its body in pieces with pauses) and then rendered.

#include "AppBench.h"

#include "DisplayThreadView.h"
#include "K2chTextView.h"
#include "TSettings.h"
#include "messages.h"
#include "setting.h"

#include <HeadlessHost.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zzbench {

namespace {

constexpr auto kProbeEvery = std::chrono::milliseconds(2);
// How long the whole rendering took, for the baseline to probe as long.
std::atomic<int64> sRenderMicros{500000};

int64 Nanos()
{
	return std::chrono::duration_cast<std::chrono::nanoseconds>(
		std::chrono::steady_clock::now().time_since_epoch())
		.count();
}

// Posts probes to window until stop; counting() tells whether the one
// about to go counts.
class Prober {
public:
	Prober(BWindow* window, std::function<bool()> counting)
		: fThread([this, window, counting] {
			  while (!fStop.load()) {
				  BMessage probe(kProbe);
				  probe.AddInt64("sent", Nanos());
				  probe.AddBool("counted", counting());
				  window->PostMessage(&probe);
				  std::this_thread::sleep_for(kProbeEvery);
			  }
		  })
	{}
	~Prober()
	{
		fStop.store(true);
		fThread.join();
	}

private:
	std::atomic<bool> fStop{false};
	std::thread fThread;
};

void Report(benchmark::State& state, ProbedWindow* window)
{
	HeadlessHost::WaitIdle(10000000);
	std::vector<double> counted;
	std::vector<double> all;
	window->TakeWaits(&counted, &all);
	state.counters["max us"] = Percentile(counted, 100);
	state.counters["p99 us"] = Percentile(counted, 99);
	state.counters["open max us"] = Percentile(all, 100);
	state.counters["probes"] = double(counted.size());
}

// Probes the idle window for a while and forgets the waits: the first
// messages after the board was shown also wait for its first full draw.
void WarmUp(ProbedWindow* window)
{
	{
		Prober prober(window, [] { return true; });
		std::this_thread::sleep_for(std::chrono::milliseconds(200));
	}
	HeadlessHost::WaitIdle(10000000);
	std::vector<double> counted;
	std::vector<double> all;
	window->TakeWaits(&counted, &all);
}

void WaitWhileRendering(benchmark::State& state)
{
	Program program;
	if (program.Window() == nullptr || !program.ShowBoard()) {
		state.SkipWithError("the board did not open");
		return;
	}
	K2chTextView* text = program.Window()->ThreadPane()->TextView();
	WarmUp(program.Window());
	// The first rendering of a run also loads fonts and fills caches: it
	// is measured on its own.
	program.SetDispmode(DISP_ALL_THREAD);
	{
		Prober prober(program.Window(), [text] { return text->IsLoading(); });
		program.OpenThread();
	}
	HeadlessHost::WaitIdle(10000000);
	std::vector<double> firstCounted;
	std::vector<double> firstAll;
	program.Window()->TakeWaits(&firstCounted, &firstAll);

	int64 total = 0;
	for (auto _ : state) {
		program.SetDispmode(DISP_ALL_THREAD);
		auto start = std::chrono::steady_clock::now();
		{
			Prober prober(program.Window(), [text] { return text->IsLoading(); });
			if (!program.OpenThread()) {
				state.SkipWithError("the thread was not rendered");
				return;
			}
		}
		auto took = std::chrono::steady_clock::now() - start;
		total += std::chrono::duration_cast<std::chrono::microseconds>(took).count();
		state.SetIterationTime(std::chrono::duration<double>(took).count());
	}
	sRenderMicros.store(total / std::max<int64>(1, state.iterations()));
	Report(state, program.Window());
	state.counters["first max us"] = Percentile(firstCounted, 100);
}

void WaitWhileIdle(benchmark::State& state)
{
	Program program;
	if (program.Window() == nullptr || !program.ShowBoard()) {
		state.SkipWithError("the board did not open");
		return;
	}
	const auto duration = std::chrono::microseconds(sRenderMicros.load());
	WarmUp(program.Window());
	for (auto _ : state) {
		auto start = std::chrono::steady_clock::now();
		{
			Prober prober(program.Window(), [] { return true; });
			std::this_thread::sleep_for(duration);
		}
		state.SetIterationTime(
			std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
	}
	Report(state, program.Window());
}

// A board server on loopback that answers every request with body, slowly.
class SlowServer {
public:
	SlowServer(std::string body, std::chrono::milliseconds headDelay, size_t piece,
		std::chrono::milliseconds pieceDelay)
		: fBody(std::move(body)), fHeadDelay(headDelay), fPiece(piece), fPieceDelay(pieceDelay)
	{
		fListen = socket(AF_INET, SOCK_STREAM, 0);
		sockaddr_in address{};
		address.sin_family = AF_INET;
		address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		socklen_t length = sizeof(address);
		if (fListen < 0 || bind(fListen, reinterpret_cast<sockaddr*>(&address), length) != 0
			|| listen(fListen, 8) != 0
			|| getsockname(fListen, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
			return;
		}
		fPort = ntohs(address.sin_port);
		fThread = std::thread([this] { Serve(); });
	}
	~SlowServer()
	{
		fStop.store(true);
		if (fThread.joinable())
			fThread.join();
		if (fListen >= 0)
			close(fListen);
	}

	int Port() const { return fPort; }

private:
	void Serve()
	{
		while (!fStop.load()) {
			pollfd ready{fListen, POLLIN, 0};
			if (poll(&ready, 1, 50) <= 0)
				continue;
			int peer = accept(fListen, nullptr, nullptr);
			if (peer < 0)
				continue;
			Answer(peer);
			close(peer);
		}
	}

	void Answer(int peer)
	{
		std::string request;
		char buffer[2048];
		while (request.find("\r\n\r\n") == std::string::npos) {
			ssize_t got = recv(peer, buffer, sizeof(buffer), 0);
			if (got <= 0)
				return;
			request.append(buffer, size_t(got));
		}
		std::this_thread::sleep_for(fHeadDelay);
		std::ostringstream head;
		head << "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " << fBody.size()
			 << "\r\nLast-Modified: Mon, 21 Dec 2026 00:00:00 GMT\r\n\r\n";
		std::string text = head.str();
		send(peer, text.data(), text.size(), MSG_NOSIGNAL);
		for (size_t at = 0; at < fBody.size() && !fStop.load(); at += fPiece) {
			std::this_thread::sleep_for(fPieceDelay);
			size_t n = std::min(fPiece, fBody.size() - at);
			if (send(peer, fBody.data() + at, n, MSG_NOSIGNAL) != ssize_t(n))
				return;
		}
	}

	std::string fBody;
	std::chrono::milliseconds fHeadDelay;
	size_t fPiece;
	std::chrono::milliseconds fPieceDelay;
	int fListen = -1;
	int fPort = 0;
	std::atomic<bool> fStop{false};
	std::thread fThread;
};

std::filesystem::path CacheFolder()
{
	const char* config = getenv("XDG_CONFIG_HOME");
	return std::filesystem::path(config != nullptr ? config : "") / kSETTING_DIR_NAME
		/ kCACHE_DIR_NAME;
}

void FetchAndRender(benchmark::State& state);

void WaitWhileFetching(benchmark::State& state)
{
	FetchAndRender(state);
	// The program kept the slow server's thread as the place to show at
	// its next start: the next benchmark starts where the others do.
	TSettings settings((CacheFolder().parent_path() / kSETTING_FILE_NAME).c_str());
	settings.Load();
	settings.SetString(kSETTING_LAST_BOARD, "");
	settings.SetString(kSETTING_LAST_THREAD, "");
	settings.SetBool(kSETTING_OFFLINE, true);
}

void FetchAndRender(benchmark::State& state)
{
	Program program;
	if (program.Window() == nullptr || !program.ShowBoard()) {
		state.SkipWithError("the board did not open");
		return;
	}
	BenchHome& home = BenchHome::Get();
	std::ifstream cached(CacheFolder() / home.BoardUri() / home.DatName(), std::ios::binary);
	std::string dat((std::istreambuf_iterator<char>(cached)), std::istreambuf_iterator<char>());
	// Half a second before the head, then the body in 16 KB pieces 30 ms
	// apart.
	SlowServer server(dat, std::chrono::milliseconds(500), 16384, std::chrono::milliseconds(30));
	if (server.Port() == 0 || dat.empty()) {
		state.SkipWithError("no slow server");
		return;
	}
	std::string board = "127.0.0.1:" + std::to_string(server.Port()) + "/bench/";
	theSettings->SetBool(kSETTING_OFFLINE, false);
	WarmUp(program.Window());
	int64 total = 0;
	for (auto _ : state) {
		// A whole download every time.
		std::error_code ignored;
		std::filesystem::remove(CacheFolder() / board / home.DatName(), ignored);
		BMessage open(kMSG_OPEN_THREAD);
		open.AddString(kFIELD_TITLE, "bench");
		open.AddString(kFIELD_DAT, home.DatName().c_str());
		open.AddString(kFIELD_HOST, board.c_str());
		open.AddString(kFIELD_URL, (board + home.DatName()).c_str());
		size_t ends = program.Window()->Ends();
		auto start = std::chrono::steady_clock::now();
		{
			Prober prober(program.Window(), [] { return true; });
			BMessenger(program.Window()->ThreadPane()).SendMessage(&open);
			if (!program.Window()->WaitForEnds(ends + 1)) {
				state.SkipWithError("the thread was not rendered");
				return;
			}
		}
		auto took = std::chrono::steady_clock::now() - start;
		total += std::chrono::duration_cast<std::chrono::microseconds>(took).count();
		state.SetIterationTime(std::chrono::duration<double>(took).count());
	}
	theSettings->SetBool(kSETTING_OFFLINE, true);
	Report(state, program.Window());
	state.counters["fetch+render ms"] =
		double(total) / 1000.0 / double(std::max<int64>(1, state.iterations()));
}

const int sRegistered = [] {
	benchmark::RegisterBenchmark("WaitWhileRendering", WaitWhileRendering)
		->UseManualTime()
		->Unit(benchmark::kMillisecond)
		->Iterations(5);
	benchmark::RegisterBenchmark("WaitWhileIdle", WaitWhileIdle)
		->UseManualTime()
		->Unit(benchmark::kMillisecond)
		->Iterations(5);
	AddRatio("longest wait of a posted message while a whole thread renders / idle",
		"WaitWhileRendering", "WaitWhileIdle", "max us");
	AddRatio("99th percentile wait while a whole thread renders / idle", "WaitWhileRendering",
		"WaitWhileIdle", "p99 us");
	benchmark::RegisterBenchmark("WaitWhileFetching", WaitWhileFetching)
		->UseManualTime()
		->Unit(benchmark::kMillisecond)
		->Iterations(5);
	AddRatio("longest wait of a posted message while a thread comes from a slowed server / idle",
		"WaitWhileFetching", "WaitWhileIdle", "max us");
	return 0;
}();

} // namespace

} // namespace zzbench
