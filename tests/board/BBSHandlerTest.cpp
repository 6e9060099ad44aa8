/*
 * Checks how a menu source is split into host and page, and how the three readers fetch one board
 * menu, pick their own categories from it and cache it. The fetching tests point the menu source
 * setting at a simulator shared by the suite, load a reader, and draw its boards into a sink that
 * records the callbacks as strings. A reader writes its cache when it is destroyed, so the scope
 * of a reader decides when the file can be expected. The last test passes the drawn addresses on
 * to SubjectLoader, which has to refuse them.
 */
#include "BBSHandler.h"

#include "BBS2chReader.h"
#include "BBSMachibbsReader.h"
#include "BBSPinkchReader.h"
#include "BoardTestSupport.h"
#include "SubjectLoader.h"

#include <File.h>
#include <NetUtil.h>
#include <TSettings.h>
#include <setting.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Turns the callbacks into one ordered list, "C:name" for a category and "B:name|uri" for a board,
// so a test can compare a whole drawing at once. The addresses are also kept apart for tests that
// use them directly.
class RecordingSink : public BoardMenuSink {
public:
	bool CategoryStarted(const char* name) override
	{
		fEvents.push_back(std::string("C:") + name);
		return true;
	}
	bool BoardFound(const char* name, const char* uri) override
	{
		fEvents.push_back(std::string("B:") + name + "|" + uri);
		fUris.push_back(uri);
		return true;
	}
	std::vector<std::string> fEvents;
	std::vector<std::string> fUris;
};

// Draws what the reader already holds, so load it first.
std::vector<std::string>
Draw(BBSHandler& reader)
{
	RecordingSink sink;
	reader.DrawBoardList(sink);
	return sink.fEvents;
}

// Copies by length, so the buffer needs no terminating zero and a zero byte inside it would not
// cut the text.
std::string
Text(const BBSHandler& reader)
{
	return std::string(static_cast<const char*>(reader.Buffer().Buffer()),
		reader.Buffer().BufferLength());
}

TEST(SplitMenuSourceTest, HostAndPage)
{
	struct Case {
		const char* source;
		bool ok;
		const char* host;
		const char* path;
	};
	// A missing page becomes bbsmenu.html, also below a folder: "menu" and "menu/" both give
	// "menu/bbsmenu.html", while "x/list.html" is kept. An empty host, a space or a line break is
	// refused; host and path end up in the request text, where a line break would start a new
	// header.
	const Case cases[] = {
		{"menu.example.net/bbsmenu.html", true, "menu.example.net", "bbsmenu.html"},
		{"menu.example.net", true, "menu.example.net", "bbsmenu.html"},
		{"menu.example.net/", true, "menu.example.net", "bbsmenu.html"},
		{"127.0.0.1:8080/menu/", true, "127.0.0.1:8080", "menu/bbsmenu.html"},
		{"127.0.0.1:8080/menu", true, "127.0.0.1:8080", "menu/bbsmenu.html"},
		{"h/x/list.html", true, "h", "x/list.html"},
		{"", false, "", ""},
		{"/bbsmenu.html", false, "", ""},
		{"h/bbs menu.html", false, "", ""},
		{"h/x\r\nEvil: 1", false, "", ""},
	};
	for (const auto& [source, ok, host, path] : cases) {
		BString gotHost;
		BString gotPath;
		ASSERT_EQ(SplitMenuSource(source, &gotHost, &gotPath), ok) << source;
		// After a refusal the output strings are not looked at, so nothing is promised about them.
		if (ok) {
			EXPECT_STREQ(gotHost.String(), host) << source;
			EXPECT_STREQ(gotPath.String(), path) << source;
		}
	}
}

