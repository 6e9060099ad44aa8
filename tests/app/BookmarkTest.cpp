// Bookmarks: the "お気に入り" menu mirrors the bookmark folder and follows
// what the file manager does to it, "お気に入りに追加" writes bookmark files,
// and a bookmark opens its board and thread from the menu, from a file
// handed to the program at start, and on another service's board.

#include "AppTestSupport.h"

#include "BBSHandler.h"
#include "BoardItem.h"
#include "BoardListView.h"
#include "BoardOutLineListView.h"
#include "Bookmark2ch.h"
#include <ColumnListView.h>
#include <ColumnTypes.h>
#include "CommandLine.h"
#include "DisplayThreadView.h"
#include <Entry.h>
#include <FindDirectory.h>
#include <Directory.h>
#include <Menu.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <Node.h>
#include <Path.h>
#include <StorageDefs.h>
#include "ThreadListView.h"
#include "mainWindow.h"
#include "messages.h"
#include "setting.h"

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace zzapp;

namespace {

// The two commands and the separator at the top of the menu; entries from the folder start at
// index 3.
constexpr int32 kFixedItems = 3;
constexpr char kBookmarkType[] = "application/x-vnd.Vavoz-Zozo-bookmark";

// A menu or folder as a line: "a,sub{x,y},b" (folders with braces).
struct Entry {
	// Not explicit on purpose of use: the steps below rely on it to write
	// model.push_back({"VIP"}).
	Entry(std::string entryName, bool isFolder = false)
		: name(std::move(entryName)), folder(isFolder)
	{}
	std::string name;
	bool folder;
	std::vector<Entry> children;
};

// A file "a" and a folder "sub" holding x and y give "a,sub{x,y}". An empty folder gives "sub{}",
// which keeps it apart from a file named "sub". MenuTree must build the same format, because the
// two strings are compared directly.
std::string Render(const std::vector<Entry>& entries)
{
	std::string out;
	for (const Entry& entry : entries) {
		if (!out.empty())
			out += ",";
		out += entry.name;
		if (entry.folder)
			out += "{" + Render(entry.children) + "}";
	}
	return out;
}

// The folder in its own listing order, as the menu must mirror it.
std::vector<Entry> ListFolder(const fs::path& folder)
{
	std::vector<Entry> entries;
	for (const fs::directory_entry& child : fs::directory_iterator(folder)) {
		Entry entry(child.path().filename().string());
		// is_directory() follows links, so the symlink test is needed: a link back to the folder
		// itself would otherwise be listed without end.
		entry.folder = child.is_directory() && !child.is_symlink();
		if (entry.folder)
			entry.children = ListFolder(child.path());
		entries.push_back(entry);
	}
	return entries;
}

// Call with the window locked. from skips the fixed items of the top menu; submenus have none and
// are read from 0.
std::string MenuTree(BMenu* menu, int32 from)
{
	std::string out;
	for (int32 i = from; i < menu->CountItems(); i++) {
		BMenuItem* item = menu->ItemAt(i);
		if (!out.empty())
			out += ",";
		out += item->Label();
		if (item->Submenu() != nullptr)
			out += "{" + MenuTree(item->Submenu(), 0) + "}";
	}
	return out;
}

// Takes the lock itself and gives an empty string if that fails. Conditions passed to WaitFor call
// MenuTree directly, as they already run under the lock.
std::string ShownTree(mainWindow* window)
{
	std::string tree;
	WithLock(window, [&] { tree = MenuTree(window->BookmarkMenu(), kFixedItems); });
	return tree;
}

// The "url" an item of the bookmark menu carries ("<none>" without item).
std::string ItemUrl(mainWindow* window, const std::vector<std::string>& labels)
{
	std::string url = "<none>";
	WithLock(window, [&] {
		BMenu* menu = window->BookmarkMenu();
		BMenuItem* item = nullptr;
		for (const std::string& label : labels) {
			item = nullptr;
			// The comparison counts as 1 or 0, so the search starts at 3 in the top menu and at 0
			// in a submenu. If the previous label had no submenu, menu is null, the loop does not
			// run and the search ends as not found.
			for (int32 i = kFixedItems * (menu == window->BookmarkMenu());
				 menu != nullptr && i < menu->CountItems(); i++) {
				if (label == menu->ItemAt(i)->Label())
					item = menu->ItemAt(i);
			}
			if (item == nullptr)
				return;
			menu = item->Submenu();
		}
		// labels needs at least one entry, since item is set only inside the loop.
		if (item->Message() != nullptr && item->Message()->what == kMSG_BOOKMARK)
			url = item->Message()->GetString(kFIELD_URL, "<missing>");
	});
	return url;
}

void WriteBookmark(const fs::path& path, const std::string& url)
{
	// The attribute needs an existing file, so an empty one is created first.
	std::ofstream(path).close();
	BNode node(path.string().c_str());
	// The stored value includes the terminating NUL, and WriteAttr returns the bytes written: an
	// address of 24 characters must give 25.
	ASSERT_EQ(node.WriteAttr("META:url", B_STRING_TYPE, 0, url.c_str(), url.size() + 1),
		ssize_t(url.size() + 1));
}

// The pointer leads into the vector, so a later push_back or erase on that vector can leave it
// dangling.
Entry* Find(std::vector<Entry>& entries, const std::string& name)
{
	for (Entry& entry : entries) {
		if (entry.name == name)
			return &entry;
	}
	return nullptr;
}

void Remove(std::vector<Entry>& entries, const std::string& name)
{
	for (auto it = entries.begin(); it != entries.end(); ++it) {
		if (it->name == name) {
			// erase() invalidates the iterator, hence the return right after it. A name that is
			// not found changes nothing.
			entries.erase(it);
			return;
		}
	}
}

// A typed attribute exactly as stored: its type code and its bytes.
struct Attr {
	// Type 0 with no bytes is what ReadAttr returns for a missing attribute. It differs even from
	// Cstr(""), which holds one NUL byte.
	type_code type = 0;
	std::string bytes;
	bool operator==(const Attr& other) const { return type == other.type && bytes == other.bytes; }
};

// gtest prints a failed comparison with this operator. PrintToString keeps the NUL bytes visible
// as escapes.
std::ostream& operator<<(std::ostream& out, const Attr& attr)
{
	return out << std::hex << attr.type << std::dec << ":" << testing::PrintToString(attr.bytes);
}

Attr ReadAttr(const fs::path& path, const char* name)
{
	BNode node(path.string().c_str());
	attr_info info;
	Attr attr;
	if (node.GetAttrInfo(name, &info) != B_OK)
		return attr;
	attr.type = info.type;
	attr.bytes.resize(size_t(info.size));
	node.ReadAttr(name, info.type, 0, attr.bytes.data(), attr.bytes.size());
	return attr;
}

Attr Cstr(const std::string& text)
{
	// The terminator is part of the comparison: "prog" is expected as 5 bytes.
	return {B_STRING_TYPE, text + '\0'};
}
Attr Mime(const std::string& text)
{
	// The bytes are built as in Cstr; only the type code differs, so a MIME type stored as a plain
	// string fails the comparison.
	return {B_MIME_TYPE, text + '\0'};
}

std::string DesktopType(const fs::path& path)
{
	char buffer[256];
	// getxattr adds no terminator, so the length comes from its result. A missing attribute, or
	// one longer than the buffer, gives -1 and thus an empty string. Unlike the typed attributes,
	// this value is expected without a trailing NUL.
	ssize_t got = getxattr(path.c_str(), "user.mime_type", buffer, sizeof(buffer));
	return got > 0 ? std::string(buffer, size_t(got)) : std::string();
}

// The dat names of a board in the simulator's world, in key order.
std::vector<std::string> DatsOf(const BoardSim& sim, const char* board)
{
	std::vector<std::string> dats;
	for (const auto& entry : fs::directory_iterator(sim.World() / board / "dat"))
		dats.push_back(entry.path().filename().string());
	// directory_iterator promises no order. The sort is by text, which matches the order of the
	// numbers only while the keys have the same length.
	std::sort(dats.begin(), dats.end());
	return dats;
}

// Call with the window locked. An empty dat asks only for the board and accepts whatever the
// thread pane shows.
bool ShowsBoardAndThread(mainWindow* window, const std::string& board, const std::string& dat)
{
	if (window->ThreadListPane()->BoardUri() != board)
		return false;
	if (dat.empty())
		return true;
	const BMessage* open = window->ThreadPane()->CurrentMessage();
	return open != nullptr && dat == open->GetString(kFIELD_DAT, "");
}

class BookmarkTest : public AppTest {
protected:
	fs::path Folder() const { return fHome.Settings() / kBOOKMARK_SUBDIR_NAME; }

