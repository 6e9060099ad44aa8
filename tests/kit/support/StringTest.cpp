/*
 * Pins down how BString builds, compares, searches and edits text, with lengths and offsets
 * counted in bytes. Most checks sit at the edges: null and empty input, lengths past the end, and
 * a source that lies in the string's own buffer. The larger tests run a table of cases through one
 * loop.
 */
#include <String.h>

#include <gtest/gtest.h>

#include <cstring>

TEST(StringTest, ConstructionAndAssignment)
{
	EXPECT_STREQ(BString().String(), "");
	EXPECT_STREQ(BString(nullptr).String(), "");
	EXPECT_STREQ(BString("abcdef", 3).String(), "abc");
	// A length beyond the terminator stops at the terminator.
	EXPECT_STREQ(BString("ab", 10).String(), "ab");

	BString s("日本語");
	EXPECT_EQ(s.Length(), 9); // bytes, not characters
	BString copy(s);
	s = "x";
	EXPECT_STREQ(copy.String(), "日本語");
	s.SetTo("hello world", 5);
	EXPECT_EQ(s, "hello");
	// The argument points into the buffer being replaced, so SetTo must have read it before that
	// buffer is overwritten or freed.
	s.SetTo(s.String() + 1); // from its own buffer
	EXPECT_EQ(s, "ello");
	EXPECT_EQ(s.ByteAt(99), 0);
}

TEST(StringTest, AppendAndStreamOperators)
{
	BString s;
	// No separator comes before the last number, so 1 and 40 read as "140".
	s << "Insert " << int32(-3) << ' ' << uint32(7) << ' ' << int64(1) << 40;
	EXPECT_EQ(s, "Insert -3 7 140");
	s.SetTo("a");
	// Step by step: "abc", "abc---", ">abc---", then "#" goes in at offset 2.
	s.Append("bcd", 2).Append('-', 3).Prepend(">").Insert("#", 2);
	EXPECT_EQ(s, ">a#bc---");
	BString f;
	f << 1.5f;
	EXPECT_EQ(f, "1.50");
	f.SetToFormat("%s=%d", "n", 12);
	EXPECT_EQ(f, "n=12");
	EXPECT_EQ(BString("a") + "b" + BString("c"), "abc");
}

TEST(StringTest, CompareIsByteWiseAndICompareIsAsciiOnly)
{
	struct Case {
		const char* a;
		const char* b;
		int compare;
		int icompare;
	};
	const Case cases[] = {
		{"abc", "abc", 0, 0},
		{"abc", "abd", -1, -1},
		{"be:types", "BE:TYPES", 1, 0},
		{"ab", "abc", -1, -1},
		{"\xE3\x81\x82", "a", 1, 1}, // UTF-8 bytes sort above ASCII
		{"\xC3\xA9", "\xC3\x89", 1, 1}, // é / É: not folded
		{"", nullptr, 0, 0},
	};
	for (const auto& [a, b, compare, icompare] : cases) {
		BString s(a);
		// Only the sign of the result is compared, so its size is not part of the contract. The
		// last row makes a null argument equal to the empty string.
		EXPECT_EQ((s.Compare(b) > 0) - (s.Compare(b) < 0), compare) << a;
		EXPECT_EQ((s.ICompare(b) > 0) - (s.ICompare(b) < 0), icompare) << a;
	}
	EXPECT_EQ(BString("abcX").Compare("abcY", 3), 0);
	EXPECT_EQ(BString("ABCx").ICompare("abcy", 3), 0);
}

TEST(StringTest, FindAnswersOffsetOrError)
{
	BString s("read.cgi/board/123.dat");
	EXPECT_EQ(s.FindFirst("cgi"), 5);
	EXPECT_EQ(s.FindFirst('.'), 4);
	// The search starts at the offset, but the answer still counts from the start of the string:
	// the dot at 4 is passed over and the one at 18 found.
	EXPECT_EQ(s.FindFirst('.', 5), 18);
	EXPECT_EQ(s.FindLast('/'), 14);
	EXPECT_EQ(s.FindLast(".dat"), 18);
	EXPECT_EQ(s.IFindFirst("BOARD"), 9);
	EXPECT_EQ(s.FindFirst("php"), B_ERROR);
	EXPECT_EQ(s.FindFirst('x'), B_ERROR);
	EXPECT_EQ(s.FindLast('x'), B_ERROR);
	EXPECT_EQ(s.FindFirst("cgi", 100), B_ERROR);
	EXPECT_EQ(s.FindFirst("cgi", -1), B_ERROR);
	EXPECT_EQ(s.FindFirst(static_cast<const char*>(nullptr)), B_ERROR);
}

