/*
 * Runs DatCache against a simulated board and checks the raw requests it sent, the bytes it left
 * on disk and the attributes on the cached file. The fixture tests mostly fetch once to fill the
 * cache, change the simulator's world or plant a fault, clear the recorded requests, then fetch
 * again and compare. The world and the cache outlive a single fetch, so the order of those steps
 * decides what the next request looks like. The CatdatTest cases need no simulator: they work on
 * files in a private settings folder and pin down the overlap byte, the recorded valid length and
 * the cutting of an unfinished last line.
 */
#include "DatCache.h"

#include "BoardSimTest.h"

#include <File.h>
#include <NetUtil.h>
#include <String.h>
#include <datattr.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <sys/resource.h>
#include <filesystem>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {

// Starts with the line end that closes the Host line, because Request() puts this text straight
// after the host. Requests are compared as whole strings, so the order of these headers counts
// too, and an additional header from the client fails the test.
const std::string kFixedLines =
	std::string("\r\nUser-Agent: Monazilla/1.00 Zozo/20060529\r\n") + "Connection: close\r\n";

// The same world over HTTPS too, for the fault table over both.
class DatCacheTest : public BoardSimTest<SimSchemes::kHttpAndHttps> {
protected:
	// The board's URI over the scheme the test chose.
	std::string Uri(const std::string& board) const
	{
		return fOverTls ? sSim->TlsBoardUri(board) : sSim->BoardUri(board);
	}
	// Each test takes its own thread, since the world changes under it.
	std::string CachePath(const std::string& board, const std::string& dat) const
	{
		std::string uri = Uri(board);
		if (uri.rfind("https://", 0) == 0)
			uri.erase(0, 8);
		return fHome.SettingsFolder() + "2chCache/" + uri + dat;
	}
	// The simulator's own file, used as the expected content. It ends in ".dat" even for boards
	// whose cached name ends in ".cgi", so the key is passed without a suffix.
	std::string ServerDat(const std::string& board, const std::string& key) const
	{
		return sSim->World() + "/" + board + "/dat/" + key + ".dat";
	}
	// Builds a new DatCache for each call, so what a second fetch knows about the first comes from
	// the cached file and its attributes, not from an object kept in memory. Pass opened to look
	// at the file the fetch handed back; otherwise it is closed on return.
	DatFetchResult Fetch(
		const std::string& board, const std::string& dat, std::unique_ptr<BFile>* opened = nullptr)
	{
		DatCache cache(Uri(board).c_str(), dat.c_str(), "スレの題名");
		auto file = std::make_unique<BFile>();
		DatFetchResult result = cache.LoadDatFromINet(file.get());
		if (opened != nullptr)
			*opened = std::move(file);
		return result;
	}
	// The complete expected request. Each header in extra must bring its own "\r\n", since the one
	// added here is the empty line that ends the request.
	std::string Request(const std::string& target, const std::string& extra) const
	{
		return "GET " + target + " HTTP/1.0\r\nHost: " + sSim->Host() + kFixedLines + extra
			+ "\r\n";
	}
	// The read's status is not checked: a missing file or attribute gives "", so compare with a
	// value that is not empty.
	std::string Attr(const std::string& path, const char* name) const
	{
		BNode node(path.c_str());
		BString value;
		node.ReadAttrString(name, &value);
		return value.String();
	}
	// Adds count responses to the thread on the server, which leaves a copy cached earlier behind
	// by that many lines.
	void Append(const std::string& board, const std::string& key, int count)
	{
		sSim->Control("/append",
			"{\"board\":\"" + board + "\",\"key\":\"" + key
				+ "\",\"count\":" + std::to_string(count) + "}");
	}
	// Plants a fault for coming requests. A "count" in the JSON limits how many requests it hits;
	// without one it stays until ClearFaults().
	void Fault(const std::string& json) { sSim->Control("/fault", json); }

	// Read by Uri() and through it by CachePath() and Fetch(), so set it before calling them: a
	// path computed earlier belongs to the other port.
	bool fOverTls = false;
};

TEST_F(DatCacheTest, FirstDownloadIsWholeAndPlain)
{
	const std::string path = CachePath("news4vip", "1150000080.dat");
	std::unique_ptr<BFile> file;
	DatFetchResult result = Fetch("news4vip", "1150000080.dat", &file);
	EXPECT_EQ(result.code, 0);
	EXPECT_EQ(result.outcome, DatOutcome::kDownloaded);

	// No Range, no If-Modified-Since and no gzip on a first download.
	auto requests = sSim->Requests();
	ASSERT_EQ(requests.size(), 1u);
	// Comparing the whole text also proves that no header was sent beyond the expected ones.
	EXPECT_EQ(requests[0], Request("/news4vip/dat/1150000080.dat", ""));

	EXPECT_EQ(ReadWholeFile(path), ReadWholeFile(ServerDat("news4vip", "1150000080")));
	EXPECT_EQ(Attr(path, DAT_ATTR_LASTMODIFIED), HttpDateOf(ServerDat("news4vip", "1150000080")));
	EXPECT_EQ(Attr(path, DAT_ATTR_TITLE), "スレの題名");
	EXPECT_EQ(Attr(path, DAT_ATTR_URI), sSim->BoardUri("news4vip"));
	EXPECT_EQ(Attr(path, DAT_ATTR_DATNAME), "1150000080.dat");

	// The file handed back is the cache file, open for reading.
	char first[8] = {};
	// Seven bytes go into a buffer of eight zeroed ones, so the text stays terminated for the
	// comparison below.
	ASSERT_EQ(file->ReadAt(0, first, 7), 7);
	EXPECT_EQ(std::string(first), ReadWholeFile(path).substr(0, 7));
}