TEST(BBSHandlerNamesTest, ReadersAndTheirRanges)
{
	// Declared before the readers and so destroyed after them: a reader may still save its cache
	// on destruction, and the folder must be there until then.
	ConfigHomeGuard home;
	BBS2chReader twoch;
	BBSPinkchReader pink;
	BBSMachibbsReader machi;
	EXPECT_STREQ(twoch.GetName(), "２ちゃんねる");
	EXPECT_STREQ(pink.GetName(), "PINKちゃんねる");
	EXPECT_STREQ(machi.GetName(), "まちBBS");
	EXPECT_EQ(BBS2chReader::StartCategory(), nullptr);
	// The same category ends this range and starts the next reader's. The start belongs to a range
	// and the end does not, so its boards are listed once.
	EXPECT_STREQ(BBS2chReader::EndCategory(), "大人の時間");
	EXPECT_STREQ(BBSPinkchReader::StartCategory(), "大人の時間");
	EXPECT_STREQ(BBSPinkchReader::EndCategory(), "チャット");
	EXPECT_STREQ(BBSMachibbsReader::StartCategory(), "まちＢＢＳ");
	EXPECT_STREQ(BBSMachibbsReader::EndCategory(), "他のサイト");

	// Without a cache file nothing loads; an empty handler saves nothing.
	EXPECT_EQ(twoch.LoadFromLocal(), B_ERROR);
	EXPECT_EQ(Text(twoch), "");
	EXPECT_EQ(twoch.SaveToLocal(), B_OK);
	EXPECT_FALSE(fs::exists(home.SettingsFolder() + "BBS/２ちゃんねる"));
}

// One simulator serves the whole suite, so SetUp() clears the faults and requests left by the test
// before. The settings folder is new for each test.
class BBSHandlerTest : public ::testing::Test {
protected:
	static void SetUpTestSuite()
	{
		sSim = new BoardSim;
		set_http_idle_timeout(3000000);
	}
	static void TearDownTestSuite()
	{
		delete sSim;
		sSim = nullptr;
	}
	void SetUp() override
	{
		ASSERT_TRUE(sSim->Started()) << "the board simulator did not start";
		sSim->ClearFaults();
		sSim->ClearRequests();
		fSettings = std::make_unique<TSettings>((fHome.SettingsFolder() + "settings").c_str());
		UseMenu("bbsmenu.html");
	}
	void TearDown() override { fSettings.reset(); }

	// Takes effect at the next fetch, even for a reader that already exists; a test can switch
	// pages halfway.
	void UseMenu(const std::string& page)
	{
		fSettings->SetString(kSETTING_BBS_SOURCE, (sSim->Host() + "/" + page).c_str());
	}

	static BoardSim* sSim;
	// Declared before fSettings so that the folder outlives the settings object.
	ConfigHomeGuard fHome;
	std::unique_ptr<TSettings> fSettings;
};

BoardSim* BBSHandlerTest::sSim = nullptr;

TEST_F(BBSHandlerTest, MenuFetchedThenReadFromTheCache)
{
	const std::string host = sSim->Host();
	const std::string cache = fHome.SettingsFolder() + "BBS/まちBBS";
	std::string fetched;
	{
		// The inner scope ends this reader's life, which is what writes the cache file checked
		// below.
		BBSMachibbsReader machi;
		ASSERT_EQ(machi.LoadFromInet(), B_OK);
		auto requests = sSim->Requests();
		ASSERT_EQ(requests.size(), 1u);
		EXPECT_EQ(requests[0], "GET /bbsmenu.html HTTP/1.0\r\nHost: " + host
			+ "\r\nUser-Agent: Monazilla/1.00 Zozo/20060529\r\nConnection: close\r\n"
			+ "Accept-Encoding: gzip\r\n\r\n");
		fetched = Text(machi);
		EXPECT_EQ(fetched, ShiftJisToUtf8(sSim->Get("/bbsmenu.html")));
		EXPECT_EQ(Draw(machi), (std::vector<std::string>{"C:まちＢＢＳ",
			"B:東京|" + host + "/tokyo/", "B:神奈川|" + host + "/kana/",
			"B:近畿|" + host + "/kinki/"}));
		EXPECT_FALSE(fs::exists(cache));
	}
	// Written when the reader went away: the whole page, as UTF-8.
	EXPECT_EQ(ReadWholeFile(cache), fetched);

	// Cleared so that the empty list at the end proves the second reader used no network.
	sSim->ClearRequests();
	BBSMachibbsReader next;
	ASSERT_EQ(next.LoadFromLocal(), B_OK);
	EXPECT_EQ(Text(next), fetched);
	// One category and three boards.
	EXPECT_EQ(Draw(next).size(), 4u);
	EXPECT_TRUE(sSim->Requests().empty());
}

