// A board keeps one cache whatever scheme its address carries: threads,
// read counts and the index fetched over http are found again under https.

#include "DatCache.h"
#include "SubjectLoader.h"

#include "BoardTestSupport.h"

#include <Directory.h>
#include <File.h>
#include <HttpConnection.h>
#include <NetUtil.h>
#include <datattr.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

std::atomic<int> sTlsConnections{0};

// The simulator speaks plain HTTP on its board port: a connection the
// client asks to be TLS is counted and made plain, so the https leg sees
// the same world.
std::unique_ptr<HttpConnection> PlainInPlaceOfTls(
	const HttpEndpoint& endpoint, const HttpLimits& limits, BString* error)
{
	if (endpoint.tls)
		sTlsConnections++;
	HttpEndpoint plain = endpoint;
	plain.tls = false;
	return ConnectTcp(plain, limits, error);
}

TEST(SchemeCache, BoardCachedOverHttpOpensFromTheSameCacheOverHttps)
{
	BoardSim sim;
	ASSERT_TRUE(sim.Started());
	ConfigHomeGuard home;
	set_http_idle_timeout(3000000);
	const std::string plainUri = sim.BoardUri("news4vip");
	const std::string secureUri = "https://" + plainUri;
	const char* dat = "1150000080.dat";

	{
		SubjectLoader loader(plainUri.c_str());
		BFile index;
		EXPECT_EQ(loader.LoadSubectFromINet(&index).outcome, SubjectOutcome::kRewritten);
		DatCache cache(plainUri.c_str(), dat, "題名");
		BFile thread;
		ASSERT_EQ(cache.LoadDatFromINet(&thread).outcome, DatOutcome::kDownloaded);
		const int32 readCount = 5;
		ASSERT_EQ(
			thread.WriteAttr(DAT_ATTR_THREADCOUNT, B_INT32_TYPE, 0, &readCount, sizeof(readCount)),
			ssize_t(sizeof(readCount)));
	}
	const std::string cached = home.SettingsFolder() + "2chCache/" + plainUri + dat;
	const std::string before = ReadWholeFile(cached);
	sim.Control("/append", R"({"board":"news4vip","key":"1150000080","count":2})");
	sim.ClearRequests();

	set_http_connector(PlainInPlaceOfTls);
	sTlsConnections = 0;
	SubjectLoader loader(secureUri.c_str());
	ASSERT_EQ(loader.InitCheck(), B_OK);
	BFile index;
	EXPECT_EQ(loader.LoadSubjectFile(&index), B_OK) << "the index fetched over http is found";
	DatCache cache(secureUri.c_str(), dat, "題名");
	BFile thread;
	DatFetchResult refreshed = cache.LoadDatFromINet(&thread);
	set_http_connector(nullptr);

	// Found, and continued from its last byte over TLS rather than fetched whole.
	EXPECT_EQ(refreshed.outcome, DatOutcome::kAppended);
	EXPECT_EQ(sTlsConnections.load(), 1);
	auto requests = sim.Requests();
	ASSERT_EQ(requests.size(), 1u);
	EXPECT_NE(requests[0].find("Range: bytes=" + std::to_string(before.size() - 1) + "-"),
		std::string::npos)
		<< requests[0];
	const std::string after = ReadWholeFile(cached);
	EXPECT_GT(after.size(), before.size());
	EXPECT_EQ(after.substr(0, before.size()), before);
	int32 readCount = 0;
	EXPECT_EQ(thread.ReadAttr(DAT_ATTR_THREADCOUNT, B_INT32_TYPE, 0, &readCount, sizeof(readCount)),
		ssize_t(sizeof(readCount)));
	EXPECT_EQ(readCount, 5);

	// No folder was made for the scheme.
	std::vector<std::string> hosts;
	for (const auto& entry : fs::directory_iterator(home.SettingsFolder() + "2chCache"))
		hosts.push_back(entry.path().filename().string());
	EXPECT_EQ(hosts, std::vector<std::string>{sim.Host()});
}

} // namespace