// A refresh asks from the last byte already held, not from the one after it. With a copy of 14
// bytes the request says "bytes=13-", and the byte that comes back twice shows whether the
// server's file still continues ours.
TEST_F(DatCacheTest, CachedCopyIsContinuedFromItsLastByte)
{
	const std::string server = ServerDat("newsplus", "1151000080");
	const std::string path = CachePath("newsplus", "1151000080.dat");
	ASSERT_EQ(Fetch("newsplus", "1151000080.dat").code, 0);
	// The server's date has to be sent back exactly as it was stored, so this string serves for
	// the expected If-Modified-Since below and later to see that the append replaced it.
	const std::string stored = Attr(path, DAT_ATTR_LASTMODIFIED);
	const size_t size = ReadWholeFile(path).size();

	// Nothing new: a 304 leaves everything as it was.
	FileSnapshot before = Snapshot(path);
	// Drops the record of the first download, so that the count of one below speaks of the refresh
	// alone.
	sSim->ClearRequests();
	DatFetchResult unchanged = Fetch("newsplus", "1151000080.dat");
	EXPECT_EQ(unchanged.code, HTTP_NOT_MODIFIED);
	EXPECT_EQ(unchanged.outcome, DatOutcome::kNotModified);
	EXPECT_EQ(Snapshot(path), before);
	auto requests = sSim->Requests();
	ASSERT_EQ(requests.size(), 1u);
	EXPECT_EQ(requests[0],
		Request("/newsplus/dat/1151000080.dat",
			"Range: bytes=" + std::to_string(size - 1) + "-\r\nIf-Modified-Since: " + stored
				+ "\r\n"));

	// New responses arrive as a 206 that starts with the overlap byte.
	Append("newsplus", "1151000080", 3);
	sSim->ClearRequests();
	DatFetchResult appended = Fetch("newsplus", "1151000080.dat");
	EXPECT_EQ(appended.code, 0);
	EXPECT_EQ(appended.outcome, DatOutcome::kAppended);
	EXPECT_EQ(appended.httpStatus, HTTP_PARTIAL_CONTENT);
	EXPECT_EQ(ReadWholeFile(path), ReadWholeFile(server));
	EXPECT_EQ(Attr(path, DAT_ATTR_LASTMODIFIED), HttpDateOf(server));
	// The new date must be stored along with the new bytes; with the old one kept, the next
	// refresh would ask about a state the copy has already left.
	EXPECT_NE(Attr(path, DAT_ATTR_LASTMODIFIED), stored);
	requests = sSim->Requests();
	ASSERT_EQ(requests.size(), 1u);
	EXPECT_EQ(HeaderOf(requests[0], "Range"), "bytes=" + std::to_string(size - 1) + "-");
	// The continuation is asked for without compression; gzip appears in the requests for a whole
	// file that follow a failed continuation.
	EXPECT_FALSE(HasHeader(requests[0], "Accept-Encoding"));
}

// An empty copy has no last byte to overlap: size - 1 would be -1, so no Range may be sent. A
// stored date is still used when there is one.
TEST_F(DatCacheTest, EmptyCopyAsksWithoutRange)
{
	struct Case {
		const char* key;
		const char* stored; // "Last Modified" of the empty copy, or none
	};
	// The 1998 date is older than the thread, so the server answers with the whole file instead of
	// a 304, which would leave the copy empty.
	const Case cases[] = {
		{"1152000001", "Thu, 01 Jan 1998 00:00:00 GMT"},
		{"1152000080", nullptr},
	};
	for (const auto& [key, stored] : cases) {
		const std::string dat = std::string(key) + ".dat";
		const std::string path = CachePath("prog", dat);
		// No fetch has run for this board yet in the first round, so the folder must be made
		// before the empty copy can be written into it.
		fs::create_directories(fs::path(path).parent_path());
		WriteWholeFile(path, "");
		if (stored != nullptr) {
			BNode node(path.c_str());
			BString value(stored);
			ASSERT_EQ(node.WriteAttrString(DAT_ATTR_LASTMODIFIED, &value), B_OK);
		}
		sSim->ClearRequests();
		EXPECT_EQ(Fetch("prog", dat).outcome, DatOutcome::kDownloaded) << key;

		auto requests = sSim->Requests();
		ASSERT_EQ(requests.size(), 1u);
		EXPECT_EQ(requests[0],
			Request("/prog/dat/" + dat,
				stored != nullptr ? std::string("If-Modified-Since: ") + stored + "\r\n" : ""));
		EXPECT_EQ(ReadWholeFile(path), ReadWholeFile(ServerDat("prog", key)));
	}
}

