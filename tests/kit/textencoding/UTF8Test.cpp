// Conversions between UTF-8 and the boards' encodings, Shift_JIS (CP932)
// above all, checked against tables of known bytes and against a plain
// one-shot iconv decode of whole real documents.

#include <UTF8.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iconv.h>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

// The outcome of one conversion call. consumed counts source bytes and falls short of the input
// when the converter stopped early, either at a cut-off character or for want of room.
struct Result {
	status_t status;
	std::string output;
	int32 consumed;
};

// Makes a single call with a fresh state. A negative room picks a buffer that cannot run out: a
// half-width katakana grows from one byte to three, the worst case, so size * 3 is enough. Any
// other room is the exact output size, for testing a full buffer.
Result ToUtf8(const std::string& input, int32 room = -1, uint32 encoding = B_SJIS_CONVERSION)
{
	std::vector<char> out(room < 0 ? input.size() * 3 + 4 : size_t(room));
	int32 srcLen = int32(input.size());
	// Both lengths go in as sizes and come back as the bytes read and written.
	int32 dstLen = int32(out.size());
	int32 state = 0;
	status_t status =
		convert_to_utf8(encoding, input.data(), &srcLen, out.data(), &dstLen, &state, B_SUBSTITUTE);
	return {status, std::string(out.data(), size_t(dstLen)), srcLen};
}

// The counterpart of ToUtf8 with the same meaning of room. Twice the input is ample here, as no
// character takes more bytes in these encodings than in UTF-8.
Result FromUtf8(const std::string& input, int32 room = -1, uint32 encoding = B_SJIS_CONVERSION)
{
	std::vector<char> out(room < 0 ? input.size() * 2 + 4 : size_t(room));
	int32 srcLen = int32(input.size());
	int32 dstLen = int32(out.size());
	int32 state = 0;
	status_t status = convert_from_utf8(
		encoding, input.data(), &srcLen, out.data(), &dstLen, &state, B_SUBSTITUTE);
	return {status, std::string(out.data(), size_t(dstLen)), srcLen};
}

// The reference: the C library's converter over the whole input in one
// call, a substitute and one byte skipped at each refused byte.
std::string ReferenceDecode(const std::string& input)
{
	iconv_t cd = iconv_open("UTF-8", "CP932");
	// The odd text makes the comparison fail visibly on a system whose iconv lacks this code page.
	if (cd == iconv_t(-1))
		return "(no CP932)";
	std::string output(input.size() * 3 + 16, '\0');
	char* in = const_cast<char*>(input.data());
	size_t inLeft = input.size();
	char* out = output.data();
	size_t outLeft = output.size();
	// iconv moves the pointers and counts up to the byte it refuses, so the loop resumes from
	// there. Only EILSEQ continues it: a lead byte cut off at the end gives EINVAL, which ends the
	// loop and leaves that byte out, as the converter under test does.
	while (inLeft > 0 && iconv(cd, &in, &inLeft, &out, &outLeft) == size_t(-1) && errno == EILSEQ) {
		*out++ = B_SUBSTITUTE;
		outLeft--;
		in++;
		inLeft--;
	}
	iconv_close(cd);
	// outLeft is the part of the buffer not written, so this cuts the string to the decoded bytes.
	output.resize(output.size() - outLeft);
	return output;
}

// Decodes the way the program's streaming reader does: fixed halves of
// input and output, unconverted bytes carried into the next pass.
std::string StreamDecode(const std::string& input, size_t inputHalf, size_t outputHalf)
{
	std::string output;
	std::string carried;
	size_t pos = 0;
	for (;;) {
		// Carried bytes take up part of the input half, so a chunk is never longer than inputHalf.
		// The subtraction cannot wrap, because what is carried is a tail of the previous chunk.
		size_t take = std::min(inputHalf - carried.size(), input.size() - pos);
		std::string chunk = carried + input.substr(pos, take);
		pos += take;
		if (chunk.empty())
			break;
		Result result = ToUtf8(chunk, int32(outputHalf));
		EXPECT_EQ(result.status, B_OK);
		output += result.output;
		carried = chunk.substr(size_t(result.consumed));
		// Both conditions are needed. With 2048 katakana bytes and halves of 2048, the first pass
		// consumes 682 and carries 1366; the next takes nothing new but still consumes 682, so it
		// must go on.
		if (take == 0 && result.consumed == 0)
			break; // a lone lead byte at the very end is dropped
	}
	return output;
}

} // namespace

