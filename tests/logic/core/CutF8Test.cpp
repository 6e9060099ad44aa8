/*
 * Checks cutf8, which converts CP932 (Shift_JIS) text from one stream to UTF-8 in another. Convert
 * feeds it either from a plain memory stream or through ChunkedIO, whose short reads split
 * characters at awkward places. Expected results are written out as bytes, except for the real
 * documents, where IconvCp932 decodes the whole input at once for comparison.
 */
#include "Util.h"

#include <DataIO.h>

#include <gtest/gtest.h>

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>

#include "TestEnv.h"

namespace {

// Hands out the bytes in small pieces, as a socket or a slow file might.
class ChunkedIO : public BMallocIO {
public:
	explicit ChunkedIO(size_t chunk) : fChunk(chunk) {}
	ssize_t Read(void* buffer, size_t size) override
	{
		// A short read is not the end of the stream: the caller has to read on until it gets 0.
		return BMallocIO::Read(buffer, std::min(size, fChunk));
	}

private:
	size_t fChunk;
};

// A chunk of 0 means reads of any size from the plain stream; other values limit each read to that
// many bytes.
std::string Convert(const std::string& sjis, size_t chunk = 0)
{
	BMallocIO plain;
	// ChunkedIO is built in either case. It gets 1 instead of 0, because a limit of 0 would make
	// each read look like the end of the stream.
	ChunkedIO chunked(chunk == 0 ? 1 : chunk);
	BPositionIO& in = chunk == 0 ? static_cast<BPositionIO&>(plain) : chunked;
	in.Write(sjis.data(), sjis.size());
	// Writing leaves the position at the end, and cutf8 starts at the current position, so without
	// this it would find nothing.
	in.Seek(0, SEEK_SET);
	BMallocIO out;
	EXPECT_EQ(cutf8(&in, &out), B_OK);
	return std::string(static_cast<const char*>(out.Buffer()), out.BufferLength());
}

// An independent one-shot decoder: the whole input in one iconv call.
std::string IconvCp932(const std::string& sjis)
{
	iconv_t cd = iconv_open("UTF-8", "CP932");
	if (cd == iconv_t(-1))
		return "<iconv has no CP932>";
	// A CP932 character takes at most three bytes in UTF-8, and half-width katakana reach that
	// from a single byte, so three times the input is always enough.
	std::string out(sjis.size() * 3 + 16, '\0');
	char* src = const_cast<char*>(sjis.data());
	size_t srcLeft = sjis.size();
	char* dst = out.data();
	size_t dstLeft = out.size();
	while (srcLeft > 0) {
		if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) != size_t(-1))
			break;
		// iconv stops with src at the offending byte. Only that byte is replaced by 0x1A, and the
		// byte after it is tried as the start of a new character. Other errors end the loop.
		if (errno != EILSEQ && errno != EINVAL)
			break;
		*dst++ = 0x1A;
		dstLeft--;
		src++;
		srcLeft--;
	}
	iconv_close(cd);
	out.resize(out.size() - dstLeft);
	return out;
}

const std::string kA = "\x82\xa0"; // あ
const std::string kAUtf8 = "\xe3\x81\x82";
const std::string kKana = "\xb1"; // half-width ｱ
const std::string kKanaUtf8 = "\xef\xbd\xb1";

} // namespace

TEST(Cutf8, EmptyInputWritesNothing)
{
	EXPECT_EQ(Convert(""), "");
}

TEST(Cutf8, CharacterAcrossTheWorkAreaBoundaryStaysWhole)
{
	// The 2048th byte is the lead byte of あ: it waits for the next pass.
	std::string input = std::string(2047, 'a') + kA + "b";
	EXPECT_EQ(Convert(input), std::string(2047, 'a') + kAUtf8 + "b");
	// The same with the boundary one character later, and many passes.
	std::string many;
	std::string expected;
	// Each group of three is one single byte and two double-byte characters, so the input is 1000
	// + 2 * 2000 = 5000 bytes, more than two work areas of 2048.
	for (int i = 0; i < 3000; i++) {
		many += (i % 3 == 0) ? std::string("x") : kA;
		expected += (i % 3 == 0) ? std::string("x") : kAUtf8;
	}
	EXPECT_EQ(Convert(many), expected);
	// Reads of 7 bytes cut the pairs at places unrelated to the work area.
	EXPECT_EQ(Convert(many, 7), expected);
}

