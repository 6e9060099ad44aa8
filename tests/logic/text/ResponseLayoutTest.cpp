/*
 * Checks how ResponseLayout turns one line of a dat into styled pieces of text and clickable
 * ranges. InsertThread takes an index into a MonaList, while the static AppendResponse takes a
 * number and fields already split. Both write to a RecordingSink, whose pieces and ranges the
 * tests compare as strings.
 */
#include "ResponseLayout.h"

#include "RecordingSink.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

const std::string kDat = "Name<>sage<>2009/01/13 ID:abc<> body <a "
						 "href=\"../test/read.cgi/x/1/1\">&gt;&gt;1</a> <>title\n"
						 "Anon<><>date2<>see http://a.b/<>\n"
						 "broken\n"
						 "a<>b\n";

class ResponseLayoutTest : public testing::Test {
protected:
	// Runs before each test of the fixture; a failed assertion here keeps the test body from
	// running on an empty dat.
	void SetUp() override { ASSERT_EQ(fDat.SetUTF8(kDat.data(), kDat.size()), B_OK); }

	MonaList fDat;
};

TEST_F(ResponseLayoutTest, LaysOutTheEightPiecesInOrder)
{
	const struct {
		int32 index;
		const char* pieces;
		const char* actions;
	} cases[] = {
		{0,
			"BOLD'1' PLAIN' : ' SAGE'Name' PLAIN' : ' -'2009/01/13 ID:abc' -'\\n' "
			"PLAIN' body ' PLAIN'>' PLAIN'>' LINK'1' PLAIN' ' -'\\n\\n'",
			"4+4:sage 37+1:../test/read.cgi/x/1/1"},
		// No mail: green name, no range.
		{1,
			"BOLD'2' PLAIN' : ' AGE'Anon' PLAIN' : ' -'date2' -'\\n' "
			"PLAIN'see ' LINK'http://a.b/' -'\\n\\n'",
			"21+11:http://a.b/"},
		// Two fields: date and body count as empty.
		{3, "BOLD'4' PLAIN' : ' SAGE'a' PLAIN' : ' -'\\n' -'\\n\\n'", "4+1:b"},
	};
	// Range offsets count bytes of the drawn text. "1" and " : " take 4, so the name's range is
	// 4+4. Adding " : " (3), the date (17), the line feed (1), " body " (6) and ">>" (2) puts the
	// anchor's "1" at 37. Any mail that is not empty gives the SAGE style, as "b" does in the last
	// case, and empty dates and bodies record no piece.
	ResponseLayout layout(fDat);
	for (const auto& c : cases) {
		SCOPED_TRACE(c.index);
		RecordingSink sink;
		EXPECT_TRUE(layout.InsertThread(c.index, sink));
		EXPECT_EQ(sink.DescribePieces(), c.pieces);
		EXPECT_EQ(sink.DescribeActions(), c.actions);
	}
}

TEST_F(ResponseLayoutTest, SkipsLinesWithoutFieldsAndUnknownIndexes)
{
	ResponseLayout layout(fDat);
	RecordingSink sink;
	EXPECT_FALSE(layout.InsertThread(2, sink));
	EXPECT_FALSE(layout.InsertThread(4, sink));
	EXPECT_FALSE(layout.InsertThread(-1, sink));
	// A refused line must leave the sink untouched, with not even its number written.
	EXPECT_TRUE(sink.pieces.empty());
	EXPECT_EQ(sink.actions.CountItems(), 0);
}

TEST_F(ResponseLayoutTest, RangesOfLaterResponsesFollowTheText)
{
	ResponseLayout layout(fDat);
	RecordingSink sink;
	ASSERT_TRUE(layout.InsertThread(0, sink));
	const int32 second = sink.TextLength();
	ASSERT_TRUE(layout.InsertThread(1, sink));
	ASSERT_EQ(sink.actions.CountItems(), 3);
	// The first response adds two ranges, so entry 2 is the second one's link. Its text is 41
	// bytes long, which moves the link from 21 to 62.
	EXPECT_EQ(sink.actions.ItemAt(2)->offset, second + 21);
	EXPECT_EQ(sink.text.substr(size_t(second), 4), "2 : ");
}

TEST(ResponseLayout, WritesTheNumberInDecimal)
{
	const char* fields[] = {"n", ""};
	RecordingSink sink;
	// The number is drawn as given, whereas InsertThread draws index 0 as 1. Two fields are the
	// minimum; the call with one is refused below.
	ASSERT_TRUE(ResponseLayout::AppendResponse(sink, 1000, 2, fields));
	ASSERT_FALSE(sink.pieces.empty());
	EXPECT_EQ(sink.pieces[0].text, "1000");
	EXPECT_EQ(sink.pieces[0].style, MStyle::BOLD());
	EXPECT_FALSE(ResponseLayout::AppendResponse(sink, 1, 1, fields));
}

TEST(ResponseLayout, NameMailAndDateAreDrawnDecoded)
{
	// The mail range's name is decoded too, and the range covers the drawn
	// (decoded) name.
	const char* fields[] = {
		"A&amp;B &lt;x&gt;", "&quot;sage&quot;", "2026/12/21 ID:a&amp;b", "c&amp;d"};
	// The encoded name has 17 bytes but is drawn as 7, hence the range 4+7. The name stays one
	// piece, while a decoded character in the body becomes a piece of its own.
	RecordingSink sink;
	ASSERT_TRUE(ResponseLayout::AppendResponse(sink, 7, 4, fields));
	EXPECT_EQ(sink.DescribePieces(),
		"BOLD'7' PLAIN' : ' SAGE'A&B <x>' PLAIN' : ' "
		"-'2026/12/21 ID:a&b' -'\\n' PLAIN'c' PLAIN'&' PLAIN'd' -'\\n\\n'");
	EXPECT_EQ(sink.DescribeActions(), "4+7:\"sage\"");
}

TEST(ResponseLayout, CallersWithTheirOwnLayoutShareOneDat)
{
	// The loader and the pop-up builder split the same dat at once.
	std::string dat;
	for (int k = 0; k < 300; k++)
		dat += "name" + std::to_string(k) + "<>sage<>date<>&gt;&gt;" + std::to_string(k)
			+ " http://h/" + std::to_string(k) + " <br> >" + std::to_string(k) + "<>\n";
	MonaList list;
	ASSERT_EQ(list.SetUTF8(dat.data(), dat.size()), B_OK);

	// Each run builds its own layout and writes to its own sink, so the list is the only one of
	// these objects both threads use.
	auto render = [&list](RecordingSink& sink) {
		ResponseLayout layout(list);
		for (int32 k = 0; k < list.CountItems(); k++)
			layout.InsertThread(k, sink);
	};
	// Rendered before the threads start, as the reference for both.
	RecordingSink expected;
	render(expected);
	RecordingSink a, b;
	std::thread first([&] { render(a); });
	std::thread second([&] { render(b); });
	// Both threads must have ended before their sinks are read, and before the list they refer to
	// goes out of scope.
	first.join();
	second.join();
	EXPECT_EQ(a.text, expected.text);
	EXPECT_EQ(b.text, expected.text);
	EXPECT_EQ(a.DescribeActions(), expected.DescribeActions());
	EXPECT_EQ(b.DescribeActions(), expected.DescribeActions());
}

} // namespace
