/*
 * Checks how MonaList divides a dat into indexed lines and each line into zero-terminated fields,
 * written to a buffer the caller supplies. The splitting tests load a dat with SetUTF8 and go
 * through Split, which calls OffsetAt, checks that the pointers stay inside the buffer and returns
 * copies of the fields; SplitLine does this for a single line. The extension test loads files with
 * SetTo and Extend instead, and compares a list read in two steps with one read whole.
 */
#include "MonaList.h"

#include <DataIO.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Split(const MonaList& list, int32 index, std::span<char> scratch)
{
	int32 argc = -1;
	// The extra slot holds the null pointer that ends the array even when all fields are present;
	// it is checked at argv[argc] below.
	const char* argv[MonaList::kMaxFields + 1];
	EXPECT_EQ(list.OffsetAt(index, &argc, argv, scratch), B_OK);
	std::vector<std::string> fields;
	for (int32 k = 0; k < argc; k++) {
		// Every field lies inside the caller's buffer.
		EXPECT_GE(argv[k], scratch.data());
		// The left side is the address of the field's terminating zero, so the strict comparison
		// requires that byte to lie inside the buffer too.
		EXPECT_LT(argv[k] + strlen(argv[k]), scratch.data() + scratch.size());
		// Copying lets a caller split another line into the same scratch and still hold the
		// earlier result.
		fields.emplace_back(argv[k]);
	}
	EXPECT_EQ(argv[argc], nullptr);
	return fields;
}

std::vector<std::string> SplitLine(const std::string& line)
{
	MonaList list;
	// Only a line feed completes a line; without it the list would count no items.
	std::string dat = line + "\n";
	EXPECT_EQ(list.SetUTF8(dat.data(), dat.size()), B_OK);
	EXPECT_EQ(list.CountItems(), 1);
	static char scratch[MonaList::kScratchSize];
	return Split(list, 0, scratch);
}

TEST(MonaList, CountsLinesEndedByALineFeed)
{
	const struct {
		std::string dat;
		int32 count;
	} cases[] = {
		{"", 0},
		{"no line feed", 0},
		{"\n\n", 2},
		{"a<>b\nc<>d\n", 2},
		{"a<>b\nc<>d\npartial<>line", 2},
		{std::string("a\0b\nc\n", 6), 2},
	};
	// The last dat is built with an explicit length because the literal alone would stop at its
	// zero byte. It holds two line feeds, so it counts two lines: the zero ends nothing.
	for (const auto& c : cases) {
		SCOPED_TRACE(c.dat);
		MonaList list;
		EXPECT_EQ(list.SetUTF8(c.dat.data(), c.dat.size()), B_OK);
		EXPECT_EQ(list.CountItems(), c.count);
	}
}

TEST(MonaList, SplitsFieldsRemovingTagsAndRepairingAddresses)
{
	const struct {
		std::string line;
		std::vector<std::string> fields;
	} cases[] = {
		{"name<>mail<>date ID:x<>body<>title", {"name", "mail", "date ID:x", "body", "title"}},
		{"just text", {"just text"}},
		{"", {""}},
		{"a<>b", {"a", "b"}},
		{"<>", {"", ""}},
		// Tags go, one per position; the byte after one may start a separator.
		{"ABC</b>◆xyz<b><>m", {"ABC◆xyz", "m"}},
		{"<b></b>x", {"</b>x"}},
		{"a<hr>b</font>c<font color=red>d", {"abcd"}},
		{"<B>x</B><br>", {"<B>x</B><br>"}},
		{"<font color=red never closed", {"<font color=red never closed"}},
		{"<font<>x>y", {"x>y"}},
		// Addresses without their "h" are completed, in every field.
		{"ttp://a.b/<>see ttp://c.d/ and http://e.f/",
			{"http://a.b/", "see http://c.d/ and http://e.f/"}},
		{"http://ttp://x", {"http://http://x"}},
		{"hittp://x ttp:/y", {"hihttp://x ttp:/y"}},
		{"ttps://a.b/<>https://c.d/ https://ttps://e ttps:/f hittps://g",
			{"https://a.b/", "https://c.d/ https://https://e ttps:/f hihttps://g"}},
		// Separators past the fifth field stay in the title.
		{"a<>b<>c<>d<>e<>f<>g", {"a", "b", "c", "d", "e<>f<>g"}},
		// NUL bytes are dropped rather than ending a field early.
		{std::string("a\0b<>c\0", 7), {"ab", "c"}},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.line);
		EXPECT_EQ(SplitLine(c.line), c.fields);
	}
}

