// The thread pane's fetch road against the board simulator: the first
// download, appended refreshes, recovery from a rewritten thread, 304,
// off-line use of the cache, the alerts, the window title.

#include "ThreadPaneTestSupport.h"

#include "DisplayThreadView.h"
#include "K2chTextView.h"
#include "datattr.h"
#include "messages.h"

#include <Font.h>
#include <HeadlessHost.h>
#include <Node.h>
#include <String.h>

#include <filesystem>

namespace {

// Opens and refreshes threads in the pane's window against the simulated board, then compares
// three things: the requests the simulator recorded, the cached file with its attributes, and what
// the view shows. A first open fills the cache, and later steps depend on the size and date stamp
// kept there. Tests change the server through Control and clear the recorded requests just before
// the step they measure, so the request counts cover that step alone. Answers to alerts are queued
// before the action that raises them.
constexpr char kBoard[] = "news4vip";
constexpr char kDat[] = "1150000250.dat";
// Must stay equal to kDat without its suffix: the simulator's commands name the thread by key,
// while the pane opens it by file name.
constexpr char kKey[] = "1150000250";

// An attribute that can't be read gives a marker, so it is told apart from one stored as an empty
// string.
std::string ReadStringAttr(const std::string& path, const char* name)
{
	BNode node(path.c_str());
	BString value;
	if (node.ReadAttrString(name, &value) != B_OK)
		return "(missing)";
	return value.String();
}

std::string RequestLine(const std::string& request)
{
	return request.substr(0, request.find("\r\n"));
}

} // namespace

TEST_F(ThreadPaneTest, FirstOpenDownloadsTheWholeThread)
{
	fSim->ClearRequests();
	Open(OpenMessage(kBoard, kDat, "括弧(テスト)のスレ", 3));

	std::vector<std::string> requests = fSim->Requests();
	ASSERT_EQ(requests.size(), 1u);
	EXPECT_EQ(
		RequestLine(requests[0]), std::string("GET /") + kBoard + "/dat/" + kDat + " HTTP/1.0");
	// With no cached copy there is nothing to continue or compare, so the request carries neither
	// a range nor a date.
	EXPECT_FALSE(HasHeader(requests[0], "Range"));
	EXPECT_FALSE(HasHeader(requests[0], "If-Modified-Since"));
	EXPECT_FALSE(HasHeader(requests[0], "Accept-Encoding"));

	std::string cache = CachePath(kBoard, kDat);
	EXPECT_EQ(ReadWholeFile(cache), ReadWholeFile(WorldDat(kBoard, kDat)));
	EXPECT_EQ(ReadStringAttr(cache, DAT_ATTR_LASTMODIFIED), HttpDateOf(WorldDat(kBoard, kDat)));
	EXPECT_EQ(ReadStringAttr(cache, DAT_ATTR_TITLE), "括弧(テスト)のスレ");
	EXPECT_EQ(ReadStringAttr(cache, DAT_ATTR_URI), fSim->BoardUri(kBoard));
	EXPECT_EQ(ReadStringAttr(cache, DAT_ATTR_DATNAME), kDat);
	EXPECT_EQ(ReadInt32Attr(cache, DAT_ATTR_THREADNO), 3);
	EXPECT_EQ(ReadInt32Attr(cache, DAT_ATTR_THREADCOUNT), 250);
	EXPECT_TRUE(HeadlessHost::AlertTexts().empty());
	EXPECT_TRUE(fHome.FilesOutsideSettings().empty());
}

