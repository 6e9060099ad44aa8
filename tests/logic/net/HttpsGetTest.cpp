// get over TLS against the board simulator's HTTPS port, with throwaway
// certificates made by the openssl command at test time: the same answers
// and request bytes as over plain HTTP, and a certificate that does not
// verify (not trusted, another host's, expired) refused with nothing
// written.

#include "HttpConnection.h"
#include "NetTestSupport.h"
#include "NetUtil.h"

#include <Debug.h>

#include <gtest/gtest.h>

#include <csignal>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>

#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

class HttpsGet : public ::testing::Test {
protected:
	static void SetUpTestSuite()
	{
		sCertificates = &TestCertificates::Shared();
		if (sCertificates->Made())
			sSim = new BoardSim(sCertificates->Cert("trusted"), sCertificates->Key("trusted"));
	}
	static void TearDownTestSuite()
	{
		delete sSim;
		sSim = nullptr;
		sCertificates = nullptr;
	}
	void SetUp() override
	{
		ASSERT_NE(sSim, nullptr) << "no test certificate (openssl missing?)";
		ASSERT_TRUE(sSim->Started() && sSim->TlsPort() > 0);
		sSim->ClearFaults();
		sSim->ClearRequests();
	}

	static const TestCertificates* sCertificates;
	static BoardSim* sSim;
};

const TestCertificates* HttpsGet::sCertificates = nullptr;
BoardSim* HttpsGet::sSim = nullptr;

std::mutex sTlsTraceLock;
std::string sTlsTraces;

void CaptureTlsTrace(const char* text)
{
	std::lock_guard<std::mutex> lock(sTlsTraceLock);
	sTlsTraces += text;
}

const char* kTlsDat = "news4vip/dat/1150000080.dat";

TEST_F(HttpsGet, AnswersAndRequestBytesAreThoseOfPlainHttp)
{
	const std::string secure = "https://127.0.0.1:" + std::to_string(sSim->TlsPort());
	for (bool gzip : {false, true}) {
		SCOPED_TRACE(gzip ? "gzip" : "plain");
		http_info plainInfo, tlsInfo;
		plainInfo.gzipped = tlsInfo.gzipped = gzip;
		BMallocIO plain, overTls;
		ASSERT_EQ(get(sSim->Host().c_str(), kTlsDat, plain, plainInfo), HTTP_OK);
		ASSERT_EQ(get(secure.c_str(), kTlsDat, overTls, tlsInfo), HTTP_OK) << http_last_error();
		EXPECT_TRUE(Contents(overTls) == Contents(plain));
		EXPECT_TRUE(Contents(overTls) == sSim->WorldFile(kTlsDat));
	}
	// The ranged, conditional refresh: a 304 over TLS too.
	http_info first;
	BMallocIO out;
	ASSERT_EQ(get(secure.c_str(), kTlsDat, out, first), HTTP_OK);
	sSim->ClearRequests();
	const size_t cached = out.BufferLength();
	http_info refresh;
	refresh.body_length = int(cached);
	refresh.modified = first.modified;
	EXPECT_EQ(get(secure.c_str(), kTlsDat, out, refresh), HTTP_NOT_MODIFIED);
	std::vector<std::string> requests = sSim->Requests();
	ASSERT_EQ(requests.size(), 1u);
	EXPECT_EQ(requests[0],
		"GET /" + std::string(kTlsDat)
			+ " HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(sSim->TlsPort())
			+ "\r\nUser-Agent: Monazilla/1.00 Zozo/20060529\r\n"
			  "Connection: close\r\nRange: bytes="
			+ std::to_string(cached - 1) + "-\r\nIf-Modified-Since: " + first.modified.String()
			+ "\r\n\r\n");
}