TEST(UTF8Test, ShiftJisDecodesTheBoardsCharacters)
{
	// Bytes are split from a hex escape by writing literals of known length, with an explicit size
	// where a NUL or a high byte run matters. In \x85\x81\x40 the first byte is refused alone, and
	// the other two then decode as a pair, giving one substitute and U+3000.
	struct Case {
		const char* what;
		std::string sjis;
		std::string utf8;
		int32 consumed;
	} cases[] = {
		{"circled one", "\x87\x40", "①", 2},
		{"company mark", "\x87\x8a", "㈱", 2},
		{"fullwidth tilde", "\x81\x60", "～", 2},
		{"fullwidth minus", "\x81\x7c", "－", 2},
		{"parallel", "\x81\x61", "∥", 2},
		{"roman one", "\x87\x54", "Ⅰ", 2},
		{"IBM small roman one", "\xfa\x40", "ⅰ", 2},
		{"NEC-selected IBM kanji", "\xed\x40", "纊", 2},
		{"user-defined area", "\xf0\x40", "\xee\x80\x80", 2},
		{"kanji", "\x8f\x91", "書", 2},
		{"backslash and tilde stay ASCII", "http://a/~b\\c", "http://a/~b\\c", 13},
		{"half-width katakana", "\xb1\xdf", "ｱﾟ", 2},
		{"bytes outside the code", std::string("\x80\xa0\xfd\xff", 4), "\x1a\x1a\x1a\x1a", 4},
		{"bad trail byte: one substitute, the trail byte read alone", "\x81\x20x", "\x1a x", 3},
		{"bad trail byte that is a lead byte", "\x85\x81\x40", "\x1a\xe3\x80\x80", 3},
		{"a lead byte at the end is left", "A\x81", "A", 1},
		{"only a lead byte", "\x81", "", 0},
		{"NUL passes", std::string("a\0b", 3), std::string("a\0b", 3), 3},
		{"empty", "", "", 0},
	};
	for (const auto& [what, sjis, utf8, consumed] : cases) {
		SCOPED_TRACE(what);
		Result result = ToUtf8(sjis);
		EXPECT_EQ(result.status, B_OK);
		EXPECT_EQ(result.output, utf8);
		EXPECT_EQ(result.consumed, consumed);
	}
}

TEST(UTF8Test, ShiftJisEncodesWhatPostsContain)
{
	// Several characters can share one code: both the wave dash and the fullwidth tilde become 81
	// 60. A character without a code costs one substitute however long it is, so "a", four bytes
	// and "b" consume 6.
	struct Case {
		const char* what;
		std::string utf8;
		std::string sjis;
		int32 consumed;
	} cases[] = {
		{"kanji", "書", "\x8f\x91", 3},
		{"wave dash", "\u301c", "\x81\x60", 3},
		{"double vertical line", "\u2016", "\x81\x61", 3},
		{"minus sign", "\u2212", "\x81\x7c", 3},
		{"cent", "\u00a2", "\x81\x91", 2},
		{"pound", "\u00a3", "\x81\x92", 2},
		{"not sign", "\u00ac", "\x81\xca", 2},
		{"fullwidth tilde", "～", "\x81\x60", 3},
		{"vendor characters", "①㈱Ⅰ∥－", "\x87\x40\x87\x8a\x87\x54\x81\x61\x81\x7c", 15},
		{"half-width katakana", "ｱ", "\xb1", 3},
		{"ASCII", "a\\~", "a\\~", 3},
		{"no such character: one substitute", "a\U0001F600b",
			"a\x1a"
			"b",
			6},
		{"invalid UTF-8 byte", "a\xffz", "a\x1az", 3},
		{"a cut-off character is left", "a\xe6\x9b", "a", 1},
	};
	for (const auto& [what, utf8, sjis, consumed] : cases) {
		SCOPED_TRACE(what);
		Result result = FromUtf8(utf8);
		EXPECT_EQ(result.status, B_OK);
		EXPECT_EQ(result.output, sjis);
		EXPECT_EQ(result.consumed, consumed);
	}
}

