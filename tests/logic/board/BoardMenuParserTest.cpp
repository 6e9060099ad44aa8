/*
 * Runs ParseBoardMenu over menu pages and compares the categories and boards it reports with
 * expected lists. MenuRecordingSink turns each callback into one line of text, so a whole parse
 * becomes a vector that can be compared in order. Small pages built in the code pin down ranges,
 * odd markup and length limits. Saved real pages are converted from Shift_JIS first, and their
 * tests skip when the fixtures are absent.
 */
#include "BoardMenuParser.h"

#include "BoardTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Records what the parser reports as "C:name" and "B:name|uri" lines.
class MenuRecordingSink : public BoardMenuSink {
public:
	// A negative limit turns the stop off. With fStopAfter = 2 the answer becomes true once two
	// events are recorded, so the parser must ask again before it reports a third.
	bool StopRequested() override { return fStopAfter >= 0 && int(fEvents.size()) >= fStopAfter; }
	bool CategoryStarted(const char* name) override
	{
		// The event is recorded before the answer is given, so a refused event is still in the
		// list: with fRefuseAfter = 4 the fourth call returns false and fEvents holds four lines.
		fEvents.push_back(std::string("C:") + name);
		return fRefuseAfter < 0 || int(fEvents.size()) < fRefuseAfter;
	}
	bool BoardFound(std::string_view name, std::string_view uri) override
	{
		fEvents.push_back("B:" + std::string(name) + "|" + std::string(uri));
		return fRefuseAfter < 0 || int(fEvents.size()) < fRefuseAfter;
	}

	std::vector<std::string> fEvents;
	int fStopAfter = -1;
	int fRefuseAfter = -1;
};

std::vector<std::string> Parse(
	const std::string& text, const char* startcat = nullptr, const char* endcat = nullptr)
{
	MenuRecordingSink sink;
	ParseBoardMenu(text.data(), text.size(), startcat, endcat, sink);
	return sink.fEvents;
}

// The link before the first header and the one under the last header are absent from kAllEvents: a
// board is reported when it has a category header before it and another one after it.
const std::string kThreeServices = "<HTML><A HREF=http://top.example/>入り口</A>\n"
								   "<BR><BR><B>ニュース</B><BR>\n"
								   "<A HREF=http://a.example/news/>速報</A><br>\n"
								   "<A HREF=http://a.example/plus/ TARGET=_blank>速報+</A><br>\n"
								   "<BR><BR><B>大人の時間</B><BR>\n"
								   "<A HREF=http://p.example/pink/>ピンク</A><br>\n"
								   "<BR><BR><B>PINK雑談</B><BR>\n"
								   "<A HREF=http://p.example/zatsu/>雑談</A><br>\n"
								   "<BR><BR><B>チャット</B><BR>\n"
								   "<A HREF=http://irc.example/>IRC</A><br>\n"
								   "<BR><BR><B>まちＢＢＳ</B><BR>\n"
								   "<A HREF=http://tokyo.machi.example/tokyo/>東京</A><br>\n"
								   "<A HREF=http://kanto.machi.example/kanto/>関東</A><br>\n"
								   "<BR><BR><B>他のサイト</B><BR>\n"
								   "<A HREF=http://other.example/>よそ</A><br>\n";

const std::vector<std::string> kAllEvents = {
	"C:ニュース",
	"B:速報|a.example/news/",
	"B:速報+|a.example/plus/",
	"C:大人の時間",
	"B:ピンク|p.example/pink/",
	"C:PINK雑談",
	"B:雑談|p.example/zatsu/",
	"C:チャット",
	"B:IRC|irc.example/",
	"C:まちＢＢＳ",
	"B:東京|tokyo.machi.example/tokyo/",
	"B:関東|kanto.machi.example/kanto/",
	"C:他のサイト",
};

