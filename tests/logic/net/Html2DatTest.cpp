// The Machi BBS page converter on hand-made pages, window edges, hostile
// input and a real page of the same layout.

#include "NetTestSupport.h"
#include "html2dat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string kLabel = "\x93\x8a\x8d\x65\x93\xfa\x81\x46\x20"; // 投稿日： and a space
const std::string kColon = "\x81\x46"; // ：
const std::string kEnd = "\n<table><tr><td></td></tr></table>\n";

// One entry as the Machi read script writes it, without its line feed.
std::string Entry(int number, const std::string& name, const std::string& date,
	const std::string& body, const std::string& mail = "")
{
	std::string who = "<b> " + name + " </b>";
	who = mail.empty() ? "<font color=\"#008800\">" + who + "</font>"
					   : "<a href=\"mailto:" + mail + "\">" + who + "</a>";
	return "<dt>" + std::to_string(number) + " " + kColon + who + " " + kLabel + date + "<br><dd>"
		+ body;
}

std::string Page(const std::vector<std::string>& entries, const std::string& end = kEnd)
{
	std::string page = "<html><head><title>t</title></head>\n<body><b>t</b>\n<dl>\n";
	for (const std::string& entry : entries)
		page += entry + "\n";
	page.pop_back(); // the end tag follows the last entry's line feed
	return page + end;
}

// Converts in overwrite mode and checks that both sides agree.
std::string Convert(const std::string& page)
{
	BMallocIO in;
	in.Write(page.data(), page.size());
	html2dat result(&in, true);
	EXPECT_EQ(Contents(result), Contents(in));
	EXPECT_EQ(in.Position(), 0);
	EXPECT_EQ(result.Position(), 0);
	return Contents(result);
}

TEST(Html2Dat, ConvertsEntriesIntoDatLines)
{
	const std::string kDate = "2006/06/11("
							  "\x93\xfa"
							  ") 12:00:00 ID:abc";
	struct Case {
		const char* what;
		std::string page;
		std::string dat;
	} cases[] = {
		{"two entries, numbers ignored",
			Page({Entry(7, "one", kDate, "first"), Entry(3, "two", kDate, "second", "sage")}),
			"one<><>" + kDate + "<>first<>\ntwo<>sage<>" + kDate + "<>second<>\n"},
		{"a body over several lines", Page({Entry(1, "n", "d", "line one\nline two\n<br>three")}),
			"n<><>d<>line one line two <br>three<>\n"},
		{"a name in a font element",
			Page({"<dt>1 " + kColon + "<b> <font color=#FF0000>\x96\xbc</font> </b> " + kLabel
				+ "d<br><dd>b"}),
			"\x96\xbc<><>d<>b<>\n"},
		{"link tags removed, link text and line breaks kept",
			Page({Entry(1, "n", "d",
				"see <a href=\"http://x.example/\" target=\"_blank\">http://x.example/</a> "
				"and <A HREF=read.pl?N=2>&gt;&gt;2</A><br>end")}),
			"n<><>d<>see http://x.example/ and &gt;&gt;2<br>end<>\n"},
		{"a mail link without its closing quote",
			Page({"<dt>1 <a href=\"mailto:sage><b> n </b></a> " + kLabel + "d<br><dd>b"}),
			"n<><>d<>b<>\n"},
		{"a link without its end", Page({Entry(1, "n", "d", "text <a href=nowhere")}),
			"n<><>d<>text <a href=nowhere<>\n"},
		{"no name, no date label: the body is still found",
			Page({"<dt>1 anonymous 2006/06/11<br><dd>just a body"}), "<><><>just a body<>\n"},
		{"no <dd>: an empty body",
			Page({"<dt>1 <font><b> n </b></font> " + kLabel + "d<br>no body here"}),
			"n<><>d<><>\n"},
		{"no <dt> at all", "<html><body>\n<p>gone</p>\n<table></table></body></html>\n", ""},
		{"an empty page", "", ""},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		EXPECT_EQ(Convert(c.page), c.dat);
	}
}

TEST(Html2Dat, UnendedEntryKeepsTheLinesBeforeItAndNoPageHtml)
{
	// The last entry is followed by no "<d" or "<t" line: it has no end.
	std::string page =
		Page({Entry(1, "a", "d", "one"), Entry(2, "b", "d", "two"), Entry(3, "c", "d", "three")},
			"\n</dl>\n</body></html>\n");
	EXPECT_EQ(Convert(page), "a<><>d<>one<>\nb<><>d<>two<>\n");
}

