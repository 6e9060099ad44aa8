// get and matchbbsthreadget against the board simulator: the request bytes
// on the wire and what each kind of answer turns into. The fetches a board
// and a thread make, and the faults that break them, run over plain HTTP
// and over TLS alike.

#include "NetTestSupport.h"
#include "NetUtil.h"

#include <Debug.h>
#include <OS.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Each line keeps its line feed, and text after the last one is dropped: "a\nb" gives just "a\n".
// An unfinished last line therefore shows up as a wrong line count.
std::vector<std::string> Lines(const std::string& text)
{
	std::vector<std::string> lines;
	size_t start = 0;
	for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
		lines.push_back(text.substr(start, end - start + 1));
	return lines;
}

// A dat line as the Machi conversion gives it back: no title field.
std::string WithoutTitle(const std::string& line)
{
	// Steps past four separators, so "n<>m<>d<>b<>title\n" becomes "n<>m<>d<>b<>\n". The line must
	// hold at least four of them, as the result of find is not checked.
	size_t at = 0;
	for (int i = 0; i < 4; i++)
		at = line.find("<>", at) + 2;
	return line.substr(0, at) + "\n";
}

// One simulator serves a whole suite, and SetUp wipes its faults and recorded requests so that
// tests do not see each other's. Changes to its documents do stay, so a test that alters a dat
// must fetch the current state first. GoogleTest runs the suite set-up again for HttpGetOver,
// which therefore gets a simulator of its own.
class HttpGet : public ::testing::Test {
protected:
	static void SetUpTestSuite()
	{
		sCertificates = &TestCertificates::Shared();
		// Without certificates the simulator speaks plain HTTP only; the plain tests still run,
		// and the "https" ones stop in SetUp with a message.
		sSim = sCertificates->Made()
			? new BoardSim(sCertificates->Cert("trusted"), sCertificates->Key("trusted"))
			: new BoardSim;
	}
	static void TearDownTestSuite()
	{
		delete sSim;
		sSim = nullptr;
		// The certificates are shared and not owned here, so the pointer is cleared but nothing is
		// deleted.
		sCertificates = nullptr;
	}

	void SetUp() override
	{
		// A failed ASSERT in SetUp keeps GoogleTest from running the test body, so the tests can
		// use the simulator without checking it again.
		ASSERT_TRUE(sSim->Started()) << "the board simulator did not start";
		ASSERT_TRUE(!fTls || sSim->TlsPort() > 0) << "no HTTPS port (openssl missing?)";
		sSim->ClearFaults();
		sSim->ClearRequests();
	}

	// Restores the idle time-out only; a test that sets the request deadline has to reset it
	// itself.
	void TearDown() override { set_http_idle_timeout(30 * 1000000LL); }

	// What get is given, and what the Host line carries.
	std::string Host() const { return fTls ? "https://" + HostLine() : sSim->Host(); }
	std::string HostLine() const
	{
		return fTls ? "127.0.0.1:" + std::to_string(sSim->TlsPort()) : sSim->Host();
	}

	// The exact bytes expected on the wire, so the order of the header lines counts. Extra lines
	// go last, and each must end in CRLF.
	std::string Request(const std::string& path, const std::string& extra) const
	{
		return "GET /" + path + " HTTP/1.0\r\nHost: " + HostLine()
			+ "\r\nUser-Agent: Monazilla/1.00 Zozo/20060529\r\nConnection: close\r\n" + extra
			+ "\r\n";
	}

	// A "count" of 1 in the JSON spends the fault on a single answer; the next request is served
	// normally again.
	void Fault(const std::string& json) { sSim->Control("/fault", json); }

	// The one request recorded since SetUp.
	std::string OnlyRequest()
	{
		std::vector<std::string> requests = sSim->Requests();
		// EXPECT rather than ASSERT, which cannot be used in a function that returns a value. The
		// empty case is then handled below, before back() would touch an empty vector.
		EXPECT_EQ(requests.size(), 1u);
		return requests.empty() ? "" : requests.back();
	}

	int Get(const std::string& path, http_info& info, BMallocIO& out)
	{
		return get(Host().c_str(), path.c_str(), out, info);
	}

	static const TestCertificates* sCertificates;
	static BoardSim* sSim;
	bool fTls = false;
};

const TestCertificates* HttpGet::sCertificates = nullptr;
BoardSim* HttpGet::sSim = nullptr;

