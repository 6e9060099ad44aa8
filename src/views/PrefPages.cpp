/*
 * Builds the controls of the preferences pages and ties each setting to a control. Edits leave a
 * page as kCONTROL_CHANGED messages; the key travels in the message's "name", in the menu's name
 * or in the control's name. In the other direction Fill finds the controls by child index and has
 * the window set them from its working copy. The order of the AddChild calls in a constructor and
 * the indexes in its Fill must therefore change together.
 */
#include "PrefPages.h"

#include <Button.h>
#include <Box.h>
#include "Dialog.h"
#include <Font.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <PopUpMenu.h>
#include "PrefWindow.h"
#include <RadioButton.h>
#include <StringView.h>
#include <TextControl.h>
#include <TextInput.h>
#include "Util.h"
#include "messages.h"
#include "setting.h"

namespace {

constexpr char kMenuFieldName[] = "mField";
constexpr float kMenuFieldDivider = 110;
constexpr const char* kSizes[] = {"9", "10", "11", "12", "13", "14", "16", "18", "20", "24"};

// The display page's menu fields and their keys, in child order.
constexpr const char* kDisplayMenuKeys[] = {
	DISPLAY_BOARD_FONT_NAME,
	DISPLAY_BOARD_FONT_SIZE,
	DISPLAY_RESLIST_FONT_NAME,
	DISPLAY_RESLIST_FONT_SIZE,
	DISPLAY_RES_FONT_NAME,
	DISPLAY_RES_FONT_SIZE,
};
// The display-mode radio buttons are children 8 to 10.
constexpr int32 kFirstRadio = 8;

PrefWindow* OwnerOf(BView* view)
{
	// Gives null while the view is attached to no window or to one of another class; Fill then
	// leaves the controls alone.
	return dynamic_cast<PrefWindow*>(view->Window());
}

BMenuItem* MakeMenuItem(const char* label, const char* key)
{
	// The item's label is the value that gets stored, so it must be spelled as the setting is.
	// With a null key the message has no "name", and PrefWindow::ModifiedMessage uses the name of
	// the menu instead.
	auto* message = new BMessage(kCONTROL_CHANGED);
	if (key != nullptr)
		message->AddString("name", key);
	return new BMenuItem(label, message);
}

} // namespace

// The menus have no name of their own: an unmarked one shows nothing.
BPopUpMenu* CreateMenuFontsList(const char* name)
{
	auto* menu = new BPopUpMenu("");
	int32 count = count_font_families();
	for (int32 i = 0; i < count; i++) {
		font_family family;
		// A family that cannot be read is left out, so item indexes may differ from family
		// indexes. Marking goes by label and does not depend on them.
		if (get_font_family(i, &family) == B_OK)
			menu->AddItem(MakeMenuItem(family, name));
	}
	return menu;
}

BPopUpMenu* CreateMenuStringList(const char* name)
{
	auto* menu = new BPopUpMenu("");
	for (const char* size : kSizes)
		menu->AddItem(MakeMenuItem(size, name));
	return menu;
}

void CreateMenuField(BRect frame, const char* label, BMenu* menu, BView* v)
{
	auto* field = new BMenuField(frame, kMenuFieldName, label, menu);
	field->SetDivider(kMenuFieldDivider);
	field->SetAlignment(B_ALIGN_RIGHT);
	// The frames are wider than the page: the button fits its label, so
	// that a family menu stays clear of the size menu beside it.
	field->SetFixedSize(false);
	v->AddChild(field);
}

void MakeRadioButton(BRect r, const char* name, const char* label, uint32 command, BView* view)
{
	// The name doubles as the settings key: ModifiedMessage compares it with the three
	// display-mode keys and ignores a radio button with another name.
	view->AddChild(new BRadioButton(r, name, label, new BMessage(command)));
}

