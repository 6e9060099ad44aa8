// A 1000-response dat fetched from the local board simulator over TLS
// against the same fetch over plain HTTP. Each fetch is a whole request:
// connection, (handshake,) request, answer, close. The figure to watch is
// the ratio printed at the end; "handshakes" counts the TLS handshakes of
// each fetch, which must stay at one.

#include "HttpConnection.h"
#include "NetTestSupport.h"
#include "NetUtil.h"

#include <DataIO.h>

#include "RatioReporter.h"

#include <benchmark/benchmark.h>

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

void Fetch(benchmark::State& state, bool tls)
{
	BoardSim* sim = Simulator();
	if (sim == nullptr) {
		state.SkipWithError("no simulator with an HTTPS port (openssl missing?)");
		return;
	}
	const std::string host =
		tls ? "https://127.0.0.1:" + std::to_string(sim->TlsPort()) : sim->Host();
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
		if (fetched % 200 == 0) {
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
	Fetch(state, false);
}

void BM_FetchDatTls(benchmark::State& state)
{
	Fetch(state, true);
}

BENCHMARK(BM_FetchDatPlain)->UseRealTime()->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_FetchDatTls)->UseRealTime()->Unit(benchmark::kMillisecond)->Repetitions(5);

} // namespace

int main(int argc, char** argv)
{
	return RunBenchmarksWithRatios(argc, argv,
		{{"dat over TLS / over plain HTTP", "BM_FetchDatTls/real_time",
			"BM_FetchDatPlain/real_time"}},
		RatioReporter::Clock::kReal);
}