// Response 2 is rewritten in the middle of the cached part, so appending would mix two versions.
// The first request tries to continue, its answer can't be used, and a second one fetches the
// whole thread within the same call.
TEST_F(DatCacheTest, ChangedThreadIsFetchedWholeAgainWithGzip)
{
	const std::string path = CachePath("news4vip", "1150000250.dat");
	ASSERT_EQ(Fetch("news4vip", "1150000250.dat").code, 0);
	// What the thread list and the text view keep on the file survives.
	{
		BNode node(path.c_str());
		int32 count = 250;
		// DatCache did not write this value, so finding it again after the new download shows that
		// replacing the content keeps foreign attributes.
		ASSERT_EQ(node.WriteAttr(DAT_ATTR_THREADCOUNT, B_INT32_TYPE, 0, &count, sizeof(count)),
			ssize_t(sizeof(count)));
	}
	sSim->Control("/rewrite", "{\"board\":\"news4vip\",\"key\":\"1150000250\",\"res\":2}");
	sSim->ClearRequests();

	DatFetchResult result = Fetch("news4vip", "1150000250.dat");
	EXPECT_EQ(result.code, 0);
	EXPECT_EQ(result.outcome, DatOutcome::kDownloaded);
	auto requests = sSim->Requests();
	ASSERT_EQ(requests.size(), 2u);
	EXPECT_TRUE(HasHeader(requests[0], "Range"));
	// The second request drops both Range and If-Modified-Since: a date here could bring a 304 and
	// leave the outdated copy in place.
	EXPECT_EQ(requests[1], Request("/news4vip/dat/1150000250.dat", "Accept-Encoding: gzip\r\n"));
	EXPECT_EQ(ReadWholeFile(path), ReadWholeFile(ServerDat("news4vip", "1150000250")));

	BNode node(path.c_str());
	int32 count = 0;
	EXPECT_EQ(node.ReadAttr(DAT_ATTR_THREADCOUNT, B_INT32_TYPE, 0, &count, sizeof(count)),
		ssize_t(sizeof(count)));
	EXPECT_EQ(count, 250);
	EXPECT_EQ(Attr(path, DAT_ATTR_DATNAME), "1150000250.dat");
}

// A 200 in reply to a Range request carries the file from its start. It must replace the copy;
// appended, it would repeat the old responses. The body already holds all that is needed, so a
// second request would be waste, hence the count of one.
TEST_F(DatCacheTest, ServerIgnoringTheRangeRewritesTheFile)
{
	const std::string path = CachePath("pinkqa", "1160000080.dat");
	ASSERT_EQ(Fetch("pinkqa", "1160000080.dat").code, 0);
	Append("pinkqa", "1160000080", 2);
	Fault("{\"kind\":\"ignore_range\",\"count\":1}");
	sSim->ClearRequests();

	DatFetchResult result = Fetch("pinkqa", "1160000080.dat");
	EXPECT_EQ(result.outcome, DatOutcome::kDownloaded);
	EXPECT_EQ(result.httpStatus, HTTP_OK);
	EXPECT_EQ(sSim->Requests().size(), 1u);
	EXPECT_EQ(ReadWholeFile(path), ReadWholeFile(ServerDat("pinkqa", "1160000080")));
}

// This board serves a page that is converted into lines on the client, so byte positions in the
// cached file mean nothing to the server and no Range can be sent.
TEST_F(DatCacheTest, MachiThreadIsAlwaysRequestedWhole)
{
	const std::string path = CachePath("tokyo", "1170000080.cgi");
	const std::string target = "/bbs/read.pl?BBS=tokyo&KEY=1170000080&START=1";
	DatFetchResult first = Fetch("tokyo", "1170000080.cgi");
	EXPECT_EQ(first.code, 0);
	EXPECT_EQ(first.outcome, DatOutcome::kDownloaded);
	auto requests = sSim->Requests();
	ASSERT_EQ(requests.size(), 1u);
	EXPECT_EQ(requests[0], Request(target, ""));

	std::string text = ReadWholeFile(path);
	// The converted copy holds one line per response, here 80.
	EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 80);
	EXPECT_EQ(Attr(path, DAT_ATTR_DATNAME), "1170000080.cgi");

	// A cached copy changes nothing but the date: still the whole thread.
	sSim->ClearRequests();
	EXPECT_EQ(Fetch("tokyo", "1170000080.cgi").outcome, DatOutcome::kDownloaded);
	requests = sSim->Requests();
	ASSERT_EQ(requests.size(), 1u);
	// Compares just the request line, because the stored date may add a header that the first
	// request did not have.
	EXPECT_EQ(requests[0].rfind("GET " + target + " HTTP/1.0\r\n", 0), 0u);
	EXPECT_FALSE(HasHeader(requests[0], "Range"));
	EXPECT_EQ(ReadWholeFile(path), text);

	// A page cut off in the middle converts into fewer responses: the
	// cached thread stays as it was.
	FileSnapshot before = Snapshot(path);
	Fault("{\"kind\":\"close_mid_body\",\"count\":1}");
	DatFetchResult cut = Fetch("tokyo", "1170000080.cgi");
	// -1 although a good copy exists: the answer broke off, and the caller is told that instead of
	// being given a shortened thread.
	EXPECT_EQ(cut.code, -1);
	EXPECT_EQ(cut.outcome, DatOutcome::kNoAnswer);
	EXPECT_EQ(Snapshot(path), before);
}

