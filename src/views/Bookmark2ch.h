#pragma once
// Bookmark2ch: the bookmark folder and its mirror in the "お気に入り" menu.
// Every bookmark file is an item (labelled with its file name, carrying a
// kMSG_BOOKMARK with the file's "META:url" read once), every subfolder a
// submenu, in the folder's own listing order, from the menu's fourth item
// on (the first three are the main window's fixed items). The folder is
// the only record: the menu is rebuilt at every start and then kept in
// step by the node monitor of the folder itself (subfolders are not
// watched, so a file made directly in one shows at the next start).
//
// Threads: the main window's. It is made while the window builds its
// menus and handed the window's node-monitor messages, so the menu needs
// no lock of its own. The window owns it.

#include <Messenger.h>
#include <Path.h>

class BFile;
class BMenuItem;
class BMenu;
class BMessage;
class BString;
struct entry_ref;

class Bookmark2ch {
public:
	// Builds the mirror into menu and starts watching the folder; the
	// notices go to report.
	Bookmark2ch(BMenu* menu, BMessenger report);
	// Stops watching.
	~Bookmark2ch();
	Bookmark2ch(const Bookmark2ch&) = delete;
	Bookmark2ch& operator=(const Bookmark2ch&) = delete;

	// A new bookmark file from the "title" and "url" of msg; its item comes
	// with the creation notice.
	void AddBookmark(BMessage* msg);
	// Applies one node-monitor notice about the folder to the menu.
	void WatchMessage(BMessage* msg);
	// The menu that mirrors the folder holding ref (a ref named "." is the
	// folder itself); nullptr outside the bookmark folder.
	BMenu* Ref2Menu(entry_ref* ref);
	// Removes the items of menu whose entries the folder ref no longer has.
	void SyncMenu(entry_ref* ref, BMenu* menu);
	// Removes and deletes the item labelled label (with its submenu).
	void DeleteMenu(const char* label, BMenu* menu);

	const char* Folder() const { return fPath.Path(); }

private:
	// The first item of menu that mirrors an entry.
	int32 FirstMirrored(BMenu* menu) const;
	BMenuItem* FindMirrored(BMenu* menu, const char* label) const;
	void EntryArrived(entry_ref* ref);

	BPath fPath;
	BMenu* fMenu;
	BMessenger fReport;
};

// Adds the mirror of one entry (a folder as a submenu, anything else as a
// bookmark item) to menu; nothing without a menu.
void AddBookmarkRef(entry_ref* ref, BMenu* menu);
// Adds the item of one bookmark file.
void AddBookmarkMenuItem(entry_ref* ref, BMenu* menu);