// The start category is included and the end category is not, so "大人の時間" to "チャット" gives both PINK
// categories with their boards but no chat header. A start name that matches no header gives no
// events, while an unknown end name leaves the range open.
TEST(BoardMenuParserTest, ServiceRangesKeepPageOrder)
{
	struct Case {
		const char* startcat;
		const char* endcat;
		std::vector<std::string> expected;
	};
	const Case cases[] = {
		{nullptr, nullptr, kAllEvents},
		{nullptr, "大人の時間",
			{"C:ニュース", "B:速報|a.example/news/", "B:速報+|a.example/plus/"}},
		{"大人の時間", "チャット",
			{"C:大人の時間", "B:ピンク|p.example/pink/", "C:PINK雑談", "B:雑談|p.example/zatsu/"}},
		{"まちＢＢＳ", "他のサイト",
			{"C:まちＢＢＳ", "B:東京|tokyo.machi.example/tokyo/",
				"B:関東|kanto.machi.example/kanto/"}},
		// Full-width letters are part of the name: ASCII does not match.
		{"まちBBS", "他のサイト", {}},
		// An end category that never occurs: up to the last header.
		{"まちＢＢＳ", "ない",
			{"C:まちＢＢＳ", "B:東京|tokyo.machi.example/tokyo/",
				"B:関東|kanto.machi.example/kanto/", "C:他のサイト"}},
	};
	for (const auto& [startcat, endcat, expected] : cases)
		EXPECT_EQ(Parse(kThreeServices, startcat, endcat), expected)
			<< (startcat ? startcat : "(none)");
}

TEST(BoardMenuParserTest, MarkupEdgeCases)
{
	struct Case {
		const char* what;
		std::string text;
		std::vector<std::string> expected;
	};
	// Closes the category under test; without a following header its boards would be dropped.
	const std::string next = "<BR><BR><B>END</B>";
	const Case cases[] = {
		{"no header at all", "<A HREF=http://a/b/>x</A><BR><B>y</B>", {}},
		{"boards after the last header are dropped", "<BR><BR><B>A</B><A HREF=http://h/a/>a</A>",
			{"C:A"}},
		{"a name is cut before the byte preceding '/'",
			"<BR><BR><B>ab/c</B><A HREF=http://h/x/>de/f</A>" + next, {"C:a", "B:d|h/x/", "C:END"}},
		{"lower-case tags are not recognised",
			"<br><br><b>A</b><BR><BR><B>B</B><a href=http://h/a/>a</a>" + next, {"C:B", "C:END"}},
		{"a quoted URL keeps the slash and the quote",
			"<BR><BR><B>A</B><A HREF=\"http://h/b/\">q</A>" + next,
			{"C:A", "B:q|/h/b/\"", "C:END"}},
		{"links before the first header are ignored",
			"<A HREF=http://h/early/>e</A><BR><BR><B>A</B><A HREF=http://h/a/>a</A>" + next,
			{"C:A", "B:a|h/a/", "C:END"}},
		{"an empty URL is no board", "<BR><BR><B>A</B><A HREF=http://>e</A>" + next,
			{"C:A", "C:END"}},
		{"an https link keeps its scheme",
			"<BR><BR><B>A</B><A HREF=https://h/a/>a</A><A HREF=http://h/b/>b</A>" + next,
			{"C:A", "B:a|https://h/a/", "B:b|h/b/", "C:END"}},
		{"an https link with nothing after the scheme is no board",
			"<BR><BR><B>A</B><A HREF=https://>e</A>" + next, {"C:A", "C:END"}},
		{"a NUL inside the URL drops the link",
			std::string("<BR><BR><B>A</B><A HREF=http://h/a\0b/>n</A>", 41) + next,
			{"C:A", "C:END"}},
	};
	for (const auto& [what, text, expected] : cases)
		EXPECT_EQ(Parse(text), expected) << what;
}

TEST(BoardMenuParserTest, LongValuesAreCutOrDropped)
{
	std::string longName = "x";
	for (int i = 0; i < 100; i++)
		longName += "あ"; // 301 bytes
	// Too long for a URL, so the link vanishes instead of being cut; a shortened address would
	// point at a different place.
	std::string longUrl(300, 'u');
	std::string text = "<BR><BR><B>" + longName + "</B>" + "<A HREF=http://" + longUrl
		+ "/>too long</A>" + "<A HREF=http://h/b/>" + longName + "</A>" + "<BR><BR><B>END</B>";
	auto events = Parse(text);
	ASSERT_EQ(events.size(), 3u);
	// The 255th byte would split a character: the cut comes before it.
	std::string cut = longName.substr(0, 253);
	// 253 is 1 + 84 * 3. The next three-byte character would end at byte 256, past the 255 that
	// fit.
	EXPECT_EQ(events[0], "C:" + cut);
	EXPECT_EQ(events[1], "B:" + cut + "|h/b/");
	EXPECT_EQ(events[2], "C:END");
}