// A response longer than the converter's first window (20 KB here) reaches
// the cache whole, and so does everything after it.
TEST_F(DatCacheTest, MachiPageWithALongResponseConvertsWhole)
{
	// Each piece takes 13 bytes in Shift_JIS (8 for the four characters, 1 digit, 4 for the tag),
	// so 1600 of them make 20800, just above 20 * 1024 = 20480. The changing digit makes a lost or
	// repeated stretch visible.
	std::string body;
	for (int i = 0; i < 1600; i++)
		body += "長いレス" + std::to_string(i % 10) + "<br>";
	// The short second response follows the long one to show that conversion goes on correctly
	// once the long one is done.
	const std::string request =
		"{\"board\":\"kana\",\"key\":\"1171000080\",\"responses\":["
		"{\"name\":\"長文\",\"mail\":\"sage\",\"date\":\"2007/02/10(土) 10:00:00 ID:long\","
		"\"body\":\""
		+ body
		+ "\"},"
		  "{\"name\":\"次\",\"mail\":\"\",\"date\":\"2007/02/10(土) 10:00:01 ID:next\","
		  "\"body\":\"その後\"}]}";
	sSim->Control("/append", request);
	const std::string served = ReadWholeFile(ServerDat("kana", "1171000080"));
	ASSERT_GT(served.size(), 20u * 1024);

	ASSERT_EQ(Fetch("kana", "1171000080.cgi").outcome, DatOutcome::kDownloaded);
	const std::string cached = ReadWholeFile(CachePath("kana", "1171000080.cgi"));
	// The 80 responses the thread had, plus the two appended above.
	EXPECT_EQ(std::count(cached.begin(), cached.end(), '\n'), 82);
	// The page carries no title: the last two lines come back as stored.
	size_t tail = served.rfind('\n', served.rfind('\n', served.size() - 2) - 1) + 1;
	// Here tail is the offset of the last line but one: the search skips the final line end, finds
	// the one before the last line, then the one before the long line. This check makes sure that
	// the long response alone exceeds the window, not just the whole file.
	ASSERT_GT(served.size() - tail, 20u * 1024);
	// Both ends are cut to the same length, counted from the back, so differences in earlier lines
	// don't matter.
	EXPECT_EQ(cached.substr(cached.size() - (served.size() - tail)), served.substr(tail));
}

// A thread that fell answers 404 (or 301/302) on its live path and is
// looked for in the past-log store of the same server.
TEST_F(DatCacheTest, FallenThreadsComeFromThePastLogStore)
{
	struct Case {
		const char* key;
		const char* live; // how the live path answers once it fell
		bool keep; // whether the store holds it
	} cases[] = {
		{"1151999991", "404", true},
		{"1151999992", "302", true},
		{"1151999993", "301", true},
		{"1151999994", "404", false},
	};
	for (const auto& [key, live, keep] : cases) {
		SCOPED_TRACE(std::string(key) + " " + live);
		const std::string dat = std::string(key) + ".dat";
		const std::string path = CachePath("newsplus", dat);
		Append("newsplus", key, 5);
		ASSERT_EQ(Fetch("newsplus", dat).outcome, DatOutcome::kDownloaded);
		// Two responses the cached copy lacks. When the store holds the thread, the result must
		// have all 7, which shows that the store's text replaced the 5 cached ones.
		Append("newsplus", key, 2);
		// Read before the thread falls, while the live file is still in its place.
		const std::string whole = ReadWholeFile(ServerDat("newsplus", key));
		sSim->Control("/fall",
			std::string("{\"board\":\"newsplus\",\"key\":\"") + key
				+ "\",\"keep\":" + (keep ? "true" : "false") + "}");
		// A fallen thread answers 404 by itself; the redirects need a fault. It is tied to the
		// live path and to one request, so the lookup in the store that follows is answered
		// normally.
		if (std::string(live) != "404") {
			Fault(std::string("{\"kind\":\"status\",\"code\":") + live
				+ ",\"path\":\"/newsplus/dat/" + dat + "\",\"count\":1}");
		}
		const FileSnapshot before = Snapshot(path);
		sSim->ClearRequests();
		DatFetchResult fell = Fetch("newsplus", dat);
		auto requests = sSim->Requests();
		ASSERT_EQ(requests.size(), 2u);
		// The store's folder is the first four digits of the key, 1151 for 1151999991.
		const std::string oyster = std::string("/newsplus/oyster/1151/") + dat;
		// Whole and with gzip, without Range: the stored file is not treated as a continuation of
		// the copy.
		EXPECT_EQ(requests[1], Request(oyster, "Accept-Encoding: gzip\r\n"));
		if (keep) {
			// Found: stored whole and finished; no later refresh asks.
			EXPECT_EQ(fell.outcome, DatOutcome::kPastLog);
			EXPECT_EQ(fell.code, 0);
			EXPECT_EQ(ReadWholeFile(path), whole);
			int32 pastLog = 0;
			BNode node(path.c_str());
			EXPECT_EQ(node.ReadAttr(DAT_ATTR_PASTLOG, B_INT32_TYPE, 0, &pastLog, 4), 4);
			// This mark on the file is what survives between the two fetches, as Fetch() keeps no
			// DatCache object. The refresh below ends as finished without asking the server.
			EXPECT_EQ(pastLog, 1);
			sSim->ClearRequests();
			DatFetchResult again = Fetch("newsplus", dat);
			EXPECT_EQ(again.outcome, DatOutcome::kFinished);
			EXPECT_EQ(again.code, 304);
			EXPECT_TRUE(sSim->Requests().empty());
		} else {
			// Not found: the copy stays as it was, and says the thread fell.
			EXPECT_EQ(fell.outcome, DatOutcome::kFallen);
			// code and httpStatus differ on purpose: 304 tells the caller that the copy on disk
			// still stands, 404 is what the server said.
			EXPECT_EQ(fell.code, 304);
			EXPECT_EQ(fell.httpStatus, 404);
			EXPECT_EQ(Snapshot(path), before);
			// Live again (the server put it back): continued as usual.
			sSim->Control("/append",
				std::string("{\"board\":\"newsplus\",\"key\":\"") + key
					+ "\",\"epoch\":1900000000,\"raw_b64\":\"" + Base64Encode(whole) + "\"}");
			// The copy kept its 5 responses and its date, so the thread put back with 7 is
			// continued from the last byte. Had the failed lookup marked it finished, no request
			// would go out.
			EXPECT_EQ(Fetch("newsplus", dat).outcome, DatOutcome::kAppended);
			EXPECT_EQ(ReadWholeFile(path), whole);
		}
	}
	// Without a cached copy, a fallen thread not in the store shows nothing.
	sSim->Control("/fall", "{\"board\":\"newsplus\",\"key\":\"1151000080\",\"keep\":false}");
	DatFetchResult none = Fetch("newsplus", "1151000080.dat");
	EXPECT_EQ(none.outcome, DatOutcome::kFallen);
	// Same outcome as above but -1 instead of 304, since there is no copy to fall back on.
	EXPECT_EQ(none.code, -1);
	EXPECT_FALSE(fs::exists(CachePath("newsplus", "1151000080.dat")));
}

