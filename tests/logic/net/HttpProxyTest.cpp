// Board connections through an HTTP proxy: which settings make one, the
// request as the proxy gets it, and a whole fetch through it (the board
// simulator takes requests in absolute form, so it stands in for a proxy).
// An https board is reached through a CONNECT tunnel of a test proxy.

#include "ConnectProxy.h"
#include "HttpProxy.h"
#include "NetTestSupport.h"
#include "NetUtil.h"

#include <DataIO.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Exercises the proxy setting, which is global state: set_http_proxy stores it, http_proxy reads
// it back, and get consults it on each fetch. The tests that set a proxy run on a fixture that
// clears it afterwards, so it can't leak into later tests. The plain fetch points the setting at a
// BoardSim, while the https tests point it at a ConnectProxy and reach a BoardSim through the
// tunnel. They then compare what each side recorded, the proxy its CONNECT heads and the simulator
// its requests.
class NoProxyAfter : public ::testing::Test {
protected:
	// An empty pair unsets the proxy. TearDown also runs after a failed ASSERT, so a broken test
	// leaves no proxy behind.
	void TearDown() override { set_http_proxy("", ""); }
};

} // namespace

TEST_F(NoProxyAfter, AProxyNeedsAHostAndAPortNumber)
{
	const struct {
		const char* host;
		const char* port;
		// What http_proxy answers after the call. The port must be wholly digits and lie in 1 to
		// 65535, so "80x", "0" and "65536" leave no proxy.
		bool set;
	} cases[] = {
		{"127.0.0.1", "3128", true},
		{"proxy.example", "8080", true},
		{"::1", "1", true},
		{"", "3128", false},
		{"proxy.example", "", false},
		{"proxy.example", "0", false},
		{"proxy.example", "65536", false},
		{"proxy.example", "80x", false},
		{"proxy example", "80", false},
		{"proxy\r\nHost: x", "80", false},
		{nullptr, "80", false},
	};
	// Nothing is cleared between rows, so a refused pair must also drop the one before it: the
	// empty host follows the accepted "::1".
	for (const auto& [host, port, set] : cases) {
		set_http_proxy(host, port);
		std::string gotHost, gotPort;
		EXPECT_EQ(http_proxy(&gotHost, &gotPort), set) << (host ? host : "(null)") << " " << port;
		if (set) {
			EXPECT_EQ(gotHost, host);
			EXPECT_EQ(gotPort, port);
		}
	}
}

TEST(HttpProxyRequest, TheTargetBecomesAbsoluteAndTheRestStays)
{
	const struct {
		const char* request;
		const char* host;
		std::string expected;
	} cases[] = {
		{"GET /news4vip/subject.txt HTTP/1.0\r\nHost: b.example:80\r\n\r\n", "b.example",
			"GET http://b.example/news4vip/subject.txt HTTP/1.0\r\nHost: b.example:80\r\n\r\n"},
		{"POST /test/bbs.cgi HTTP/1.0\r\n\r\nbody", "b.example:8080",
			"POST http://b.example:8080/test/bbs.cgi HTTP/1.0\r\n\r\nbody"},
		{"GET http://x/ HTTP/1.0\r\n\r\n", "b.example", "GET http://x/ HTTP/1.0\r\n\r\n"},
		{"nonsense", "b.example", "nonsense"},
	};
	for (const auto& [request, host, expected] : cases)
		EXPECT_EQ(ProxyRequest(request, host), expected) << request;
}

TEST_F(NoProxyAfter, AFetchGoesToTheProxyWithTheBoardsAddress)
{
	BoardSim sim;
	ASSERT_TRUE(sim.Started());
	set_http_proxy("127.0.0.1", std::to_string(sim.Port()).c_str());
	sim.ClearRequests();
	http_info info;
	BMallocIO out;
	// A board host that no name lookup knows: only the proxy reaches it.
	EXPECT_EQ(get("board.invalid", "news4vip/subject.txt", out, info), HTTP_OK);
	std::string body(static_cast<const char*>(out.Buffer()), out.BufferLength());
	// rfind with position 0 can match only at the start, so this is a "begins with" test.
	EXPECT_EQ(body.rfind("1150001000.dat<>", 0), 0u) << "the board's thread index";
	std::vector<std::string> requests = sim.Requests();
	ASSERT_EQ(requests.size(), 1u);
	EXPECT_EQ(requests[0].rfind("GET http://board.invalid/news4vip/subject.txt HTTP/1.0\r\n"
								"Host: board.invalid:80\r\n",
				  0),
		0u)
		<< requests[0];

	// Without the proxy the same fetch finds no server.
	set_http_proxy("", "");
	EXPECT_EQ(get("board.invalid", "news4vip/subject.txt", out, info), -1);
}