TEST_F(ThreadPaneTest, RefreshAppendsOnlyTheNewBytes)
{
	OpenThread(kBoard, kDat);
	std::string cache = CachePath(kBoard, kDat);
	std::string before = ReadWholeFile(cache);
	std::string stamp = ReadStringAttr(cache, DAT_ATTR_LASTMODIFIED);

	fSim->Control("/append",
		std::string("{\"board\": \"") + kBoard + "\", \"key\": \"" + kKey + "\", \"count\": 5}");
	std::string server = ReadWholeFile(WorldDat(kBoard, kDat));
	// Guards the test itself: if the append had no effect, the comparisons of cache and server
	// below would prove nothing.
	ASSERT_GT(server.size(), before.size());
	fSim->ClearRequests();
	fWindow->ClearReceived();
	Command(kMENU_THREAD_REFREASH);

	std::vector<std::string> requests = fSim->Requests();
	ASSERT_EQ(requests.size(), 1u);
	// The range starts at the last byte already held: a 1000-byte cache asks for "bytes=999-".
	// That byte comes a second time and must not be stored twice, which the comparison with the
	// server's file checks.
	EXPECT_EQ(HeaderOf(requests[0], "Range"), "bytes=" + std::to_string(before.size() - 1) + "-");
	EXPECT_EQ(HeaderOf(requests[0], "If-Modified-Since"), stamp);
	EXPECT_FALSE(HasHeader(requests[0], "Accept-Encoding"));
	// The cached copy grew by exactly the new responses.
	std::string after = ReadWholeFile(cache);
	EXPECT_EQ(after.substr(0, before.size()), before);
	EXPECT_EQ(after, server);
	// The count covers the whole thread, 250 + 5, and not just the appended part.
	EXPECT_EQ(ReadInt32Attr(cache, DAT_ATTR_THREADCOUNT), 255);

	std::vector<BMessage> counts = fWindow->Received(kMSG_UPDATE_THREADCOUNT);
	ASSERT_EQ(counts.size(), 1u);
	EXPECT_STREQ(counts[0].GetString(kFIELD_DAT, ""), kDat);
	EXPECT_EQ(counts[0].GetInt32(kFIELD_THREAD_NO, 0), 255);
	// The view belongs to the window's thread, so the flag is copied out under the lock and
	// checked afterwards.
	bool reloaded = false;
	WithLock([&] { reloaded = fWindow->Text()->WasReloaded(); });
	EXPECT_TRUE(reloaded);
	// The view still shows the first hundred; the five new responses are in the cache but outside
	// this page.
	EXPECT_EQ(RenderedNumbers(), Range(1, 100));
}

TEST_F(ThreadPaneTest, RewrittenThreadIsDownloadedWhole)
{
	OpenThread(kBoard, kDat);
	fSim->Control("/rewrite",
		std::string("{\"board\": \"") + kBoard + "\", \"key\": \"" + kKey + "\", \"res\": 50}");
	fSim->ClearRequests();
	Command(kMENU_THREAD_REFREASH);

	// The first request tries to continue the cached copy. As the thread was rewritten, a second
	// one follows without range or date and replaces the whole file; unlike a first open, it
	// accepts gzip.
	std::vector<std::string> requests = fSim->Requests();
	ASSERT_EQ(requests.size(), 2u);
	EXPECT_TRUE(HasHeader(requests[0], "Range"));
	EXPECT_FALSE(HasHeader(requests[1], "Range"));
	EXPECT_FALSE(HasHeader(requests[1], "If-Modified-Since"));
	EXPECT_EQ(HeaderOf(requests[1], "Accept-Encoding"), "gzip");
	EXPECT_EQ(ReadWholeFile(CachePath(kBoard, kDat)), ReadWholeFile(WorldDat(kBoard, kDat)));
	// The rewritten text must reach the view too, not just the cache.
	EXPECT_NE(ViewText().find("あぼーん"), std::string::npos);
}

TEST_F(ThreadPaneTest, NotModifiedKeepsTheFile)
{
	OpenThread(kBoard, kDat, 3);
	std::string cache = CachePath(kBoard, kDat);
	FileSnapshot before = Snapshot(cache);
	std::string shown = ViewText();

	fSim->ClearRequests();
	Open(OpenMessage(kBoard, kDat, "スレッド", 3));
	std::vector<std::string> requests = fSim->Requests();
	ASSERT_EQ(requests.size(), 1u);
	// The server is still asked, with the stored date; the unchanged answer must leave the file
	// and the shown text as they were.
	EXPECT_TRUE(HasHeader(requests[0], "If-Modified-Since"));
	EXPECT_EQ(Snapshot(cache), before);
	EXPECT_EQ(ViewText(), shown);
	EXPECT_TRUE(HeadlessHost::AlertTexts().empty());
}

