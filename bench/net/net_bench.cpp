// A 1000-response dat fetched over TLS against the same fetch over plain
// HTTP, from two servers: the board simulator (Python, whose own TLS costs
// much of the time) and a native server of the benchmark's own, which
// leaves our client's share. Each fetch is a whole request: connection,
// (handshake,) request, answer, close. The figures to watch are the ratios
// printed at the end; "handshakes" counts the TLS handshakes of each fetch,
// which must stay at one.

#include "HttpConnection.h"
#include "NativeDatServer.h"
#include "NetTestSupport.h"
#include "NetUtil.h"

#include <DataIO.h>

#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <csignal>
#include <memory>
#include <string>

namespace {

const char kDat[] = "news4vip/dat/1150001000.dat";

BoardSim* Simulator()
{
	static std::unique_ptr<BoardSim> sSim = [] {
		const TestCertificates& certificates = TestCertificates::Shared();
		return certificates.Made()
			? std::make_unique<BoardSim>(certificates.Cert("trusted"), certificates.Key("trusted"))
			: nullptr;
	}();
	return sSim != nullptr && sSim->Started() && sSim->TlsPort() > 0 ? sSim.get() : nullptr;
}

// The same dat, its bytes taken from the simulator's world.
NativeDatServer* Native()
{
	static std::unique_ptr<NativeDatServer> sServer = []() -> std::unique_ptr<NativeDatServer> {
		BoardSim* sim = Simulator();
		if (sim == nullptr)
			return nullptr;
		const TestCertificates& certificates = TestCertificates::Shared();
		return std::make_unique<NativeDatServer>(
			sim->WorldFile(kDat), certificates.Cert("trusted"), certificates.Key("trusted"));
	}();
	return sServer != nullptr && sServer->Started() ? sServer.get() : nullptr;
}

void Fetch(benchmark::State& state, bool tls, bool native)
{
	BoardSim* sim = Simulator();
	NativeDatServer* server = native ? Native() : nullptr;
	if (sim == nullptr || (native && server == nullptr)) {
		state.SkipWithError("no simulator with an HTTPS port (openssl missing?)");
		return;
	}
	const int port = native ? (tls ? server->TlsPort() : server->PlainPort())
							: (tls ? sim->TlsPort() : sim->Port());
	const std::string host =
		std::string(tls ? "https://" : "") + "127.0.0.1:" + std::to_string(port);
	const size_t expected = sim->WorldFile(kDat).size();
	uint64_t handshakes = tls_handshake_count();
	int64_t fetched = 0;
	for (auto _ : state) {
		http_info info;
		BMallocIO out;
		if (get(host.c_str(), kDat, out, info) != HTTP_OK || out.BufferLength() != expected) {
			state.SkipWithError(http_last_error());
			return;
		}
		fetched++;
		// The simulator keeps every request it got: let it forget them
		// now and then, outside the timing.
		if (!native && fetched % 200 == 0) {
			state.PauseTiming();
			sim->ClearRequests();
			state.ResumeTiming();
		}
	}
	state.SetBytesProcessed(int64_t(expected) * fetched);
	state.counters["handshakes"] = benchmark::Counter(
		double(tls_handshake_count() - handshakes) / double(fetched > 0 ? fetched : 1));
}

void BM_FetchDatPlain(benchmark::State& state)
{
	Fetch(state, false, false);
}

void BM_FetchDatTls(benchmark::State& state)
{
	Fetch(state, true, false);
}

void BM_FetchDatPlainNative(benchmark::State& state)
{
	Fetch(state, false, true);
}

void BM_FetchDatTlsNative(benchmark::State& state)
{
	Fetch(state, true, true);
}

BENCHMARK(BM_FetchDatPlain)->UseRealTime()->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_FetchDatTls)->UseRealTime()->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_FetchDatPlainNative)->UseRealTime()->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_FetchDatTlsNative)->UseRealTime()->Unit(benchmark::kMillisecond)->Repetitions(5);

} // namespace

int main(int argc, char** argv)
{
	// The native server writes to clients that may have given up.
	signal(SIGPIPE, SIG_IGN);
	return RunBenchmarksWithRatios(argc, argv,
		{{"dat over TLS / over plain HTTP (simulator)", "BM_FetchDatTls/real_time",
			 "BM_FetchDatPlain/real_time"},
			{"dat over TLS / over plain HTTP (native server)", "BM_FetchDatTlsNative/real_time",
				"BM_FetchDatPlainNative/real_time"}},
		RatioReporter::Clock::kReal);
}
