// Redirects: where a Location leads, and get following them between the
// simulator's plain and TLS ports within the hop rules.

#include "HttpRedirect.h"
#include "NetTestSupport.h"
#include "NetUtil.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Resolves one Location per row against the address that was asked. Rows that expect a refusal
// leave host and path empty, because those are compared for kOk alone.
TEST(ResolveRedirect, LocationsAgainstTheAddressAsked)
{
	const RequestTarget plain{"127.0.0.1:8080", "news4vip/dat/1.dat"};
	const RequestTarget secure{"https://h.example", "b/subject.txt"};
	struct Case {
		const char* what;
		RequestTarget from;
		const char* location;
		RedirectCheck check;
		const char* host;
		const char* path;
	} cases[] = {
		{"absolute https", plain, "https://h.example/b/x.dat", RedirectCheck::kOk,
			"https://h.example", "b/x.dat"},
		{"scheme in capitals, port", plain, "HTTPS://h.example:8443/", RedirectCheck::kOk,
			"https://h.example:8443", ""},
		{"absolute path keeps the host", plain, "/other/y.dat", RedirectCheck::kOk,
			"http://127.0.0.1:8080", "other/y.dat"},
		{"relative to the folder", plain, "2.dat", RedirectCheck::kOk, "http://127.0.0.1:8080",
			"news4vip/dat/2.dat"},
		{"dot segments", plain, "../../prog/./subject.txt", RedirectCheck::kOk,
			"http://127.0.0.1:8080", "prog/subject.txt"},
		{"dot segments never climb above the root", plain, "../../../../x", RedirectCheck::kOk,
			"http://127.0.0.1:8080", "x"},
		{"scheme-relative keeps https", secure, "//m.example/b/", RedirectCheck::kOk,
			"https://m.example", "b/"},
		{"query kept, fragment dropped", secure, "/read?k=1#r5", RedirectCheck::kOk,
			"https://h.example", "read?k=1"},
		{"blanks around the value", plain, "  /a  ", RedirectCheck::kOk, "http://127.0.0.1:8080",
			"a"},
		{"https down to http", secure, "http://h.example/b/subject.txt", RedirectCheck::kDowngrade,
			"", ""},
		{"scheme-relative from http stays http", plain, "//h.example/", RedirectCheck::kOk,
			"http://h.example", ""},
		{"another scheme", plain, "ftp://h.example/x", RedirectCheck::kBadScheme, "", ""},
		{"javascript", plain, "javascript:alert(1)", RedirectCheck::kBadScheme, "", ""},
		{"empty", plain, "", RedirectCheck::kBadLocation, "", ""},
		{"no host", plain, "https:///x", RedirectCheck::kBadLocation, "", ""},
		{"a user part", plain, "http://evil@h.example/", RedirectCheck::kBadLocation, "", ""},
		{"bad port", plain, "http://h.example:99999/", RedirectCheck::kBadLocation, "", ""},
		{"a line break could reshape the request", plain, "/a\r\nX: 1", RedirectCheck::kBadLocation,
			"", ""},
		{"a space inside", plain, "/a b", RedirectCheck::kBadLocation, "", ""},
	};
	// Dot segments work on the folder of the asked path: "news4vip/dat/1.dat" leaves
	// "news4vip/dat/", two ".." steps reach the root, and "prog/./subject.txt" becomes
	// "prog/subject.txt". Further ".." steps at the root are dropped.
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		RequestTarget to;
		// A wrong verdict ends the test at that row, since the host and path checks below would
		// mean nothing; the trace names the row.
		ASSERT_EQ(ResolveRedirect(c.from, c.location, &to), c.check);
		if (c.check == RedirectCheck::kOk) {
			EXPECT_EQ(to.host, c.host);
			EXPECT_EQ(to.path, c.path);
		}
	}
}

// The trail refuses an address for two separate reasons, too many hops or a repeat, and reports
// which one through the text pointer.
TEST(RedirectTrail, FiveHopsAndNoAddressTwice)
{
	// The starting address "0" is remembered but is not a hop, so "1" to "5" still fit after it.
	// The literal "6" and the message below hold while kMaxRedirects is 5.
	RedirectTrail trail({"h", "0"});
	const char* why = "";
	for (int i = 1; i <= kMaxRedirects; i++)
		ASSERT_TRUE(trail.Add({"h", std::to_string(i)}, &why)) << i;
	// This address is new to the trail, so the refusal can come from the hop count and not from
	// the loop check.
	EXPECT_FALSE(trail.Add({"h", "6"}, &why));
	EXPECT_STREQ(why, "more than 5 redirects");

	// Here the trail is a, b, then a again: the start itself must count as visited, and two
	// spellings of one host must compare equal.
	RedirectTrail loop({"h", "a"});
	ASSERT_TRUE(loop.Add({"h", "b"}, &why));
	EXPECT_FALSE(loop.Add({"http://h", "a"}, &why)) << "a bare host is plain http";
	EXPECT_STREQ(why, "the redirects go round in a loop");
}