TEST(StringTest, EditingOperations)
{
	struct Case {
		const char* input;
		// Lambdas without captures convert to this pointer type. Each gets its own copy of the
		// string and returns the edited result.
		BString (*edit)(BString);
		const char* expected;
	};
	// Inserted text is not searched again, or "a" to "aa" would never end. The offset 2 in the '/'
	// row skips the slash at 1, and an empty pattern changes nothing.
	const Case cases[] = {
		{"a/b/c", [](BString s) { return s.ReplaceAll("/", "."); }, "a.b.c"},
		{"aaa", [](BString s) { return s.ReplaceAll("a", "aa"); }, "aaaaaa"},
		{"x/y/z", [](BString s) { return s.ReplaceAll('/', '_', 2); }, "x/y_z"},
		{"read.cgi.cgi", [](BString s) { return s.RemoveFirst(".cgi"); }, "read.cgi"},
		{"a-b-a", [](BString s) { return s.ReplaceLast("a", "c"); }, "a-b-c"},
		{"a-b-a", [](BString s) { return s.RemoveAll("-"); }, "aba"},
		{"abcdef", [](BString s) { return s.Truncate(3); }, "abc"},
		{"abc", [](BString s) { return s.Truncate(10); }, "abc"},
		{"abcdef", [](BString s) { return s.Remove(1, 2); }, "adef"},
		{"abcdef", [](BString s) { return s.Remove(4, 100); }, "abcd"},
		{"  x y \t\n", [](BString s) { return s.Trim(); }, "x y"},
		{"MiXed日本", [](BString s) { return s.ToLower(); }, "mixed日本"},
		{"MiXed", [](BString s) { return s.ToUpper(); }, "MIXED"},
		{"abc", [](BString s) { return s.ReplaceAll("", "x"); }, "abc"},
	};
	for (const auto& [input, edit, expected] : cases)
		EXPECT_EQ(edit(BString(input)), expected) << input;
}

TEST(StringTest, CopyIntoClampsAndMoveIntoRemoves)
{
	BString s("0123456789");
	BString part;
	s.CopyInto(part, 2, 3);
	EXPECT_EQ(part, "234");
	s.CopyInto(part, 8, 100);
	EXPECT_EQ(part, "89");
	s.CopyInto(part, 20, 2);
	EXPECT_EQ(part, "");
	s.CopyInto(s, 1, 2); // into itself
	EXPECT_EQ(s, "12");

	char buffer[8];
	// The filler shows how far CopyInto writes: "ef" goes in and the third byte stays '#', so no
	// terminator is added.
	std::memset(buffer, '#', sizeof(buffer));
	BString("abcdef").CopyInto(buffer, 4, 10);
	EXPECT_EQ(std::string(buffer, 3), "ef#");

	BString source("head:tail");
	BString head;
	source.MoveInto(head, 0, 5);
	EXPECT_EQ(head, "head:");
	EXPECT_EQ(source, "tail");
}

TEST(StringTest, LockBufferGivesWritableRoom)
{
	BString s("ab");
	// Room for 10 characters must include one more byte, since strcpy also writes the terminator.
	char* buffer = s.LockBuffer(10);
	std::strcpy(buffer, "0123456789");
	s.UnlockBuffer();
	EXPECT_EQ(s, "0123456789");
	buffer = s.LockBuffer(4);
	// UnlockBuffer() without a length takes the string up to the first NUL; UnlockBuffer(1) below
	// sets the length outright.
	buffer[2] = '\0';
	s.UnlockBuffer();
	EXPECT_EQ(s, "01");
	s.LockBuffer(8);
	s.UnlockBuffer(1);
	EXPECT_EQ(s, "0");
}