void MakeTextField(
	BRect r, const char* name, const char* label, uint32 command, float divide, BView* view)
{
	// The name is the key under which ModifiedMessage records the text; a field with an empty name
	// is not recorded. The text starts empty and comes later from Fill.
	auto* field = new BTextControl(r, name, label, "", new BMessage(command));
	field->SetDivider(divide);
	field->SetAlignment(B_ALIGN_RIGHT, B_ALIGN_LEFT);
	// Every edit is recorded as it is made, so that 適用 and OK can be
	// pressed right after typing (the edit is confirmed on Enter too).
	field->SetModificationMessage(new BMessage(command));
	view->AddChild(field);
}

void MakeButton(BRect r, const char* label, uint32 command, BView* view, bool b)
{
	// The new button gets an empty name, so it is known by its command alone.
	auto* button = new BButton(r, "", label, new BMessage(command));
	button->SetEnabled(b);
	view->AddChild(button);
}

// #pragma mark - pages

PrefPage::PrefPage(BRect frame, const char* name) : BView(frame, name, B_FOLLOW_ALL, B_WILL_DRAW)
{
	SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
}

void PrefPage::AttachedToWindow()
{
	// Filling waits until here because Fill reaches the working copy through Window(), which is
	// null in the constructor.
	BView::AttachedToWindow();
	Fill();
}

ConnectionPrefs::ConnectionPrefs(BRect frame) : PrefPage(frame, "接続")
{
	// The items below are made with a null key, so this menu's name has to be the settings key
	// itself.
	auto* bbs = new BPopUpMenu(kSETTING_BBS_NAME);
	bbs->AddItem(MakeMenuItem("2ch", nullptr));
	bbs->AddSeparatorItem();
	bbs->AddItem(MakeMenuItem("Add BBS…", nullptr));
	auto* field = new BMenuField(IEtoBRect(30, 10, 250, 25), "BBS", "BBS:", bbs);
	field->SetDivider(90);
	field->SetAlignment(B_ALIGN_RIGHT);
	AddChild(field);
	MakeTextField(IEtoBRect(30, 50, 260, 20), GENERAL_LINKPROXY, "外部リンク用：", kCONTROL_CHANGED,
		90, this);
	MakeTextField(IEtoBRect(30, 80, 260, 20), kSETTING_BBS_SOURCE, "板一覧のURL：",
		kCONTROL_CHANGED, 90, this);
	MakeTextField(
		IEtoBRect(30, 110, 260, 20), GENERAL_PROXY, "プロキシ：", kCONTROL_CHANGED, 90, this);
	MakeTextField(
		IEtoBRect(30, 140, 130, 20), GENERAL_PORT, "ポート：", kCONTROL_CHANGED, 90, this);
	MakeTextField(IEtoBRect(30, 165, 260, 20), kSETTING_USER_AGENT, "User-Agent：",
		kCONTROL_CHANGED, 90, this);
	MakeTextField(IEtoBRect(30, 190, 130, 20), kSETTING_POST_TIME_OFFSET, "時刻補正：",
		kCONTROL_CHANGED, 90, this);
}

void ConnectionPrefs::Fill()
{
	PrefWindow* window = OwnerOf(this);
	if (window == nullptr)
		return;
	// Child 0 is the menu field and children 1 to 6 are the text fields, in the order the
	// constructor adds them. The keys must keep that same order.
	window->SetMarkeMenuField(dynamic_cast<BMenuField*>(ChildAt(0)), kSETTING_BBS_NAME);
	const char* keys[] = {GENERAL_LINKPROXY, kSETTING_BBS_SOURCE, GENERAL_PROXY, GENERAL_PORT,
		kSETTING_USER_AGENT, kSETTING_POST_TIME_OFFSET};
	for (int32 i = 0; i < 6; i++)
		window->SetTextField(dynamic_cast<BTextControl*>(ChildAt(i + 1)), keys[i]);
}

