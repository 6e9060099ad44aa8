// What get and matchbbsthreadget make of an answer once its head is in,
// on exact bytes from a scripted network: Content-Length against the bytes
// received, the overlap byte of a continuation, gzip, the answer cap and
// the whole-request deadline.

#include "NetUtil.h"
#include "NetTestSupport.h"
#include "ScriptedNetwork.h"
#include "TSettings.h"
#include "setting.h"

#include <OS.h>

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// Packs the text as one gzip stream with a single deflate call, which can finish in one go because
// the output buffer is sized for the worst case beforehand.
std::string Gzip(const std::string& text)
{
	z_stream stream = {};
	// Window bits 15 plus 16 make zlib write a gzip header and trailer in place of its own zlib
	// wrapper.
	deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
	std::string out(deflateBound(&stream, uLong(text.size())) + 32, '\0');
	stream.next_in = (Bytef*)text.data();
	stream.avail_in = uInt(text.size());
	stream.next_out = (Bytef*)out.data();
	stream.avail_out = uInt(out.size());
	deflate(&stream, Z_FINISH);
	// Drops the unused end of the buffer; left in, its zero bytes would follow the gzip trailer
	// and be counted into Content-Length.
	out.resize(stream.total_out);
	deflateEnd(&stream);
	return out;
}

// Each line passed in must bring its own CRLF, since only the blank line that ends the head is
// added here.
std::string Head(int status, const std::string& lines)
{
	return "HTTP/1.0 " + std::to_string(status) + " X\r\n" + lines + "\r\n";
}

std::string Length(size_t length)
{
	return "Content-Length: " + std::to_string(length) + "\r\n";
}

// A 200 head announcing a body that makes head and body the cap plus over.
std::string HeadAtCap(int over)
{
	// The first head is built only to be measured. Its size stays right for the second one as long
	// as both lengths have the same number of digits.
	std::string head = Head(200, Length(kMaxAnswerSize));
	return Head(200, Length(kMaxAnswerSize - head.size() + over));
}

class HttpAnswer : public ::testing::Test {
protected:
	// Both times are process-wide and outlive a test. A deadline of 0 hands the choice back to the
	// setting, or to 120 s without one, and DeadlineComesFromTheSettings relies on that.
	void TearDown() override
	{
		set_http_request_deadline(0);
		set_http_idle_timeout(30 * 1000000LL);
	}

	// One get of a thread as the thread pane makes it.
	int Get(http_info& info, BMallocIO& out)
	{
		return get("example.org", "board/dat/1.dat", out, info);
	}
};

