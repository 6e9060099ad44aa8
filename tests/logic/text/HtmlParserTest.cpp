/*
 * Checks how post text with simple HTML becomes styled pieces and clickable ranges. HtmlParser
 * writes into a RecordingSink, whose two descriptions are compared as strings with tables of
 * expected results. The functions for single sequences, code points, quoted values, digits and
 * ranges are then tested on their own, which narrows down a failure seen in the large table.
 */
#include "HtmlParser.h"

#include "RecordingSink.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Pieces read as a style followed by the quoted text, with a line break written as \n. Actions
// read as offset+length:target, counted in bytes of the text appended and not of the input.
struct ParseCase {
	const char* input;
	const char* pieces; // RecordingSink::DescribePieces
	const char* actions; // RecordingSink::DescribeActions
};

// In the first anchor row the two decoded ">" take offsets 0 and 1, so the number is linked at
// 2+1. An address inside an anchor element gives two ranges: its own, and one of length 0 at the
// closing tag, because its text is already appended. Full-width digits count three bytes each,
// hence 1+6 for two of them. A typed ">" starts a plain-text anchor, while a decoded "&gt;" or the
// full-width sign does not.
const ParseCase kParseCases[] = {
	{"plain text", "PLAIN'plain text'", ""},
	{"", "", ""},
	// Line breaks, with spaces inside the brackets too; bold tags vanish.
	{"one <br> two", "PLAIN'one ' PLAIN'\\n' PLAIN' two'", ""},
	{"a< b  r >b", "PLAIN'a' PLAIN'\\n' PLAIN'b'", ""},
	{"<b>bold</b> x", "PLAIN'bold' PLAIN' x'", ""},
	{"<BR><B>x", "PLAIN'<BR><B>x'", ""},
	// Entities and numeric references.
	{"&nbsp;&quot;&lt;&gt;", "PLAIN' ' PLAIN'\"' PLAIN'<' PLAIN'>'", ""},
	{"&#26085;&#65;", "PLAIN'日' PLAIN'A'", ""},
	{"&#x65E5;&#X41;&#128512;", "PLAIN'日' PLAIN'A' PLAIN'😀'", ""},
	{"&amp;gt;", "PLAIN'&' PLAIN'gt;'", ""},
	{"&#65x", "PLAIN'A' PLAIN'x'", ""},
	{"&#65", "PLAIN'A'", ""},
	{"&#65あ", "PLAIN'A' PLAIN'あ'", ""},
	// Not references: shown as they are.
	{"&#;&#x;&# &am&GT;&gt", "PLAIN'&#;&#x;&# &am&GT;&gt'", ""},
	// No NUL, surrogate or out-of-range code point reaches the text.
	{"&#0;a&#55357;b&#xDFFF;c&#1114112;d&#99999999999999999;e",
		"PLAIN'a' PLAIN'b' PLAIN'c' PLAIN'd' PLAIN'e'", ""},
	// Anchor elements: the entity ">" stay plain, the number is the link.
	{"<a href=\"../test/read.cgi/news/123/5\" target=\"_blank\">&gt;&gt;5</a>",
		"PLAIN'>' PLAIN'>' LINK'5'", "2+1:../test/read.cgi/news/123/5"},
	{"x <a href=\"../1/2-4\">&gt;&gt;2-4</a>y", "PLAIN'x ' PLAIN'>' PLAIN'>' LINK'2-4' PLAIN'y'",
		"4+3:../1/2-4"},
	{"<a href=\"../9\">>5</a>", "LINK'>5'", "0+2:../9"},
	{"<a href=\"../1\"><a href=\"../2\">x</a>", "LINK'x'", "0+1:../2"},
	{"<a href=\"http://x.com/\">http://x.com/</a>", "LINK'http://x.com/'",
		"0+13:http://x.com/ 13+0:http://x.com/"},
	// A closing tag without a target: link style, no range.
	{"<a>x</a>", "LINK'x'", ""},
	{"ab</i>cd", "LINK'ab' PLAIN'cd'", ""},
	// Unterminated constructs stay text.
	{"<a href=\"x\"", "PLAIN'<a href=\"x\"'", ""},
	{"text <a href=\"../1\">never closed", "PLAIN'text ' PLAIN'never closed'", ""},
	{"ab</i", "LINK'ab' PLAIN'</i'", ""},
	// Web addresses end at whitespace, a non-ASCII byte, a tag or the end.
	{"see http://example.com/a b", "PLAIN'see ' LINK'http://example.com/a' PLAIN' b'",
		"4+20:http://example.com/a"},
	{"http://example.com/日本", "LINK'http://example.com/' PLAIN'日本'",
		"0+19:http://example.com/"},
	{"go http://a.b/c", "PLAIN'go ' LINK'http://a.b/c'", "3+12:http://a.b/c"},
	{"http://a.b/c<br>next", "LINK'http://a.b/c' PLAIN'\\n' PLAIN'next'", "0+12:http://a.b/c"},
	// https addresses too; character references in an address are drawn
	// and named decoded, and one that cannot stand in an address ends it.
	{"https://a.b/", "LINK'https://a.b/'", "0+12:https://a.b/"},
	{"見てhttps://a.b/r?x=1&amp;y=2&#38;z=3です",
		"PLAIN'見て' LINK'https://a.b/r?x=1&y=2&z=3' PLAIN'です'",
		"6+25:https://a.b/r?x=1&y=2&z=3"},
	{"&quot;http://a.b/&quot; &lt;https://c.d/&gt;",
		"PLAIN'\"' LINK'http://a.b/' PLAIN'\"' PLAIN' ' "
		"PLAIN'<' LINK'https://c.d/' PLAIN'>'",
		"1+11:http://a.b/ 15+12:https://c.d/"},
	{"http://a.b/&nbsp;x&amp", "LINK'http://a.b/' PLAIN' ' PLAIN'x&amp'", "0+11:http://a.b/"},
	{"http://a.b/?q&amp;amp;<br>", "LINK'http://a.b/?q&amp;' PLAIN'\\n'",
		"0+18:http://a.b/?q&amp;"},
	{"line one<br>https://end.of/line", "PLAIN'line one' PLAIN'\\n' LINK'https://end.of/line'",
		"9+19:https://end.of/line"},
	{"httpx://a https:/b", "PLAIN'httpx://a https:/b'", ""},
	// An anchor element's target is decoded as well, its text as always.
	{"<a href=\"https://a.b/?x=1&amp;y=2\">here</a>", "LINK'here'", "0+4:https://a.b/?x=1&y=2"},
	// Decoded text around: entities in plain text never show literally.
	{"a&amp;b &lt;x&gt; &quot;",
		"PLAIN'a' PLAIN'&' PLAIN'b ' PLAIN'<' PLAIN'x' PLAIN'>' PLAIN' ' PLAIN'\"'", ""},
	// Plain-text anchors.
	{"> 12", "PLAIN'> ' LINK'12'", "2+2:../12"},
	{"> x", "PLAIN'> x'", ""},
	{">>12-15", "PLAIN'>>' LINK'12' PLAIN'-15'", "2+2:../12"},
	{"a>5", "PLAIN'a>' LINK'5'", "2+1:../5"},
	{"&gt;&gt;12", "PLAIN'>' PLAIN'>' PLAIN'12'", ""},
	{"＞12", "PLAIN'＞12'", ""},
	{">１２", "PLAIN'>' LINK'１２'", "1+6:../１２"},
	// Bytes that are not UTF-8 pass through untouched.
	{"\xff\xfe<br>", "PLAIN'\xff\xfe' PLAIN'\\n'", ""},
};

