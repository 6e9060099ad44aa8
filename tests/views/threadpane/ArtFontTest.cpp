// Board art lines up: the thread text is drawn in a family with the
// metrics the art was made for, so a character of an art line lands in
// the column that family gives it.

#include "ThreadPaneTestSupport.h"

#include "DisplayFonts.h"
#include "DisplayThreadView.h"
#include "K2chTextView.h"

#include <Font.h>
#include <HeadlessHost.h>
#include <UTF8.h>

#include <cmath>
#include <filesystem>
#include <string>

namespace {

std::string ToShiftJis(const std::string& utf8)
{
	std::string out(utf8.size() * 2 + 16, '\0');
	int32 srcLen = int32(utf8.size());
	int32 dstLen = int32(out.size());
	int32 state = 0;
	EXPECT_EQ(
		convert_from_utf8(B_SJIS_CONVERSION, utf8.data(), &srcLen, out.data(), &dstLen, &state),
		B_OK);
	out.resize(size_t(dstLen));
	return out;
}

// Columns of dark ink along one row of the window, left to right.
std::vector<float> InkColumns(BWindow* window, float y, float from, float to)
{
	std::vector<float> columns;
	for (float x = from; x <= to; x++) {
		rgb_color p = HeadlessHost::PixelAt(window, BPoint(x, y));
		if (p.red < 160 && p.green < 160 && p.blue < 160)
			columns.push_back(x);
	}
	return columns;
}

} // namespace

TEST_F(ThreadPaneTest, AnArtLineFallsInTheColumnsOfTheArtFamily)
{
	if (!IsFontFamilyInstalled("IPAPGothic"))
		GTEST_SKIP() << "IPAPGothic (fonts-ipafont-gothic) is not installed";
	// The stored default family is not installed: the art family stands in.
	ASSERT_FALSE(IsFontFamilyInstalled("Haru"));
	SetThreadTextFont("Haru", 12);
	EXPECT_STREQ(ThreadTextFont(false).Family(), ArtFamily().String());
	const std::string family = ArtFamily().String();
	EXPECT_TRUE(family == "IPAPGothic" || family == "Mona" || family == "IPAMonaPGothic") << family;

	const std::string prefix = "　　（　´∀｀）";
	const std::string art = prefix + "＜|";
	SetOffline(true);
	std::string cache = CachePath("news4vip", "1150008888.dat");
	std::filesystem::create_directories(std::filesystem::path(cache).parent_path());
	WriteWholeFile(cache, ToShiftJis("名無し<><>2006/06/11<>" + art + "<>アート\n"));
	OpenThread("news4vip", "1150008888.dat");

	K2chTextView* view = fWindow->Text();
	BFont artFont(be_plain_font);
	artFont.SetFamilyAndFace(family.c_str(), B_REGULAR_FACE);
	artFont.SetSize(12);
	float expected = artFont.StringWidth(prefix.c_str());
	BFont cjk(be_plain_font);
	cjk.SetSize(artFont.Size());
	ASSERT_GT(std::fabs(cjk.StringWidth(prefix.c_str()) - expected), 4)
		<< "the interface font would place it elsewhere";

	BPoint start, bar;
	float lineHeight = 0;
	WithLock([&] {
		std::string text = view->Text();
		size_t line = text.find(art);
		ASSERT_NE(line, std::string::npos);
		start = view->PointAt(int32(line), &lineHeight);
		bar = view->PointAt(int32(line + art.size() - 1));
		// In window coordinates.
		BPoint origin = fWindow->Frame().LeftTop();
		start = view->ConvertToScreen(start) - origin;
		bar = view->ConvertToScreen(bar) - origin;
	});
	float column = bar.x - start.x;
	EXPECT_NEAR(column, expected + artFont.StringWidth("＜"), 1);

	// On screen: the bar's ink is where the family puts it.
	ASSERT_TRUE(HeadlessHost::WaitIdle());
	std::vector<float> ink =
		InkColumns(fWindow, std::floor(bar.y + lineHeight / 2), bar.x - 2, bar.x + 6);
	ASSERT_FALSE(ink.empty()) << "no ink near x " << bar.x << " y " << bar.y << " h " << lineHeight;
	EXPECT_NEAR(ink.front(), bar.x + 1, 2);
}