TEST(BoardMenuParserTest, StopsAndRefusalsEndTheParse)
{
	MenuRecordingSink stopping;
	stopping.fStopAfter = 2;
	EXPECT_EQ(
		ParseBoardMenu(kThreeServices.data(), kThreeServices.size(), nullptr, nullptr, stopping),
		MenuParseEnd::kStopped);
	EXPECT_EQ(stopping.fEvents.size(), 2u);

	MenuRecordingSink refusing;
	// Unlike the stop, which the parser polls, a refusal is the return value of the callback
	// itself, and the two endings have separate MenuParseEnd values.
	refusing.fRefuseAfter = 4;
	EXPECT_EQ(
		ParseBoardMenu(kThreeServices.data(), kThreeServices.size(), nullptr, nullptr, refusing),
		MenuParseEnd::kSinkRefused);
	EXPECT_EQ(refusing.fEvents.size(), 4u);

	MenuRecordingSink plain;
	EXPECT_EQ(
		ParseBoardMenu(kThreeServices.data(), kThreeServices.size(), nullptr, "チャット", plain),
		MenuParseEnd::kEndCategory);
	EXPECT_EQ(ParseBoardMenu(kThreeServices.data(), kThreeServices.size(), nullptr, nullptr, plain),
		MenuParseEnd::kEndOfText);
}

// Every prefix of a menu ends inside a header, a name or a link somewhere:
// the parser must stop at the end of the bytes (checked under ASan, since
// each prefix is an exact-size heap copy).
TEST(BoardMenuParserTest, StaysInsideEveryPrefix)
{
	for (size_t length = 0; length <= kThreeServices.size(); length++) {
		std::vector<char> copy(kThreeServices.begin(), kThreeServices.begin() + long(length));
		MenuRecordingSink sink;
		ParseBoardMenu(copy.data(), copy.size(), nullptr, nullptr, sink);
		auto& events = sink.fEvents;
		// A prefix may end inside a category name; everything before the
		// last event is what the whole text gives.
		ASSERT_LE(events.size(), kAllEvents.size()) << length;
		// A header cut short can report part of its name, so the last event is not compared. The
		// three-iterator std::equal reads as many elements from kAllEvents as events holds, which
		// the assertion above keeps in bounds.
		if (!events.empty())
			events.pop_back();
		EXPECT_TRUE(std::equal(events.begin(), events.end(), kAllEvents.begin())) << length;
	}
}

TEST(BoardMenuParserTest, GetGroupNameAndGetBoardInfo)
{
	char name[kMenuTextSize];
	char url[kMenuTextSize];
	const char group[] = "地震</B><BR>";
	// The result is the number of bytes the name takes, 6 for two three-byte characters, and does
	// not count the closing tag.
	EXPECT_EQ(getGroupName(group, strlen(group), name), strlen("地震"));
	EXPECT_STREQ(name, "地震");

	const char link[] = "h.example/b/ TARGET=_blank>板の名前</A><br>";
	// The returned offset is where the name ends, just before "</A>". The URL ends at the blank,
	// which keeps TARGET out of it.
	EXPECT_EQ(getBoardInfo(link, strlen(link), name, url), strlen(link) - strlen("</A><br>"));
	EXPECT_STREQ(url, "h.example/b/");
	EXPECT_STREQ(name, "板の名前");

	// A link that runs to the end without its '>' ends there.
	const char cut[] = "h.example/b/";
	EXPECT_EQ(getBoardInfo(cut, strlen(cut), name, url), strlen(cut));
	EXPECT_STREQ(url, "h.example/b/");
	EXPECT_STREQ(name, "");
}

// Expected figures for one saved page. The 2ch fields describe the events from the first header up
// to the end category or, when that is missing, the last header; categoriesMachi counts the
// headers in the まちＢＢＳ range.
struct RealMenu {
	const char* file;
	size_t categories2ch;
	size_t boards2ch;
	const char* first2ch;
	const char* last2ch;
	size_t categoriesMachi;
};