// The same tests over "http" and over "https".
class HttpGetOver
	: public HttpGet
	, public ::testing::WithParamInterface<const char*> {
protected:
	void SetUp() override
	{
		// Must come before the base SetUp, which reads fTls to decide whether an HTTPS port is
		// required.
		fTls = std::string(GetParam()) == "https";
		HttpGet::SetUp();
	}
};

// The name generator ends the test names in "/http" and "/https" instead of an index.
INSTANTIATE_TEST_SUITE_P(Schemes, HttpGetOver, ::testing::Values("http", "https"),
	[](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// No test changes this dat, so it can serve as a fixed reference; the tests that append or rewrite
// use other threads.
const char* kDat = "news4vip/dat/1150000080.dat";

TEST_P(HttpGetOver, FirstDownloadAsksForTheWholeDatWithNothingElse)
{
	http_info info;
	BMallocIO out;
	out.Write("left over", 9);
	EXPECT_EQ(Get(kDat, info, out), HTTP_OK);
	std::string dat = sSim->WorldFile(kDat);
	ASSERT_FALSE(dat.empty());
	EXPECT_EQ(Contents(out), dat);
	EXPECT_EQ(out.Position(), 0);
	EXPECT_EQ(info.status, 200);
	EXPECT_EQ(info.body_length, int(dat.size()));
	EXPECT_FALSE(info.gzipped);
	EXPECT_FALSE(info.modified.IsEmpty());
	// A default http_info adds nothing: no Range, no If-Modified-Since and no Accept-Encoding.
	EXPECT_EQ(OnlyRequest(), Request(kDat, ""));
}

TEST_P(HttpGetOver, GzipIsAskedForAndInflated)
{
	http_info info;
	info.gzipped = true;
	BMallocIO out;
	EXPECT_EQ(Get(kDat, info, out), HTTP_OK);
	std::string dat = sSim->WorldFile(kDat);
	// The flag works both ways: set before the call it asks for gzip, and afterwards it tells
	// whether the answer was packed.
	EXPECT_TRUE(info.gzipped);
	EXPECT_EQ(info.body_length, int(dat.size()));
	EXPECT_EQ(Contents(out), dat);
	EXPECT_EQ(OnlyRequest(), Request(kDat, "Accept-Encoding: gzip\r\n"));
}

TEST_P(HttpGetOver, UnchangedDocumentAnswersNotModified)
{
	http_info first;
	BMallocIO out;
	ASSERT_EQ(Get(kDat, first, out), HTTP_OK);
	const BString date = first.modified;
	sSim->ClearRequests();

	// The thread pane's refresh: ranged, conditional, no gzip.
	const int cached = int(out.BufferLength());
	// A body_length above 0 turns the request into a range that starts one byte before the cached
	// end: 1000 cached bytes give "bytes=999-". It also overrides the wish for gzip, so no
	// Accept-Encoding is sent and the flag comes back false.
	http_info info;
	info.body_length = cached;
	info.gzipped = true;
	info.modified = date;
	EXPECT_EQ(Get(kDat, info, out), HTTP_NOT_MODIFIED);
	EXPECT_EQ(out.BufferLength(), 0u);
	EXPECT_EQ(OnlyRequest(),
		Request(kDat,
			"Range: bytes=" + std::to_string(cached - 1)
				+ "-\r\nIf-Modified-Since: " + date.String() + "\r\n"));
	EXPECT_FALSE(info.gzipped);
}

TEST_P(HttpGetOver, RangedRequestContinuesTheCachedCopyFromItsLastByte)
{
	const std::string path = "newsplus/dat/1151000080.dat";
	http_info first;
	BMallocIO out;
	ASSERT_EQ(Get(path, first, out), HTTP_OK);
	std::string cached = Contents(out);
	sSim->Control("/append", R"({"board": "newsplus", "key": "1151000080", "count": 3})");
	std::string now = sSim->WorldFile(path);
	ASSERT_GT(now.size(), cached.size());
	// Forgets the first download, since OnlyRequest expects to find the ranged request alone.
	sSim->ClearRequests();

	http_info info;
	info.body_length = int(cached.size());
	info.modified = first.modified;
	EXPECT_EQ(Get(path, info, out), HTTP_PARTIAL_CONTENT);
	// The answer repeats the last cached byte before the new text. With 1000 bytes cached and 1300
	// now, it holds bytes 999 to 1299, so the caller has to skip one byte when it appends.
	EXPECT_EQ(Contents(out), now.substr(cached.size() - 1));
	EXPECT_EQ(Contents(out)[0], '\n');
	EXPECT_NE(info.modified, first.modified);
	EXPECT_EQ(OnlyRequest(),
		Request(path,
			"Range: bytes=" + std::to_string(cached.size() - 1)
				+ "-\r\nIf-Modified-Since: " + first.modified.String() + "\r\n"));
}

TEST_P(HttpGetOver, RewrittenDatIsNoLongerAPrefix)
{
	const std::string path = "newsplus/dat/1151000250.dat";
	http_info first;
	BMallocIO out;
	ASSERT_EQ(Get(path, first, out), HTTP_OK);
	size_t cached = out.BufferLength();
	// Rewriting an early response moves the text behind it, so the byte at the old end is no
	// longer the line feed that a continuation has to start with.
	sSim->Control("/rewrite", R"({"board": "newsplus", "key": "1151000250", "res": 3})");

	http_info info;
	info.body_length = int(cached);
	EXPECT_EQ(Get(path, info, out), HTTP_NOT_A_PREFIX);
	EXPECT_EQ(out.BufferLength(), 0u);
}

TEST_P(HttpGetOver, BrokenAnswersGiveNoDocument)
{
	struct Case {
		const char* what;
		std::string fault;
		bool gzip;
	} cases[] = {
		{"truncated gzip", R"({"kind": "truncate_gzip", "count": 1})", true},
		{"no Content-Length", R"({"kind": "no_content_length", "count": 1})", false},
		{"longer Content-Length than the body",
			R"({"kind": "wrong_content_length", "delta": 100, "count": 1})", false},
		{"closed mid-body", R"({"kind": "close_mid_body", "count": 1})", false},
		{"reset mid-body", R"({"kind": "close_mid_body", "reset": true, "count": 1})", false},
		{"closed without an answer", R"({"kind": "refuse", "count": 1})", false},
		{"reset without an answer", R"({"kind": "reset", "count": 1})", false},
		{"no head", R"({"kind": "raw", "data": "no head at all", "count": 1})", false},
		{"no status line", R"({"kind": "raw", "data": "X: y\r\n\r\nbody", "count": 1})", false},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		// Each fault breaks one answer only. If get quietly tried again, it would receive the
		// intact dat and the row would fail.
		Fault(c.fault);
		http_info info;
		info.gzipped = c.gzip;
		BMallocIO out;
		EXPECT_EQ(Get(kDat, info, out), HTTP_NO_ANSWER);
		EXPECT_EQ(out.BufferLength(), 0u);
		if (c.gzip) {
			// A gzip stream that breaks off leaves -1 here, so no partial size can be taken for
			// the length of a cached copy.
			EXPECT_EQ(info.body_length, -1);
		}
	}
}

TEST_P(HttpGetOver, BodyLongerThanAnnouncedIsCutToContentLength)
{
	Fault(R"({"kind": "wrong_content_length", "value": 10, "count": 1})");
	http_info info;
	BMallocIO out;
	EXPECT_EQ(Get(kDat, info, out), HTTP_OK);
	EXPECT_EQ(Contents(out), sSim->WorldFile(kDat).substr(0, 10));
}

TEST_P(HttpGetOver, OtherStatusesAreAnsweredAsTheyAre)
{
	// The 302 shows that a redirect is handed back to the caller and not followed.
	for (int code : {302, 404, 416, 500}) {
		SCOPED_TRACE(code);
		Fault(R"({"kind": "status", "count": 1, "code": )" + std::to_string(code) + "}");
		http_info info;
		BMallocIO out;
		EXPECT_EQ(Get(kDat, info, out), code);
		EXPECT_EQ(out.BufferLength(), 0u);
	}

	http_info missing;
	BMallocIO out;
	EXPECT_EQ(Get("news4vip/dat/1150009999.dat", missing, out), 404);
	http_info beyond;
	// The range then starts 9 bytes past the end of the dat, which the simulator can only answer
	// with 416.
	beyond.body_length = int(sSim->WorldFile(kDat).size()) + 10;
	EXPECT_EQ(Get(kDat, beyond, out), HTTP_RANGE_NOT_SATISFIABLE);
	EXPECT_EQ(out.BufferLength(), 0u);
}

TEST_F(HttpGet, UnreachableHostsGiveNoAnswer)
{
	int port = UnusedLoopbackPort();
	ASSERT_GT(port, 0);
	std::string refused = "127.0.0.1:" + std::to_string(port);
	// After the port nobody listens on come port 0, a port above 65535, an empty port, a name with
	// a space and an empty host.
	for (const std::string& host :
		{refused, std::string("127.0.0.1:0"), std::string("127.0.0.1:99999"),
			std::string("127.0.0.1:"), std::string("bad host"), std::string("")}) {
		SCOPED_TRACE(host);
		http_info info;
		BMallocIO out;
		bigtime_t start = system_time();
		EXPECT_EQ(get(host.c_str(), kDat, out, info), HTTP_NO_ANSWER);
		// Well below the usual idle time-out of 30 s, so the failure has to come from the address
		// itself and not from waiting.
		EXPECT_LT(system_time() - start, 10 * 1000000LL);
	}
	EXPECT_TRUE(sSim->Requests().empty());
}

TEST_F(HttpGet, RequestTextThatWouldReshapeTheRequestIsRefused)
{
	http_info info;
	BMallocIO out;
	// The line break in the path would otherwise smuggle a header line of its own into the
	// request.
	EXPECT_EQ(Get("news4vip/dat/1.dat HTTP/1.0\r\nX-Evil: 1", info, out), HTTP_NO_ANSWER);
	EXPECT_EQ(Get("", info, out), HTTP_NO_ANSWER);
	// Both were turned down before anything was sent.
	EXPECT_TRUE(sSim->Requests().empty());
}

TEST_P(HttpGetOver, StalledServerTimesOut)
{
	set_http_idle_timeout(300 * 1000);
	Fault(R"({"kind": "stall", "seconds": 20, "count": 1})");
	http_info info;
	BMallocIO out;
	bigtime_t start = system_time();
	EXPECT_EQ(Get(kDat, info, out), HTTP_NO_ANSWER);
	bigtime_t took = system_time() - start;
	// The lower bound leaves 50 ms for timer slack; the upper one is far below the 20 s stall, so
	// only the time-out can have ended the call.
	EXPECT_GE(took, 250 * 1000);
	EXPECT_LT(took, 5 * 1000000LL);
	EXPECT_EQ(out.BufferLength(), 0u);
	sSim->ClearFaults(); // lets the stalled connection go

	// A slow server that keeps answering is not cut off.
	set_http_idle_timeout(3 * 1000000LL);
	Fault(R"({"kind": "delay", "seconds": 0.5, "count": 1})");
	EXPECT_EQ(Get(kDat, info, out), HTTP_OK);
}

TEST_P(HttpGetOver, DrippingServerIsCutOffAtTheDeadline)
{
	// One byte every 50 ms: the idle time-out never runs out, the whole
	// dat would take ten minutes.
	set_http_idle_timeout(3 * 1000000LL);
	set_http_request_deadline(1000000);
	Fault(R"({"kind": "drip", "interval": 0.05, "count": 1})");
	http_info info;
	BMallocIO out;
	bigtime_t start = system_time();
	EXPECT_EQ(Get(kDat, info, out), HTTP_NO_ANSWER);
	bigtime_t took = system_time() - start;
	// Reset here because TearDown leaves the deadline alone, and a limit of one second would carry
	// over into later tests.
	set_http_request_deadline(0);
	sSim->ClearFaults();
	EXPECT_GE(took, 1000000);
	EXPECT_LT(took, 10 * 1000000LL);
	EXPECT_EQ(out.BufferLength(), 0u);
	EXPECT_NE(std::string(http_last_error()).find("deadline"), std::string::npos);
}

TEST_F(HttpGet, DocumentsOfTenMillionBytesAndMoreArriveWhole)
{
	// Not in a board folder, so the boards' indexes stay as they are.
	const std::string path = "big/12000642.dat";
	std::string dat;
	// Overshoots, then cuts to one byte less than wanted and adds the line feed, so the dat has
	// exactly 12,000,642 bytes and still ends in a complete line.
	for (int i = 0; dat.size() < 12000642; i++)
		dat += "名無し<>sage<>2006/06/11 12:00:00<> 本文 " + std::to_string(i) + " <>\n";
	dat.resize(12000641);
	dat += '\n';
	std::filesystem::create_directories(sSim->World() + "/big");
	{
		std::ofstream file(sSim->World() + "/" + path, std::ios::binary);
		file << dat;
	}
	http_info info;
	BMallocIO out;
	EXPECT_EQ(Get(path, info, out), HTTP_OK);
	EXPECT_EQ(info.body_length, 12000642);
	EXPECT_TRUE(Contents(out) == dat) << out.BufferLength() << " bytes";

	// One that announces more than the cap is refused on its head.
	Fault(R"({"kind": "wrong_content_length", "value": 70000000, "count": 1})");
	http_info large;
	EXPECT_EQ(Get(path, large, out), HTTP_TOO_LARGE);
	EXPECT_EQ(out.BufferLength(), 0u);
	std::filesystem::remove_all(sSim->World() + "/big");
}

TEST_F(HttpGet, ConnectionThatNeverCompletesTimesOut)
{
	// The connection is never accepted, so this shows that the idle time-out covers connecting as
	// well as reading.
	FullBacklog server;
	ASSERT_GT(server.Port(), 0);
	set_http_idle_timeout(300 * 1000);
	std::string host = "127.0.0.1:" + std::to_string(server.Port());
	http_info info;
	BMallocIO out;
	bigtime_t start = system_time();
	EXPECT_EQ(get(host.c_str(), kDat, out, info), HTTP_NO_ANSWER);
	bigtime_t took = system_time() - start;
	EXPECT_GE(took, 250 * 1000);
	EXPECT_LT(took, 5 * 1000000LL);
}

TEST_P(HttpGetOver, ConcurrentFetchesStayApart)
{
	const std::vector<std::string> paths = {"news4vip/dat/1150000250.dat",
		"news4vip/dat/1150001000.dat", "pinkqa/dat/1160000080.dat", "prog/dat/1152000080.dat"};
	std::vector<std::string> bodies(paths.size());
	std::vector<int> answers(paths.size());
	std::vector<std::thread> threads;
	const std::string host = Host();
	for (size_t i = 0; i < paths.size(); i++) {
		// The index is captured by value because the loop goes on changing it. Each thread writes
		// only its own slot of the two vectors, which already have their full size, so no lock is
		// needed.
		threads.emplace_back([&, i] {
			http_info info;
			// Mixes packed and plain answers, so inflating state shared between threads would show
			// up as a wrong body.
			info.gzipped = (i % 2) == 0;
			BMallocIO out;
			answers[i] = get(host.c_str(), paths[i].c_str(), out, info);
			bodies[i] = Contents(out);
		});
	}
	for (std::thread& thread : threads)
		thread.join();
	for (size_t i = 0; i < paths.size(); i++) {
		SCOPED_TRACE(paths[i]);
		EXPECT_EQ(answers[i], HTTP_OK);
		EXPECT_EQ(bodies[i], sSim->WorldFile(paths[i]));
	}
}

TEST_F(HttpGet, MachiPageArrivesAsDatLines)
{
	const std::string path = "bbs/read.pl?BBS=tokyo&KEY=1170000080";
	// The dat of the same thread is the reference: the page converted back must give its lines
	// again, apart from the title.
	std::vector<std::string> dat = Lines(sSim->WorldFile("tokyo/dat/1170000080.dat"));
	ASSERT_EQ(dat.size(), 80u);

	http_info info;
	info.res_start = 1;
	BMallocIO out;
	EXPECT_EQ(matchbbsthreadget(Host().c_str(), path.c_str(), out, info), HTTP_OK);
	EXPECT_EQ(OnlyRequest(), Request(path + "&START=1", ""));
	std::vector<std::string> lines = Lines(Contents(out));
	ASSERT_EQ(lines.size(), dat.size());
	for (size_t i = 0; i < dat.size(); i++)
		EXPECT_EQ(lines[i], WithoutTitle(dat[i])) << "response " << i + 1;

	http_info later;
	// Starting after the first response counts as a continuation and gives HTTP_PARTIAL_CONTENT.
	// Of 80 responses, 51 to 80 remain: 30 lines, from dat[50] to dat[79].
	later.res_start = 51;
	EXPECT_EQ(matchbbsthreadget(Host().c_str(), path.c_str(), out, later), HTTP_PARTIAL_CONTENT);
	lines = Lines(Contents(out));
	ASSERT_EQ(lines.size(), 30u);
	EXPECT_EQ(lines.front(), WithoutTitle(dat[50]));
	EXPECT_EQ(lines.back(), WithoutTitle(dat[79]));
}

TEST_F(HttpGet, LongMachiThreadConvertsEveryResponse)
{
	std::vector<std::string> dat = Lines(sSim->WorldFile("tokyo/dat/1170001000.dat"));
	http_info info;
	info.res_start = 1;
	BMallocIO out;
	EXPECT_EQ(matchbbsthreadget(Host().c_str(), "bbs/read.pl?BBS=tokyo&KEY=1170001000", out, info),
		HTTP_OK);
	std::vector<std::string> lines = Lines(Contents(out));
	// Has to be an ASSERT, because the loop below indexes both vectors by the size of one.
	ASSERT_EQ(lines.size(), dat.size());
	for (size_t i = 0; i < dat.size(); i++)
		ASSERT_EQ(lines[i], WithoutTitle(dat[i])) << "response " << i + 1;
}

TEST_F(HttpGet, MachiFailuresLeaveNothingToStore)
{
	const char* path = "bbs/read.pl?BBS=tokyo&KEY=1170000080";
	http_info info;
	info.res_start = 1;
	BMallocIO out;
	EXPECT_EQ(
		matchbbsthreadget(Host().c_str(), "bbs/read.pl?BBS=tokyo&KEY=1170009999", out, info), 404);

	Fault(R"({"kind": "close_mid_body", "count": 1})");
	// The part of the page that did arrive is thrown away too, although it may hold complete
	// responses.
	EXPECT_EQ(matchbbsthreadget(Host().c_str(), path, out, info), HTTP_NO_ANSWER);
	EXPECT_EQ(out.BufferLength(), 0u);

	// A page without a single response (an error page sent with 200).
	Fault(R"({"kind": "raw", "count": 1, "data": )"
		  R"("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<html>gone</html>\n"})");
	EXPECT_EQ(matchbbsthreadget(Host().c_str(), path, out, info), HTTP_NO_ANSWER);
	EXPECT_EQ(out.BufferLength(), 0u);
}

std::mutex sTraceLock;
std::string sTraces;

// Joins the pieces in the order they arrive; the lock keeps calls from different threads from
// mixing inside the string.
void CaptureTrace(const char* text)
{
	std::lock_guard<std::mutex> lock(sTraceLock);
	sTraces += text;
}

TEST_F(HttpGet, TracesGoToDebugOutputOnlyWhenSwitchedOn)
{
	const char* machi = "bbs/read.pl?BBS=kana&KEY=1171000080";
	// Runs the three paths that trace: a plain dat, a Machi page and a gzip answer that breaks
	// off. The fault is set just before the last fetch, so that it hits that one.
	auto fetchAll = [&] {
		http_info plain, page, packed;
		page.res_start = 1;
		packed.gzipped = true;
		BMallocIO out;
		EXPECT_EQ(Get(kDat, plain, out), HTTP_OK);
		EXPECT_EQ(matchbbsthreadget(Host().c_str(), machi, out, page), HTTP_OK);
		Fault(R"({"kind": "truncate_gzip", "count": 1})");
		EXPECT_EQ(Get(kDat, packed, out), HTTP_NO_ANSWER);
	};
	// The sink is in place for the first round already; otherwise the empty result would prove
	// nothing about the switch.
	set_debug_sink(CaptureTrace);
	fetchAll();
	EXPECT_EQ(sTraces, "");
	set_debug_output(true);
	fetchAll();
	// Output and sink are global, so both are put back before the checks, and later tests no
	// longer write into sTraces.
	set_debug_output(false);
	set_debug_sink(nullptr);

	// A search backwards from position 0 can match only at the very start, so this checks what the
	// trace begins with.
	EXPECT_EQ(sTraces.rfind("OKOK\n", 0), 0u);
	// The spelling in the searched text is that of the trace itself and must match it letter for
	// letter.
	EXPECT_NE(
		sTraces.find("requset =GET /bbs/read.pl?BBS=kana&KEY=1171000080&START=1 HTTP/1.0\r\n"),
		std::string::npos);
	EXPECT_NE(sTraces.find("\n size "), std::string::npos);
	EXPECT_NE(sTraces.find(" sts:200, gziped:0, modified:"), std::string::npos);
	EXPECT_NE(sTraces.find("\n\n\nzliberr= "), std::string::npos);
	EXPECT_NE(sTraces.find("  hsize=10\n"), std::string::npos);
}

} // namespace