DisplayPrefs::DisplayPrefs(BRect frame) : PrefPage(frame, "表示")
{
	const char* labels[] = {"板一覧フォント:", "スレ一覧フォント:", "スレフォント:"};
	// Each row adds a font field and then a size field. Row 1, for example, has top 35 and adds
	// children 2 and 3 with keys 2 and 3, so a child's index is also its index in
	// kDisplayMenuKeys.
	for (int32 row = 0; row < 3; row++) {
		float top = 10 + 25 * row;
		CreateMenuField(IEtoBRect(10, top, 700, 25), labels[row],
			CreateMenuFontsList(kDisplayMenuKeys[2 * row]), this);
		CreateMenuField(IEtoBRect(220, top, 700, 25),
			"サイズ:", CreateMenuStringList(kDisplayMenuKeys[2 * row + 1]), this);
	}
	// This box and the caption after it are children 6 and 7. They hold no setting, but they
	// count: the radio buttons start at 8 because of them, and the text field is child 11.
	AddChild(new BBox(IEtoBRect(10, 90, 380, 2), nullptr, B_FOLLOW_LEFT | B_FOLLOW_TOP,
		B_WILL_DRAW | B_FRAME_EVENTS, B_FANCY_BORDER));
	AddChild(new BStringView(IEtoBRect(10, 100, 300, 20), "", "スレを開いたときの表示方法"));
	MakeRadioButton(IEtoBRect(20, 120, 300, 20), DISPLAY_ALL_THREAD, "1から表示量分のレスを表示",
		kCONTROL_CHANGED, this);
	MakeRadioButton(IEtoBRect(20, 140, 300, 20), DISPLAY_FIRST_THREAD,
		"最後から表示量分のレスを表示", kCONTROL_CHANGED, this);
	MakeRadioButton(IEtoBRect(20, 160, 300, 20), DISPLAY_LAST_THREAD,
		"既読から表示量分のレスを表示", kCONTROL_CHANGED, this);
	MakeTextField(IEtoBRect(10, 190, 130, 20), DISPLAY_THREAD_RANGE, "レス表示量：",
		kCONTROL_CHANGED, 90, this);
}

void DisplayPrefs::Fill()
{
	PrefWindow* window = OwnerOf(this);
	if (window == nullptr)
		return;
	for (int32 i = 0; i < 6; i++)
		window->SetMarkeMenuField(dynamic_cast<BMenuField*>(ChildAt(i)), kDisplayMenuKeys[i]);
	const char* radios[] = {DISPLAY_ALL_THREAD, DISPLAY_FIRST_THREAD, DISPLAY_LAST_THREAD};
	for (int32 i = 0; i < 3; i++)
		window->SetRadioButton(dynamic_cast<BRadioButton*>(ChildAt(kFirstRadio + i)), radios[i]);
	// Child 11 follows the three radio buttons at 8, 9 and 10.
	window->SetTextField(dynamic_cast<BTextControl*>(ChildAt(11)), DISPLAY_THREAD_RANGE);
}

CachePrefs::CachePrefs(BRect frame) : PrefPage(frame, "キャッシュ")
{
	// The cache lives at a fixed place below the settings folder: the
	// field shows it and edits nothing.
	auto* path =
		new BTextControl(IEtoBRect(30, 10, 360, 20), "", "キャッシュのパス：", "", nullptr);
	path->SetDivider(120);
	path->SetAlignment(B_ALIGN_RIGHT, B_ALIGN_LEFT);
	// An empty settings path leaves the field empty; appending to it would show the bare directory
	// name as if it were a path.
	BString folder = SettingPath();
	if (!folder.IsEmpty())
		folder << kCACHE_DIR_NAME;
	path->SetText(folder.String());
	if (path->TextView() != nullptr)
		path->TextView()->MakeEditable(false);
	AddChild(path);
	MakeButton(IEtoBRect(150, 70, 80, 27), "今すぐ削除", kMSG_CLEAR_ALL_CACHE, this, true);
}

// Nothing here comes from the working copy: the constructor has already set the path, and the
// button only sends a command.
void CachePrefs::Fill()
{}