TEST(HtmlParser, AppendsPiecesAndRanges)
{
	for (const ParseCase& c : kParseCases) {
		SCOPED_TRACE(c.input);
		// A new sink per row makes the offsets start at zero.
		RecordingSink sink;
		HtmlParser(sink, c.input);
		EXPECT_EQ(sink.DescribePieces(), c.pieces);
		EXPECT_EQ(sink.DescribeActions(), c.actions);
	}
}

TEST(HtmlParser, NullTextAppendsNothing)
{
	RecordingSink sink;
	HtmlParser(sink, nullptr);
	EXPECT_TRUE(sink.pieces.empty());
}

// The five bytes already present shift the ranges: ">" lands at 5 and "3" at 6, and after the
// blank at 7 the address starts at 8 with length 11.
TEST(HtmlParser, RangeOffsetsFollowTextAlreadyInTheSink)
{
	RecordingSink sink;
	sink.Append("12 : ", 5, MStyle::PLAIN());
	HtmlParser(sink, ">3 http://a.b/");
	EXPECT_EQ(sink.DescribeActions(), "6+1:../3 8+11:http://a.b/");
}

// A consumed count of 0 means that the input does not start with a special sequence. A positive
// count with an empty replacement means that the sequence is swallowed without a trace.
struct SpecialCase {
	const char* input;
	int consumed;
	const char* replacement;
};