namespace {

// Has no leading slash, since it serves both as the path given to get and as the name given to
// WorldFile.
const char kProxiedDat[] = "news4vip/dat/1150000080.dat";

// Starts a tunnel proxy for each test and makes it the current proxy; the inherited TearDown
// unsets it again.
class HttpsProxy : public NoProxyAfter {
protected:
	void SetUp() override
	{
		ASSERT_TRUE(fCertificates.Made()) << "no test certificate (openssl missing?)";
		ASSERT_GT(fProxy.Port(), 0);
		set_http_proxy("127.0.0.1", std::to_string(fProxy.Port()).c_str());
	}
	// The simulator's TLS address as host:port, the form expected in both the CONNECT line and the
	// Host line.
	std::string Target(const BoardSim& sim) const
	{
		return "127.0.0.1:" + std::to_string(sim.TlsPort());
	}

	const TestCertificates& fCertificates = TestCertificates::Shared();
	ConnectProxy fProxy;
};

} // namespace

TEST_F(HttpsProxy, TheRequestGoesThroughATunnelAsItWouldGoDirect)
{
	BoardSim sim(fCertificates.Cert("trusted"), fCertificates.Key("trusted"));
	ASSERT_GT(sim.TlsPort(), 0);
	http_info info;
	BMallocIO out;
	ASSERT_EQ(get(("https://" + Target(sim)).c_str(), kProxiedDat, out, info), HTTP_OK)
		<< http_last_error();
	// Compared inside EXPECT_TRUE so that a mismatch does not print two whole dats.
	EXPECT_TRUE(
		std::string((const char*)out.Buffer(), out.BufferLength()) == sim.WorldFile(kProxiedDat));

	// Exactly one head is expected, so one fetch opens one tunnel.
	EXPECT_EQ(fProxy.Heads(),
		std::vector<std::string>{
			"CONNECT " + Target(sim) + " HTTP/1.0\r\nHost: " + Target(sim) + "\r\n\r\n"});
	// TLS runs end to end: what the client first sends in the tunnel is a
	// TLS handshake record, and the board sees the request of a direct one.
	EXPECT_EQ(fProxy.FirstTunnelBytes(), std::vector<int>{0x16});
	std::vector<std::string> requests = sim.Requests();
	ASSERT_EQ(requests.size(), 1u);
	// Inside the tunnel the target is a bare path; the absolute form is for plain http only.
	EXPECT_EQ(
		requests[0].rfind(
			"GET /" + std::string(kProxiedDat) + " HTTP/1.0\r\nHost: " + Target(sim) + "\r\n", 0),
		0u)
		<< requests[0];
}

TEST_F(HttpsProxy, TheTargetsCertificateIsVerifiedThroughTheTunnel)
{
	BoardSim sim(fCertificates.Cert("untrusted"), fCertificates.Key("untrusted"));
	ASSERT_GT(sim.TlsPort(), 0);
	http_info info;
	BMallocIO out;
	EXPECT_EQ(get(("https://" + Target(sim)).c_str(), kProxiedDat, out, info), HTTP_NO_ANSWER);
	EXPECT_NE(std::string(http_last_error()).find("certificate"), std::string::npos)
		<< http_last_error();
	// One CONNECT but no recorded request: the tunnel was opened, and the fetch stopped at the
	// certificate before sending its request.
	EXPECT_EQ(fProxy.Heads().size(), 1u);
	EXPECT_TRUE(sim.Requests().empty());
}

TEST_F(HttpsProxy, ATunnelRefusedIsAnErrorNamingTheProxysAnswer)
{
	BoardSim sim(fCertificates.Cert("trusted"), fCertificates.Key("trusted"));
	ASSERT_GT(sim.TlsPort(), 0);
	const struct {
		const char* answer;
		// Only the status line is quoted, so the 407 row leaves out its Proxy-Authenticate line.
		// The 302 is reported like any other refusal and its Location is not followed.
		const char* error;
	} cases[] = {
		{"HTTP/1.0 403 Forbidden\r\n\r\n", "the proxy refused the tunnel: HTTP/1.0 403 Forbidden"},
		{"HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic\r\n\r\n",
			"the proxy refused the tunnel: HTTP/1.1 407 Proxy Authentication Required"},
		{"HTTP/1.0 302 Found\r\nLocation: http://127.0.0.1/\r\n\r\n",
			"the proxy refused the tunnel: HTTP/1.0 302 Found"},
		{"no status line\r\n\r\n", "the proxy refused the tunnel: no status line"},
		{"HTTP/1.0 200 OK\r\n", "the proxy's answer to the tunnel request has no usable head"},
		{"", "the proxy closed without answering the tunnel request"},
	};
	for (const auto& [answer, error] : cases) {
		SCOPED_TRACE(answer);
		fProxy.SetAnswer(answer);
		http_info info;
		BMallocIO out;
		EXPECT_EQ(get(("https://" + Target(sim)).c_str(), kProxiedDat, out, info), HTTP_NO_ANSWER);
		EXPECT_EQ(out.BufferLength(), 0u);
		EXPECT_STREQ(http_last_error(), error);
	}
	// Checked after the loop, so it covers all the rows: no refused tunnel lets a request reach
	// the board.
	EXPECT_TRUE(sim.Requests().empty());
}
