// The preferences window as a user meets it: its pages and controls, the
// working copy that only 適用 and OK write back, what it tells the
// application, and clearing the cache at once.

#include "PrefTestSupport.h"

#include <Box.h>
#include <Button.h>
#include <Font.h>
#include <Looper.h>
#include <Menu.h>
#include <MenuField.h>
#include <MenuItem.h>
#include "PrefWindow.h"
#include <RadioButton.h>
#include <StringView.h>
#include "TSettings.h"
#include <TabView.h>
#include <TextControl.h>
#include <TextInput.h>
#include "mainWindow.h"
#include "messages.h"
#include "setting.h"

#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace zzapp;

namespace {

// Each test opens the window through the PrefTest fixture's Open(), works it with simulated clicks
// and keys, and then compares three things: the controls on screen, the values in theSettings, and
// the messages that reached fRecorder. Control, R and ControlsOf serve the layout test by turning
// a view's children into a list that can be compared in one step. The other tests reach many
// controls by child index, so they depend on the order that the layout test pins down; a control
// added or moved there means changing the indexes below as well.
struct Control {
	std::string kind;
	std::string name;
	std::string label;
	BRect frame;
	float divider;
	// Compares all five members, with frames and dividers matched exactly, so a control that is
	// one pixel off fails the layout test.
	bool operator==(const Control&) const = default;
};

// GoogleTest uses this to print a mismatch in readable form; without it a failed comparison would
// show the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const Control& c)
{
	return out << c.kind << " '" << c.name << "' '" << c.label << "' (" << c.frame.left << ","
			   << c.frame.top << "," << c.frame.right << "," << c.frame.bottom << ") /"
			   << c.divider;
}

// (left, top, width, height) as a frame.
BRect R(float left, float top, float width, float height)
{
	// A BRect includes its right and bottom edges, hence the minus one: R(98, 263, 80, 27) gives
	// BRect(98, 263, 177, 289).
	return BRect(left, top, left + width - 1, top + height - 1);
}

// Lists the direct children only, in child order, so what lies inside the tab view has to be asked
// for page by page. The layout test calls it with the window locked.
std::vector<Control> ControlsOf(BView* parent)
{
	std::vector<Control> controls;
	for (int32 i = 0; i < parent->CountChildren(); i++) {
		BView* view = parent->ChildAt(i);
		// Only text controls and menu fields have a divider; the rest get 0. A view of no known
		// kind is still listed, as "other", so an unexpected child breaks the comparison instead
		// of going unnoticed.
		if (auto* text = dynamic_cast<BTextControl*>(view))
			controls.push_back(
				{"text", view->Name(), text->Label(), view->Frame(), text->Divider()});
		else if (auto* field = dynamic_cast<BMenuField*>(view))
			controls.push_back(
				{"menu", view->Name(), field->Label(), view->Frame(), field->Divider()});
		else if (auto* radio = dynamic_cast<BRadioButton*>(view))
			controls.push_back({"radio", view->Name(), radio->Label(), view->Frame(), 0});
		else if (auto* button = dynamic_cast<BButton*>(view))
			controls.push_back({"button", view->Name(), button->Label(), view->Frame(), 0});
		else if (auto* string = dynamic_cast<BStringView*>(view))
			controls.push_back({"string", view->Name(), string->Text(), view->Frame(), 0});
		else if (dynamic_cast<BBox*>(view) != nullptr)
			controls.push_back({"box", "", "", view->Frame(), 0});
		else
			controls.push_back({"other", view->Name(), "", view->Frame(), 0});
	}
	return controls;
}

} // namespace