TEST(Html2Dat, EntriesLongerThanTheWindowConvertWhole)
{
	// Around the first window's edge, a 20 KB response, and one long enough
	// to grow the window more than once; a multi-line body whose line feeds
	// fall on the edges too.
	for (size_t length : {8180u, 8189u, 8190u, 8191u, 8192u, 9000u, 20u * 1024, 70000u}) {
		SCOPED_TRACE(length);
		std::string first = Entry(1, "n", "d", "");
		const size_t bodyLength = length - 1 - first.size();
		std::string body;
		for (size_t i = 0; i < bodyLength; i++)
			body += i % 97 == 96 ? '\n' : char('a' + i % 26);
		std::string spaced = body;
		for (char& c : spaced)
			c = c == '\n' ? ' ' : c;
		std::string dat = Convert(Page({first + body, Entry(2, "m", "d", "after"),
			Entry(3, "o", "d", std::string(length, 'y'))}));
		EXPECT_EQ(dat,
			"n<><>d<>" + spaced + "<>\nm<><>d<>after<>\no<><>d<>" + std::string(length, 'y')
				+ "<>\n");
	}
}

TEST(Html2Dat, EntryStartCutByTheWindowEdgeIsKept)
{
	// A page head that puts the first "<dt>" across the 8192-byte mark.
	for (size_t head = 8180; head <= 8196; head++) {
		SCOPED_TRACE(head);
		std::string page = std::string(head, ' ') + "\n" + Entry(1, "a", "d", "one") + "\n"
			+ Entry(2, "b", "d", "two") + kEnd;
		EXPECT_EQ(Convert(page), "a<><>d<>one<>\nb<><>d<>two<>\n");
	}
}

TEST(Html2Dat, HostileBytesGiveOnlyDatLines)
{
	const char kNuls[] = "<dt>\0<b>\0 </b>\0<dd>\0\n<dt>";
	const std::string pages[] = {
		"<dt>",
		"<dt>\n<d",
		"<dt>\n<dt>\n<dt>\n<t",
		std::string(kNuls, sizeof(kNuls) - 1),
		"<dt>mailto:\n<dt><b>\n<dt> " + kLabel + "\n<dt><dd>\n<table>",
		"<dt><b><" + std::string(9000, 'x'),
		"<dt>" + std::string(20000, '\n') + "<dt>",
	};
	for (const std::string& page : pages) {
		std::string dat = Convert(page);
		EXPECT_TRUE(dat.empty() || dat.back() == '\n');
		EXPECT_EQ(dat.find("<dt>"), std::string::npos);
		for (size_t start = 0, end; (end = dat.find('\n', start)) != std::string::npos;
			 start = end + 1)
			EXPECT_EQ(dat.compare(end - 2, 2, "<>"), 0);
	}
}

TEST(Html2Dat, MachiDatAppendsOneLinePerCall)
{
	html2dat result(nullptr, false);
	std::string entry = Entry(1, "n", "d", "body\n<br>more") + "\n";
	std::string copy = entry;
	result.machi_dat(copy.data(), int32(copy.size()));
	result.machi_dat(copy.data(), int32(copy.size()));
	EXPECT_EQ(Contents(result), "n<><>d<>body <br>more<>\nn<><>d<>body <br>more<>\n");
	EXPECT_EQ(copy, entry);
}

TEST(Html2Dat, RealPageOfTheSameLayout)
{
	// A read.cgi page of a 2ch-style board: "<dt>…<dd>" entries, but no
	// Machi name closing and no 投稿日 label.
	std::string page;
	if (!ReadFixture("readcgi/simple2ch-vcr_2ch.sc_read.cgi_news4vip_9990000001.html", &page))
		GTEST_SKIP() << "real documents not present";
	std::string dat = Convert(page);
	EXPECT_EQ(dat.find("<html"), std::string::npos);
	EXPECT_EQ(dat.find("<title"), std::string::npos);
	EXPECT_EQ(dat.find("<dt>"), std::string::npos);
	EXPECT_EQ(dat.find("<a href"), std::string::npos);

	// Every body begins where its entry's <dd> ends.
	std::vector<std::string> lines;
	for (size_t start = 0, end; (end = dat.find('\n', start)) != std::string::npos; start = end + 1)
		lines.push_back(dat.substr(start, end - start));
	ASSERT_GE(lines.size(), 5u);
	size_t at = 0;
	for (size_t i = 0; i < 5; i++) {
		at = page.find("<dd>", at) + 4;
		std::string begin = page.substr(at, 16);
		SCOPED_TRACE(i + 1);
		EXPECT_EQ(lines[i].rfind("<><><>", 0), 0u);
		EXPECT_EQ(lines[i].compare(6, begin.size(), begin), 0);
	}
}

} // namespace