TEST(UTF8Test, VendorCharactersRoundTrip)
{
	// Holds only characters that decoding gives back unchanged. A wave dash would not do, since it
	// returns as the fullwidth tilde.
	std::string text = "①②⑳㈱㈲№℡Ⅰ～－∥￢ⅰ纊髙ｱｶﾞﾝ";
	Result sjis = FromUtf8(text);
	ASSERT_EQ(sjis.consumed, int32(text.size()));
	EXPECT_EQ(sjis.output.find('\x1a'), std::string::npos);
	EXPECT_EQ(ToUtf8(sjis.output).output, text);
}

TEST(UTF8Test, ConversionStopsBeforeACharacterThatDoesNotFit)
{
	// Decoding: 書 needs 3 bytes.
	Result decoded = ToUtf8("ab\x8f\x91", 4);
	// "ab" leaves 2 of the 4 bytes, so the kanji stays unread as a whole instead of being split.
	EXPECT_EQ(decoded.consumed, 2);
	EXPECT_EQ(decoded.output, "ab");
	EXPECT_EQ(ToUtf8("\x8f\x91", 2).consumed, 0);
	EXPECT_EQ(ToUtf8("\x8f\x91", 3).output, "書");
	// Encoding: 書 needs 2 bytes.
	Result encoded = FromUtf8("a書", 2);
	EXPECT_EQ(encoded.consumed, 1);
	EXPECT_EQ(encoded.output, "a");
	// A substitute needs room too.
	EXPECT_EQ(ToUtf8("\x80", 0).consumed, 0);
}

TEST(UTF8Test, HalfWidthKatakanaTripleInSize)
{
	std::string katakana(2048, '\xb1');
	Result whole = ToUtf8(katakana);
	EXPECT_EQ(whole.consumed, 2048);
	ASSERT_EQ(whole.output.size(), 6144u);
	EXPECT_EQ(whole.output.substr(0, 3), "ｱ");

	Result half = ToUtf8(katakana, 2048);
	// 682 characters of 3 bytes fill 2046 of the 2048 bytes; the 2 left over cannot hold another.
	EXPECT_EQ(half.consumed, 682);
	EXPECT_EQ(half.output.size(), 2046u);
	EXPECT_EQ(StreamDecode(katakana, 2048, 2048).size(), 6144u);
}

TEST(UTF8Test, StateAndArguments)
{
	char out[16];
	// The state gets a value that the converter must hand back untouched, which shows that nothing
	// is kept in it between calls.
	int32 srcLen = 2, dstLen = sizeof(out), state = 12345;
	ASSERT_EQ(convert_to_utf8(B_SJIS_CONVERSION, "\x8f\x91", &srcLen, out, &dstLen, &state), B_OK);
	EXPECT_EQ(state, 12345);
	state = 777;
	// Set again because the call before overwrote both lengths.
	srcLen = 3;
	dstLen = sizeof(out);
	ASSERT_EQ(convert_from_utf8(B_SJIS_CONVERSION, "書", &srcLen, out, &dstLen, &state), B_OK);
	EXPECT_EQ(state, 777);

	// A negative length, a null source and a null length pointer are each bad values; an unknown
	// encoding is a plain B_ERROR.
	srcLen = -1;
	EXPECT_EQ(convert_to_utf8(B_SJIS_CONVERSION, "x", &srcLen, out, &dstLen, &state), B_BAD_VALUE);
	srcLen = 1;
	EXPECT_EQ(
		convert_to_utf8(B_SJIS_CONVERSION, nullptr, &srcLen, out, &dstLen, &state), B_BAD_VALUE);
	EXPECT_EQ(convert_to_utf8(B_SJIS_CONVERSION, "x", nullptr, out, &dstLen, &state), B_BAD_VALUE);
	EXPECT_EQ(convert_from_utf8(9999, "x", &srcLen, out, &dstLen, &state), B_ERROR);
}