TEST(BoardMenuParserTest, RealMenus)
{
	const RealMenu menus[] = {
		{"bbsmenu/shiwano-2ch_bbsmenu.html", 46, 907, "地震", "他のサイト", 1},
		{"bbsmenu/simple2ch-vcr_2ch.sc_bbsmenu.html", 46, 849, "ベータテスト", "ツール類", 2},
	};
	for (const auto& [file, categories2ch, boards2ch, first2ch, last2ch, categoriesMachi] : menus) {
		std::string raw;
		// GTEST_SKIP returns from the test, so one missing page also skips the pages after it.
		if (!ReadFixture(file, &raw))
			GTEST_SKIP() << "no real documents at " << ZZ_FIXTURES;
		std::string text = ShiftJisToUtf8(raw);

		auto all = Parse(text, nullptr, "大人の時間");
		std::vector<std::string> categories;
		size_t boards = 0;
		for (const auto& event : all) {
			if (event.starts_with("C:"))
				categories.push_back(event.substr(2));
			else
				boards++;
		}
		EXPECT_EQ(categories.size(), categories2ch) << file;
		EXPECT_EQ(boards, boards2ch) << file;
		ASSERT_FALSE(categories.empty());
		EXPECT_EQ(categories.front(), first2ch);
		EXPECT_EQ(categories.back(), last2ch);

		// Neither page names a category "大人の時間": the PINK range is empty.
		EXPECT_TRUE(Parse(text, "大人の時間", "チャット").empty()) << file;

		auto machi = Parse(text, "まちＢＢＳ", "他のサイト");
		// Either page has 16 boards in this range, so the first gives 1 + 16 = 17 events. The
		// assertion guards the fixed indexes below.
		ASSERT_EQ(machi.size(), categoriesMachi + 16) << file;
		EXPECT_EQ(machi[0], "C:まちＢＢＳ");
		EXPECT_EQ(machi[1], "B:TOPページ|www.machi.to/");
		EXPECT_EQ(machi[2], "B:会議室|www.machi.to/tawara/");
		EXPECT_EQ(machi[3], "B:北海道|hokkaido.machi.to/hokkaidou/");
		EXPECT_EQ(machi[16], "B:沖縄|okinawa.machi.to/okinawa/");
	}
}

// Today's menus link every board over https: the same boards come out,
// each with its scheme.
TEST(BoardMenuParserTest, RealMenusWithHttpsLinksGiveTheSameBoards)
{
	for (const char* file :
		{"bbsmenu/shiwano-2ch_bbsmenu.html", "bbsmenu/simple2ch-vcr_2ch.sc_bbsmenu.html"}) {
		SCOPED_TRACE(file);
		std::string raw;
		if (!ReadFixture(file, &raw))
			GTEST_SKIP() << "no real documents at " << ZZ_FIXTURES;
		std::string text = ShiftJisToUtf8(raw);
		std::string secure;
		const std::string from = "<A HREF=http://";
		// Position just after the last replaced prefix. Text between matches is copied as it is,
		// and the tail is added once the loop ends.
		size_t at = 0;
		for (size_t next; (next = text.find(from, at)) != std::string::npos;
			 at = next + from.size())
			secure += text.substr(at, next - at) + "<A HREF=https://";
		secure += text.substr(at);
		// Guards against a page with nothing to replace, where the comparison would prove nothing.
		ASSERT_NE(secure, text);

		// Links of another kind (mailto:) are left as they were.
		size_t otherLinks = 0;
		for (size_t next = 0; (next = text.find("<A HREF=", next)) != std::string::npos; next++)
			otherLinks += text.compare(next, from.size(), from) != 0;

		auto plain = Parse(text);
		auto rewritten = Parse(secure);
		ASSERT_EQ(rewritten.size(), plain.size());
		ASSERT_GT(plain.size(), 800u);
		size_t unchanged = 0;
		for (size_t i = 0; i < plain.size(); i++) {
			size_t bar = plain[i].find('|');
			if (plain[i].starts_with("C:") || rewritten[i] == plain[i]) {
				EXPECT_EQ(rewritten[i], plain[i]);
				unchanged += bar != std::string::npos;
				continue;
			}
			EXPECT_EQ(
				rewritten[i], plain[i].substr(0, bar + 1) + "https://" + plain[i].substr(bar + 1));
		}
		// An upper bound rather than an exact count, because such a link may also lie outside the
		// categories and give no event.
		EXPECT_LE(unchanged, otherLinks);
	}
}

TEST(BoardMenuParserTest, RealMenuFirstCategoryInPageOrder)
{
	std::string raw;
	if (!ReadFixture("bbsmenu/shiwano-2ch_bbsmenu.html", &raw))
		GTEST_SKIP() << "no real documents at " << ZZ_FIXTURES;
	auto events = Parse(ShiftJisToUtf8(raw), nullptr, "大人の時間");
	const std::vector<std::string> expected = {
		"C:地震",
		"B:地震headline|headline.2ch.net/bbynamazu/",
		"B:地震速報|anago.2ch.net/namazuplus/",
		"B:臨時地震|hayabusa.2ch.net/eq/",
		"B:臨時地震+|hayabusa2.2ch.net/eqplus/",
		"B:緊急自然災害|uni.2ch.net/lifeline/",
		"C:おすすめ",
	};
	ASSERT_GE(events.size(), expected.size());
	EXPECT_EQ(
		std::vector<std::string>(events.begin(), events.begin() + long(expected.size())), expected);
}

} // namespace