TEST_F(HttpAnswer, BodyIsTakenOnlyWhenItMatchesItsHead)
{
	const std::string dat = "a<>b<>c<>first<>title\nd<>e<>f<>second<>\n";
	// Starts with the line feed that ends the cached copy, because a continuation is asked for
	// from one byte before that copy's end. The two rows that are not a prefix keep the announced
	// length right, so the wrong first byte alone makes them fail.
	const std::string tail = "\nd<>e<>f<>third<>\n";
	struct Case {
		const char* what;
		int cached; // info.body_length before: > 0 asks for a range
		bool gzip;
		std::string answer;
		size_t piece;
		int expected;
		std::string body;
	} cases[] = {
		{"whole", 0, false, Head(200, Length(dat.size())) + dat, 1024, 200, dat},
		{"head and body a byte at a time", 0, false, Head(200, Length(dat.size())) + dat, 1, 200,
			dat},
		{"longer than announced: cut", 0, false, Head(200, Length(5)) + dat, 1024, 200,
			dat.substr(0, 5)},
		{"shorter than announced", 0, false, Head(200, Length(dat.size() + 1)) + dat, 1024, -1, ""},
		{"no Content-Length", 0, false, Head(200, "") + dat, 1024, -1, ""},
		{"empty body", 0, false, Head(200, Length(0)), 1024, -1, ""},
		{"continuation from the overlap byte", 40, false, Head(206, Length(tail.size())) + tail,
			1024, 206, tail},
		{"continuation that is not a prefix", 40, false,
			Head(206, Length(tail.size())) + tail.substr(1) + "\n", 1024, HTTP_NOT_A_PREFIX, ""},
		{"continuation that is not a prefix, a byte at a time", 40, false,
			Head(206, Length(tail.size())) + "X" + tail.substr(1), 1, HTTP_NOT_A_PREFIX, ""},
		{"gzip", 0, true,
			Head(200, Length(Gzip(dat).size()) + "Content-Encoding: gzip\r\n") + Gzip(dat), 7, 200,
			dat},
		{"gzip cut short", 0, true,
			Head(200, "Content-Encoding: gzip\r\n") + Gzip(dat).substr(0, Gzip(dat).size() / 2),
			1024, -1, ""},
		{"not modified", 40, false, Head(304, ""), 1024, 304, ""},
		{"not modified with a stray body", 40, false, Head(304, Length(3)) + "abc", 1024, 304, ""},
		{"no head", 0, false, "HTTP/1.0 200 OK\r\nContent-Length: 3\r\n", 1024, -1, ""},
		{"nothing at all", 0, false, "", 1024, -1, ""},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		Script script;
		script.answers = {c.answer};
		script.piece = c.piece;
		ScriptedNetwork network(script);
		http_info info;
		info.body_length = c.cached;
		info.gzipped = c.gzip;
		BMallocIO out;
		// Old content in the buffer shows that get replaces it on success and empties it on
		// failure, rather than appending.
		out.Write("stale", 5);
		EXPECT_EQ(Get(info, out), c.expected);
		EXPECT_EQ(Contents(out), c.body);
		EXPECT_EQ(out.Position(), 0);
		if (c.expected == 200 && c.gzip) {
			// After a gzip answer body_length holds the inflated size, not the Content-Length that
			// was announced.
			EXPECT_EQ(info.body_length, int(dat.size()));
		}
		if (c.expected < 0) {
			EXPECT_STRNE(http_last_error(), "");
		}
	}
}

TEST_F(HttpAnswer, LengthsOfTenMillionBytesAndMoreAreReadWhole)
{
	// 12,000,642 bytes: its first seven digits once gave 1,200,064.
	std::string body(12000642, 'a');
	for (size_t at = 99; at < body.size(); at += 100)
		body[at] = '\n';
	Script script;
	script.answers = {Head(200, Length(body.size())) + body};
	script.piece = 64 * 1024;
	ScriptedNetwork network(script);
	http_info info;
	BMallocIO out;
	EXPECT_EQ(Get(info, out), 200);
	EXPECT_EQ(info.body_length, 12000642);
	EXPECT_EQ(out.BufferLength(), body.size());
	// Compared as a bool, so that a mismatch does not print two bodies of twelve million bytes.
	EXPECT_TRUE(Contents(out) == body);
}

TEST_F(HttpAnswer, AnswersAboveTheCapAreRefused)
{
	struct Case {
		const char* what;
		std::string answer;
		// Bytes sent after the answer text; UINT64_MAX stands for a body that never ends, so get
		// has to stop by itself.
		uint64_t filler;
		bool gzip;
		bool early; // refused on the head, before the body is waited for
	} cases[] = {
		{"announced above the cap", Head(200, Length(70000000)), UINT64_MAX, false, true},
		{"announced beyond any integer", Head(200, "Content-Length: 99999999999999999999999\r\n"),
			UINT64_MAX, false, true},
		{"a continuation announced above the cap", Head(206, Length(kMaxAnswerSize)) + "\n",
			UINT64_MAX, false, true},
		{"head and body a byte above the cap", HeadAtCap(1), UINT64_MAX, false, true},
		{"sent without a length past the cap", Head(200, ""), UINT64_MAX, false, false},
		{"gzip inflating past the cap",
			Head(200, "Content-Encoding: gzip\r\n") + Gzip(std::string(kMaxAnswerSize + 1, '\n')),
			0, true, false},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		Script script;
		script.answers = {c.answer};
		script.filler = c.filler;
		script.piece = 64 * 1024;
		ScriptedNetwork network(script);
		http_info info;
		info.gzipped = c.gzip;
		BMallocIO out;
		EXPECT_EQ(Get(info, out), HTTP_TOO_LARGE);
		EXPECT_EQ(out.BufferLength(), 0u);
		if (c.early) {
			// One MiB is 16 pieces of 64 KiB: enough slack for what is sent before the refusal,
			// and far too little for a body read up to the cap.
			EXPECT_LT(script.delivered, uint64_t(1 << 20));
		}
	}

	// The cap itself is still taken.
	Script script;
	script.answers = {HeadAtCap(0)};
	// Fills the body up to the length announced by HeadAtCap(0), so head and body together are
	// exactly the cap.
	script.filler = kMaxAnswerSize - script.answers[0].size();
	script.piece = 64 * 1024;
	ScriptedNetwork network(script);
	http_info info;
	BMallocIO out;
	EXPECT_EQ(Get(info, out), 200);
	EXPECT_EQ(out.BufferLength(), script.filler);
}

