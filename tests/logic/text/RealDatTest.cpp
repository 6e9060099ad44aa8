// Every real dat in the fixtures folder: indexed by line, split inside the
// scratch buffer, and laid out with its number header.

#include "MonaList.h"
#include "ResponseLayout.h"

#include "RecordingSink.h"

#include <DataIO.h>

#include <gtest/gtest.h>

#include <iconv.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path)
{
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The boards' Shift_JIS, converted independently of the program's own converter.
std::string FromCP932(const std::string& in)
{
	iconv_t cd = iconv_open("UTF-8", "CP932");
	EXPECT_NE(cd, iconv_t(-1));
	if (cd == iconv_t(-1))
		return std::string();
	std::string out(in.size() * 3 + 16, '\0');
	char* src = const_cast<char*>(in.data());
	size_t srcLeft = in.size();
	char* dst = out.data();
	size_t dstLeft = out.size();
	size_t result = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
	iconv_close(cd);
	EXPECT_NE(result, size_t(-1)) << "fixture is not CP932";
	out.resize(out.size() - dstLeft);
	return out;
}

bool IsValidUTF8(const std::string& s)
{
	size_t k = 0;
	while (k < s.size()) {
		uint8 b = uint8(s[k]);
		size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
		if (n == 0 || k + n > s.size())
			return false;
		for (size_t j = 1; j < n; j++) {
			if ((uint8(s[k + j]) & 0xC0) != 0x80)
				return false;
		}
		k += n;
	}
	return true;
}

std::string Render(const MonaList& list)
{
	ResponseLayout layout(list);
	RecordingSink sink;
	for (int32 i = 0; i < list.CountItems(); i++)
		layout.InsertThread(i, sink);
	return sink.text;
}

std::vector<fs::path> RealDats()
{
	std::vector<fs::path> files;
	std::error_code error;
	for (const auto& entry : fs::directory_iterator(fs::path(ZZ_FIXTURES) / "dat", error)) {
		if (entry.is_regular_file())
			files.push_back(entry.path());
	}
	std::sort(files.begin(), files.end());
	return files;
}

TEST(RealDat, EveryResponseLaysOutWithItsNumber)
{
	const std::vector<fs::path> files = RealDats();
	if (files.empty())
		GTEST_SKIP() << "no real dats in " << ZZ_FIXTURES;

	for (const fs::path& path : files) {
		SCOPED_TRACE(path.filename().string());
		const std::string raw = ReadFile(path);
		// A line feed is never the second byte of a Shift_JIS character.
		const int32 lines = int32(std::count(raw.begin(), raw.end(), '\n'));
		const std::string utf8 = FromCP932(raw);

		MonaList list;
		ASSERT_EQ(list.SetUTF8(utf8.data(), utf8.size()), B_OK);
		ASSERT_EQ(list.CountItems(), lines);

		// Guard bytes after the scratch buffer must survive every split.
		std::vector<char> scratch(MonaList::kScratchSize + 32, 'Z');
		std::span<char> exact(scratch.data(), MonaList::kScratchSize);
		ResponseLayout layout(list);
		int32 anchors = 0;
		for (int32 i = 0; i < list.CountItems(); i++) {
			SCOPED_TRACE(i);
			int32 argc = 0;
			const char* argv[MonaList::kMaxFields + 1];
			ASSERT_EQ(list.OffsetAt(i, &argc, argv, exact), B_OK);
			ASSERT_GE(argc, 2);
			for (int32 k = 0; k < argc; k++) {
				ASSERT_GE(argv[k], exact.data());
				ASSERT_LT(argv[k] + strlen(argv[k]), exact.data() + exact.size());
			}

			RecordingSink sink;
			ASSERT_TRUE(layout.InsertThread(i, sink));
			ASSERT_GE(sink.pieces.size(), 6u);
			EXPECT_EQ(sink.pieces[0].text, std::to_string(i + 1));
			EXPECT_EQ(sink.pieces[0].style, MStyle::BOLD());
			EXPECT_EQ(sink.pieces[1].text, " : ");
			EXPECT_EQ(sink.pieces.back().text, "\n\n");
			EXPECT_TRUE(IsValidUTF8(sink.text));
			for (int32 k = 0; k < sink.actions.CountItems(); k++) {
				const action_info* action = sink.actions.ItemAt(k);
				EXPECT_LE(action->offset + action->length, sink.TextLength());
				if (strncmp(action->name, "../", 3) == 0)
					anchors++;
			}
		}
		for (size_t k = MonaList::kScratchSize; k < scratch.size(); k++)
			ASSERT_EQ(scratch[k], 'Z');

		// Loading the file itself (from its start, wherever it stands) gives
		// the same thread as the independent conversion.
		BMemoryIO file(raw.data(), raw.size());
		file.Seek(off_t(raw.size() / 2), SEEK_SET);
		MonaList loaded;
		ASSERT_EQ(loaded.SetTo(&file), B_OK);
		ASSERT_EQ(loaded.CountItems(), lines);
		EXPECT_EQ(Render(loaded), Render(list));
		// Every anchor element of these dats becomes a clickable range.
		if (utf8.find("<a href=\"../") != std::string::npos) {
			EXPECT_GT(anchors, 0);
		}
	}
}

} // namespace