TEST_F(HttpsGet, CertificatesThatDoNotVerifyAreRefused)
{
	struct Case {
		const char* what;
		const char* certificate;
		const char* host;
		const char* reason; // in the error and the trace line
	} cases[] = {
		{"not trusted", "untrusted", "127.0.0.1", "self"},
		{"another host's, not trusted", "otherhost", "127.0.0.1", "self"},
		{"trusted, but asked for another name", "trusted", "localhost", "mismatch"},
		{"trusted, but expired", "expired", "127.0.0.1", "expired"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		BoardSim server(sCertificates->Cert(c.certificate), sCertificates->Key(c.certificate));
		ASSERT_GT(server.TlsPort(), 0);
		std::string host =
			std::string("https://") + c.host + ":" + std::to_string(server.TlsPort());
		http_info info;
		BMallocIO out;
		sTlsTraces.clear();
		set_debug_sink(CaptureTlsTrace);
		set_debug_output(true);
		EXPECT_EQ(get(host.c_str(), kTlsDat, out, info), HTTP_NO_ANSWER);
		set_debug_output(false);
		set_debug_sink(nullptr);
		EXPECT_EQ(out.BufferLength(), 0u);
		std::string error = http_last_error();
		EXPECT_NE(error.find("certificate"), std::string::npos) << error;
		EXPECT_NE(error.find(c.reason), std::string::npos) << error;
		EXPECT_NE(sTlsTraces.find("http: " + error + "\n"), std::string::npos) << sTlsTraces;
		EXPECT_TRUE(server.Requests().empty()) << "no request goes to a server that did not verify";
	}
}

// Each request makes exactly one handshake, whatever its answer: a
// failure is never quietly tried again.
TEST_F(HttpsGet, EveryRequestHandshakesOnce)
{
	const std::string secure = "https://127.0.0.1:" + std::to_string(sSim->TlsPort());
	struct Case {
		const char* what;
		std::string fault; // control call body, "" for none
		int answer;
	} cases[] = {
		{"whole dat", "", HTTP_OK},
		{"server error", R"({"kind": "status", "code": 500, "count": 1})", 500},
		{"reset", R"({"kind": "reset", "count": 1})", HTTP_NO_ANSWER},
		{"closed mid-body", R"({"kind": "close_mid_body", "count": 1})", HTTP_NO_ANSWER},
		{"truncated gzip", R"({"kind": "truncate_gzip", "count": 1})", HTTP_NO_ANSWER},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		if (!c.fault.empty())
			sSim->Control("/fault", c.fault);
		http_info info;
		info.gzipped = true;
		BMallocIO out;
		uint64_t before = tls_handshake_count();
		EXPECT_EQ(get(secure.c_str(), kTlsDat, out, info), c.answer);
		EXPECT_EQ(tls_handshake_count() - before, 1u);
		sSim->ClearFaults();
	}
	EXPECT_EQ(sSim->Requests().size(), std::size(cases));

	// A certificate refused is not tried on another address either.
	BoardSim other(sCertificates->Cert("untrusted"), sCertificates->Key("untrusted"));
	ASSERT_GT(other.TlsPort(), 0);
	const std::string refused = "https://127.0.0.1:" + std::to_string(other.TlsPort());
	http_info info;
	BMallocIO out;
	uint64_t before = tls_handshake_count();
	EXPECT_EQ(get(refused.c_str(), kTlsDat, out, info), HTTP_NO_ANSWER);
	EXPECT_EQ(tls_handshake_count() - before, 1u);
}

// A second connection to the same server resumes the first one's session
// (no new signature to make and check). Sessions are kept per server: one
// on another port still has its certificate checked, and a refusal there
// leaves the first server's session as it was.
TEST_F(HttpsGet, TheNextConnectionResumesTheSession)
{
	auto fetch = [](const std::string& host) {
		http_info info;
		BMallocIO out;
		sTlsTraces.clear();
		set_debug_sink(CaptureTlsTrace);
		set_debug_output(true);
		int answer = get(host.c_str(), kTlsDat, out, info);
		set_debug_output(false);
		set_debug_sink(nullptr);
		return answer;
	};
	const std::string secure = "https://127.0.0.1:" + std::to_string(sSim->TlsPort());
	ASSERT_EQ(fetch(secure), HTTP_OK) << http_last_error();
	ASSERT_EQ(fetch(secure), HTTP_OK) << http_last_error();
	EXPECT_NE(sTlsTraces.find(", session resumed\n"), std::string::npos) << sTlsTraces;

	BoardSim other(sCertificates->Cert("untrusted"), sCertificates->Key("untrusted"));
	ASSERT_GT(other.TlsPort(), 0);
	EXPECT_EQ(fetch("https://127.0.0.1:" + std::to_string(other.TlsPort())), HTTP_NO_ANSWER);
	EXPECT_NE(std::string(http_last_error()).find("certificate"), std::string::npos);
	ASSERT_EQ(fetch(secure), HTTP_OK) << http_last_error();
	EXPECT_NE(sTlsTraces.find(", session resumed\n"), std::string::npos) << sTlsTraces;
}

// A TLS server on 127.0.0.1 that takes one connection, completes the
// handshake, ends it and resets it at once, without reading a byte of the
// request.
class ResettingTlsServer {
public:
	ResettingTlsServer(const std::string& cert, const std::string& key)
	{
		fContext = SSL_CTX_new(TLS_server_method());
		if (fContext == nullptr || SSL_CTX_use_certificate_chain_file(fContext, cert.c_str()) != 1
			|| SSL_CTX_use_PrivateKey_file(fContext, key.c_str(), SSL_FILETYPE_PEM) != 1)
			return;
		sockaddr_in address;
		fListener = ListenOnLoopback(4, &address);
		if (fListener < 0)
			return;
		fPort = ntohs(address.sin_port);
		fThread = std::thread([this] { Serve(); });
	}
	~ResettingTlsServer()
	{
		if (fThread.joinable())
			fThread.join();
		if (fListener >= 0)
			close(fListener);
		SSL_CTX_free(fContext);
	}
	int Port() const { return fPort; }

private:
	void Serve()
	{
		int client = accept(fListener, nullptr, nullptr);
		if (client < 0)
			return;
		SSL* ssl = SSL_new(fContext);
		SSL_set_fd(ssl, client);
		SSL_accept(ssl);
		// The end first, then the reset of what arrives after it: the
		// client's socket then reports EPIPE, the error that raises SIGPIPE.
		shutdown(client, SHUT_WR);
		linger reset = {1, 0};
		setsockopt(client, SOL_SOCKET, SO_LINGER, &reset, sizeof(reset));
		close(client);
		SSL_free(ssl);
	}

	SSL_CTX* fContext = nullptr;
	int fListener = -1;
	int fPort = 0;
	std::thread fThread;
};

// A request written to a server that reset the connection fails
// with an error; the write must not raise SIGPIPE, which would end the
// program. The test programs ignore SIGPIPE, so the default action is put
// back for this test alone.
TEST_F(HttpsGet, AWriteAfterTheServerResetFailsWithoutASignal)
{
	ResettingTlsServer server(sCertificates->Cert("trusted"), sCertificates->Key("trusted"));
	ASSERT_GT(server.Port(), 0);
	const std::string host = "https://127.0.0.1:" + std::to_string(server.Port());
	// Larger than the socket buffers of both ends can hold (the receive
	// buffer alone may grow to 32 MiB here), so the write is still going
	// when the server resets, however late its thread runs.
	const std::string body(64 * 1024 * 1024, 'x');
	const std::string request = "POST /test/bbs.cgi HTTP/1.0\r\nHost: 127.0.0.1\r\n"
								"Content-Length: "
		+ std::to_string(body.size()) + "\r\n\r\n" + body;
	BMallocIO answer;
	void (*previous)(int) = signal(SIGPIPE, SIG_DFL);
	status_t result = getData(request.c_str(), host.c_str(), answer);
	signal(SIGPIPE, previous);
	EXPECT_EQ(result, B_ERROR);
	EXPECT_STRNE(http_last_error(), "");
}

} // namespace