TEST_F(HttpAnswer, MachiPageAboveTheCapIsRefused)
{
	Script script;
	script.answers = {Head(200, Length(70000000)) + "<dt>1 ："};
	script.filler = UINT64_MAX;
	script.piece = 64 * 1024;
	ScriptedNetwork network(script);
	http_info info;
	info.res_start = 1;
	BMallocIO out;
	EXPECT_EQ(
		matchbbsthreadget("example.org", "bbs/read.pl?BBS=a&KEY=1", out, info), HTTP_TOO_LARGE);
	EXPECT_EQ(out.BufferLength(), 0u);
	EXPECT_LT(script.delivered, uint64_t(1 << 20));
}

TEST_F(HttpAnswer, DrippingServerIsCutOffAtTheDeadline)
{
	// A byte every 2 ms never lets the idle time-out run out.
	set_http_idle_timeout(1000000);
	// 2000 bytes at 2 ms each need about 4 s, so the 150 ms deadline strikes in the middle of the
	// answer.
	set_http_request_deadline(150 * 1000);
	Script script;
	script.answers = {Head(200, Length(2000))};
	script.filler = UINT64_MAX;
	script.piece = 1;
	script.pause = 2000;
	ScriptedNetwork network(script);
	http_info info;
	BMallocIO out;
	bigtime_t start = system_time();
	EXPECT_EQ(Get(info, out), HTTP_NO_ANSWER);
	EXPECT_GE(system_time() - start, 150 * 1000);
	EXPECT_EQ(out.BufferLength(), 0u);
	// An idle time-out gives HTTP_NO_ANSWER as well; only the message tells which of the two
	// limits ended the request.
	EXPECT_NE(std::string(http_last_error()).find("deadline"), std::string::npos)
		<< http_last_error();

	BMallocIO raw;
	// The raw fetch has no code of its own for this and reports plain B_ERROR, but it too must
	// leave the buffer empty.
	EXPECT_EQ(getData("GET / HTTP/1.0\r\n\r\n", "example.org", raw), B_ERROR);
	EXPECT_EQ(raw.BufferLength(), 0u);
}

TEST_F(HttpAnswer, DeadlineComesFromTheSettings)
{
	EXPECT_EQ(http_request_deadline(), 120 * 1000000LL);
	std::filesystem::path folder =
		std::filesystem::temp_directory_path() / ("zz-deadline-" + std::to_string(getpid()));
	std::filesystem::create_directories(folder);
	{
		// Lives in an inner scope so that the settings object is gone before its folder is
		// removed.
		TSettings settings((folder / "settings").c_str());
		EXPECT_EQ(http_request_deadline(), 120 * 1000000LL);
		// The setting is in seconds and is read again on each call. Values out of range are not
		// clamped but replaced by the default: 0, -3 and 100000000 all give 120 s, while 1 is
		// still taken.
		for (const auto& [stored, expected] :
			{std::pair{45, 45}, {1, 1}, {0, 120}, {-3, 120}, {100000000, 120}}) {
			settings.SetInt32(kSETTING_REQUEST_DEADLINE, stored);
			EXPECT_EQ(http_request_deadline(), expected * 1000000LL) << stored;
		}
		// A value stored with the wrong type counts as missing: the text "45" gives 120 s, not 45.
		settings.SetString(kSETTING_REQUEST_DEADLINE, "45");
		EXPECT_EQ(http_request_deadline(), 120 * 1000000LL);
		// A time set by a test wins over the setting.
		set_http_request_deadline(300 * 1000);
		EXPECT_EQ(http_request_deadline(), 300 * 1000);
	}
	std::filesystem::remove_all(folder);
}

} // namespace