// Shares one simulator with a plain and a TLS port among the tests of the suite. SetUp clears
// faults and logged requests, so a test sees just the redirects it armed and the requests it
// caused.
class RedirectGet : public ::testing::Test {
protected:
	static void SetUpTestSuite()
	{
		const TestCertificates& certificates = TestCertificates::Shared();
		// Without certificates the pointer stays null, and SetUp then fails with a readable
		// message; a fatal failure there keeps the test body from running and using the null
		// pointer.
		if (certificates.Made())
			sSim = new BoardSim(certificates.Cert("trusted"), certificates.Key("trusted"));
	}
	static void TearDownTestSuite()
	{
		delete sSim;
		sSim = nullptr;
	}
	void SetUp() override
	{
		ASSERT_NE(sSim, nullptr) << "no test certificate (openssl missing?)";
		ASSERT_TRUE(sSim->Started() && sSim->TlsPort() > 0);
		sSim->ClearFaults();
		sSim->ClearRequests();
	}
	static std::string Secure() { return "https://127.0.0.1:" + std::to_string(sSim->TlsPort()); }
	// Arms a redirect that is used up after one request, so a chain or a repeated fetch needs one
	// call per hop. Path and location are pasted into the JSON as they are and must not contain
	// quotes or backslashes. With keepPath the location is a bare scheme and host, to which the
	// requested path is added.
	static void Redirect(
		const std::string& path, int code, const std::string& location, bool keepPath = false)
	{
		sSim->Control("/fault",
			"{\"kind\":\"redirect\",\"path\":\"" + path + "\",\"code\":" + std::to_string(code)
				+ ",\"location\":\"" + location
				+ "\",\"keep_path\":" + (keepPath ? "true" : "false") + ",\"count\":1}");
	}
	static int Get(const std::string& host, const std::string& path, BMallocIO& body,
		http_info& info, Redirects follow = Redirects::kAny)
	{
		// A fresh record per call keeps the movedTo, hops or location of an earlier fetch from
		// satisfying a later check. The body is handed on as it is, so tests that reuse one rely
		// on get() leaving just the latest answer in it.
		info = http_info();
		info.follow = follow;
		return get(host.c_str(), path.c_str(), body, info);
	}
	static std::string Contents(const BMallocIO& stream)
	{
		// The length is passed along because a BMallocIO buffer carries no terminator.
		return std::string((const char*)stream.Buffer(), stream.BufferLength());
	}

	static BoardSim* sSim;
};

BoardSim* RedirectGet::sSim = nullptr;

// These paths have no leading slash, as get() takes them; the paths given to Redirect() do have
// one.
const char kSubject[] = "news4vip/subject.txt";
const char kRedirectedDat[] = "news4vip/dat/1150000080.dat";

TEST_F(RedirectGet, PlainToTlsKeepingThePath)
{
	// 301 and 308 are the permanent codes, 302 and 307 the temporary ones; the fetch must work
	// alike for the four, and movedForGood must tell them apart.
	for (int code : {301, 302, 307, 308}) {
		SCOPED_TRACE(code);
		sSim->ClearRequests();
		Redirect("/news4vip/", code, Secure(), true);
		BMallocIO body;
		http_info info;
		// kSameFile accepts this redirect because the path stays the same and just scheme and port
		// change.
		ASSERT_EQ(Get(sSim->Host(), kRedirectedDat, body, info, Redirects::kSameFile), HTTP_OK)
			<< http_last_error();
		EXPECT_EQ(Contents(body), sSim->WorldFile(kRedirectedDat));
		EXPECT_EQ(std::string(info.movedTo.String()), Secure() + "/" + kRedirectedDat);
		EXPECT_EQ(info.movedForGood, code == 301 || code == 308);
		// Each hop adds one line, the status code, a blank and the full address it led to.
		EXPECT_EQ(std::string(info.hops.String()),
			std::to_string(code) + " " + Secure() + "/" + kRedirectedDat + "\n");
		// The second request is the first one again, over TLS (its Host
		// line names the TLS port).
		auto requests = sSim->Requests();
		ASSERT_EQ(requests.size(), 2u);
		std::string again = requests[0];
		std::string plainHost = "Host: " + sSim->Host() + "\r\n";
		ASSERT_NE(again.find(plainHost), std::string::npos);
		// Just the Host line is rewritten before the comparison, so a header that the second
		// request adds, drops or reorders fails the test.
		again.replace(again.find(plainHost), plainHost.size(),
			"Host: 127.0.0.1:" + std::to_string(sSim->TlsPort()) + "\r\n");
		EXPECT_EQ(requests[1], again);
	}
}