	void SetUp() override
	{
		// A fatal failure in the base SetUp returns only from there, so the folder is still made,
		// but gtest then skips the test body.
		AppTest::SetUp();
		fs::create_directories(Folder());
	}
};

} // namespace

TEST_F(BookmarkTest, TheMenuMirrorsTheFolderAndFollowsTheFileManager)
{
	const std::string vip = fSim.BoardUri("news4vip");
	const std::string prog = fSim.BoardUri("prog");
	WriteBookmark(Folder() / "ニュー速VIP", vip);
	WriteBookmark(Folder() / "プログラマー", prog);
	fs::create_directories(Folder() / "まとめ" / "奥");
	WriteBookmark(Folder() / "まとめ" / "スレ", vip + "1150000001.dat");
	WriteBookmark(Folder() / "まとめ" / "奥" / "深い", prog);
	// A file without the address attribute must still get an item, with an empty address.
	std::ofstream(Folder() / "属性なし").close();
	UseSimulator(true);
	Start();
	mainWindow* window = Window();
	// Listed once, then changed by hand in each step. The menu appends what arrives later, so a
	// fresh listing of the folder could come in another order.
	std::vector<Entry> model = ListFolder(Folder());
	EXPECT_EQ(ShownTree(window), Render(model));
	WithLock(window, [&] {
		BMenu* menu = window->BookmarkMenu();
		ASSERT_GE(menu->CountItems(), kFixedItems);
		EXPECT_STREQ(menu->ItemAt(0)->Label(), "お気に入りに追加");
		EXPECT_STREQ(menu->ItemAt(1)->Label(), "お気に入りを表示");
		EXPECT_TRUE(menu->ItemAt(2)->IsSeparator());
	});
	EXPECT_EQ(ItemUrl(window, {"ニュー速VIP"}), vip);
	EXPECT_EQ(ItemUrl(window, {"まとめ", "スレ"}), vip + "1150000001.dat");
	EXPECT_EQ(ItemUrl(window, {"まとめ", "奥", "深い"}), prog);
	EXPECT_EQ(ItemUrl(window, {"属性なし"}), "");

	Entry* summary = Find(model, "まとめ");
	ASSERT_NE(summary, nullptr);
	// act changes the folder and expect makes the matching change in model. Each step builds on
	// the state the earlier ones left, so their order matters.
	struct Step {
		const char* what;
		std::function<void()> act;
		std::function<void()> expect;
	};
	// Kept beside the settings folder under the same root, because a rename works only within one
	// file system.
	const std::string outside = (fHome.Root() / "外から").string();
	WriteBookmark(outside, prog);
	const std::vector<Step> steps = {
		{"a new file is appended", [&] { WriteBookmark(Folder() / "新しい", vip); },
			[&] { model.push_back({"新しい"}); }},
		{"a removed file goes", [&] { fs::remove(Folder() / "プログラマー"); },
			[&] { Remove(model, "プログラマー"); }},
		{"a renamed file moves to the end under its new name",
			[&] { fs::rename(Folder() / "ニュー速VIP", Folder() / "VIP"); },
			[&] {
				// Renaming b to d in "a,b,c" is expected to give "a,c,d", not "a,d,c".
				Remove(model, "ニュー速VIP");
				model.push_back({"VIP"});
			}},
		{"a file moved into a subfolder moves into its submenu",
			[&] { fs::rename(Folder() / "新しい", Folder() / "まとめ" / "新しい"); },
			[&] {
				Remove(model, "新しい");
				// Find is called anew in each step, since push_back on model may have moved its
				// entries.
				Find(model, "まとめ")->children.push_back({"新しい"});
			}},
		// Subfolders are not watched: this shows only at the next start,
		// and the next step's notice proves it was passed over.
		{"a file made directly in a subfolder does not show",
			[&] { WriteBookmark(Folder() / "まとめ" / "直接", vip); }, [] {}},
		{"a file moved to the Trash goes",
			[&] {
				BPath trash;
				ASSERT_EQ(find_directory(B_TRASH_DIRECTORY, &trash, true), B_OK);
				BEntry entry((Folder() / "VIP").string().c_str());
				BDirectory folder(trash.Path());
				ASSERT_EQ(entry.MoveTo(&folder), B_OK);
			},
			[&] { Remove(model, "VIP"); }},
		{"a file moved in from outside is appended",
			[&] { fs::rename(outside, Folder() / "外から"); },
			[&] { model.push_back({"外から"}); }},
		{"a new folder is an empty submenu", [&] { fs::create_directory(Folder() / "フォルダ"); },
			[&] {
				// The flag makes this render as "フォルダ{}", so a plain item without a submenu would
				// not match.
				model.push_back({"フォルダ", true});
			}},
		{"a renamed folder is replaced at the end",
			[&] { fs::rename(Folder() / "フォルダ", Folder() / "改名"); },
			[&] {
				Remove(model, "フォルダ");
				model.push_back({"改名", true});
			}},
		{"a subfolder's file moved up comes to the top menu",
			[&] { fs::rename(Folder() / "まとめ" / "スレ", Folder() / "スレ"); },
			[&] {
				Remove(Find(model, "まとめ")->children, "スレ");
				model.push_back({"スレ"});
			}},
	};
	for (const Step& step : steps) {
		SCOPED_TRACE(step.what);
		step.act();
		step.expect();
		std::string expected = Render(model);
		// The notices arrive on their own time, so the tree is polled. A step that leaves the
		// model as it was passes on the first check.
		EXPECT_TRUE(WaitFor(
			window, [&] { return MenuTree(window->BookmarkMenu(), kFixedItems) == expected; }))
			<< ShownTree(window) << "\nexpected " << expected;
	}
	EXPECT_EQ(ItemUrl(window, {"外から"}), prog) << "the url is read when the item is made";
	EXPECT_EQ(ItemUrl(window, {"まとめ", "新しい"}), vip);

	// The next start lists what the folder holds, the direct file too.
	Stop();
	// Stop() has to come first: Start() builds the new RunningApp before the assignment would
	// destroy the old one.
	Start();
	// Compared with a fresh listing, not with model, as a new start reads the folder in its own
	// order.
	EXPECT_EQ(ShownTree(Window()), Render(ListFolder(Folder())));
	EXPECT_NE(ShownTree(Window()).find("直接"), std::string::npos);
}

