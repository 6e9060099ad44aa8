/*
 * Tests how a board menu is fetched, decoded, cached and cut into the parts that belong to each
 * service. The fixture points the settings at a simulated server; a reader loads its page, turns
 * it into UTF-8 and feeds categories and boards to a sink, which the tests compare. The range
 * tests skip the reader and parse menu text directly. Cache files appear in a temporary settings
 * folder when a reader is destroyed, so the lifetime of readers matters here.
 */
#include "BBSHandler.h"

#include "BBS2chReader.h"
#include "BBSMachibbsReader.h"
#include "BBSPinkchReader.h"
#include "BoardSimTest.h"
#include "SubjectLoader.h"

#include <File.h>
#include <NetUtil.h>
#include <TSettings.h>
#include <setting.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Flattens the callbacks into one list, "C:" for a category and "B:name|uri" for a board, so that
// a single comparison checks both content and order. The addresses are also kept apart for tests
// that go on to use them.
class RecordingSink : public BoardMenuSink {
public:
	bool CategoryStarted(const char* name) override
	{
		fEvents.push_back(std::string("C:") + name);
		return true;
	}
	bool BoardFound(std::string_view name, std::string_view uri) override
	{
		// The views own no text, so it is copied here instead of being kept as views.
		fEvents.push_back("B:" + std::string(name) + "|" + std::string(uri));
		fUris.emplace_back(uri);
		return true;
	}
	std::vector<std::string> fEvents;
	std::vector<std::string> fUris;
};

// Uses a new sink for each call, so drawing the same reader again starts from an empty list.
std::vector<std::string> Draw(BBSHandler& reader)
{
	RecordingSink sink;
	reader.DrawBoardList(sink);
	return sink.fEvents;
}

// Takes the length from the buffer and so relies on no terminator.
std::string Text(const BBSHandler& reader)
{
	return std::string(
		static_cast<const char*>(reader.Buffer().Buffer()), reader.Buffer().BufferLength());
}

TEST(SplitMenuSourceTest, HostAndPage)
{
	struct Case {
		const char* source;
		bool ok;
		const char* host;
		const char* path;
	};
	// A source without a page gets bbsmenu.html, and "menu" counts as a folder with or without its
	// slash. A scheme stays with the host. A missing host, a space or a line break is refused; a
	// line break would otherwise end up inside the request's header lines.
	const Case cases[] = {
		{"menu.example.net/bbsmenu.html", true, "menu.example.net", "bbsmenu.html"},
		{"menu.example.net", true, "menu.example.net", "bbsmenu.html"},
		{"menu.example.net/", true, "menu.example.net", "bbsmenu.html"},
		{"127.0.0.1:8080/menu/", true, "127.0.0.1:8080", "menu/bbsmenu.html"},
		{"127.0.0.1:8080/menu", true, "127.0.0.1:8080", "menu/bbsmenu.html"},
		{"h/x/list.html", true, "h", "x/list.html"},
		{"https://menu.example.net/bbsmenu.html", true, "https://menu.example.net", "bbsmenu.html"},
		{"https://127.0.0.1:8443", true, "https://127.0.0.1:8443", "bbsmenu.html"},
		{"http://h/x/list.html", true, "http://h", "x/list.html"},
		{"https:///bbsmenu.html", false, "", ""},
		{"", false, "", ""},
		{"/bbsmenu.html", false, "", ""},
		{"h/bbs menu.html", false, "", ""},
		{"h/x\r\nEvil: 1", false, "", ""},
	};
	for (const auto& [source, ok, host, path] : cases) {
		BString gotHost;
		BString gotPath;
		ASSERT_EQ(SplitMenuSource(source, &gotHost, &gotPath), ok) << source;
		// For a refused source only the return value is checked, not what the two strings hold.
		if (ok) {
			EXPECT_STREQ(gotHost.String(), host) << source;
			EXPECT_STREQ(gotPath.String(), path) << source;
		}
	}
}

