// The HTTP client's pure pieces: head parser, extra request lines, gzip
// bodies, board URI splitting and form encoding.

#include "BoardAddress.h"
#include "NetTestSupport.h"
#include "NetUtil.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>

namespace {

// A heap copy of exactly the given bytes, so that AddressSanitizer sees
// any read past them.
struct ExactBytes {
	explicit ExactBytes(const std::string& text)
		: size(text.size()), data(new char[text.size() ? text.size() : 1])
	{
		std::memcpy(data.get(), text.data(), text.size());
	}
	size_t size;
	std::unique_ptr<char[]> data;
};

std::string Gzip(const std::string& text)
{
	z_stream stream = {};
	// Window bits of 15 plus 16 make zlib write a gzip header and trailer instead of its own
	// format.
	deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
	// Sized for the worst case, because the single deflate call below must finish the stream in
	// one go. The string is then cut to total_out.
	std::string out(deflateBound(&stream, uLong(text.size())) + 32, '\0');
	stream.next_in = (Bytef*)text.data();
	stream.avail_in = uInt(text.size());
	stream.next_out = (Bytef*)out.data();
	stream.avail_out = uInt(out.size());
	deflate(&stream, Z_FINISH);
	out.resize(stream.total_out);
	deflateEnd(&stream);
	return out;
}

TEST(CheckResponseHeader, ParsesTheHeadWithinTheReceivedBytes)
{
	const std::string kDate = "Sun, 11 Jun 2006 03:00:00 GMT";
	struct Case {
		std::string head;
		// -2 stands for "the length of the head", worked out in the loop; other values are
		// expected as they are.
		int answer;
		int status;
		// 0 when no Content-Length line matches.
		int bodyLength;
		bool gzipped;
		// At most 63 characters are kept. A value with no space after the colon loses its first
		// letter, so the date becomes "un, 11 Jun 2006 03:00:00 GMT".
		std::string modified;
	} cases[] = {
		{"HTTP/1.0 200 OK\r\nLast-Modified: " + kDate
				+ "\r\nContent-Length: 1234\r\n"
				  "Content-Encoding: gzip\r\n\r\nbody\r\n\r\n",
			-2, 200, 1234, true, kDate},
		{"HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\n", -2, 404, 9, false, ""},
		// Case and the one space after the colon matter.
		{"HTTP/1.0 200 OK\r\nContent-encoding: gzip\r\ncontent-length: 5\r\n"
		 "Last-Modified:"
				+ kDate + "\r\n\r\n",
			-2, 200, 0, false, kDate.substr(1)},
		// The whole number, however many digits; past INT_MAX it saturates.
		{"HTTP/1.0 206 Partial\r\nContent-Length: 123456789\r\n\r\n", -2, 206, 123456789, false,
			""},
		{"HTTP/1.0 200 OK\r\nContent-Length: 12000642\r\n\r\n", -2, 200, 12000642, false, ""},
		{"HTTP/1.0 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\n", -2, 200, INT_MAX,
			false, ""},
		{"HTTP/1.0 200 OK\r\nLast-Modified: " + std::string(100, 'x') + "\r\n\r\n", -2, 200, 0,
			false, std::string(63, 'x')},
		{"HTTP/1.0 2x0 OK\r\nLast-Modified:\r\n\r\n", -2, 0, 0, false, ""},
		{"HTTP/1.0\r\n\r\n", -2, 0, 0, false, ""},
		{"\r\n\r\n", 4, 0, 0, false, ""},
		// A bare CR inside a line and a head that starts with one.
		{"HTTP/1.0 200 OK\rX\r\n\r\n", -2, 200, 0, false, ""},
		{"\rHTTP/1.0 200 OK\r\n\r\n", -2, 0, 0, false, ""},
		// No empty line inside the received bytes: no head.
		{"", -1, 0, 0, false, ""},
		{"HTTP/1.0 200 OK\r\nContent-Length: 5\r\n", -1, 200, 5, false, ""},
		{"HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r", -1, 200, 5, false, ""},
		{"HTTP/1.0 200 OK\nContent-Length: 5\n\nbody", -1, 200, 0, false, ""},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.head);
		ExactBytes bytes(c.head);
		http_info info;
		// Stale values go in first, so a row expecting 0, false or "" proves that the parser
		// resets these fields, even when it answers -1.
		info.gzipped = true;
		info.body_length = 77;
		info.modified = "stale";
		// The first empty line ends the head. In the first row the body holds a second one, which
		// must not be counted.
		int expected = c.answer == -2 ? int(c.head.find("\r\n\r\n") + 4) : c.answer;
		EXPECT_EQ(checkResponseHeader(bytes.data.get(), bytes.size, info), expected);
		// header_length is checked only when a head was found. The other fields are checked
		// regardless: a head cut off before its empty line still yields its status and length.
		if (expected >= 0) {
			EXPECT_EQ(info.header_length, expected);
		}
		EXPECT_EQ(info.status, c.status);
		EXPECT_EQ(info.body_length, c.bodyLength);
		EXPECT_EQ(info.gzipped, c.gzipped);
		EXPECT_STREQ(info.modified.String(), c.modified.c_str());
	}
}

