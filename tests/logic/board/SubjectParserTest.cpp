/*
 * Checks how SubjectParser splits the text of a board's index into rows of position, file name,
 * title and count. ParseAll collects what Next yields into Row objects that own their strings, so
 * that expected and actual rows compare as plain vectors. The input grows from hand-made lines
 * through an overlong name and cut-off texts to stored real indexes, which are skipped when the
 * fixtures are absent.
 */
#include "SubjectParser.h"

#include "BoardTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The defaulted comparison covers all four fields, so one EXPECT_EQ on two vectors checks count,
// order and content of the rows.
struct Row {
	int32 position;
	std::string datName;
	std::string title;
	int32 count;
	bool operator==(const Row&) const = default;
};

// Lets gtest print rows when a check fails. The title is quoted because a trailing space, as in
// "TITLE ", is part of the expected value.
std::ostream& operator<<(std::ostream& out, const Row& row)
{
	return out << "{" << row.position << ", " << row.datName << ", \"" << row.title << "\", "
			   << row.count << "}";
}

// The same SubjectLine is filled again by each Next, and its fields point into the text, so both
// strings are copied before the next call.
std::vector<Row> ParseAll(const std::string& text)
{
	std::vector<Row> rows;
	SubjectParser parser(text.data(), text.size());
	SubjectLine line;
	while (parser.Next(line))
		rows.push_back(
			{line.position, std::string(line.datName), std::string(line.title), line.count});
	return rows;
}

// A name runs up to and including its first t or i, which fits both ".dat" and ".cgi". The
// separator after it is dropped, and the title goes up to the "(" of the count, so a space before
// that "(" stays in the title.
TEST(SubjectParserTest, Lines)
{
	struct Case {
		const char* what;
		std::string text;
		std::vector<Row> expected;
	};
	const Case cases[] = {
		{"2ch line", "1234567890.dat<>TITLE (12)\n", {{1, "1234567890.dat", "TITLE ", 12}}},
		{"Machi line", "1234567890.cgi,TITLE(5)\n", {{1, "1234567890.cgi", "TITLE", 5}}},
		{"the last parenthesis holds the count", "1.dat<>A (B) (7)\n", {{1, "1.dat", "A (B) ", 7}}},
		{"a count that is not a number", "1.dat<>A (abc)\n", {{1, "1.dat", "A ", 0}}},
		{"the name ends at its first t or i", "test.dat<>X (1)\n", {{1, "t", "st.dat<>X ", 1}}},
		{"empty index", "", {}},
		{"positions count lines", "1.dat<>A (1)\n2.dat<>B (2)\n3.dat<>C (3)\n",
			{{1, "1.dat", "A ", 1}, {2, "2.dat", "B ", 2}, {3, "3.dat", "C ", 3}}},
		{"a last line without its line feed", "1.dat<>A (1)\n2.dat<>B (2)",
			{{1, "1.dat", "A ", 1}, {2, "2.dat", "B ", 2}}},
		{"a line without t or i is skipped but counted", "\n999<>none (1)\n3.dat<>C (3)\n",
			{{3, "3.dat", "C ", 3}}},
		{"a line without a count", "1.dat<>no count\n", {{1, "1.dat", "no count", 0}}},
		{"a ')' without its '('", "1.dat<>odd)\n", {{1, "1.dat", "odd)", 0}}},
		// The name search and the separator stop at the line's end instead
		// of eating the next line.
		{"a name without separator", "12.dat\n3.dat<>C (3)\n",
			{{1, "12.dat", "", 0}, {2, "3.dat", "C ", 3}}},
		{"a count too large for int32", "1.dat<>A (99999999999)\n",
			{{1, "1.dat", "A ", INT32_MAX}}},
		{"CR before the line feed is dropped with the tail", "1.dat<>A (4)\r\n",
			{{1, "1.dat", "A ", 4}}},
		{"empty parentheses", "1.dat<>A ()\n", {{1, "1.dat", "A ", 0}}},
		{"the '(' before the count is the separator", "12.cgi(5)\n", {{1, "12.cgi", "5)", 0}}},
		{"long counts", "1.dat<>A (1234567)\n2.dat<>B (12345678)\n",
			{{1, "1.dat", "A ", 1234567}, {2, "2.dat", "B ", 12345678}}},
	};
	// Lines are read in blocks where the text goes on past them and byte by
	// byte near its end: each case is read both ways, the second time
	// followed by empty lines (which add no rows).
	for (const auto& [what, text, expected] : cases) {
		EXPECT_EQ(ParseAll(text), expected) << what;
		EXPECT_EQ(ParseAll(text + std::string(32, '\n')), expected) << what << ", text going on";
	}
}