TEST(BBSHandlerNamesTest, ReadersAndTheirRanges)
{
	// Declared before the readers so that it outlives them: locals are destroyed in reverse order,
	// and a reader with a menu saves it as it goes.
	ConfigHomeGuard home;
	BBS2chReader twoch;
	BBSPinkchReader pink;
	BBSMachibbsReader machi;
	EXPECT_STREQ(twoch.GetName(), "２ちゃんねる");
	EXPECT_STREQ(pink.GetName(), "PINKちゃんねる");
	EXPECT_STREQ(machi.GetName(), "まちBBS");

	// Without a cache file nothing loads; an empty handler saves nothing.
	EXPECT_EQ(twoch.LoadFromLocal(), B_ERROR);
	EXPECT_EQ(Text(twoch), "");
	EXPECT_EQ(twoch.SaveToLocal(), B_OK);
	EXPECT_FALSE(fs::exists(home.SettingsFolder() + "BBS/２ちゃんねる"));
}

// Gives each test a settings object whose menu source names a page on the simulated server. A test
// that wants another page calls UseMenu before it loads.
class BBSHandlerTest : public BoardSimTest<SimSchemes::kHttpOnly> {
protected:
	void SetUp() override
	{
		BoardSimTest::SetUp();
		// A fatal failure in the base SetUp returns only from that function, so it has to be asked
		// for here before the server is used.
		if (HasFatalFailure())
			return;
		fSettings = std::make_unique<TSettings>((fHome.SettingsFolder() + "settings").c_str());
		UseMenu("bbsmenu.html");
	}
	void TearDown() override { fSettings.reset(); }

	void UseMenu(const std::string& page)
	{
		fSettings->SetString(kSETTING_BBS_SOURCE, (sSim->Host() + "/" + page).c_str());
	}

	std::unique_ptr<TSettings> fSettings;
};

TEST_F(BBSHandlerTest, MenuFetchedThenReadFromTheCache)
{
	const std::string host = sSim->Host();
	const std::string cache = fHome.SettingsFolder() + "BBS/まちBBS";
	std::string fetched;
	{
		// The block ends the reader's life on purpose: the cache must not exist inside it and must
		// exist after it.
		BBSMachibbsReader machi;
		ASSERT_EQ(machi.LoadFromInet(), B_OK);
		auto requests = sSim->Requests();
		ASSERT_EQ(requests.size(), 1u);
		// The whole request is compared, so a change in the order or spelling of a header fails
		// here.
		EXPECT_EQ(requests[0],
			"GET /bbsmenu.html HTTP/1.0\r\nHost: " + host
				+ "\r\nUser-Agent: Monazilla/1.00 Zozo/20060529\r\nConnection: close\r\n"
				+ "Accept-Encoding: gzip\r\n\r\n");
		fetched = Text(machi);
		EXPECT_EQ(fetched, ShiftJisToUtf8(sSim->Get("/bbsmenu.html")));
		EXPECT_EQ(Draw(machi),
			(std::vector<std::string>{"C:まちＢＢＳ", "B:東京|" + host + "/tokyo/",
				"B:神奈川|" + host + "/kana/", "B:近畿|" + host + "/kinki/"}));
		EXPECT_FALSE(fs::exists(cache));
	}
	// Written when the reader went away: the whole page, as UTF-8.
	EXPECT_EQ(ReadWholeFile(cache), fetched);

	// Emptied so that the last check proves the second reader never asked the server.
	sSim->ClearRequests();
	BBSMachibbsReader next;
	ASSERT_EQ(next.LoadFromLocal(), B_OK);
	EXPECT_EQ(Text(next), fetched);
	// One category and three boards, as in the first reader's list.
	EXPECT_EQ(Draw(next).size(), 4u);
	EXPECT_TRUE(sSim->Requests().empty());
}