TEST_F(BookmarkTest, AddingWritesNumberedFilesWithTheFourAttributes)
{
	UseSimulator(false);
	Start();
	mainWindow* window = Window();
	ShowBoard(window, "ニュー速VIP");
	ThreadListView* list = window->ThreadListPane();
	std::string title;
	std::string dat;
	BRect rect;
	WithLock(window, [&] {
		// The strings and the rectangle are copied under the lock; the row itself is not touched
		// after it is released.
		BRow* row = list->RowAt(0);
		title = static_cast<BStringField*>(row->GetField(2))->String();
		dat = static_cast<BStringField*>(row->GetField(6))->String();
		list->GetRowRect(row, &rect);
	});
	ASSERT_FALSE(title.empty());
	// The checks below use the title as a file name unchanged, while a slash in it would be
	// replaced on filing.
	ASSERT_EQ(title.find('/'), std::string::npos) << "pick a row without a slash";
	// One click selects the row and gives the list the focus.
	HeadlessHost::Click(list->RowAreaView(), BPoint(rect.left + 60, rect.top + rect.Height() / 2));
	ASSERT_TRUE(Settle());
	InspectMenuItem(window, "お気に入り", "お気に入りに追加",
		[](BMenuItem* item) { EXPECT_TRUE(item->IsEnabled()); });
	for (int i = 0; i < 3; i++) {
		ChooseMenuItem(window, "お気に入り", "お気に入りに追加");
		ASSERT_TRUE(Settle());
	}
	const std::string url = fSim.BoardUri("news4vip") + dat;
	// Only the file name takes a number. All three files must carry the same plain title and the
	// same address.
	for (const std::string& name : std::vector<std::string>{title, title + "1", title + "2"}) {
		SCOPED_TRACE(name);
		fs::path file = Folder() / name;
		ASSERT_TRUE(fs::is_regular_file(file));
		// The file itself stays empty; what the bookmark knows is in its attributes.
		EXPECT_EQ(fs::file_size(file), 0u);
		EXPECT_EQ(ReadAttr(file, "BEOS:PREF_APP"), Mime("application/x-vnd.Vavoz-Zizarodo"));
		EXPECT_EQ(ReadAttr(file, "BEOS:TYPE"), Mime(kBookmarkType));
		EXPECT_EQ(ReadAttr(file, "META:title"), Cstr(title));
		EXPECT_EQ(ReadAttr(file, "META:url"), Cstr(url));
		EXPECT_EQ(DesktopType(file), kBookmarkType);
	}
	EXPECT_FALSE(fs::exists(Folder() / (title + "3")));
	// The items come with the folder's notices, in the order of creation.
	std::string expected = title + "," + title + "1," + title + "2";
	EXPECT_TRUE(WaitFor(window, [&] {
		return MenuTree(window->BookmarkMenu(), kFixedItems) == expected;
	})) << ShownTree(window);
	EXPECT_EQ(ItemUrl(window, {title + "1"}), url);

	// A board selected in the outline gives a board bookmark.
	OpenBoard(window, "プログラマー");
	ASSERT_TRUE(Settle());
	ChooseMenuItem(window, "お気に入り", "お気に入りに追加");
	ASSERT_TRUE(Settle());
	// The address ends with the board's folder and names no dat, which is what makes it a board
	// bookmark.
	EXPECT_EQ(ReadAttr(Folder() / "プログラマー", "META:url"), Cstr(fSim.BoardUri("prog")));

	// Titles that are no file names as they stand.
	struct Case {
		// file is the expected name on disk and stored the expected title attribute. Each slash
		// becomes a dot, so "/etc/passwd" turns into ".etc.passwd" in both. They differ only for
		// "..", where the added 1 goes into the file name and not into the title.
		const char* title;
		const char* file;
		const char* stored;
	};
	const Case cases[] = {
		{"A/B", "A.B", "A.B"},
		{"/etc/passwd", ".etc.passwd", ".etc.passwd"},
		{"..", "..1", ".."},
		// A bookmark without a title is filed under its address.
		{"", "127.0.0.1:x.y.", "127.0.0.1:x.y."},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.title);
		BMessage add(kMSG_QUERY);
		add.AddString(kFIELD_TITLE, c.title);
		// The temporary string lives until the end of this statement, long enough for AddString.
		add.AddString(kFIELD_URL, *c.title ? fSim.BoardUri("prog").c_str() : "127.0.0.1:x/y/");
		WithLock(window, [&] { window->Bookmarks()->AddBookmark(&add); });
		fs::path file = Folder() / c.file;
		EXPECT_TRUE(fs::is_regular_file(file));
		EXPECT_EQ(ReadAttr(file, "META:title"), Cstr(c.stored));
	}
	EXPECT_FALSE(fs::exists(fHome.Settings() / "1")) << "nothing outside the folder";
	EXPECT_FALSE(fs::exists(fHome.Settings() / ".etc.passwd"));
	// A title longer than a file name can be adds nothing, silently.
	BMessage tooLong(kMSG_QUERY);
	// 300 characters exceed the 255 bytes that common Linux file systems allow for a name.
	tooLong.AddString(kFIELD_TITLE, std::string(300, 'x').c_str());
	tooLong.AddString(kFIELD_URL, fSim.BoardUri("prog").c_str());
	size_t before = ListFolder(Folder()).size();
	WithLock(window, [&] { window->Bookmarks()->AddBookmark(&tooLong); });
	EXPECT_EQ(ListFolder(Folder()).size(), before);
}