// The 304-character name yields no row, yet its line still counts: the row after it has position
// 2.
TEST(SubjectParserTest, OverlongDatNameIsSkipped)
{
	std::string text = std::string(300, '1') + ".dat<>long (1)\n2.dat<>B (2)\n";
	EXPECT_EQ(ParseAll(text), (std::vector<Row>{{2, "2.dat", "B ", 2}}));
}

// Cuts the text at each possible length, so that its end falls inside names, separators, titles
// and counts in turn.
TEST(SubjectParserTest, StaysInsideEveryPrefix)
{
	const std::string text = "1.dat<>A (B) (7)\n2.cgi,T(3)\n\nabc\n4.dat<";
	for (size_t length = 0; length <= text.size(); length++) {
		// The copy is exactly as long as the prefix, so a read past the end leaves the allocation,
		// where a memory checker can notice it, instead of finding the rest of the text.
		std::vector<char> copy(text.begin(), text.begin() + long(length));
		SubjectParser parser(copy.data(), copy.size());
		SubjectLine line;
		int rows = 0;
		while (parser.Next(line)) {
			rows++;
			EXPECT_GE(line.datName.data(), copy.data());
			EXPECT_LE(line.title.data() + line.title.size(), copy.data() + copy.size());
		}
		// When Next has returned false the whole text is consumed, even where its last lines gave
		// no row.
		EXPECT_EQ(parser.Offset(), length);
		// Only three lines contain a t or i and can give a row; the empty line and "abc" cannot.
		EXPECT_LE(rows, 3);
	}
}

TEST(SubjectParserTest, RealIndexes)
{
	struct Real {
		const char* file;
		size_t rows;
		// The sum over all rows catches a miscounted line among those not compared one by one.
		int64 countSum;
		Row first;
		Row last;
	};
	const Real reals[] = {
		{"subject/shiwano-2ch_subject.txt", 714, 123990,
			{1, "1302924333.dat", "【ハム太郎】春名ヒロ子ちゃんのスレ【ロコちゃん】 ", 23},
			{714, "1210326553.dat", "【はにゃん】今週のさくらちゃんPart21【ですわ\xEF\xBD\x9E】 ",
				1001}},
		{"subject/mona_subject.txt", 2, 195,
			{1, "1317477718.dat",
				"【東京】岩手の食材をテーマにした居酒屋が復興目指して急遽オープン ", 49},
			{2, "1314784433.dat",
				"【食/デカ盛り】ドミノピザに直径約43cm「XLサイズ」登場！これで食いしん坊も大満足 ",
				146}},
	};
	for (const auto& [file, rowCount, countSum, first, last] : reals) {
		std::string raw;
		if (!ReadFixture(file, &raw))
			GTEST_SKIP() << "no real documents at " << ZZ_FIXTURES;
		// Converted first, because the expected titles are UTF-8.
		auto rows = ParseAll(ShiftJisToUtf8(raw));
		// Has to stop the test on a mismatch: front() and back() below are undefined on an empty
		// vector.
		ASSERT_EQ(rows.size(), rowCount) << file;
		int64 sum = 0;
		for (const auto& row : rows)
			sum += row.count;
		EXPECT_EQ(sum, countSum) << file;
		EXPECT_EQ(rows.front(), first);
		EXPECT_EQ(rows.back(), last);
		// Picks the longer index, the one with this title. rows[10] has position 11, so no line
		// before it was skipped.
		if (rowCount == 714) {
			// Parentheses inside the title do not confuse the count.
			EXPECT_EQ(rows[10],
				(Row{11, "1227089746.dat", "((((((((((((寒(((( ´Д｀))))杉)))))))))))) ", 50}));
		}
	}
}

} // namespace
