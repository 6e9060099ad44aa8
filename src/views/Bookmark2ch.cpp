/*
 * Mirrors the bookmark folder of the user's settings in a menu, files as items and folders as
 * submenus. The constructor fills the menu and then asks the node monitor to report changes to a
 * messenger, whose receiver has to pass those messages to WatchMessage. Adding a bookmark only
 * creates a file; its menu item comes from the resulting notification. Path and menu are matched
 * by name, one path component per menu level, so labels must stay equal to the entry names.
 */
#include "Bookmark2ch.h"

#include <AppDefs.h>
#include "BookmarkFile.h"
#include <Directory.h>
#include <Entry.h>
#include <File.h>
#include <FindDirectory.h>
#include <Menu.h>
#include <MenuItem.h>
#include <Message.h>
#include <NodeMonitor.h>
#include <StorageDefs.h>
#include <String.h>
#include <fs_index.h>
#include "messages.h"
#include "setting.h"

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// "お気に入りに追加", "お気に入りを表示" and the separator.
constexpr int32 kFixedItems = 3;
// Folders nested deeper than this are not mirrored: the menu could not be
// used anyway, and the walk must end on any tree.
constexpr int kMaxDepth = 32;
// Numbered names tried before giving up on a title.
constexpr int kMaxNumber = 100000;

constexpr char kMetaUrlIndex[] = "META:url";
constexpr char kFieldOpcode[] = "opcode";
constexpr char kFieldDevice[] = "device";
constexpr char kFieldDirectory[] = "directory";
constexpr char kFieldFromDirectory[] = "from directory";
constexpr char kFieldToDirectory[] = "to directory";
constexpr char kFieldName[] = "name";

void AddRef(entry_ref* ref, BMenu* menu, int depth)
{
	if (menu == nullptr || ref == nullptr)
		return;
	// A link is never followed into: a link to the folder itself would
	// mirror it without end. It is listed like any other file.
	BEntry entry(ref, false);
	if (entry.InitCheck() != B_OK)
		return;
	if (!entry.IsDirectory()) {
		AddBookmarkMenuItem(ref, menu);
		return;
	}
	// The entry handed in has depth 0, so submenus are made at depths 0 to 31. A folder at depth
	// 32 is left out, while a file there is still listed.
	if (depth >= kMaxDepth)
		return;
	BDirectory folder(ref);
	if (folder.InitCheck() != B_OK)
		return;
	auto* submenu = new BMenu(ref->name, B_ITEMS_IN_COLUMN);
	menu->AddItem(submenu);
	entry_ref child;
	// GetNextRef leaves out "." and "..", so the recursion only goes downwards.
	while (folder.GetNextRef(&child) == B_OK)
		AddRef(&child, submenu, depth + 1);
}

// The path of a folder ref ("." for the folder itself) or of an entry.
bool PathOf(const entry_ref* ref, std::string* path)
{
	BPath resolved(ref);
	if (resolved.InitCheck() != B_OK || resolved.Path() == nullptr)
		return false;
	*path = resolved.Path();
	return true;
}

} // namespace

// The depth limit counts from this entry, wherever it lies in the tree.
void AddBookmarkRef(entry_ref* ref, BMenu* menu)
{
	AddRef(ref, menu, 0);
}

void AddBookmarkMenuItem(entry_ref* ref, BMenu* menu)
{
	if (ref == nullptr || ref->name == nullptr || menu == nullptr)
		return;
	// The address is read when the item is built and travels in its message, which the item then
	// owns.
	auto* message = new BMessage(kMSG_BOOKMARK);
	message->AddString(kFIELD_URL, ReadBookmarkUrl(*ref));
	menu->AddItem(new BMenuItem(ref->name, message));
}

// #pragma mark - Bookmark2ch