TEST_F(PrefTest, TheWindowAndItsPagesHoldEveryControlInOrder)
{
	PrefWindow* window = Open();
	ASSERT_NE(window, nullptr);
	WithLock(window, [&] {
		// Inclusive edges again: 400 by 300 pixels.
		EXPECT_EQ(window->Frame(), BRect(300, 200, 699, 499));
		EXPECT_TRUE(window->Flags() & B_NOT_CLOSABLE);
		EXPECT_EQ(window->DefaultButton(), Button(window, 2));
		// The three buttons come before the tab view, which makes them children 0, 1 and 2.
		// Button(), Press() and ApplyEnabled() in the fixture count on these indexes.
		EXPECT_EQ(ControlsOf(Content(window)),
			(std::vector<Control>{
				{"button", "", "キャンセル", R(98, 263, 80, 27), 0},
				{"button", "", "適用", R(204, 263, 80, 27), 0},
				{"button", "", "OK", R(310, 263, 80, 27), 0},
				{"other", "TabContain", "", BRect(0, 10, 399, 255), 0},
			}));
		EXPECT_TRUE(Button(window, 0)->IsEnabled());
		BTabView* tabs = window->TabView();
		ASSERT_EQ(tabs->CountTabs(), 3);
		EXPECT_EQ(tabs->Selection(), 0);
		const char* names[] = {"接続", "表示", "キャッシュ"};
		for (int32 i = 0; i < 3; i++) {
			EXPECT_STREQ(tabs->TabAt(i)->Label(), names[i]);
			EXPECT_STREQ(tabs->ViewForTab(i)->Name(), names[i]);
		}
		EXPECT_EQ(ControlsOf(tabs->ViewForTab(0)),
			(std::vector<Control>{
				{"menu", "BBS", "BBS:", R(30, 10, 250, 25), 90},
				{"text", "linkproxy", "外部リンク用：", R(30, 50, 260, 20), 90},
				{"text", "BBSSource", "板一覧のURL：", R(30, 80, 260, 20), 90},
				{"text", "proxy", "プロキシ：", R(30, 110, 260, 20), 90},
				{"text", "port", "ポート：", R(30, 140, 130, 20), 90},
				{"text", "UserAgent", "User-Agent：", R(30, 165, 260, 20), 90},
				{"text", "PostTimeOffset", "時刻補正：", R(30, 190, 130, 20), 90},
			}));
		// The six menus share the name "mField", so FindView cannot tell them apart and the tests
		// go by index: families at 0, 2 and 4, each followed by its size menu, the radio buttons
		// at 8 to 10, and the range field at 11.
		EXPECT_EQ(ControlsOf(tabs->ViewForTab(1)),
			(std::vector<Control>{
				{"menu", "mField", "板一覧フォント:", R(10, 10, 700, 25), 110},
				{"menu", "mField", "サイズ:", R(220, 10, 700, 25), 110},
				{"menu", "mField", "スレ一覧フォント:", R(10, 35, 700, 25), 110},
				{"menu", "mField", "サイズ:", R(220, 35, 700, 25), 110},
				{"menu", "mField", "スレフォント:", R(10, 60, 700, 25), 110},
				{"menu", "mField", "サイズ:", R(220, 60, 700, 25), 110},
				{"box", "", "", R(10, 90, 380, 2), 0},
				{"string", "", "スレを開いたときの表示方法", R(10, 100, 300, 20), 0},
				{"radio", "res_disp_all", "1から表示量分のレスを表示", R(20, 120, 300, 20), 0},
				{"radio", "res_disp_first", "最後から表示量分のレスを表示", R(20, 140, 300, 20), 0},
				{"radio", "res_disp_last", "既読から表示量分のレスを表示", R(20, 160, 300, 20), 0},
				{"text", "res_disp_range", "レス表示量：", R(10, 190, 130, 20), 90},
			}));
		// Checked member by member, which leaves the kind and name of the path field open.
		std::vector<Control> cache = ControlsOf(tabs->ViewForTab(2));
		ASSERT_EQ(cache.size(), 2u);
		EXPECT_EQ(cache[0].label, "キャッシュのパス：");
		EXPECT_EQ(cache[0].frame, R(30, 10, 360, 20));
		EXPECT_EQ(cache[0].divider, 120);
		EXPECT_EQ(cache[1], (Control{"button", "", "今すぐ削除", R(150, 70, 80, 27), 0}));

		// The menus: the services, every installed family, the ten sizes.
		BMenu* bbs = static_cast<BMenuField*>(tabs->ViewForTab(0)->ChildAt(0))->Menu();
		EXPECT_STREQ(bbs->Name(), "BBSName");
		ASSERT_EQ(bbs->CountItems(), 3);
		EXPECT_STREQ(bbs->ItemAt(0)->Label(), "2ch");
		EXPECT_STREQ(bbs->ItemAt(2)->Label(), "Add BBS…");
		EXPECT_TRUE(bbs->ItemAt(0)->IsMarked()) << "filled from the default";
		// The items must follow the order of get_font_family, since item i is compared with family
		// i. Each item's message names the setting it belongs to, the same key that
		// DisplayChoicesAreStoredAsTheirLabels later reads from the store.
		BMenu* families = static_cast<BMenuField*>(tabs->ViewForTab(1)->ChildAt(2))->Menu();
		ASSERT_EQ(families->CountItems(), count_font_families());
		for (int32 i = 0; i < families->CountItems(); i++) {
			font_family family;
			ASSERT_EQ(get_font_family(i, &family), B_OK);
			EXPECT_STREQ(families->ItemAt(i)->Label(), family);
			EXPECT_STREQ(
				families->ItemAt(i)->Message()->GetString("name", ""), "reslist_font_name");
		}
		BMenu* sizes = static_cast<BMenuField*>(tabs->ViewForTab(1)->ChildAt(5))->Menu();
		std::vector<std::string> labels;
		for (int32 i = 0; i < sizes->CountItems(); i++)
			labels.push_back(sizes->ItemAt(i)->Label());
		EXPECT_EQ(labels,
			(std::vector<std::string>{"9", "10", "11", "12", "13", "14", "16", "18", "20", "24"}));
	});
	// Filling the controls from the store must not count as an edit.
	EXPECT_FALSE(ApplyEnabled(window));
	// Kept for looking at: each page as shown.
	fs::create_directories(ZZ_APP_SHOTS);
	// In tab order, because the loop uses the same index for the page and for its picture.
	const char* shots[] = {ZZ_APP_SHOTS "/prefs-connection.png", ZZ_APP_SHOTS "/prefs-display.png",
		ZZ_APP_SHOTS "/prefs-cache.png"};
	for (int32 i = 0; i < 3; i++) {
		SelectPage(window, i);
		EXPECT_EQ(HeadlessHost::WritePNG(window, shots[i]), B_OK);
	}
}