// Every answer that is not a usable 200, 206 or 304 leaves the cached copy
// and its attributes exactly as they were, over plain HTTP and over TLS.
TEST_F(DatCacheTest, FaultsLeaveTheCachedCopyUntouched)
{
	// One row is one way for a refresh to fail. In the expected codes, 304 goes with a status or
	// length that the client rejected, and -1 with a conversation that failed or broke off.
	struct Case {
		const char* what;
		std::string fault; // control call body, or "" for a closed port
		int code;
		DatOutcome outcome;
	};
	// Most faults hit one request, so a silent retry would succeed and show up as a wrong outcome.
	// The redirect to itself has no count, because it must answer at each hop until the client
	// gives up.
	const Case cases[] = {
		// 302 and 404 say the thread fell; it is not in the past-log store.
		{"302", "{\"kind\":\"status\",\"code\":302,\"count\":1}", HTTP_NOT_MODIFIED,
			DatOutcome::kFallen},
		{"404", "{\"kind\":\"status\",\"code\":404,\"count\":1}", HTTP_NOT_MODIFIED,
			DatOutcome::kFallen},
		{"416", "{\"kind\":\"status\",\"code\":416,\"count\":1}", HTTP_NOT_MODIFIED,
			DatOutcome::kServerError},
		{"500", "{\"kind\":\"status\",\"code\":500,\"count\":1}", HTTP_NOT_MODIFIED,
			DatOutcome::kServerError},
		{"redirect to itself",
			"{\"kind\":\"redirect\",\"code\":301,"
			"\"location\":\"/news4vip/dat/1150001000.dat\"}",
			HTTP_NOT_MODIFIED, DatOutcome::kServerError},
		{"redirect to neither http nor https",
			"{\"kind\":\"redirect\",\"code\":308,"
			"\"location\":\"ftp://127.0.0.1/news4vip/dat/1150001000.dat\",\"count\":1}",
			HTTP_NOT_MODIFIED, DatOutcome::kServerError},
		{"accepted then closed", "{\"kind\":\"refuse\",\"count\":1}", -1, DatOutcome::kNoAnswer},
		{"connection refused", "", -1, DatOutcome::kNoAnswer},
		{"body cut short", "{\"kind\":\"close_mid_body\",\"count\":1}", -1, DatOutcome::kNoAnswer},
		{"length larger than the body",
			"{\"kind\":\"wrong_content_length\",\"delta\":500,\"count\":1}", -1,
			DatOutcome::kNoAnswer},
		{"cut gzip body", "{\"kind\":\"truncate_gzip\",\"count\":1}", -1, DatOutcome::kNoAnswer},
		{"announced above the answer cap",
			"{\"kind\":\"wrong_content_length\",\"value\":70000000,\"count\":1}", HTTP_NOT_MODIFIED,
			DatOutcome::kTooLarge},
	};
	// Without a TLS port the second round could not run, so the test stops here with the reason.
	ASSERT_GT(sSim->TlsPort(), 0) << "no test certificate (openssl missing?)";
	for (bool overTls : {false, true}) {
		SCOPED_TRACE(overTls ? "https" : "http");
		fOverTls = overTls;
		// Computed after fOverTls is set. The HTTPS port gives another folder, so the second round
		// starts without a copy and downloads its own.
		const std::string path = CachePath("news4vip", "1150001000.dat");
		ASSERT_EQ(Fetch("news4vip", "1150001000.dat").code, 0);
		{
			BNode node(path.c_str());
			int32 position = 7;
			// A reading position as the program might keep it. It becomes part of the snapshots,
			// so a fault path that recreated the file would be noticed.
			node.WriteAttr(DAT_ATTR_THREADNO, B_INT32_TYPE, 0, &position, sizeof(position));
		}
		// With new responses waiting, a working request would change the copy. Otherwise an
		// untouched file would prove nothing, as a plain 304 leaves it alone too.
		Append("news4vip", "1150001000", 2);

		for (const auto& [what, fault, code, outcome] : cases) {
			// Taken anew for each fault, so that one failing row does not make the rows after it
			// fail as well.
			FileSnapshot before = Snapshot(path);
			// Also closes the JSON object. The added field picks the TLS listener, so the port
			// that stops accepting is the one this round uses.
			const std::string port = overTls ? ",\"tls\":true}" : "}";
			if (fault.empty())
				sSim->Control("/listen", "{\"accepting\":false" + port);
			else
				Fault(fault);

			std::unique_ptr<BFile> file;
			DatFetchResult result = Fetch("news4vip", "1150001000.dat", &file);
			if (fault.empty())
				sSim->Control("/listen", "{\"accepting\":true" + port);
			// Needed for the fault without a count, and for one that was not used up; either would
			// otherwise spoil the next row.
			sSim->ClearFaults();
			EXPECT_EQ(result.code, code) << what;
			EXPECT_EQ(result.outcome, outcome) << what;
			EXPECT_EQ(Snapshot(path), before) << what;
			if (result.ShowsFile()) {
				off_t size = 0;
				EXPECT_EQ(file->GetSize(&size), B_OK);
				// The file handed back must be the old copy at its full size, not an empty or
				// partly written one.
				EXPECT_EQ(size_t(size), before.bytes.size()) << what;
			}
		}

		// The next good answer still brings the file up to date.
		EXPECT_EQ(Fetch("news4vip", "1150001000.dat").code, 0);
		// The two responses appended before the faults arrive now, which shows that no fault
		// damaged the byte position or the date the refresh depends on.
		EXPECT_EQ(ReadWholeFile(path), ReadWholeFile(ServerDat("news4vip", "1150001000")));
	}
}