TEST_F(BBSHandlerTest, AMenuThatMovedForGoodIsAskedForAtItsNewAddress)
{
	const std::string moved = "http://" + sSim->Host() + "/bbsmenu.html";
	for (int code : {302, 307, 301, 308}) {
		SCOPED_TRACE(code);
		// Set again in each round, because a permanent redirect rewrites the setting.
		UseMenu("oldmenu.html");
		sSim->Control("/fault",
			"{\"kind\":\"redirect\",\"path\":\"/oldmenu.html\",\"code\":" + std::to_string(code)
				+ ",\"location\":\"/bbsmenu.html\",\"count\":1}");
		BBS2chReader twoch;
		ASSERT_EQ(twoch.LoadFromInet(), B_OK);
		EXPECT_FALSE(Draw(twoch).empty());
		// Only 301 and 308 mean a permanent move. For those the setting takes the full new address
		// with its scheme; after 302 or 307 it keeps the old page.
		bool permanent = code == 301 || code == 308;
		EXPECT_EQ(std::string(fSettings->GetString(kSETTING_BBS_SOURCE, "")),
			permanent ? moved : sSim->Host() + "/oldmenu.html");
	}
}

TEST_F(BBSHandlerTest, EachReaderKeepsItsServices)
{
	const std::string host = sSim->Host();
	BBS2chReader twoch;
	BBSPinkchReader pink;
	ASSERT_EQ(twoch.LoadFromInet(), B_OK);
	ASSERT_EQ(pink.LoadFromInet(), B_OK);

	auto events = Draw(twoch);
	ASSERT_GE(events.size(), 5u);
	// Only the first five events are fixed, since the server's menu can hold a further category
	// when real data is installed.
	EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + 5),
		(std::vector<std::string>{"C:ニュース", "B:ニュー速VIP|" + host + "/news4vip/",
			"B:ニュース速報+|" + host + "/newsplus/", "C:ＰＣ等",
			"B:プログラマー|" + host + "/prog/"}));
	for (const auto& event : events)
		EXPECT_EQ(event.find("pink"), std::string::npos) << event;
	EXPECT_EQ(Draw(pink),
		(std::vector<std::string>{"C:大人の時間", "B:pink初心者|" + host + "/pinkqa/",
			"B:ぴんく難民|" + host + "/pinknanmin/"}));
}

// What one service shows of a menu: categories, boards, first and last board.
struct ServiceSlice {
	size_t categories = 0;
	size_t boards = 0;
	std::string first;
	std::string last;

	bool operator==(const ServiceSlice&) const = default;
};

// Lets the test library print both slices in words when a comparison fails.
std::ostream& operator<<(std::ostream& out, const ServiceSlice& slice)
{
	return out << slice.categories << " categories, " << slice.boards << " boards, " << slice.first
			   << " .. " << slice.last;
}

// Reduces a menu to its counts and its two end boards, enough to notice a range that starts or
// stops in the wrong place even with hundreds of boards.
class SliceSink : public BoardMenuSink {
public:
	bool CategoryStarted(const char*) override
	{
		fSlice.categories++;
		return true;
	}
	bool BoardFound(std::string_view name, std::string_view uri) override
	{
		std::string board = std::string(name) + "|" + std::string(uri);
		// The old count is compared, so only the first board sets first, while last is overwritten
		// each time.
		if (fSlice.boards++ == 0)
			fSlice.first = board;
		fSlice.last = board;
		return true;
	}
	ServiceSlice fSlice;
};

struct MenuServices {
	std::string label;
	std::string text; // UTF-8
	ServiceSlice twoch;
	ServiceSlice pink;
	ServiceSlice machi;
};