TEST_F(BookmarkTest, ChoosingAnItemOpensItsBoardAndThread)
{
	const std::string vip = fSim.BoardUri("news4vip");
	std::vector<std::string> dats = DatsOf(fSim, "news4vip");
	// The thread bookmark below uses the second dat, so there must be at least two.
	ASSERT_GE(dats.size(), 2u);
	WriteBookmark(Folder() / "スレ", vip + dats[1]);
	WriteBookmark(Folder() / "板", fSim.BoardUri("prog"));
	UseSimulator(false);
	Start();
	mainWindow* window = Window();
	ASSERT_TRUE(WaitFor(window, [&] { return HasBoards(window); }));
	ChooseMenuItem(window, "お気に入り", "スレ");
	EXPECT_TRUE(WaitFor(window, [&] { return ShowsBoardAndThread(window, vip, dats[1]); }));
	// The thread opened before may still be on screen, so only the board is checked here.
	ChooseMenuItem(window, "お気に入り", "板");
	EXPECT_TRUE(
		WaitFor(window, [&] { return ShowsBoardAndThread(window, fSim.BoardUri("prog"), ""); }));
	WithLock(window, [&] {
		// The list pane alone would not show that the outline followed; the board recorded there
		// as opened must match too.
		BoardItem* opened = window->BoardPane()->OutLineView()->OpenedBoard();
		ASSERT_NE(opened, nullptr);
		EXPECT_STREQ(opened->Text(), "プログラマー");
	});
}