TEST_F(ThreadPaneTest, OfflineShowsTheCacheWithoutTheNetwork)
{
	OpenThread(kBoard, kDat, 3);
	SetOffline(true);
	// The server gets two more responses that the off-line open must not see: the count stays 250
	// until the refresh below brings it to 252.
	fSim->Control("/append",
		std::string("{\"board\": \"") + kBoard + "\", \"key\": \"" + kKey + "\", \"count\": 2}");
	fSim->ClearRequests();
	Open(OpenMessage(kBoard, kDat, "スレッド", 9));

	EXPECT_TRUE(fSim->Requests().empty());
	// The row number is taken from the open message, so it is updated from 3 to 9 even though
	// nothing is fetched.
	EXPECT_EQ(ReadInt32Attr(CachePath(kBoard, kDat), DAT_ATTR_THREADNO), 9);
	EXPECT_EQ(ReadInt32Attr(CachePath(kBoard, kDat), DAT_ATTR_THREADCOUNT), 250);
	EXPECT_EQ(RenderedNumbers(), Range(1, 100));

	// A refresh goes to the network even off-line.
	Command(kMENU_THREAD_REFREASH);
	EXPECT_EQ(fSim->Requests().size(), 1u);
	EXPECT_EQ(ReadInt32Attr(CachePath(kBoard, kDat), DAT_ATTR_THREADCOUNT), 252);
	EXPECT_TRUE(fSettings->GetBool("OffLine", false));
}

TEST_F(ThreadPaneTest, OfflineWithoutCacheAsksThenFetches)
{
	SetOffline(true);
	// Both answers to the alert lead to the same result: one request and a filled cache.
	for (int32 button : {0, 1}) {
		SCOPED_TRACE("button " + std::to_string(button));
		// The first pass leaves a downloaded file behind. Without removing it the second pass
		// would find a cache and raise no alert.
		std::filesystem::remove(CachePath(kBoard, kDat));
		HeadlessHost::ClearAlertTexts();
		fSim->ClearRequests();
		HeadlessHost::AnswerNextAlert(button);
		OpenThread(kBoard, kDat);

		EXPECT_EQ(HeadlessHost::AlertTexts(),
			std::vector<std::string>{"オフラインでエラーが発生しました"});
		EXPECT_EQ(fSim->Requests().size(), 1u);
		EXPECT_EQ(ReadWholeFile(CachePath(kBoard, kDat)), ReadWholeFile(WorldDat(kBoard, kDat)));
		EXPECT_EQ(RenderedNumbers(), Range(1, 100));
		// Neither button turns the off-line switch.
		EXPECT_TRUE(fSettings->GetBool("OffLine", false));
	}
}

TEST_F(ThreadPaneTest, OfflineWithoutCacheAndWithoutServer)
{
	SetOffline(true);
	fSim->Control("/listen", "{\"accepting\": false}");
	// Two alerts come in turn, so two answers are queued in that order: 1 for the off-line
	// question, then 0 for the failed connection.
	HeadlessHost::AnswerNextAlert(1);
	HeadlessHost::AnswerNextAlert(0);
	OpenThread(kBoard, kDat);
	EXPECT_EQ(HeadlessHost::AlertTexts(),
		(std::vector<std::string>{"オフラインでエラーが発生しました", "サーバーに接続できません"}));
	// A failed download must not leave a file behind, since a later off-line open would take it
	// for a cached thread.
	EXPECT_FALSE(std::filesystem::exists(CachePath(kBoard, kDat)));
	EXPECT_EQ(ViewText(), "");
}

TEST_F(ThreadPaneTest, ThreadWithoutItsRowNumberLeavesThreadNoAlone)
{
	BMessage open = OpenMessage(kBoard, kDat);
	open.RemoveName(kFIELD_NO);
	Open(open);
	EXPECT_EQ(ReadInt32Attr(CachePath(kBoard, kDat), DAT_ATTR_THREADNO), -1);
	// The response count comes from the downloaded thread and not from the message, so it is
	// stored even without a row number.
	EXPECT_EQ(ReadInt32Attr(CachePath(kBoard, kDat), DAT_ATTR_THREADCOUNT), 250);
	EXPECT_EQ(RenderedNumbers(), Range(1, 100));
}