Bookmark2ch::Bookmark2ch(BMenu* menu, BMessenger report) : fMenu(menu), fReport(report)
{
	// Each early return leaves the menu with what it has so far and starts no watch.
	if (find_directory(B_USER_SETTINGS_DIRECTORY, &fPath) != B_OK
		|| fPath.Append(kBOOKMARK_DIR_NAME) != B_OK)
		return;
	BDirectory folder(fPath.Path());
	if (folder.InitCheck() != B_OK)
		return;
	entry_ref ref;
	while (folder.GetNextRef(&ref) == B_OK)
		AddBookmarkRef(&ref, fMenu);

	node_ref node;
	if (folder.GetNodeRef(&node) != B_OK)
		return;
	index_info info;
	// The index is created only when the volume lacks it. The file system indexes an attribute as
	// it is written, so the index has to be there before bookmarks are saved.
	if (fs_stat_index(node.device, kMetaUrlIndex, &info) != B_OK)
		fs_create_index(node.device, kMetaUrlIndex, B_STRING_TYPE, 0);
	watch_node(&node, B_WATCH_DIRECTORY, fReport);
}

Bookmark2ch::~Bookmark2ch()
{
	BDirectory folder(fPath.Path());
	node_ref node;
	if (folder.InitCheck() == B_OK && folder.GetNodeRef(&node) == B_OK)
		watch_node(&node, B_STOP_WATCHING, fReport);
	// This ends every node watch held for the messenger, not just the one on the bookmark folder.
	stop_watching(fReport);
}

void Bookmark2ch::AddBookmark(BMessage* msg)
{
	if (msg == nullptr || fPath.Path() == nullptr)
		return;
	BString title;
	BString url;
	if (msg->FindString(kFIELD_TITLE, &title) != B_OK || msg->FindString(kFIELD_URL, &url) != B_OK)
		return;
	// A board or thread without a name is still worth keeping: it is
	// filed under its address.
	if (title.IsEmpty())
		title = url;
	// A slash would be read as a path separator, so "a/b" is filed as "a.b". This also applies to
	// an address standing in for the title.
	title.ReplaceAll("/", ".");
	if (title.IsEmpty())
		return;

	BString path(fPath.Path());
	path << "/" << title;
	BString base(path);
	BFile file;
	// Starting from B_FILE_EXISTS sends "." and ".." straight into the numbering loop, where "."
	// becomes ".1".
	status_t status = B_FILE_EXISTS;
	// "." and ".." name folders that exist; they are taken names too.
	if (title != "." && title != "..")
		status = file.SetTo(path.String(), B_READ_WRITE | B_CREATE_FILE | B_FAIL_IF_EXISTS);
	// The number is put on the untouched base each time: "News", "News1", "News2", not "News12".
	// B_FAIL_IF_EXISTS tests and creates in one step, so an existing file is never opened here,
	// and any other error ends the loop at once.
	for (int number = 1; status == B_FILE_EXISTS && number <= kMaxNumber; number++) {
		path = base;
		path << number;
		status = file.SetTo(path.String(), B_READ_WRITE | B_CREATE_FILE | B_FAIL_IF_EXISTS);
	}
	if (status != B_OK)
		return;
	// The stored title has its slashes replaced but lacks the number, which is only in the file
	// name.
	AddBookmarkAttr(&url, &title, &file);
}

void Bookmark2ch::WatchMessage(BMessage* msg)
{
	if (msg == nullptr)
		return;
	int32 device = 0;
	int64 directory = 0;
	const char* name = nullptr;
	msg->FindInt32(kFieldDevice, &device);
	switch (msg->GetInt32(kFieldOpcode, 0)) {
	case B_ENTRY_CREATED: {
		if (msg->FindInt64(kFieldDirectory, &directory) != B_OK
			|| msg->FindString(kFieldName, &name) != B_OK)
			return;
		entry_ref ref(device, ino_t(directory), name);
		EntryArrived(&ref);
		break;
	}
	case B_ENTRY_REMOVED: {
		if (msg->FindInt64(kFieldDirectory, &directory) != B_OK)
			return;
		// Only the folder is taken from the message; SyncMenu finds out what is gone by comparing
		// the menu with the disk.
		entry_ref folder(device, ino_t(directory), ".");
		SyncMenu(&folder, Ref2Menu(&folder));
		break;
	}
	case B_ENTRY_MOVED: {
		int64 from = 0;
		int64 to = 0;
		// A rename within one folder passes both halves: the old label is dropped as stale, then
		// the new name is added. For a folder outside the bookmark tree Ref2Menu answers nullptr,
		// and that half does nothing.
		if (msg->FindInt64(kFieldFromDirectory, &from) == B_OK) {
			entry_ref folder(device, ino_t(from), ".");
			SyncMenu(&folder, Ref2Menu(&folder));
		}
		if (msg->FindInt64(kFieldToDirectory, &to) == B_OK
			&& msg->FindString(kFieldName, &name) == B_OK) {
			entry_ref ref(device, ino_t(to), name);
			EntryArrived(&ref);
		}
		break;
	}
	default:
		break;
	}
}