// Runs the three ranges over the same text, each with a new sink, so a board claimed by the wrong
// service shows up in that service's counts.
void ExpectServices(const MenuServices& menu)
{
	const std::pair<const ServiceRange*, const ServiceSlice*> services[] = {
		{&BBS2chReader::Range(), &menu.twoch},
		{&BBSPinkchReader::Range(), &menu.pink},
		{&BBSMachibbsReader::Range(), &menu.machi},
	};
	for (const auto& [range, expected] : services) {
		SliceSink sink;
		range->Parse(menu.text.data(), menu.text.size(), sink);
		EXPECT_EQ(sink.fSlice, *expected) << menu.label;
	}
}

// Later menus name the PINK category "おとなの時間" or "BBSPINK", and put
// "チャット" before it: the 2ch service keeps "チャット" then.
TEST(ServiceRangeTest, PinkCategoryUnderEveryName)
{
	// Of the six links five are expected: two for 2ch, two for PINK and one for Machi. The one
	// under "他のサイト" belongs to no service.
	const std::string later =
		"<BR><BR><B>ニュース</B><BR><A HREF=http://a.example/news/>速報</A><br>\n"
		"<BR><BR><B>チャット</B><BR><A HREF=http://irc.example/>IRC</A><br>\n"
		"<BR><BR><B>BBSPINK</B><BR>18歳以上！<BR>\n"
		"<A HREF=http://p.example/pink/>ピンク</A><br><A HREF=http://p.example/qa/>質問</A><br>\n"
		"<BR><BR><B>まちＢＢＳ</B><BR><A HREF=http://m.example/tokyo/>東京</A><br>\n"
		"<BR><BR><B>他のサイト</B><BR><A HREF=http://other.example/>よそ</A><br>\n";
	std::string otona = later;
	// strlen gives the bytes to replace, 7; the new name may be longer. Only the category's name
	// differs between the two menus, so the expected slices are the same.
	otona.replace(otona.find("BBSPINK"), strlen("BBSPINK"), "おとなの時間");
	const MenuServices menus[] = {
		{"BBSPINK", later, {2, 2, "速報|a.example/news/", "IRC|irc.example/"},
			{1, 2, "ピンク|p.example/pink/", "質問|p.example/qa/"},
			{1, 1, "東京|m.example/tokyo/", "東京|m.example/tokyo/"}},
		{"おとなの時間", otona, {2, 2, "速報|a.example/news/", "IRC|irc.example/"},
			{1, 2, "ピンク|p.example/pink/", "質問|p.example/qa/"},
			{1, 1, "東京|m.example/tokyo/", "東京|m.example/tokyo/"}},
	};
	for (const auto& menu : menus)
		ExpectServices(menu);
}

TEST(ServiceRangeTest, RealMenus)
{
	std::string shiwano;
	std::string sc;
	// Both documents are needed; if either is missing the test is skipped, not failed.
	if (!ReadFixture("bbsmenu/shiwano-2ch_bbsmenu.html", &shiwano)
		|| !ReadFixture("bbsmenu/simple2ch-vcr_2ch.sc_bbsmenu.html", &sc)) {
		GTEST_SKIP() << "no real documents at " << ZZ_FIXTURES;
	}
	const ServiceSlice machi{1, 16, "TOPページ|www.machi.to/", "沖縄|okinawa.machi.to/okinawa/"};
	// The 2ch.sc menu has no "他のサイト": Machi runs on into "ツール類",
	// the last category, whose boards follow no header and are dropped.
	ServiceSlice machiSc = machi;
	machiSc.categories = 2;
	const MenuServices menus[] = {
		{"2ch.net menu", ShiftJisToUtf8(shiwano),
			{43, 822, "地震headline|headline.2ch.net/bbynamazu/",
				"発言統計|xagebsse.hypermart.net/"},
			{1, 69, "TOPページ|www.bbspink.com/", "English|kilauea.bbspink.com/bbbb/"}, machi},
		{"2ch.sc menu", ShiftJisToUtf8(sc),
			{43, 831, "運営事務所|sweet.2ch.sc/patisserie/", "削除依頼|macaron.2ch.sc/saku/"},
			{1, 2, "xpic|xpic.sc/", "ラウンジ&#9829|xpic.sc/b"}, machiSc},
	};
	for (const auto& menu : menus)
		ExpectServices(menu);
}