TEST_F(ThreadPaneTest, UnsafeLocationIsRefused)
{
	struct Case {
		const char* host;
		const char* dat;
	};
	// Covers a dat name that climbs out of its directory, a host with path parts in it, and an
	// absolute path. A null host keeps the one OpenMessage filled in.
	const Case cases[] = {
		{nullptr, "../../../escape.dat"},
		{"127.0.0.1/../../", "1150000250.dat"},
		{nullptr, "/etc/passwd"},
	};
	fSim->ClearRequests();
	for (const auto& [host, dat] : cases) {
		SCOPED_TRACE(dat);
		HeadlessHost::ClearAlertTexts();
		BMessage open = OpenMessage(kBoard, dat);
		if (host != nullptr)
			open.ReplaceString(kFIELD_HOST, host);
		HeadlessHost::AnswerNextAlert(0);
		Open(open);
		EXPECT_EQ(HeadlessHost::AlertTexts(),
			std::vector<std::string>{"スレッドの場所が正しくありません"});
	}
	// Checked once after the loop, so it covers all three cases: the refusal comes before any
	// request is sent or any file is written elsewhere.
	EXPECT_TRUE(fSim->Requests().empty());
	EXPECT_TRUE(fHome.FilesOutsideSettings().empty());
}

TEST_F(ThreadPaneTest, MachiThreadIsFetchedWholeAsPages)
{
	fSim->ClearRequests();
	OpenThread("tokyo", "1170000250.cgi");
	std::vector<std::string> requests = fSim->Requests();
	ASSERT_EQ(requests.size(), 1u);
	// The key is the file name without ".cgi", and START=1 asks for the thread from its first
	// response. One request brings all 250.
	EXPECT_EQ(
		RequestLine(requests[0]), "GET /bbs/read.pl?BBS=tokyo&KEY=1170000250&START=1 HTTP/1.0");
	EXPECT_EQ(ReadInt32Attr(CachePath("tokyo", "1170000250.cgi"), DAT_ATTR_THREADCOUNT), 250);
	EXPECT_EQ(RenderedNumbers(), Range(1, 100));
}

TEST_F(ThreadPaneTest, WindowTitleIsTheThreadTitleCutInTheMiddle)
{
	const std::string shortTitle = "括弧(テスト)のスレ";
	Open(OpenMessage(kBoard, kDat, shortTitle));
	WithLock([&] { EXPECT_EQ(fWindow->Title(), shortTitle); });

	// Forty copies of a 12-character phrase plus both ends make 491 characters, far wider than the
	// limit, and the distinct ends show which parts survive the cut.
	std::string longTitle = "【はじまり】";
	for (int k = 0; k < 40; k++)
		longTitle += "とても長いスレッドの題名";
	longTitle += "【おわり】";
	Open(OpenMessage(kBoard, kDat, longTitle));
	std::string shown;
	float width = 0;
	WithLock([&] {
		shown = fWindow->Title();
		// The limit is in pixels and not characters, so the title is measured with the pane's own
		// font.
		BFont font;
		fWindow->Pane()->GetFont(&font);
		width = font.StringWidth(shown.c_str());
	});
	EXPECT_LE(width, 500);
	// The lower bound catches a cut that throws away far more than it needs to.
	EXPECT_GT(width, 400);
	EXPECT_EQ(shown.rfind("【はじまり】", 0), 0u) << shown;
	// The tail is compared by its length in bytes: five characters of three bytes each, 15 in all.
	EXPECT_EQ(shown.substr(shown.size() - std::string("【おわり】").size()), "【おわり】");
	EXPECT_NE(shown.find("…"), std::string::npos) << shown;
}

TEST_F(ThreadPaneTest, FailedOpenKeepsWhatWasShown)
{
	OpenThread(kBoard, kDat);
	std::string shown = ViewText();
	std::string title;
	WithLock([&] { title = fWindow->Title(); });

	// Refusing connections makes the open of a second, uncached thread fail. Text and title must
	// then both stay those of the first thread, so that they still belong together.
	fSim->Control("/listen", "{\"accepting\": false}");
	HeadlessHost::AnswerNextAlert(0);
	Open(OpenMessage(kBoard, "1150000080.dat", "別のスレ"));
	EXPECT_EQ(HeadlessHost::AlertTexts(), std::vector<std::string>{"サーバーに接続できません"});
	EXPECT_EQ(ViewText(), shown);
	WithLock([&] { EXPECT_EQ(fWindow->Title(), title); });
	EXPECT_FALSE(std::filesystem::exists(CachePath(kBoard, "1150000080.dat")));
}