TEST_F(BBSHandlerTest, EachReaderKeepsItsServices)
{
	const std::string host = sSim->Host();
	BBS2chReader twoch;
	BBSPinkchReader pink;
	ASSERT_EQ(twoch.LoadFromInet(), B_OK);
	ASSERT_EQ(pink.LoadFromInet(), B_OK);

	auto events = Draw(twoch);
	// Guards begin() + 5 below, which needs five events.
	ASSERT_GE(events.size(), 5u);
	EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + 5),
		(std::vector<std::string>{"C:ニュース", "B:ニュー速VIP|" + host + "/news4vip/",
			"B:ニュース速報+|" + host + "/newsplus/", "C:ＰＣ等", "B:プログラマー|" + host + "/prog/"}));
	for (const auto& event : events)
		EXPECT_EQ(event.find("pink"), std::string::npos) << event;
	EXPECT_EQ(Draw(pink), (std::vector<std::string>{"C:大人の時間",
		"B:pink初心者|" + host + "/pinkqa/", "B:ぴんく難民|" + host + "/pinknanmin/"}));
}

TEST_F(BBSHandlerTest, FailedFetchKeepsTheMenu)
{
	BBS2chReader twoch;
	ASSERT_EQ(twoch.LoadFromInet(), B_OK);
	const std::string before = Text(twoch);

	struct Case {
		const char* what;
		std::string fault;
	};
	// Each fault is set for a single request. The cut gzip is the case where part of a body does
	// arrive and still must not replace the menu.
	const Case cases[] = {
		{"404", "{\"kind\":\"status\",\"code\":404,\"count\":1}"},
		{"closed without answer", "{\"kind\":\"refuse\",\"count\":1}"},
		{"cut gzip", "{\"kind\":\"truncate_gzip\",\"count\":1}"},
	};
	for (const auto& [what, fault] : cases) {
		sSim->Control("/fault", fault);
		EXPECT_EQ(twoch.LoadFromInet(), B_ERROR) << what;
		EXPECT_EQ(Text(twoch), before) << what;
		sSim->ClearFaults();
	}
	// The same reader now asks for a page that does not exist, a failure that comes without an
	// injected fault.
	UseMenu("no-such-menu.html");
	EXPECT_EQ(twoch.LoadFromInet(), B_ERROR);
	EXPECT_EQ(Text(twoch), before);
}

// A menu whose links lead elsewhere: the boards are listed as the page has
// them, but none of them can become a folder outside the cache.
TEST_F(BBSHandlerTest, HostileMenuWritesNothingOutside)
{
	const std::string page = "<BR><BR><B>悪い板</B><BR>\n"
		"<A HREF=http://h/../../../../escape/>dots</A><br>\n"
		"<A HREF=http:///abs/>absolute</A><br>\n"
		"<A HREF=http://" + sSim->Host() + "/../../x/>host and dots</A><br>\n"
		"<A HREF=http://h//empty/>empty part</A><br>\n"
		"<A HREF=http://h\\x/>backslash</A><br>\n"
		"<BR><BR><B>END</B>\n";
	// Files in the simulator's world folder are served as pages, so this one can be fetched like a
	// real menu.
	WriteWholeFile(sSim->World() + "/hostile.html", page);
	UseMenu("hostile.html");

	BBS2chReader twoch;
	ASSERT_EQ(twoch.LoadFromInet(), B_OK);
	RecordingSink sink;
	twoch.DrawBoardList(sink);
	// All five links must come through the reader, or the loop below would pass without testing
	// them.
	ASSERT_EQ(sink.fUris.size(), 5u);
	for (const auto& uri : sink.fUris) {
		SubjectLoader loader(uri.c_str());
		EXPECT_EQ(loader.InitCheck(), B_BAD_VALUE) << uri;
		BFile file;
		// The fetch is tried in spite of the failed InitCheck(): it has to refuse by itself, not
		// rely on the caller having checked.
		EXPECT_EQ(loader.LoadSubectFromINet(&file).outcome, SubjectOutcome::kRefused) << uri;
	}
	EXPECT_TRUE(fHome.FilesOutsideSettings().empty());
	EXPECT_FALSE(fs::exists(fHome.Root() + "/escape"));
	EXPECT_FALSE(fs::exists(fHome.SettingsFolder() + "escape"));
}

}	// namespace