// "&amp;amp;" consumes just its first five bytes, so decoded text is not decoded again. The
// closing ";" of a numeric reference is optional. 1114111 is the highest Unicode code point and
// takes four bytes; a surrogate or zero is consumed but yields nothing.
const SpecialCase kSpecialCases[] = {
	{"<b>x", 3, ""},
	{"</b>", 4, ""},
	{"<br>", 4, "\n"},
	{"< b r >x", 7, "\n"},
	{"<bx>", 0, ""},
	{"<br", 0, ""},
	{"<hr>", 0, ""},
	{"&gt;", 4, ">"},
	{"&lt;", 4, "<"},
	{"&nbsp;", 6, " "},
	{"&quot;", 6, "\""},
	{"&amp;amp;", 5, "&"},
	{"&GT;", 0, ""},
	{"&#65;", 5, "A"},
	{"&#0065", 6, "A"},
	{"&#x41;", 6, "A"},
	{"&#x7FF;", 7, "\xdf\xbf"},
	{"&#1114111;", 10, "\xf4\x8f\xbf\xbf"},
	{"&#xD800;", 8, ""},
	{"&#0;", 4, ""},
	{"&#", 0, ""},
	{"&#x", 0, ""},
	{"x", 0, ""},
	{"", 0, ""},
};

TEST(HtmlParser, SpecialSequences)
{
	for (const SpecialCase& c : kSpecialCases) {
		SCOPED_TRACE(c.input);
		char out[kMaxSpecialCharBytes] = {};
		// Starts at an impossible value, so the function must set the length even when it consumes
		// nothing; -1 would make the string constructor below throw.
		int32 outlen = -1;
		EXPECT_EQ(htmlspecialchar2utf8(c.input, out, outlen), c.consumed);
		EXPECT_EQ(std::string(out, size_t(outlen)), c.replacement);
	}
}

TEST(HtmlParser, Unicode2UTF8)
{
	// The values sit on both sides of the points where UTF-8 grows by a byte: 0x7F and 0x80, 0x7FF
	// and 0x800, 0xFFFF and 0x10000. Surrogates, negative values and those above 0x10FFFF must
	// write nothing.
	const struct {
		int32 codePoint;
		const char* bytes;
	} cases[] = {
		{0x41, "A"},
		{0x7F, "\x7f"},
		{0x80, "\xc2\x80"},
		{0x7FF, "\xdf\xbf"},
		{0x800, "\xe0\xa0\x80"},
		{0x65E5, "日"},
		{0xFFFF, "\xef\xbf\xbf"},
		{0x10000, "\xf0\x90\x80\x80"},
		{0x10FFFF, "\xf4\x8f\xbf\xbf"},
		{0xD800, ""},
		{0xDFFF, ""},
		{0x110000, ""},
		{0x1FFFFF, ""},
		{-1, ""},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.codePoint);
		char buffer[8] = {};
		char* out = buffer;
		int32 written = Unicode2UTF8(c.codePoint, &out);
		EXPECT_EQ(written, int32(strlen(c.bytes)));
		// The caller's pointer moves on by the bytes written, which lets calls be chained; for a
		// refused code point it stays where it was.
		EXPECT_EQ(out, buffer + written);
		EXPECT_EQ(std::string(buffer, size_t(written)), c.bytes);
	}
}