TEST_F(PrefTest, CancelChangesNothingAndPostsNothing)
{
	// Taken before the window opens, so a setting written merely by opening it would show up as a
	// difference too.
	std::unique_ptr<BMessage> before(theSettings->MakeCopy());
	PrefWindow* window = Open();
	ASSERT_NE(window, nullptr);
	auto* proxy = static_cast<BTextControl*>(Page(window, 0)->FindView("proxy"));
	TypeInto(proxy, "proxy.example:3128");
	// No Enter has been pressed yet: typing alone is enough to enable the buttons.
	EXPECT_TRUE(ApplyEnabled(window));
	Press(window, 0);
	WithLock(window, [&] { EXPECT_TRUE(window->IsHidden()); });
	std::unique_ptr<BMessage> after(theSettings->MakeCopy());
	// Compared in both directions, so the result does not depend on which of its two arguments
	// DiffMessage reports from.
	std::unique_ptr<BMessage> gone(PrefWindow::DiffMessage(before.get(), after.get()));
	std::unique_ptr<BMessage> added(PrefWindow::DiffMessage(after.get(), before.get()));
	EXPECT_EQ(gone->CountNames(B_ANY_TYPE), 0);
	EXPECT_EQ(added->CountNames(B_ANY_TYPE), 0);
	EXPECT_TRUE(fRecorder->Received().empty());

	// The next showing starts from the store again.
	ASSERT_EQ(Open(), window);
	// Cancelling hid the window without deleting it, so the proxy pointer taken earlier still
	// points to the same field.
	WithLock(window, [&] {
		EXPECT_FALSE(window->IsHidden());
		EXPECT_STREQ(proxy->Text(), "proxy.example:3128") << "a field not stored keeps its text";
	});
	// The text left over in the field is not a pending change, even though it differs from the
	// store.
	EXPECT_FALSE(ApplyEnabled(window));
}