TEST(UTF8Test, LatinOneAndEucJapanese)
{
	EXPECT_EQ(ToUtf8("caf\xe9", -1, B_ISO1_CONVERSION).output, "café");
	EXPECT_EQ(FromUtf8("café書", -1, B_ISO1_CONVERSION).output, "caf\xe9\x1a");
	EXPECT_EQ(ToUtf8("\xbd\xf1", -1, B_EUC_CONVERSION).output, "書");
	EXPECT_EQ(FromUtf8("書", -1, B_EUC_CONVERSION).output, "\xbd\xf1");
	// The literal is in two parts because a hex escape would take the "a" as a further digit. Of
	// the three bytes, \xff is replaced, "a" passes and the lone lead byte \xbd is left, so 2 are
	// consumed.
	Result bad = ToUtf8("\xff"
						"a\xbd",
		-1, B_EUC_CONVERSION);
	EXPECT_EQ(bad.output,
		"\x1a"
		"a");
	EXPECT_EQ(bad.consumed, 2);
}

TEST(UTF8Test, EveryTwoByteSequenceMatchesTheReference)
{
	// Each pair stands alone between newlines, so a refused pair shows how
	// its second byte is read on its own.
	std::string input;
	for (int lead = 0x80; lead <= 0xff; lead++) {
		for (int trail = 0; trail <= 0xff; trail++) {
			input += char(lead);
			input += char(trail);
			// A newline is no valid trail byte, so it is never swallowed, and one pair cannot
			// affect the next.
			input += '\n';
		}
	}
	EXPECT_EQ(ToUtf8(input).output, ReferenceDecode(input));
}

TEST(UTF8Test, RealDocumentsDecodeAsTheReferenceDoes)
{
	std::filesystem::path folder(ZZ_FIXTURES);
	std::error_code error;
	// The overload with an error code returns false for a missing folder instead of throwing, so
	// the test is skipped.
	if (!std::filesystem::is_directory(folder, error))
		GTEST_SKIP() << "no fixtures at " << folder;
	int files = 0;
	for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
		if (!entry.is_regular_file() || entry.path().extension() == ".md")
			continue;
		SCOPED_TRACE(entry.path().string());
		std::ifstream in(entry.path(), std::ios::binary);
		std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
		std::string reference = ReferenceDecode(bytes);
		EXPECT_EQ(ToUtf8(bytes).output, reference);
		EXPECT_EQ(StreamDecode(bytes, 2048, 2048), reference);
		// Tiny halves force the edges: 7 input bytes split two-byte characters, and 5 output bytes
		// hold one three-byte character but not two.
		EXPECT_EQ(StreamDecode(bytes, 7, 5), reference);
		files++;
	}
	// Without this, a folder with no usable documents would pass with nothing compared.
	EXPECT_GT(files, 0);
}

TEST(UTF8Test, ThreadsConvertAtTheSameTime)
{
	std::string text;
	for (int i = 0; i < 200; i++)
		text += "書き込み①～ｱｲｳ test ";
	// Worked out before any thread starts and only read afterwards, so the threads share it
	// without a lock.
	Result expected = FromUtf8(text);
	std::vector<std::thread> threads;
	std::vector<int> mismatches(6, 0);
	for (size_t t = 0; t < mismatches.size(); t++) {
		// t is captured by value, as the loop changes it. Each thread writes only its own counter,
		// and the counters are read after the joins.
		threads.emplace_back([&, t] {
			for (int round = 0; round < 50; round++) {
				Result sjis = FromUtf8(text);
				if (sjis.output != expected.output || ToUtf8(sjis.output).output != text)
					mismatches[t]++;
			}
		});
	}
	for (std::thread& thread : threads)
		thread.join();
	for (int count : mismatches)
		EXPECT_EQ(count, 0);
}