TEST(InitExHeader, ComposesRangeGzipAndDateInOrder)
{
	const std::string kDate = "Sun, 11 Jun 2006 03:00:00 GMT";
	struct Case {
		// Bytes already cached. The range starts at the last of them, so 1000 asks for
		// "bytes=999-" and gets one known byte again. Zero and negative lengths ask for no range.
		int bodyLength;
		bool gzipped;
		// A date of 63 characters is sent and one of 64 is left out whole, not cut.
		std::string modified;
		std::string lines;
		// Asking for a range turns gzip off, and initexheader records that in info, so the caller
		// can see what was really requested.
		bool gzippedAfter;
	} cases[] = {
		{0, false, "", "", false},
		{0, true, "", "Accept-Encoding: gzip\r\n", true},
		{1000, true, "", "Range: bytes=999-\r\n", false},
		{1, false, kDate, "Range: bytes=0-\r\nIf-Modified-Since: " + kDate + "\r\n", false},
		{0, true, kDate, "Accept-Encoding: gzip\r\nIf-Modified-Since: " + kDate + "\r\n", true},
		{-5, false, kDate, "If-Modified-Since: " + kDate + "\r\n", false},
		// A date that could reshape the request is not sent.
		{0, false, "Sun\r\nX-Evil: 1", "", false},
		{0, false, "Sun\nX-Evil: 1", "", false},
		{0, false, std::string(64, 'd'), "", false},
		{0, false, std::string(63, 'd'), "If-Modified-Since: " + std::string(63, 'd') + "\r\n",
			false},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.lines);
		http_info info;
		info.body_length = c.bodyLength;
		info.gzipped = c.gzipped;
		info.modified = c.modified.c_str();
		char exheader[kExHeaderSize];
		initexheader(exheader, info);
		// The buffer starts uninitialised, so the rows with no lines also check that a terminator
		// is written.
		EXPECT_EQ(std::string(exheader), c.lines);
		EXPECT_EQ(info.gzipped, c.gzippedAfter);
	}
}

TEST(Uncompress, InflatesAfterTheFixedHeader)
{
	std::string text;
	for (int i = 0; i < 2000; i++)
		text += "1<>sage<>2006/06/11 ID:abc<>response " + std::to_string(i) + "<>\n";
	std::string packed = Gzip(text);
	ExactBytes bytes(packed);
	BMallocIO out;
	EXPECT_EQ(uncompress(bytes.data.get(), bytes.size, out), int(text.size()));
	EXPECT_EQ(Contents(out), text);

	BMallocIO empty;
	std::string nothing = Gzip("");
	// A valid stream of nothing answers 0, which keeps it distinct from the -1 of a broken one.
	EXPECT_EQ(uncompress(nothing.data(), nothing.size(), empty), 0);
}

TEST(Uncompress, RefusesBrokenStreamsAndLeavesTheTargetAsItWas)
{
	std::string text(50000, 'a');
	// Changes every seventh byte so the text does not pack down to almost nothing, leaving enough
	// stream to cut and damage.
	for (size_t i = 0; i < text.size(); i += 7)
		text[i] = char('a' + i % 26);
	std::string packed = Gzip(text);
	std::string corrupt = packed;
	// The gzip header made here is 10 bytes long, so bytes 12 and 13 lie in the deflate data.
	corrupt[12] = char(corrupt[12] ^ 0x55);
	corrupt[13] = char(corrupt[13] ^ 0xff);
	struct Case {
		const char* what;
		// The gzip trailer is 8 bytes, so cutting 9 also takes the last byte of the deflate data.
		std::string bytes;
	} cases[] = {
		{"truncated", packed.substr(0, packed.size() / 2)},
		{"cut before the deflate end", packed.substr(0, packed.size() - 9)},
		{"header only", packed.substr(0, 10)},
		{"shorter than the header", packed.substr(0, 6)},
		{"not deflate", std::string(10, '\x1f') + std::string(200, '\xff')},
		{"corrupt", corrupt},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		ExactBytes bytes(c.bytes);
		BMallocIO out;
		// Puts content in the target and moves its position to 4; a refused body must leave both
		// alone.
		out.Write("kept", 4);
		EXPECT_EQ(uncompress(bytes.data.get(), bytes.size, out), -1);
		EXPECT_EQ(Contents(out), "kept");
		EXPECT_EQ(out.Position(), 4);
	}
}