TEST_F(PrefTest, ApplyingOneChangePostsExactlyThatField)
{
	PrefWindow* window = Open();
	ASSERT_NE(window, nullptr);
	auto* proxy = static_cast<BTextControl*>(Page(window, 0)->FindView("proxy"));
	TypeInto(proxy, "127.0.0.1");
	HeadlessHost::KeyDown("\n", 0, window);
	Settle();
	ASSERT_TRUE(ApplyEnabled(window));
	Press(window, 1);
	std::vector<BMessage> posted = fRecorder->Received();
	ASSERT_EQ(posted.size(), 1u);
	EXPECT_EQ(posted[0].what, kUPDATEPREFS);
	// Settings that did not change must stay out of the message.
	EXPECT_EQ(posted[0].CountNames(B_ANY_TYPE), 1);
	EXPECT_STREQ(posted[0].GetString("proxy", ""), "127.0.0.1");
	EXPECT_EQ(Stored("proxy"), "127.0.0.1");
	EXPECT_FALSE(ApplyEnabled(window));
	// This click lands on a disabled button, so the count of messages has to stay at one.
	Press(window, 1);
	EXPECT_EQ(fRecorder->Received().size(), 1u) << "適用 is disabled until the next change";
	WithLock(window, [&] { EXPECT_FALSE(window->IsHidden()); });
}

TEST_F(PrefTest, IdentityFieldsShowAndStoreTheirSettings)
{
	PrefWindow* window = Open();
	ASSERT_NE(window, nullptr);
	auto* agent = static_cast<BTextControl*>(Page(window, 0)->FindView("UserAgent"));
	auto* offset = static_cast<BTextControl*>(Page(window, 0)->FindView("PostTimeOffset"));
	ASSERT_NE(agent, nullptr);
	ASSERT_NE(offset, nullptr);
	WithLock(window, [&] {
		EXPECT_STREQ(agent->Text(), "Monazilla/1.00 Zozo/20060529");
		EXPECT_STREQ(offset->Text(), "100");
		// Typing inserts at the caret, so the old texts are emptied first; otherwise the new value
		// would be mixed with the default.
		agent->SetText("");
		offset->SetText("");
	});
	TypeInto(agent, "Monazilla/1.00 Today/1.0");
	TypeInto(offset, "30");
	HeadlessHost::KeyDown("\n", 0, window);
	Settle();
	// One press stores both fields, though Enter was pressed only in the second.
	Press(window, 1);
	EXPECT_EQ(Stored("UserAgent"), "Monazilla/1.00 Today/1.0");
	EXPECT_EQ(Stored("PostTimeOffset"), "30");
}

TEST_F(PrefTest, DisplayChoicesAreStoredAsTheirLabels)
{
	PrefWindow* window = Open();
	ASSERT_NE(window, nullptr);
	// An ASSERT that fails inside Choose() leaves only that helper, and this test runs on; the
	// stored values checked at the end would then show the missed choice.
	Choose(static_cast<BMenuField*>(Page(window, 0)->ChildAt(0)), "Add BBS…");
	SelectPage(window, 1);
	BView* page = Page(window, 1);
	font_family family;
	// Font indexes start at 0, so the last family is at the count less one.
	ASSERT_EQ(get_font_family(count_font_families() - 1, &family), B_OK);
	Choose(static_cast<BMenuField*>(page->ChildAt(2)), family);
	Choose(static_cast<BMenuField*>(page->ChildAt(3)), "16");
	// Child 9 is the radio button "res_disp_first".
	HeadlessHost::Click(page->ChildAt(9), BPoint(5, 5));
	Settle();
	auto* range = static_cast<BTextControl*>(page->ChildAt(11));
	WithLock(window, [&] { EXPECT_STREQ(range->Text(), "100"); });
	HeadlessHost::Click(range->TextView(), BPoint(3, 5));
	Settle();
	// Selected after the click, which gives the field the focus but would also drop a selection
	// made earlier. With everything selected, "50" replaces "100" instead of being inserted into
	// it.
	WithLock(window, [&] { range->TextView()->SelectAll(); });
	HeadlessHost::TypeText("50", window);
	HeadlessHost::KeyDown("\n", 0, window);
	Settle();
	Press(window, 2);
	WithLock(window, [&] { EXPECT_TRUE(window->IsHidden()); });
	EXPECT_EQ(Stored("BBSName"), "Add BBS…");
	EXPECT_EQ(Stored("reslist_font_name"), family);
	EXPECT_EQ(Stored("reslist_font_size"), "16");
	EXPECT_EQ(Stored("res_disp_range"), "50");
	// Each radio button has a setting of its own, so one choice is stored as three strings of
	// which a single one is "1".
	EXPECT_EQ(Stored("res_disp_all"), "0");
	EXPECT_EQ(Stored("res_disp_first"), "1");
	EXPECT_EQ(Stored("res_disp_last"), "0");
	// One press of OK sends one message for all the choices. Its six fields are the service, the
	// font family, its size, the range, and two radio buttons: the one switched on and the one
	// that was on before.
	ASSERT_EQ(fRecorder->Received().size(), 1u);
	// "res_disp_all" stayed "0" and is not reported.
	EXPECT_EQ(fRecorder->Received()[0].CountNames(B_ANY_TYPE), 6);

	// The next filling shows what was chosen.
	ASSERT_EQ(Open(), window);
	WithLock(window, [&] {
		EXPECT_EQ(static_cast<BControl*>(page->ChildAt(9))->Value(), B_CONTROL_ON);
		EXPECT_EQ(static_cast<BControl*>(page->ChildAt(10))->Value(), B_CONTROL_OFF);
		BMenuItem* marked = static_cast<BMenuField*>(page->ChildAt(2))->Menu()->FindMarked();
		ASSERT_NE(marked, nullptr);
		EXPECT_STREQ(marked->Label(), family);
	});
}

