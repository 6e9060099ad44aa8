/*
 * Checks how SubjectLoader fetches a board's subject.txt into the cache folder and turns index
 * lines into thread rows. The fetch tests run against the simulated server behind sSim: they
 * change its content or arm a fault with Control, read back the requests it received, and compare
 * the cached file before and after by snapshot. The row tests fetch nothing: they place .dat files
 * in the board folder under fHome, then look at what makeThreadRow returns and what it leaves on
 * disk. The last test checks that a refused board URI leads to no request and no file.
 */
#include "SubjectLoader.h"

#include "BoardSimTest.h"

#include <File.h>
#include <NetUtil.h>
#include <String.h>
#include <datattr.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// A smaller number is nearer the top of the index, so 5 to 2 is kUp and 5 to 9 is kDown. A
// previous position of 0 or -3 is no earlier listing at all and gives kNone.
TEST(GetPositinArrowTest, ComparesWithThePreviousListing)
{
	struct Case {
		int32 now;
		int32 before;
		PositionArrow arrow;
	};
	const Case cases[] = {
		{5, 0, PositionArrow::kNone},
		{5, -3, PositionArrow::kNone},
		{2, 5, PositionArrow::kUp},
		{5, 5, PositionArrow::kEqual},
		{9, 5, PositionArrow::kDown},
	};
	for (const auto& [now, before, arrow] : cases)
		EXPECT_EQ(GetPositinArrow(now, before), arrow) << now << " " << before;
}

// The same world over HTTPS too, for the failures over both.
class SubjectLoaderTest : public BoardSimTest<SimSchemes::kHttpAndHttps> {
protected:
	// Tests append file names straight to the result, so it relies on the board URI ending in "/".
	std::string BoardFolder(const std::string& board) const
	{
		return fHome.SettingsFolder() + "2chCache/" + sSim->BoardUri(board);
	}
	// Reads from the file's current position, so a match with the whole index also shows that the
	// loader hands the file back at its start. A read error ends the loop as the end of the file
	// does, and the text so far is returned.
	std::string ReadOpen(BFile& file) const
	{
		std::string text;
		char piece[4096];
		ssize_t got;
		while ((got = file.Read(piece, sizeof(piece))) > 0)
			text.append(piece, size_t(got));
		return text;
	}
};

TEST_F(SubjectLoaderTest, ConditionalFetchKeepsOrReplacesTheLocalCopy)
{
	const std::string path = BoardFolder("news4vip") + "subject.txt";
	SubjectLoader loader(sSim->BoardUri("news4vip").c_str());
	ASSERT_EQ(loader.InitCheck(), B_OK);
	BFile file;
	// Nothing is cached yet, so the purely local load has to fail before the first fetch.
	EXPECT_NE(loader.LoadSubjectFile(&file), B_OK);

	// First fetch: whole, gzip accepted, stored as received.
	SubjectFetch first = loader.LoadSubectFromINet(&file);
	EXPECT_EQ(first.status, 0);
	EXPECT_EQ(first.outcome, SubjectOutcome::kRewritten);
	// The log is read before sSim->Get is called below, so the count covers the loader's request
	// alone.
	auto requests = sSim->Requests();
	ASSERT_EQ(requests.size(), 1u);
	EXPECT_EQ(requests[0],
		"GET /news4vip/subject.txt HTTP/1.0\r\nHost: " + sSim->Host()
			+ "\r\nUser-Agent: Monazilla/1.00 Zozo/20060529\r\nConnection: close\r\n"
			+ "Accept-Encoding: gzip\r\n\r\n");
	const std::string server = sSim->Get("/news4vip/subject.txt");
	ASSERT_FALSE(server.empty());
	EXPECT_EQ(ReadWholeFile(path), server);
	EXPECT_EQ(ReadOpen(file), server);
	// The server's date is kept as an attribute on the cached file; the second fetch must send
	// this same string back as If-Modified-Since.
	BString stored;
	ASSERT_EQ(file.ReadAttrString(DAT_ATTR_LASTMODIFIED, &stored), B_OK);
	EXPECT_FALSE(stored.IsEmpty());

	// Unchanged: 304, the copy is parsed as it is.
	FileSnapshot before = Snapshot(path);
	// With the log emptied, requests[0] below is the second fetch's request and not the first's.
	sSim->ClearRequests();
	BFile again;
	SubjectFetch notModified = loader.LoadSubectFromINet(&again);
	// A 304 counts as success: the status is 0, only the outcome differs, and the file handed back
	// is the earlier copy.
	EXPECT_EQ(notModified.status, 0);
	EXPECT_EQ(notModified.outcome, SubjectOutcome::kNotModified);
	EXPECT_EQ(ReadOpen(again), server);
	EXPECT_EQ(Snapshot(path), before);
	requests = sSim->Requests();
	ASSERT_EQ(requests.size(), 1u);
	EXPECT_EQ(HeaderOf(requests[0], "If-Modified-Since"), stored.String());

	// A thread got new responses: the index changes and is replaced.
	sSim->Control("/append", "{\"board\":\"news4vip\",\"key\":\"1150000001\",\"count\":1}");
	BFile fresh;
	SubjectFetch rewritten = loader.LoadSubectFromINet(&fresh);
	EXPECT_EQ(rewritten.outcome, SubjectOutcome::kRewritten);
	const std::string changed = sSim->Get("/news4vip/subject.txt");
	// Guards the checks after it: had the index stayed the same, they could not tell a replaced
	// copy from a kept one.
	EXPECT_NE(changed, server);
	EXPECT_EQ(ReadOpen(fresh), changed);
	EXPECT_EQ(ReadWholeFile(path), changed);
}