TEST(Uncompress, StopsABodyThatInflatesPastTheLimit)
{
	std::string packed = Gzip(std::string(1 << 20, '\0'));
	BMallocIO out;
	// The text is 1 MiB and the limit 64 KiB. Nothing of the part that would fit may remain in the
	// target.
	EXPECT_EQ(uncompress(packed.data(), packed.size(), out, 64 * 1024), -1);
	EXPECT_EQ(out.BufferLength(), 0u);
	// The limit is inclusive: 1048576 bytes pass a limit of 1048576.
	EXPECT_EQ(uncompress(packed.data(), packed.size(), out, 1 << 20), 1 << 20);
}

TEST(Uri2Host, SplitsHostAndBoardAndCutsToTheBuffers)
{
	struct Case {
		std::string uri;
		std::string host;
		// Only the first path segment, so "news4vip/dat/1.dat" gives "news4vip".
		std::string board;
	} cases[] = {
		{"www.example.com/board/", "www.example.com", "board"},
		{"127.0.0.1:8080/news4vip/dat/1.dat", "127.0.0.1:8080", "news4vip"},
		{"www.example.com", "www.example.com", ""},
		{"www.example.com/", "www.example.com", ""},
		{"/board/", "", "board"},
		{"", "", ""},
		{"https://www.example.com/board/", "www.example.com", "board"},
		{"http://127.0.0.1:8080/news4vip/", "127.0.0.1:8080", "news4vip"},
		{std::string(100, 'h') + "/" + std::string(100, 'b') + "/", std::string(63, 'h'),
			std::string(63, 'b')},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.uri);
		char host[kUriPartSize];
		char board[kUriPartSize];
		// Filled with non-zero bytes so that a missing terminator or an untouched buffer shows up,
		// above all in the rows expecting "".
		std::memset(host, 'z', sizeof(host));
		std::memset(board, 'z', sizeof(board));
		uri2host(c.uri.c_str(), host, board);
		EXPECT_EQ(std::string(host), c.host);
		EXPECT_EQ(std::string(board), c.board);
	}

	char small[5];
	// Five bytes hold four characters and the terminator. A null board of size 0 is allowed when
	// only the host is wanted.
	uri2host("www.example.com/board/", small, sizeof(small), nullptr, 0);
	EXPECT_STREQ(small, "www.");
}

TEST(BoardAddress, TheSchemeGoesToTheServerAndNeverToTheCacheKey)
{
	struct Case {
		const char* uri;
		const char* server; // what the client is asked to reach
		const char* key; // the board's folder and comparison key
	} cases[] = {
		{"www.example.com/board/", "www.example.com", "www.example.com/board/"},
		{"https://www.example.com/board/", "https://www.example.com", "www.example.com/board/"},
		{"http://127.0.0.1:8080/b/", "http://127.0.0.1:8080", "127.0.0.1:8080/b/"},
		{"https://h", "https://h", "h"},
		{"httpsx://h/b/", "httpsx:", "httpsx://h/b/"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.uri);
		EXPECT_EQ(std::string(BoardServer(c.uri).String()), c.server);
		EXPECT_STREQ(WithoutScheme(c.uri), c.key);
	}
	EXPECT_TRUE(SameBoardAddress("https://h/b/", "h/b/"));
	EXPECT_TRUE(SameBoardAddress("http://h/b/", "https://h/b/"));
	EXPECT_FALSE(SameBoardAddress("https://h/b/", "h/c/"));
	// The 64-byte bound is on the host itself, not on its scheme.
	std::string host63(63, 'h');
	EXPECT_TRUE(BoardUriFits(("https://" + host63 + "/b/").c_str()));
	EXPECT_FALSE(BoardUriFits(("https://" + host63 + "h/b/").c_str()));
}

TEST(Urlescape, EncodesEveryByteOfTheShiftJisForm)
{
	struct Case {
		const char* in;
		// Letters are escaped too, so 'a' becomes %61; a space is the exception and becomes '+'.
		// Half-width kana take one byte each, the kanji two.
		const char* out;
	} cases[] = {
		{"", ""},
		{"書", "%8f%91"},
		{"a b", "%61+%62"},
		{"line\nbreak", "%6c%69%6e%65%0a%62%72%65%61%6b"},
		{"名無し", "%96%bc%96%b3%82%b5"},
		{"ｶﾅ", "%b6%c5"},
		{"&=+%", "%26%3d%2b%25"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.in);
		// Starts with text already in place to show that Urlescape appends and does not overwrite.
		BString out("x=");
		Urlescape(c.in, out);
		EXPECT_EQ(std::string(out.String()), std::string("x=") + c.out);
	}
	BString out;
	// A null input adds nothing.
	Urlescape(nullptr, out);
	EXPECT_TRUE(out.IsEmpty());
}

} // namespace