TEST(Cutf8, LoneLeadByteAtTheEndIsDropped)
{
	EXPECT_EQ(Convert("abc\x82"), "abc");
	EXPECT_EQ(Convert(kA + "\x82"), kAUtf8);
	EXPECT_EQ(Convert("\x82"), "");
	// Here the lone lead byte is the 2048th, so it waits for a next pass that brings nothing to
	// complete it.
	EXPECT_EQ(Convert(std::string(2047, 'a') + "\x82"), std::string(2047, 'a'));
	EXPECT_EQ(Convert("abc\x82", 1), "abc");
}

// Each input byte becomes three, so 2048 bytes in give 3 * 2048 = 6144 bytes out, three times the
// input.
TEST(Cutf8, HalfWidthKatakanaFillTheOutputOverSeveralPasses)
{
	std::string input;
	std::string expected;
	for (int i = 0; i < 2048; i++) {
		input += kKana;
		expected += kKanaUtf8;
	}
	std::string output = Convert(input);
	EXPECT_EQ(output.size(), 6144u);
	EXPECT_EQ(output, expected);
}

// The table matters here: CP932 maps 81 60 to U+FF5E and 81 7C to U+FF0D, where plain Shift_JIS
// tables give U+301C and U+2212.
TEST(Cutf8, VendorCharactersOfTheBoards)
{
	// ① ㈱ ～ － ∥ as the boards write them (the Windows variant).
	std::string input = "\x87\x40\x87\x8a\x81\x60\x81\x7c\x81\x61";
	EXPECT_EQ(Convert(input), "\xe2\x91\xa0\xe3\x88\xb1\xef\xbd\x9e\xef\xbc\x8d\xe2\x88\xa5");
}

TEST(Cutf8, BadBytesAreSubstitutedAndConversionGoesOn)
{
	// 85 40 is not an assigned character. The test asks only for a 0x1A somewhere, not how many
	// bytes it stands for, and for intact text afterwards: the last 4 bytes are the 3 of あ and
	// "b".
	std::string output = Convert("a\x85\x40" + kA + "b");
	ASSERT_FALSE(output.empty());
	EXPECT_EQ(output.front(), 'a');
	EXPECT_NE(output.find('\x1a'), std::string::npos);
	EXPECT_EQ(output.substr(output.size() - 4), kAUtf8 + "b");
}

TEST(Cutf8, StartsAtTheCurrentPosition)
{
	BMallocIO in;
	std::string bytes = "skip" + kA;
	in.Write(bytes.data(), bytes.size());
	in.Seek(4, SEEK_SET);
	BMallocIO out;
	ASSERT_EQ(cutf8(&in, &out), B_OK);
	EXPECT_EQ(std::string(static_cast<const char*>(out.Buffer()), out.BufferLength()), kAUtf8);
}

TEST(Cutf8, RealDocumentsMatchAOneShotDecoder)
{
	namespace fs = std::filesystem;
	fs::path root(ZZ_FIXTURES);
	if (!fs::is_directory(root))
		GTEST_SKIP() << "no fixtures at " << root;
	int documents = 0;
	for (const auto& entry : fs::recursive_directory_iterator(root)) {
		if (!entry.is_regular_file() || entry.path().extension() == ".md")
			continue;
		std::string sjis = zztest::ReadWholeFile(entry.path());
		std::string expected = IconvCp932(sjis);
		EXPECT_EQ(Convert(sjis), expected) << entry.path();
		// 1021 is odd, so successive reads cut two-byte characters at shifting places.
		EXPECT_EQ(Convert(sjis, 1021), expected) << entry.path();
		documents++;
	}
	// Without this, a folder holding no documents would pass with nothing compared.
	EXPECT_GT(documents, 0);
}