// Runs the whole fault table over the plain and the TLS address of one board. Each round takes a
// snapshot, arms one fault, fetches, and expects the cached file to equal the snapshot.
TEST_F(SubjectLoaderTest, FailuresLeaveTheLocalCopyUntouched)
{
	struct Case {
		const char* what;
		std::string fault;
		SubjectOutcome outcome;
	};
	// An error status gives kServerError, while a missing or incomplete answer gives kNoAnswer: a
	// body that was cut short must not be taken for a shorter index.
	const Case cases[] = {
		{"404", "{\"kind\":\"status\",\"code\":404,\"count\":1}", SubjectOutcome::kServerError},
		{"500", "{\"kind\":\"status\",\"code\":500,\"count\":1}", SubjectOutcome::kServerError},
		{"closed without answer", "{\"kind\":\"refuse\",\"count\":1}", SubjectOutcome::kNoAnswer},
		{"cut gzip", "{\"kind\":\"truncate_gzip\",\"count\":1}", SubjectOutcome::kNoAnswer},
		{"connection closed mid-body", "{\"kind\":\"close_mid_body\",\"count\":1}",
			SubjectOutcome::kNoAnswer},
	};
	ASSERT_GT(sSim->TlsPort(), 0) << "no test certificate (openssl missing?)";
	for (const std::string& uri : {sSim->BoardUri("newsplus"), sSim->TlsBoardUri("newsplus")}) {
		SCOPED_TRACE(uri);
		const std::string path = fHome.SettingsFolder() + "2chCache/"
			+ (uri.rfind("https://", 0) == 0 ? uri.substr(8) : uri) + "subject.txt";
		SubjectLoader loader(uri.c_str());
		BFile file;
		ASSERT_EQ(loader.LoadSubectFromINet(&file).status, 0);
		// Makes the server's index newer than the copy just fetched. Otherwise the server could
		// answer 304, which has no body to cut short.
		sSim->Control("/append", "{\"board\":\"newsplus\",\"key\":\"1151000080\",\"count\":1}");
		for (const auto& [what, fault, outcome] : cases) {
			FileSnapshot before = Snapshot(path);
			sSim->Control("/fault", fault);
			BFile attempt;
			SubjectFetch result = loader.LoadSubectFromINet(&attempt);
			// Cleared before the checks, so that no fault reaches the next round or the next URI's
			// first fetch.
			sSim->ClearFaults();
			EXPECT_EQ(result.status, -1) << what;
			EXPECT_EQ(result.outcome, outcome) << what;
			EXPECT_EQ(Snapshot(path), before) << what;
		}
	}
}