TEST(HtmlParser, QuoteStrings)
{
	// The first quoted value within the given length is returned, whatever stands before it. A
	// lone quote with nothing behind it is no value, and neither is text without quotes.
	const struct {
		const char* data;
		uint32 length;
		const char* value; // null: no value
	} cases[] = {
		{" href=\"../5\" target=\"_blank\"", 28, "../5"},
		{" href=\"abc", 10, "abc"}, // no closing quote: up to length
		{" href=\"abc\"", 6, nullptr}, // quote beyond length - 1 bytes
		{"\"abc\"", 4, "abc"},
		{"\"", 1, nullptr},
		{"\"ab\"", 0, nullptr},
		{" href=abc", 9, nullptr},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.data);
		// The size has to be set to 0 on failure too, which the -1 would reveal.
		int32 size = -1;
		const char* value = quote_strings(c.data, c.length, size);
		if (c.value == nullptr) {
			EXPECT_EQ(value, nullptr);
			EXPECT_EQ(size, 0);
		} else {
			ASSERT_NE(value, nullptr);
			EXPECT_EQ(std::string(value, size_t(size)), c.value);
		}
	}
}

TEST(HtmlParser, IsNumber)
{
	// The result is a count of bytes, not of digits. The first digit fixes the form, ASCII or
	// full-width, and the run ends where the form changes. A length of -1 reads up to the
	// terminator; a limit of 4 leaves the second three-byte digit incomplete, so 3 is returned.
	// The last row is the full-width colon, which directly follows the digit nine.
	const struct {
		const char* text;
		int32 length;
		int32 expected;
	} cases[] = {
		{"123abc", -1, 3},
		{"abc", -1, 0},
		{"", -1, 0},
		{"１２３x", -1, 9},
		{"１2", -1, 3},
		{"12３", -1, 2},
		{"12345", 3, 3},
		{"１２", 4, 3},
		{"\xef\xbc", -1, 0},
		{"\xef\xbc\x9a", -1, 0},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.text);
		EXPECT_EQ(is_number(c.text, c.length), c.expected);
	}
}

// The range starts at the current end of the sink's text, here 4, so SetInvoke has to be called
// before the linked text is appended.
TEST(HtmlParser, SetInvokeRecordsAtTheTextLength)
{
	RecordingSink sink;
	sink.Append("abcd", 4, nullptr);
	SetInvoke(sink, "sage", -1);
	SetInvoke(sink, "sage", 7);
	// The third argument cuts the target to "abc" and the fourth sets the range length to 2.
	// Without a fourth, the third gives the range length, and -1 takes that of the target; a null
	// target records nothing.
	SetInvoke(sink, "abcdef", 3, 2);
	SetInvoke(sink, nullptr, 5);
	SetInvoke(sink, nullptr, 3, 5);
	EXPECT_EQ(sink.DescribeActions(), "4+4:sage 4+7:sage 4+2:abc");
	ASSERT_EQ(sink.actions.CountItems(), 3);
	EXPECT_STREQ(sink.actions.ItemAt(2)->name, "abc");
}

} // namespace

// Replaces character references and nothing else: tags stay as typed, and an unknown name or a
// lone "&" is kept. Decimal 12354 is 0x3042, the first character of the expected pair.
TEST(DecodeCharacterReferences, TitlesShowTheirText)
{
	const struct {
		const char* in;
		const char* out;
	} cases[] = {
		{"VIPPERが集まるスレ &amp; 雑談", "VIPPERが集まるスレ & 雑談"},
		{"&lt;b&gt; &quot;x&quot;", "<b> \"x\""},
		{"&#12354;&#x30C6;", "あテ"},
		{"<b>tag</b> stays", "<b>tag</b> stays"},
		{"a & b &unknown; &", "a & b &unknown; &"},
		{"", ""},
	};
	for (const auto& [in, out] : cases)
		EXPECT_EQ(DecodeCharacterReferences(in, strlen(in)), out) << in;
}
