// The board menu answered with 200 and a page that is not a menu: the
// user is told, the outline keeps the boards it showed, and the menu's
// cache file is left as it was (also across a quit and a restart).

#include "AppTestSupport.h"

#include "BoardItem.h"
#include "BoardListView.h"
#include "BoardOutLineListView.h"
#include <HeadlessHost.h>
#include "mainWindow.h"
#include "setting.h"

#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace zzapp;

namespace {

constexpr char kNotAMenu[] = "板一覧を読み込めませんでした（サーバーの応答が板一覧ではありません）";

struct Garbage {
	const char* name;
	const char* fault; // the /fault query for the menu page
};

void PrintTo(const Garbage& garbage, std::ostream* out)
{
	*out << garbage.name;
}

// The raw answers are base64, percent-encoded for the query string.
const Garbage kGarbage[] = {
	// An ordinary HTML error page answered with status 200.
	{"ErrorPage", "kind=status&code=200"},
	// Binary bytes (a PNG header and a cut "<A HREF").
	{"Binary",
		"kind=raw&data_b64=SFRUUC8xLjAgMjAwIE9LDQpDb250ZW50LVR5cGU6IHRleHQvaHRtbA0KQ29udGVudC1MZW5n"
		"dGg6IDI1DQoNColQTkcNChoKAAAADUlIRFL%2F%2FjxBIEhSRUY%3D"},
	// Category headers in Shift_JIS, but not one board link.
	{"HeadersOnly",
		"kind=raw&data_b64=SFRUUC8xLjAgMjAwIE9LDQpDb250ZW50LVR5cGU6IHRleHQvaHRtbA0KQ29udGVudC1MZW5n"
		"dGg6IDEwMA0KDQo8SFRNTD48Qk9EWT48QlI%"
		"2BPEJSPjxCPoNqg4WBW4NYPC9CPjxCUj6DioOTg06CzYKgguiC3IK5gvE8QlI%2B"
		"PEJSPjxCPpHlkGyCzI6eitQ8L0I%2BPEJSPjwvQk9EWT48L0hUTUw%2B"},
};

class BoardMenuFault
	: public AppTest
	, public ::testing::WithParamInterface<Garbage> {
protected:
	void Arm()
	{
		fSim.Control(std::string("/fault?path=/bbsmenu.html&count=1&") + GetParam().fault);
	}

	std::vector<std::string> Labels()
	{
		std::vector<std::string> labels;
		WithLock(Window(), [&] {
			BoardOutLineListView* outline = Window()->BoardPane()->OutLineView();
			for (int32 i = 0; i < outline->FullListCountItems(); i++)
				labels.push_back(static_cast<BoardItem*>(outline->FullListItemAt(i))->Text());
		});
		return labels;
	}

	fs::path MenuCache() const { return fHome.Settings() / kBBS_DIR_NAME / "２ちゃんねる"; }

	std::string CacheBytes() const
	{
		std::ifstream in(MenuCache(), std::ios::binary);
		return std::string(std::istreambuf_iterator<char>(in), {});
	}

	// Waits until the garbage has been fetched and the notice answered.
	void ExpectNotice()
	{
		EXPECT_TRUE(WaitFor(Window(), [] { return !HeadlessHost::AlertTexts().empty(); }));
		Settle();
		EXPECT_EQ(HeadlessHost::AlertTexts(), std::vector<std::string>{kNotAMenu});
	}
};

} // namespace

TEST_P(BoardMenuFault, KeepsTheOutlineAndItsCache)
{
	UseSimulator(false);

	// The very first start meets the garbage: nothing to show, nothing stored.
	Arm();
	HeadlessHost::ClearAlertTexts();
	HeadlessHost::AnswerNextAlert(0);
	Start();
	ExpectNotice();
	EXPECT_TRUE(Labels().empty());
	Stop();
	EXPECT_FALSE(fs::exists(MenuCache()));

	// A good menu is fetched and cached.
	Start();
	ASSERT_TRUE(WaitFor(Window(), [&] { return HasBoards(Window()); }));
	const std::vector<std::string> shown = Labels();
	Stop();
	const std::string cached = CacheBytes();
	ASSERT_FALSE(cached.empty());

	// A refresh meets the garbage.
	Start();
	ASSERT_TRUE(WaitFor(Window(), [&] { return HasBoards(Window()); }));
	int before = fSim.CountRequests("/bbsmenu.html");
	Arm();
	HeadlessHost::ClearAlertTexts();
	HeadlessHost::AnswerNextAlert(0);
	ChooseMenuItem(Window(), "板一覧", "再読込");
	ExpectNotice();
	EXPECT_EQ(fSim.CountRequests("/bbsmenu.html"), before + 1);
	EXPECT_EQ(Labels(), shown) << "the outline keeps its boards";
	Stop();
	EXPECT_EQ(CacheBytes(), cached) << "the garbage did not reach the cache";

	// And the next start still lists every board from the cache.
	Start();
	ASSERT_TRUE(WaitFor(Window(), [&] { return HasBoards(Window()); }));
	EXPECT_EQ(Labels(), shown);
	EXPECT_EQ(fSim.CountRequests("/bbsmenu.html"), before + 1);
}

INSTANTIATE_TEST_SUITE_P(Garbage, BoardMenuFault, ::testing::ValuesIn(kGarbage),
	[](const ::testing::TestParamInfo<Garbage>& info) { return std::string(info.param.name); });