TEST_F(BBSHandlerTest, DemoMenuServices)
{
	const std::string host = sSim->Host();
	// With this folder present the server's menu has one more category and board for 2ch, so {2,
	// 4} becomes {3, 5} and only the last board changes.
	const bool real = fs::exists(sSim->World() + "/real/dat");
	MenuServices demo{"demo menu", ShiftJisToUtf8(sSim->Get("/bbsmenu.html")),
		{2, 4, "ニュー速VIP|" + host + "/news4vip/", "空き地|" + host + "/emptyb/"},
		{1, 2, "pink初心者|" + host + "/pinkqa/", "ぴんく難民|" + host + "/pinknanmin/"},
		{1, 3, "東京|" + host + "/tokyo/", "近畿|" + host + "/kinki/"}};
	if (real)
		demo.twoch = {3, 5, demo.twoch.first, "実データ|" + host + "/real/"};
	ExpectServices(demo);
}

TEST_F(BBSHandlerTest, FailedFetchKeepsTheMenu)
{
	BBS2chReader twoch;
	ASSERT_EQ(twoch.LoadFromInet(), B_OK);
	// Taken from a good fetch, so each failure below can be shown to leave the loaded page
	// untouched, including the one where the answer breaks off midway.
	const std::string before = Text(twoch);

	struct Case {
		const char* what;
		std::string fault;
	};
	const Case cases[] = {
		{"404", "{\"kind\":\"status\",\"code\":404,\"count\":1}"},
		{"closed without answer", "{\"kind\":\"refuse\",\"count\":1}"},
		{"cut gzip", "{\"kind\":\"truncate_gzip\",\"count\":1}"},
	};
	for (const auto& [what, fault] : cases) {
		sSim->Control("/fault", fault);
		EXPECT_EQ(twoch.LoadFromInet(), B_ERROR) << what;
		EXPECT_EQ(Text(twoch), before) << what;
		// Clears the fault before the next case, so that each failure has a single cause.
		sSim->ClearFaults();
	}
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
							 "<A HREF=http://"
		+ sSim->Host()
		+ "/../../x/>host and dots</A><br>\n"
		  "<A HREF=http://h//empty/>empty part</A><br>\n"
		  "<A HREF=http://h\\x/>backslash</A><br>\n"
		  "<BR><BR><B>END</B>\n";
	// Written into the folder the server serves from, so the page arrives by the usual fetch.
	WriteWholeFile(sSim->World() + "/hostile.html", page);
	UseMenu("hostile.html");

	BBS2chReader twoch;
	ASSERT_EQ(twoch.LoadFromInet(), B_OK);
	RecordingSink sink;
	twoch.DrawBoardList(sink);
	// All five links must be listed; otherwise the loop below would pass over fewer addresses than
	// the page has.
	ASSERT_EQ(sink.fUris.size(), 5u);
	for (const auto& uri : sink.fUris) {
		SubjectLoader loader(uri.c_str());
		// The address is turned down as soon as the loader is built, and the fetch is then tried
		// anyway to show that it is refused too.
		EXPECT_EQ(loader.InitCheck(), B_BAD_VALUE) << uri;
		BFile file;
		EXPECT_EQ(loader.LoadSubectFromINet(&file).outcome, SubjectOutcome::kRefused) << uri;
	}
	// Looks at the disk itself, since a return value alone would not show a folder that was
	// created on the way.
	EXPECT_TRUE(fHome.FilesOutsideSettings().empty());
	EXPECT_FALSE(fs::exists(fHome.Root() + "/escape"));
	EXPECT_FALSE(fs::exists(fHome.SettingsFolder() + "escape"));
}

} // namespace