TEST_F(RedirectGet, RelativeAndChainedUpToFiveHops)
{
	BMallocIO body;
	http_info info;
	// Fetched directly first, to have the contents that the redirected fetch must deliver.
	ASSERT_EQ(Get(Secure(), "prog/subject.txt", body, info), HTTP_OK);
	const std::string prog = Contents(body);
	// Relative to the folder "news4vip/", the ".." leads to the root, so this resolves to
	// "prog/subject.txt" on the same TLS address.
	Redirect("/news4vip/subject.txt", 302, "../prog/subject.txt");
	ASSERT_EQ(Get(Secure(), kSubject, body, info), HTTP_OK) << http_last_error();
	EXPECT_EQ(Contents(body), prog);
	EXPECT_EQ(std::string(info.movedTo.String()), Secure() + "/prog/subject.txt");
	EXPECT_FALSE(info.movedForGood);

	// h1 -> h2 -> ... -> h5 -> the index: five hops are followed.
	for (int i = 1; i <= 4; i++)
		Redirect("/h" + std::to_string(i) + "/", 301, "/h" + std::to_string(i + 1) + "/");
	Redirect("/h5/", 301, std::string("/") + kSubject);
	ASSERT_EQ(Get(sSim->Host(), "h1/", body, info), HTTP_OK) << http_last_error();
	// The hops were all 301, so the whole move counts as permanent.
	EXPECT_TRUE(info.movedForGood);
	const std::string index = Contents(body);
	ASSERT_EQ(Get(sSim->Host(), kSubject, body, info), HTTP_OK);
	EXPECT_EQ(index, Contents(body));

	// One more in front of them is a sixth.
	sSim->ClearFaults();
	// Starting at h0 gives six redirects: five lead to h1 through h5, and the one from h5 to the
	// index is over the limit.
	for (int i = 0; i <= 4; i++)
		Redirect("/h" + std::to_string(i) + "/", 301, "/h" + std::to_string(i + 1) + "/");
	Redirect("/h5/", 301, std::string("/") + kSubject);
	sSim->ClearRequests();
	EXPECT_EQ(Get(sSim->Host(), "h0/", body, info), HTTP_BAD_REDIRECT);
	EXPECT_STREQ(http_last_error(), "more than 5 redirects");
	EXPECT_EQ(body.BufferLength(), 0u);
	EXPECT_EQ(sSim->Requests().size(), 6u) << "the sixth Location is never asked";
}

TEST_F(RedirectGet, LoopsDowngradesAndRedirectsNotAskedForAreNotFollowed)
{
	BMallocIO body;
	http_info info;
	Redirect("/a/", 302, "/b/");
	Redirect("/b/", 302, "/a/");
	// The second Location names the address first asked, so the loop is caught there, long before
	// the hop limit.
	EXPECT_EQ(Get(sSim->Host(), "a/", body, info), HTTP_BAD_REDIRECT);
	EXPECT_STREQ(http_last_error(), "the redirects go round in a loop");

	sSim->ClearFaults();
	sSim->ClearRequests();
	// Host and path would be fine; the scheme alone makes this a refusal. The single logged
	// request below shows that the plain port was not asked.
	Redirect("/news4vip/", 301, "http://" + sSim->Host(), true);
	EXPECT_EQ(Get(Secure(), kSubject, body, info), HTTP_BAD_REDIRECT);
	EXPECT_STREQ(http_last_error(), "a redirect from https down to plain http is refused");
	EXPECT_EQ(sSim->Requests().size(), 1u);
	EXPECT_EQ(body.BufferLength(), 0u);

	// Without asking, the redirect is the answer (and the body is not kept).
	Redirect("/news4vip/", 301, Secure(), true);
	// With kNone the status code itself is returned and the target is reported in location, while
	// movedTo stays empty because nothing was followed.
	EXPECT_EQ(Get(sSim->Host(), kSubject, body, info, Redirects::kNone), 301);
	EXPECT_EQ(std::string(info.location.String()), Secure() + "/" + kSubject);
	EXPECT_TRUE(info.movedTo.IsEmpty());
	// A thread file sent to another page (a past-log page) is not followed.
	Redirect("/news4vip/", 302, "/test/read.cgi/news4vip/1150000080/");
	// The Location resolves to a different path than the one asked, so kSameFile hands back the
	// 302 with an empty body.
	EXPECT_EQ(Get(sSim->Host(), kRedirectedDat, body, info, Redirects::kSameFile), 302);
	EXPECT_EQ(body.BufferLength(), 0u);
}

} // namespace