// A failed first download must not leave an empty file behind, as that would look like a cached
// copy to the next fetch.
TEST_F(DatCacheTest, ErrorWithoutCopyCreatesNothing)
{
	Fault("{\"kind\":\"status\",\"code\":404,\"count\":1}");
	DatFetchResult result = Fetch("pinknanmin", "1161000080.dat");
	EXPECT_EQ(result.code, -1);
	EXPECT_EQ(result.httpStatus, 404);
	EXPECT_FALSE(fs::exists(CachePath("pinknanmin", "1161000080.dat")));
	// The name "x" is a filler to get at the board's folder. The folder itself is expected to
	// exist: the iterator throws when it does not.
	auto folder = fs::path(CachePath("pinknanmin", "x")).parent_path();
	for (const auto& entry : fs::directory_iterator(folder))
		ADD_FAILURE() << "left behind: " << entry.path();
}

TEST_F(DatCacheTest, HostileNamesAreRefusedBeforeAnyRequest)
{
	const std::string host = sSim->Host();
	struct Case {
		std::string uri;
		std::string dat;
	};
	// Names that climb out of the board's folder, an absolute name, an address that climbs, an
	// address without a host, and a name whose line break would add a header to the request.
	const Case cases[] = {
		{host + "/news4vip/", "../../x.dat"},
		{host + "/news4vip/", "../subject.txt"},
		{host + "/news4vip/", "/tmp/x.dat"},
		{host + "/../../../x/", "1150000001.dat"},
		{"/abs/news4vip/", "1150000001.dat"},
		{host + "/news4vip/", "1150000001.dat HTTP/1.0\r\nX: y"},
	};
	for (const auto& [uri, dat] : cases) {
		DatCache cache(uri.c_str(), dat.c_str(), "t");
		EXPECT_NE(cache.InitCheck(), B_OK) << uri << " " << dat;
		BFile file;
		EXPECT_NE(cache.LoadLocalDat(&file), B_OK);
		// Called although InitCheck() failed: the refusal has to hold for a caller that skipped
		// the check, and must end before the network is touched.
		DatFetchResult result = cache.LoadDatFromINet(&file);
		EXPECT_EQ(result.code, -1);
		EXPECT_EQ(result.outcome, DatOutcome::kRefused);
	}
	EXPECT_TRUE(sSim->Requests().empty());
	EXPECT_TRUE(fHome.FilesOutsideSettings().empty());
	EXPECT_FALSE(fs::exists(fHome.Root() + "/x.dat"));
}

