// get over TLS against the board simulator's HTTPS port, with throwaway
// certificates made by the openssl command at test time: the same answers
// and request bytes as over plain HTTP, and a certificate that does not
// verify (not trusted, another host's) refused with nothing written.

#include "NetTestSupport.h"
#include "NetUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string Contents(const BMallocIO& stream)
{
	return std::string((const char*)stream.Buffer(), stream.BufferLength());
}

// A self-signed certificate for subjectAltName san, as cert.pem and key.pem in folder.
bool MakeCertificate(const fs::path& folder, const std::string& san)
{
	fs::create_directories(folder);
	std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1"
		" -nodes -days 2 -subj /CN=zz-test -addext subjectAltName=" + san
		+ " -keyout " + (folder / "key.pem").string() + " -out " + (folder / "cert.pem").string()
		+ " >/dev/null 2>&1";
	return std::system(command.c_str()) == 0;
}

class HttpsGet : public ::testing::Test {
protected:
	static void SetUpTestSuite()
	{
		sFolder = fs::temp_directory_path() / ("zz-tls-" + std::to_string(getpid()));
		if (!MakeCertificate(sFolder / "trusted", "IP:127.0.0.1")
			|| !MakeCertificate(sFolder / "untrusted", "IP:127.0.0.1")
			|| !MakeCertificate(sFolder / "otherhost", "DNS:other.example"))
			return;
		// The only certificate the client trusts: read once, at the first
		// TLS request of the process.
		setenv("SSL_CERT_FILE", (sFolder / "trusted" / "cert.pem").c_str(), 1);
		std::string trusted = (sFolder / "trusted").string();
		sSim = new BoardSim(trusted + "/cert.pem", trusted + "/key.pem");
	}
	static void TearDownTestSuite()
	{
		delete sSim;
		sSim = nullptr;
		fs::remove_all(sFolder);
	}
	void SetUp() override
	{
		ASSERT_NE(sSim, nullptr) << "no test certificate (openssl missing?)";
		ASSERT_TRUE(sSim->Started() && sSim->TlsPort() > 0);
		sSim->ClearFaults();
		sSim->ClearRequests();
	}

	static fs::path sFolder;
	static BoardSim* sSim;
};

fs::path HttpsGet::sFolder;
BoardSim* HttpsGet::sSim = nullptr;

const char* kDat = "news4vip/dat/1150000080.dat";

TEST_F(HttpsGet, AnswersAndRequestBytesAreThoseOfPlainHttp)
{
	const std::string secure = "https://127.0.0.1:" + std::to_string(sSim->TlsPort());
	for (bool gzip : {false, true}) {
		SCOPED_TRACE(gzip ? "gzip" : "plain");
		http_info plainInfo, tlsInfo;
		plainInfo.gzipped = tlsInfo.gzipped = gzip;
		BMallocIO plain, overTls;
		ASSERT_EQ(get(sSim->Host().c_str(), kDat, plain, plainInfo), HTTP_OK);
		ASSERT_EQ(get(secure.c_str(), kDat, overTls, tlsInfo), HTTP_OK) << http_last_error();
		EXPECT_TRUE(Contents(overTls) == Contents(plain));
		EXPECT_TRUE(Contents(overTls) == sSim->WorldFile(kDat));
	}
	// The ranged, conditional refresh: a 304 over TLS too.
	http_info first;
	BMallocIO out;
	ASSERT_EQ(get(secure.c_str(), kDat, out, first), HTTP_OK);
	sSim->ClearRequests();
	const size_t cached = out.BufferLength();
	http_info refresh;
	refresh.body_length = int(cached);
	refresh.modified = first.modified;
	EXPECT_EQ(get(secure.c_str(), kDat, out, refresh), HTTP_NOT_MODIFIED);
	std::vector<std::string> requests = sSim->Requests();
	ASSERT_EQ(requests.size(), 1u);
	EXPECT_EQ(requests[0], "GET /" + std::string(kDat) + " HTTP/1.0\r\nHost: 127.0.0.1:"
		+ std::to_string(sSim->TlsPort()) + "\r\nUser-Agent: Monazilla/1.00 Zozo/20060529\r\n"
		"Connection: close\r\nRange: bytes=" + std::to_string(cached - 1)
		+ "-\r\nIf-Modified-Since: " + first.modified.String() + "\r\n\r\n");
}

TEST_F(HttpsGet, CertificatesThatDoNotVerifyAreRefused)
{
	struct Case {
		const char* what;
		const char* folder;
		const char* host;
	} cases[] = {
		{"not trusted", "untrusted", "127.0.0.1"},
		{"another host's", "otherhost", "127.0.0.1"},
		{"trusted, but asked for another name", "trusted", "localhost"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		std::string folder = (sFolder / c.folder).string();
		BoardSim server(folder + "/cert.pem", folder + "/key.pem");
		ASSERT_GT(server.TlsPort(), 0);
		std::string host = std::string("https://") + c.host + ":" + std::to_string(server.TlsPort());
		http_info info;
		BMallocIO out;
		EXPECT_EQ(get(host.c_str(), kDat, out, info), HTTP_NO_ANSWER);
		EXPECT_EQ(out.BufferLength(), 0u);
		EXPECT_NE(std::string(http_last_error()).find("certificate"), std::string::npos)
			<< http_last_error();
		EXPECT_TRUE(server.Requests().empty()) << "no request goes to a server that did not verify";
	}
}

} // namespace