TEST(MonaList, SplitsEachResponseOfADat)
{
	// The second line ends in a separator, which still opens a fifth, empty field; the third has
	// no separator and gives one field.
	const std::string dat = "n1<>m1<>d1<>b1<>title\nn2<><>d2<>b2<>\nbroken\n";
	MonaList list;
	ASSERT_EQ(list.SetUTF8(dat.data(), dat.size()), B_OK);
	ASSERT_EQ(list.CountItems(), 3);
	char scratch[MonaList::kScratchSize];
	EXPECT_EQ(Split(list, 0, scratch), (std::vector<std::string>{"n1", "m1", "d1", "b1", "title"}));
	EXPECT_EQ(Split(list, 1, scratch), (std::vector<std::string>{"n2", "", "d2", "b2", ""}));
	EXPECT_EQ(Split(list, 2, scratch), (std::vector<std::string>{"broken"}));

	int32 argc = -1;
	// The stale entry shows that a failing call resets argv[0] itself, rather than leaving
	// pointers from an earlier split.
	const char* argv[MonaList::kMaxFields + 1] = {"stale"};
	EXPECT_EQ(list.OffsetAt(3, &argc, argv, scratch), B_BAD_INDEX);
	EXPECT_EQ(argc, 0);
	EXPECT_EQ(argv[0], nullptr);
	EXPECT_EQ(list.OffsetAt(-1, &argc, argv, scratch), B_BAD_INDEX);

	// One byte short of a terminator for each possible field, so the buffer is refused before any
	// text is considered, even though a shorter line might fit.
	char tiny[MonaList::kMaxFields - 1];
	EXPECT_EQ(list.OffsetAt(0, &argc, argv, tiny), B_BAD_VALUE);
	EXPECT_EQ(argc, 0);
}

TEST(MonaList, ReplacingTheDatReplacesTheIndex)
{
	MonaList list;
	const std::string longDat = "a<>b\nc<>d\ne<>f\n";
	ASSERT_EQ(list.SetUTF8(longDat.data(), longDat.size()), B_OK);
	const std::string shortDat = "x<>y\n";
	ASSERT_EQ(list.SetUTF8(shortDat.data(), shortDat.size()), B_OK);
	EXPECT_EQ(list.CountItems(), 1);
	// InitCheck is no plain query here: the list holds one item before the call and none after it,
	// so the count must be checked first.
	EXPECT_EQ(list.InitCheck(), B_OK);
	EXPECT_EQ(list.CountItems(), 0);

	ASSERT_EQ(list.SetUTF8(longDat.data(), longDat.size()), B_OK);
	// A failed load drops the old index as well; the three lines loaded just before are gone.
	EXPECT_EQ(list.SetTo(nullptr), B_BAD_VALUE);
	EXPECT_EQ(list.CountItems(), 0);
}