// The real documents, served by the simulator's "real" board.
TEST_F(DatCacheTest, RealThreads)
{
	struct Real {
		const char* fixture;
		const char* key;
		size_t responses;
		const char* title;
	};
	const Real reals[] = {
		{"dat/shiwano-2ch_1231808850.dat", "1231808850", 27, "ドキドキはにゃん村"},
		{"dat/mona_prog_1210150210.dat", "1210150210", 119, "ウツ病のプログラマーを雇うスレ"},
		{"dat/simple2ch-vcr_2ch.sc_news4vip_1409796283.dat", "1409796283", 145,
			"Ｃ言語の勉強始めたんだがな"},
		{"dat/simple2ch-vcr_2ch.sc_tech_1382307475.dat", "1382307475", 991, "Rubyについて Part49"},
		{"dat/simple2ch-vcr_2ch.sc_news4vip_9990000001.dat", "9990000001", 6,
			"★★ ２ちゃんねる(sc)のご案内 ★★★"},
	};
	std::string probe;
	// Both sides are needed: the documents to compare with, and the simulator's folder that serves
	// them. When either is absent the test is skipped, not failed.
	if (!ReadFixture(reals[0].fixture, &probe) || !fs::exists(sSim->World() + "/real/dat"))
		GTEST_SKIP() << "no real documents at " << ZZ_FIXTURES;

	for (const auto& [fixture, key, responses, title] : reals) {
		const std::string dat = std::string(key) + ".dat";
		std::string original;
		ASSERT_TRUE(ReadFixture(fixture, &original));
		ASSERT_EQ(Fetch("real", dat).outcome, DatOutcome::kDownloaded) << key;
		const std::string stored = ReadWholeFile(CachePath("real", dat));
		// The bytes are compared before any conversion, so the cache must keep the thread in its
		// original Shift_JIS form.
		EXPECT_EQ(stored, original) << "kept as received: " << key;

		// One response per line, five fields each; the title in the first.
		std::string text = ShiftJisToUtf8(stored);
		size_t lines = 0;
		for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
			 start = end + 1, lines++) {
			std::string line = text.substr(start, end - start);
			// Five fields have four separators between them. The search goes on 2 characters after
			// each hit, past the "<>" just counted.
			size_t separators = 0;
			for (size_t at = line.find("<>"); at != std::string::npos; at = line.find("<>", at + 2))
				separators++;
			EXPECT_EQ(separators, 4u) << key << " line " << lines + 1;
			if (lines == 0) {
				// The title is the fifth field of the first line, so it is what follows the last
				// separator.
				EXPECT_EQ(line.substr(line.rfind("<>") + 2), title);
			}
		}
		EXPECT_EQ(lines, responses) << key;
	}

	// The second part of the first thread arrives as a continuation.
	std::string more;
	// These bytes are Shift_JIS and could not stand in a JSON string as they are, so they travel
	// in Base64.
	ASSERT_TRUE(ReadFixture("dat/shiwano-2ch_1231808850_2.dat", &more));
	sSim->Control("/append",
		"{\"board\":\"real\",\"key\":\"1231808850\",\"raw_b64\":\"" + Base64Encode(more) + "\"}");
	std::string first;
	ASSERT_TRUE(ReadFixture("dat/shiwano-2ch_1231808850.dat", &first));
	EXPECT_EQ(Fetch("real", "1231808850.dat").outcome, DatOutcome::kAppended);
	EXPECT_EQ(ReadWholeFile(CachePath("real", "1231808850.dat")), first + more);
}

// An answer to a continued request begins with the byte the file already ends with. It has to
// match, and the file then grows by one byte less than the answer: 14 bytes plus an answer of 14
// give 27.
TEST(CatdatTest, OverlapByteIsWrittenOverTheLastByte)
{
	ConfigHomeGuard home;
	const std::string path = home.Root() + "/t.dat";
	WriteWholeFile(path, "a<>b<>c<>d<>e\n");
	BFile file(path.c_str(), B_READ_WRITE);
	ASSERT_EQ(file.InitCheck(), B_OK);

	struct Case {
		std::string answer;
		status_t status;
		std::string after;
	};
	// The rows build on each other, as they share one file: the second makes it longer, and the
	// last two expect that longer text. An empty answer is refused too, having no overlap byte to
	// compare.
	const Case cases[] = {
		{"\n", B_OK, "a<>b<>c<>d<>e\n"},
		{"\nf<>g<>h<>i<>\n", B_OK, "a<>b<>c<>d<>e\nf<>g<>h<>i<>\n"},
		// Not a continuation: the file is not touched.
		{"xf<>\n", B_BAD_VALUE, "a<>b<>c<>d<>e\nf<>g<>h<>i<>\n"},
		{"", B_BAD_VALUE, "a<>b<>c<>d<>e\nf<>g<>h<>i<>\n"},
	};
	for (const auto& [answer, status, after] : cases) {
		BMallocIO buffer;
		buffer.Write(answer.data(), answer.size());
		EXPECT_EQ(catdat(&file, buffer), status) << answer;
		EXPECT_EQ(ReadWholeFile(path), after) << answer;
	}
}