TEST_F(PrefTest, AFamilyThatIsNotInstalledLeavesItsMenuUnmarked)
{
	// "Haru", the stored default, is not installed here.
	ASSERT_EQ(Stored("board_font_name"), "Haru");
	font_family family;
	ASSERT_EQ(get_font_family(0, &family), B_OK);
	// Set before the window opens, because the menus take their marks from the store at that
	// point.
	theSettings->SetString(DISPLAY_RES_FONT_NAME, family);
	PrefWindow* window = Open();
	ASSERT_NE(window, nullptr);
	SelectPage(window, 1);
	WithLock(window, [&] {
		BView* page = window->TabView()->ViewForTab(1);
		// No other family is marked in its place.
		EXPECT_EQ(static_cast<BMenuField*>(page->ChildAt(0))->Menu()->FindMarked(), nullptr);
		BMenuItem* marked = static_cast<BMenuField*>(page->ChildAt(4))->Menu()->FindMarked();
		ASSERT_NE(marked, nullptr);
		EXPECT_STREQ(marked->Label(), family);
		// The size beside the unknown family is still marked, so one name without a match does not
		// keep the rest of the page from being filled.
		BMenuItem* size = static_cast<BMenuField*>(page->ChildAt(1))->Menu()->FindMarked();
		ASSERT_NE(size, nullptr);
		EXPECT_STREQ(size->Label(), "10");
		EXPECT_EQ(static_cast<BControl*>(page->ChildAt(10))->Value(), B_CONTROL_ON);
	});
}

TEST_F(PrefTest, ClearingTheCacheTrashesItAtOnceWithoutAChange)
{
	fs::path cache = fHome.Settings() / kCACHE_DIR_NAME;
	fs::create_directories(cache / "example.com" / "board");
	// The stream is a temporary, so the file is written and closed by the end of this statement,
	// before the button is clicked.
	std::ofstream(cache / "example.com" / "board" / "subject.txt") << "1.dat<>x (1)\n";
	PrefWindow* window = Open();
	ASSERT_NE(window, nullptr);
	SelectPage(window, 2);
	BView* page = Page(window, 2);
	WithLock(window, [&] {
		auto* path = static_cast<BTextControl*>(page->ChildAt(0));
		// Compared as paths, so a doubled separator in the shown text would make no difference.
		EXPECT_EQ(fs::path(path->Text()), cache);
		EXPECT_FALSE(path->TextView()->IsEditable());
	});
	// Child 1 is the delete button. Neither 適用 nor OK is pressed afterwards, so what follows is
	// the effect of this click alone.
	HeadlessHost::Click(page->ChildAt(1), BPoint(10, 10));
	Settle();
	EXPECT_FALSE(fs::exists(cache / "example.com"));
	// The files are moved, not erased: they keep their place below the cache directory's name
	// inside the trash.
	EXPECT_TRUE(fs::exists(
		fHome.Trash() / "files" / kCACHE_DIR_NAME / "example.com" / "board" / "subject.txt"));
	EXPECT_FALSE(ApplyEnabled(window));
	EXPECT_TRUE(fRecorder->Received().empty());
}