// A copy read once and then read on after bytes were appended holds what
// reading the longer copy whole gives; a copy whose last read did not end
// at a line end (or that got shorter) cannot be read on.
TEST(MonaList, ExtendingReadsOnlyTheAppendedBytes)
{
	// Shift_JIS: "名無し" and a half-width katakana, whose UTF-8 is longer.
	const std::string first = "\x96\xbc\x96\xb3\x82\xb5<>sage<>d<> \xb6 <>title\n";
	// Conversion changes lengths: the half-width katakana in the first part grows from one byte to
	// three. A position in the converted text is therefore no position in the file.
	const std::string second = "b<><>d<> \x82\xa0 <>\nc<><>d<> x <>\n";
	const struct {
		std::string before;
		std::string after;
		bool extends;
	} cases[] = {
		{first, first + second, true},
		{"", second, true},
		{first, first, true},
		{first + "partial", first + "partial<>line\n", false},
		{first + second, first, false},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.after);
		BMallocIO file;
		file.WriteAt(0, c.before.data(), c.before.size());
		MonaList list;
		ASSERT_EQ(list.SetTo(&file), B_OK);
		file.WriteAt(0, c.after.data(), c.after.size());
		// WriteAt only overwrites, so when the new copy is shorter the old tail would remain.
		// Setting the size cuts it off and makes the file really shrink.
		file.SetSize(off_t(c.after.size()));
		ASSERT_EQ(list.CanExtend(&file), c.extends);
		if (!c.extends) {
			EXPECT_EQ(list.Extend(&file), B_BAD_VALUE);
			continue;
		}
		ASSERT_EQ(list.Extend(&file), B_OK);
		MonaList whole;
		ASSERT_EQ(whole.SetTo(&file), B_OK);
		EXPECT_EQ(list.CountItems(), whole.CountItems());
		EXPECT_EQ(list.Prefix(list.CountItems()), whole.Prefix(whole.CountItems()));
		static char scratch[MonaList::kScratchSize];
		for (int32 k = 0; k < whole.CountItems(); k++)
			EXPECT_EQ(Split(list, k, scratch), Split(whole, k, scratch));
		// And on again, from where the extension ended.
		EXPECT_TRUE(list.CanExtend(&file));
	}
	MonaList utf8;
	ASSERT_EQ(utf8.SetUTF8(second.data(), second.size()), B_OK);
	BMallocIO file;
	EXPECT_FALSE(utf8.CanExtend(&file)) << "not read from a file";
}

TEST(MonaList, CutsLinesThatDoNotFitAtACharacterBoundary)
{
	// 12 bytes of scratch leave 7 for text (5 are kept for terminators).
	const struct {
		std::string line;
		std::vector<std::string> fields;
	} cases[] = {
		{"aaあい<>x", {"aaあ", ""}},
		{"aあい<>x", {"aあい", ""}},
		{"ab<>cdefgh<>i<>j", {"ab", "cdef", "", ""}},
		{"abcd<>ttp://x", {"abcd", ""}},
		{"<b>abcdefg", {"abcdefg"}},
	};
	// In "aaあい" the first three characters take 5 bytes and the next would need 8, so it is
	// dropped whole. In the third case "ab", its terminator and "cdef" fill the 7 bytes.
	// Separators after the cut still count, so later fields come out empty rather than missing.
	for (const auto& c : cases) {
		SCOPED_TRACE(c.line);
		MonaList list;
		std::string dat = c.line + "\n";
		ASSERT_EQ(list.SetUTF8(dat.data(), dat.size()), B_OK);
		char scratch[12];
		EXPECT_EQ(Split(list, 0, scratch), c.fields);
	}
}

TEST(MonaList, CutsALineLongerThanTheScratchBuffer)
{
	std::string body;
	for (int k = 0; k < 5000; k++)
		body += "あ"; // 15000 bytes
	std::string dat = "name<>sage<>dat<>" + body + "<>title\nnext<><>d<>b<>\n";
	MonaList list;
	ASSERT_EQ(list.SetUTF8(dat.data(), dat.size()), B_OK);
	// The 64 extra bytes are guards: the span passed on leaves them out, so a changed 'Z' means a
	// write past the end.
	std::vector<char> scratch(MonaList::kScratchSize + 64, 'Z');
	std::span<char> exact(scratch.data(), MonaList::kScratchSize);
	std::vector<std::string> fields = Split(list, 0, exact);
	ASSERT_EQ(fields.size(), 5u);
	EXPECT_EQ(fields[0], "name");
	// Each character of the body takes 3 bytes, so a length that is a multiple of 3 means the cut
	// fell between characters.
	EXPECT_EQ(fields[3].size() % 3, 0u) << "a character was split";
	EXPECT_GT(fields[3].size(), 8000u);
	EXPECT_EQ(fields[4], "");
	// Nothing was written past the buffer handed over.
	for (size_t k = MonaList::kScratchSize; k < scratch.size(); k++)
		ASSERT_EQ(scratch[k], 'Z');
	// The next response is unaffected.
	EXPECT_EQ(Split(list, 1, exact), (std::vector<std::string>{"next", "", "d", "b", ""}));
}

} // namespace