// -1 when the attribute is missing or has another size, which keeps "no record" apart from a
// recorded length of 0.
int64 ValidLength(BFile& file)
{
	int64 value = -1;
	if (file.ReadAttr(DAT_ATTR_VALIDLENGTH, B_INT64_TYPE, 0, &value, sizeof(value))
		!= ssize_t(sizeof(value)))
		return -1;
	return value;
}

TEST(CatdatTest, TheValidLengthFollowsEveryAppendAndEveryRollback)
{
	ConfigHomeGuard home;
	const std::string path = home.Root() + "/t.dat";
	WriteWholeFile(path, "a<>b<>c<>d<>e\n");
	BFile file(path.c_str(), B_READ_WRITE);
	ASSERT_EQ(file.InitCheck(), B_OK);
	const std::string next = "\nf<>g<>h<>i<>\n";
	BMallocIO more;
	more.Write(next.data(), next.size());
	ASSERT_EQ(catdat(&file, more), B_OK);
	// 14 bytes, minus the overlap byte, plus the 14 bytes of the answer.
	EXPECT_EQ(ValidLength(file), 27);

	// A short append (the file may not grow past 40 bytes) is undone whole.
	struct rlimit old;
	getrlimit(RLIMIT_FSIZE, &old);
	// Writing past the limit raises this signal, which ends the process by default. Ignored, it
	// lets the write fail with an error that catdat can handle.
	sighandler_t oldHandler = signal(SIGXFSZ, SIG_IGN);
	struct rlimit tiny = old;
	// Between the present 27 bytes and the 80 the append needs (26 + 54), so a part fits before
	// the write fails. Just the soft limit is lowered, which is why it can be raised again below.
	tiny.rlim_cur = 40;
	ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
	const std::string tooBig = "\nj<>k<>l<>m<>" + std::string(40, '0') + "\n";
	BMallocIO big;
	big.Write(tooBig.data(), tooBig.size());
	// The status is kept and the limit put back before the checks, because the limit holds for the
	// whole process, including files the test run itself may write.
	status_t status = catdat(&file, big);
	setrlimit(RLIMIT_FSIZE, &old);
	signal(SIGXFSZ, oldHandler);
	EXPECT_NE(status, B_OK);
	EXPECT_EQ(ReadWholeFile(path), "a<>b<>c<>d<>e\nf<>g<>h<>i<>\n");
	// The record must go back with the bytes; a larger value would point past the end of the file.
	EXPECT_EQ(ValidLength(file), 27);
}

// Opening a copy cuts it back to the last line end within the recorded length, or within the file
// when there is no usable record. A half line left in place would be shown as a response and would
// shift the position the next refresh asks from.
TEST(CatdatTest, ATornTailIsCutBeforeTheCopyIsReadOrContinued)
{
	ConfigHomeGuard home;
	struct Case {
		std::string bytes;
		int64 recorded; // -1: no "Valid Length"
		std::string after;
	};
	// In the row with 6, the record falls inside the second line, so the cut goes back to the line
	// end before it, at 4. In the last row the final line end lies 9000 bytes before the end, so
	// the search has to reach far back.
	const Case cases[] = {
		{"a<>\nb<>\n", -1, "a<>\nb<>\n"}, // an old copy without the record
		{"a<>\nb<>\n", 8, "a<>\nb<>\n"},
		{"a<>\nb<>\nc<", -1, "a<>\nb<>\n"}, // killed mid-line
		{"a<>\nb<>\nc<>\n", 8, "a<>\nb<>\n"}, // killed before the length was recorded
		{"a<>\nb<>\nc<>\n", 6, "a<>\n"}, // a record that is not at a line end
		{"a<>\nb<>\nc<", 99, "a<>\nb<>\n"}, // a record past the end
		{"a<>", -1, ""},
		{"", -1, ""},
		{std::string(10000, 'x') + "\n" + std::string(9000, 'y'), -1,
			std::string(10000, 'x') + "\n"},
	};
	// No server is needed behind this address, as the test calls LoadLocalDat() and does no
	// download. It must match the folder name below for the planted file to be found.
	const std::string board = "127.0.0.1:1/board/";
	const std::string folder = home.SettingsFolder() + "2chCache/" + board;
	fs::create_directories(folder);
	for (const auto& [bytes, recorded, after] : cases) {
		SCOPED_TRACE(bytes.substr(0, 20));
		WriteWholeFile(folder + "1.dat", bytes);
		if (recorded >= 0) {
			BNode node((folder + "1.dat").c_str());
			node.WriteAttr(DAT_ATTR_VALIDLENGTH, B_INT64_TYPE, 0, &recorded, sizeof(recorded));
		}
		DatCache cache(board.c_str(), "1.dat", "");
		BFile file;
		ASSERT_EQ(cache.LoadLocalDat(&file), B_OK);
		EXPECT_EQ(ReadWholeFile(folder + "1.dat"), after);
		int64 valid = ValidLength(file);
		// After a cut the record must equal the new length. A copy that needed no cut may stay
		// without a record.
		EXPECT_TRUE(valid == int64(after.size()) || (valid == -1 && after == bytes)) << valid;
		// Removes the attributes along with the file, so the next row does not inherit this one's
		// recorded length.
		fs::remove(folder + "1.dat");
	}
}

} // namespace