void Bookmark2ch::EntryArrived(entry_ref* ref)
{
	BMenu* menu = Ref2Menu(ref);
	if (menu == nullptr)
		return;
	// A name given anew (an entry renamed over another) keeps one item.
	DeleteMenu(ref->name, menu);
	AddBookmarkRef(ref, menu);
}

// Answers the deepest menu found along the path. A file has no submenu, so the walk for "news/x"
// enters "news", stops at "x" and answers the menu of "news", where the item belongs.
BMenu* Bookmark2ch::Ref2Menu(entry_ref* ref)
{
	std::string path;
	if (ref == nullptr || fMenu == nullptr || fPath.Path() == nullptr || !PathOf(ref, &path))
		return nullptr;
	std::string root(fPath.Path());
	if (path == root)
		return fMenu;
	// The character after the root must be a slash; otherwise a sibling such as "Marks2" would
	// pass as lying inside "Marks".
	if (path.compare(0, root.size(), root) != 0 || path.size() <= root.size()
		|| path[root.size()] != '/')
		return nullptr;

	BMenu* menu = fMenu;
	size_t start = root.size() + 1;
	while (start < path.size()) {
		size_t end = path.find('/', start);
		if (end == std::string::npos)
			end = path.size();
		std::string component = path.substr(start, end - start);
		BMenuItem* item = FindMirrored(menu, component.c_str());
		if (item == nullptr || item->Submenu() == nullptr)
			break;
		menu = item->Submenu();
		start = end + 1;
	}
	return menu;
}

// Only removes items; entries on disk that the menu lacks are not added. If the folder cannot be
// opened nothing is matched, and all mirrored items of the menu go.
void Bookmark2ch::SyncMenu(entry_ref* ref, BMenu* menu)
{
	if (menu == nullptr || ref == nullptr)
		return;
	// A multiset, because labels may repeat: with A, A and B in the menu and A and B on disk, one
	// A is left over and removed.
	std::multiset<std::string> stale;
	for (int32 i = FirstMirrored(menu); i < menu->CountItems(); i++)
		stale.insert(menu->ItemAt(i)->Label());
	std::string path;
	if (PathOf(ref, &path)) {
		BDirectory folder(path.c_str());
		entry_ref entry;
		while (folder.InitCheck() == B_OK && folder.GetNextRef(&entry) == B_OK) {
			auto found = stale.find(entry.name);
			if (found != stale.end())
				stale.erase(found);
		}
	}
	for (const std::string& label : stale)
		DeleteMenu(label.c_str(), menu);
}

void Bookmark2ch::DeleteMenu(const char* label, BMenu* menu)
{
	if (label == nullptr || menu == nullptr)
		return;
	BMenuItem* item = FindMirrored(menu, label);
	if (item == nullptr)
		return;
	// RemoveItem hands the item back to the caller; deleting it also frees its submenu with
	// everything below.
	menu->RemoveItem(item);
	delete item;
}

// The top menu begins with three fixed items, so its bookmarks start at index 3; submenus hold
// nothing but mirrored entries. Searches start here, so a bookmark labelled like a fixed item
// cannot get that item deleted.
int32 Bookmark2ch::FirstMirrored(BMenu* menu) const
{
	return menu == fMenu ? kFixedItems : 0;
}

BMenuItem* Bookmark2ch::FindMirrored(BMenu* menu, const char* label) const
{
	for (int32 i = FirstMirrored(menu); i < menu->CountItems(); i++) {
		BMenuItem* item = menu->ItemAt(i);
		if (strcmp(item->Label(), label) == 0)
			return item;
	}
	return nullptr;
}