TEST_F(BookmarkTest, AFileGivenAtAColdStartOpensOnceTheOutlineIsThere)
{
	// No menu cache: the outline waits for the network while the bookmark
	// is already on its way.
	const std::string vip = fSim.BoardUri("news4vip");
	std::vector<std::string> dats = DatsOf(fSim, "news4vip");
	ASSERT_FALSE(dats.empty());
	// Placed outside the bookmark folder, so it gets no menu item and can reach the program only
	// as an argument.
	fs::path file = fHome.Root() / "スレ";
	WriteBookmark(file, vip + dats[0]);
	UseSimulator(false);
	// Nothing waits for the outline here, unlike in the menu test; the one WaitFor below covers
	// both loading the outline and opening the thread.
	Start({file.string()});
	mainWindow* window = Window();
	EXPECT_TRUE(WaitFor(window, [&] { return ShowsBoardAndThread(window, vip, dats[0]); }));
}

TEST_F(BookmarkTest, ABoardOfAnotherServiceSwitchesToItFirst)
{
	const std::string pink = fSim.BoardUri("pinkqa");
	fs::path file = fHome.Root() / "ピンク";
	WriteBookmark(file, pink);
	UseSimulator(false);
	Start({file.string()});
	mainWindow* window = Window();
	EXPECT_TRUE(WaitFor(window, [&] { return ShowsBoardAndThread(window, pink, ""); }));
	WithLock(window, [&] {
		BoardListView* pane = window->BoardPane();
		EXPECT_STREQ(pane->CurrentReader()->GetName(), "PINKちゃんねる");
		// The reader in use and the marked entry of the service menu are separate state, so both
		// are checked.
		BMenuItem* marked = pane->ServiceField()->Menu()->FindMarked();
		ASSERT_NE(marked, nullptr);
		EXPECT_STREQ(marked->Label(), "PINKちゃんねる");
	});

	// And back, from the running program, to a 2ch thread.
	const std::string vip = fSim.BoardUri("news4vip");
	std::vector<std::string> dats = DatsOf(fSim, "news4vip");
	ASSERT_FALSE(dats.empty());
	// Built with the same code and field that ItemUrl reads from a menu item, so the window gets
	// the kind of message a chosen bookmark carries.
	BMessage bookmark(kMSG_BOOKMARK);
	bookmark.AddString(kFIELD_URL, (vip + dats[0]).c_str());
	window->PostMessage(&bookmark);
	EXPECT_TRUE(WaitFor(window, [&] { return ShowsBoardAndThread(window, vip, dats[0]); }));
	WithLock(window,
		[&] { EXPECT_STREQ(window->BoardPane()->CurrentReader()->GetName(), "２ちゃんねる"); });
}