// A row joins three sources: the arguments (title, count, position), the response count stored on
// the .dat file, and the position stored there by the previous call, which each call compares and
// then overwrites.
TEST_F(SubjectLoaderTest, RowsReadAndRewriteThePosition)
{
	SubjectLoader loader(sSim->BoardUri("prog").c_str());
	ASSERT_EQ(loader.InitCheck(), B_OK);
	const std::string folder = BoardFolder("prog");
	const std::string dat = folder + "1152000080.dat";
	WriteWholeFile(dat, "x<>y<>z<>w<>t\n");
	{
		// The scope closes this node before the loader looks at the file. The row must report this
		// 80 as read, whatever count the index line gives.
		BNode node(dat.c_str());
		int32 count = 80;
		node.WriteAttr(DAT_ATTR_THREADCOUNT, B_INT32_TYPE, 0, &count, sizeof(count));
	}

	// Not cached: nothing to read, nothing created.
	ThreadRowData plain = loader.makeThreadRow("題名 ", "1152000001.dat", 1, 3);
	EXPECT_EQ(plain.no, 3);
	EXPECT_EQ(plain.status, PositionArrow::kNone);
	EXPECT_EQ(plain.title, "題名 ");
	EXPECT_EQ(plain.res, 1);
	EXPECT_EQ(plain.read, 0);
	EXPECT_EQ(plain.date, "");
	EXPECT_EQ(plain.datName, "1152000001.dat");
	EXPECT_FALSE(fs::exists(folder + "1152000001.dat"));

	// Cached but never listed: no arrow the first time, then the move.
	struct Step {
		int32 position;
		PositionArrow arrow;
	};
	// The order matters, since each step is compared with the position the step before it stored:
	// nothing stored, then 2 against 4, 2 against 2, and 6 against 2.
	const Step steps[] = {
		{4, PositionArrow::kNone},
		{2, PositionArrow::kUp},
		{2, PositionArrow::kEqual},
		{6, PositionArrow::kDown},
	};
	for (const auto& [position, arrow] : steps) {
		ThreadRowData row = loader.makeThreadRow("T", "1152000080.dat", 90, position);
		EXPECT_EQ(row.status, arrow) << position;
		EXPECT_EQ(row.read, 80);
		// Reads the attribute through a new node, which shows that the position was on the file by
		// the time makeThreadRow returned.
		BNode node(dat.c_str());
		int32 stored = 0;
		node.ReadAttr(DAT_ATTR_THREADNO, B_INT32_TYPE, 0, &stored, sizeof(stored));
		EXPECT_EQ(stored, position);
	}
}

TEST_F(SubjectLoaderTest, RowsNeverLeaveTheBoardFolder)
{
	SubjectLoader loader(sSim->BoardUri("prog").c_str());
	const std::string folder = BoardFolder("prog");
	const std::string outside = fHome.Root() + "/outside.dat";
	WriteWholeFile(outside, "o\n");
	FileSnapshot before = Snapshot(outside);

	// A link in the board folder is not followed.
	fs::create_directories(folder);
	// If the link were followed, the position 5 would be written as an attribute on outside.dat;
	// the snapshot comparison at the end watches for that.
	fs::create_symlink(outside, folder + "1152000099.dat");
	ThreadRowData linked = loader.makeThreadRow("T", "1152000099.dat", 1, 5);
	EXPECT_EQ(linked.status, PositionArrow::kNone);

	// A hostile index names files elsewhere.
	const std::string index = "../../../../outside.dat<>evil (1)\n/etc/passwd.dat<>abs (2)\n"
							  "1152000098.dat<>fine (3)\n";
	// The parser does not judge names: all three lines come out as rows, so keeping inside the
	// folder is up to makeThreadRow.
	SubjectParser parser(index.data(), index.size());
	SubjectLine line;
	int rows = 0;
	while (parser.Next(line)) {
		// The parser's fields point into the index text and have no terminating zero, so they are
		// copied before c_str() is used.
		std::string title(line.title);
		std::string name(line.datName);
		ThreadRowData row =
			loader.makeThreadRow(title.c_str(), name.c_str(), line.count, line.position);
		EXPECT_EQ(row.read, 0);
		rows++;
	}
	EXPECT_EQ(rows, 3);
	EXPECT_EQ(Snapshot(outside), before);
	// The only file outside the settings folder is the one this test wrote itself.
	EXPECT_EQ(fHome.FilesOutsideSettings(), std::vector<std::string>{outside});
}

TEST_F(SubjectLoaderTest, HostileBoardUrisAreRefused)
{
	const std::string host = sSim->Host();
	// A host or board of 64 bytes or more would be cut to fit the request's
	// buffers and name another server or board: refused like the thread's.
	for (const std::string& uri :
		{host + "/../../x/", std::string("/etc/"), host + "//", host + "/a/../../",
			host + "/" + std::string(64, 'b') + "/", std::string(64, 'h') + "/news4vip/"}) {
		// The constructor itself reports nothing; InitCheck gives the verdict. A caller that goes
		// on regardless gets kRefused from the fetch and a row with nothing read.
		SubjectLoader loader(uri.c_str());
		EXPECT_EQ(loader.InitCheck(), B_BAD_VALUE) << uri;
		BFile file;
		SubjectFetch result = loader.LoadSubectFromINet(&file);
		EXPECT_EQ(result.status, -1);
		EXPECT_EQ(result.outcome, SubjectOutcome::kRefused);
		EXPECT_EQ(loader.makeThreadRow("t", "1.dat", 1, 1).read, 0);
	}
	EXPECT_TRUE(sSim->Requests().empty());
	EXPECT_TRUE(fHome.FilesOutsideSettings().empty());
}

} // namespace