TEST_F(BookmarkTest, HostileFilesAreListedOrSkippedAndOpenNothing)
{
	const std::string vip = fSim.BoardUri("news4vip");
	std::ofstream(Folder() / "属性なし").close();
	WriteBookmark(Folder() / "上へ", "127.0.0.1:" + std::to_string(fSim.Port()) + "/../../etc/");
	WriteBookmark(Folder() / "絶対", "/etc/passwd");
	// As long an address as the file system keeps (ext4 holds about 4 KB).
	std::string huge = vip + std::string(8000, '9') + ".dat";
	{
		std::ofstream(Folder() / "巨大").close();
		BNode node((Folder() / "巨大").string().c_str());
		// Each refused write drops 1000 characters from the end until one fits, so the first cut
		// already takes the ".dat" away. huge ends as exactly what was stored, and is compared
		// with the item's address below.
		while (node.WriteAttr("META:url", B_STRING_TYPE, 0, huge.c_str(), huge.size() + 1) < 0)
			huge.resize(huge.size() - 1000);
	}
	{
		std::ofstream(Folder() / "型違い").close();
		BNode node((Folder() / "型違い").string().c_str());
		// The bytes are a valid board address and only the type code is wrong, so an empty address
		// shows that the type was respected.
		node.WriteAttr("META:url", B_INT32_TYPE, 0, vip.c_str(), vip.size() + 1);
	}
	// A folder that bears a board's name. It counts in the tree comparison but is not among the
	// names chosen below.
	fs::create_directory(Folder() / "ニュー速VIP");
	// Opening a FIFO for reading normally blocks until a writer comes, so a program that tried it
	// at start would hang.
	ASSERT_EQ(mkfifo((Folder() / "FIFO").c_str(), 0600), 0);
	fs::create_directory_symlink(Folder(), Folder() / "輪");
	UseSimulator(false);
	Start();
	mainWindow* window = Window();
	ASSERT_TRUE(WaitFor(window, [&] { return HasBoards(window); }));
	// Every entry is listed; the link to the folder itself is not entered.
	EXPECT_EQ(ShownTree(window), Render(ListFolder(Folder())));
	for (const char* name : {"属性なし", "上へ", "絶対", "型違い", "FIFO", "輪"}) {
		SCOPED_TRACE(name);
		EXPECT_EQ(ItemUrl(window, {name}), "");
		ChooseMenuItem(window, "お気に入り", name);
		ASSERT_TRUE(Settle());
	}
	// Checked once after the loop, which covers all six names as long as whatever one of them
	// opened stays open.
	WithLock(window, [&] {
		EXPECT_STREQ(window->ThreadListPane()->BoardUri(), "") << "something was opened";
		EXPECT_EQ(window->ThreadPane()->CurrentMessage(), nullptr);
	});
	// The longest address kept is either refused or names a thread the
	// board does not have: at most the board opens.
	std::string kept = ItemUrl(window, {"巨大"});
	// All or nothing: an address cut short on the way to the item would fail here.
	EXPECT_TRUE(kept.empty() || kept == huge) << kept.size();
	ChooseMenuItem(window, "お気に入り", "巨大");
	ASSERT_TRUE(Settle());
	WithLock(window, [&] {
		std::string board = window->ThreadListPane()->BoardUri();
		EXPECT_TRUE(board.empty() || board == vip) << board;
		EXPECT_EQ(window->ThreadPane()->CurrentMessage(), nullptr);
	});
	// A FIFO on the command line is no file to open.
	BMessage refs(B_REFS_RECEIVED);
	std::string fifo = (Folder() / "FIFO").string();
	// The first entry stands for the program name, so the FIFO is the only argument and no usable
	// file remains. fifo must outlive argv, which only points into it.
	const char* argv[] = {"zizarodo", fifo.c_str()};
	EXPECT_FALSE(RefsFromArguments(2, argv, &refs));
}
