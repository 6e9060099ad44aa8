#pragma once
// mainWindow: the one document window. Two splitters hold the board pane
// (left), the thread list (upper right) and the thread text (lower right)
// above the status bar; the menu bar sits on top. It is the switchboard of
// the program: commands from the menus, the application and the panes
// arrive here and go on to the pane or object that handles them.
//
// Lifecycle: the application makes and shows it at start-up. Closing it
// stores its frame and both bar positions and asks the application to quit.
// Everything here runs on the window's own thread.

#include <StorageDefs.h>
#include <Message.h>
#include <Window.h>

#include <vector>

class BMenu;
class Bookmark2ch;
class BMenuBar;
class BoardListView;
class DisplayThreadView;
class SplitPane;
class StatusBarView;
class ThreadListView;

class mainWindow : public BWindow {
public:
	explicit mainWindow(BRect frame);
	~mainWindow() override;

	void MessageReceived(BMessage* message) override;
	// Files dropped on the window become a refs-received request to the
	// application.
	void DispatchMessage(BMessage* message, BHandler* handler) override;
	bool QuitRequested() override;
	void MenusBeginning() override;
	void MenusEnded() override;

	// Asks the focused pane (board outline or thread list) to describe its
	// selection into msg (may be null); false when nothing can be
	// bookmarked.
	bool CurrentQuery(BMessage* msg);
	// Shows the bookmark folder in the desktop's file manager.
	void doOpenBookmark();

	BoardListView* BoardPane() const { return fBoardListView; }
	ThreadListView* ThreadListPane() const { return fThreadListView; }
	DisplayThreadView* ThreadPane() const { return fDisplayThreadView; }
	StatusBarView* StatusBar() const { return fStatusBar; }
	BMenu* BookmarkMenu() const { return fBookmarkMenu; }
	Bookmark2ch* Bookmarks() const { return fBookmark; }
	SplitPane* HSplitPane() const { return fHSplitPane; }
	SplitPane* VSplitPane() const { return fVSplitPane; }

private:
	void SetupMenu(BMenuBar* bar);
	BMenu* MakeFileMenu();
	BMenu* MakeEditMenu();
	BMenu* MakeBoardMenu();
	BMenu* MakeThreadListMenu();
	BMenu* MakeThreadMenu();
	BMenu* MakeBookmarkMenu();
	BMenu* MakeHelpMenu();

	// Hands message to handler on this thread. A handler that does not
	// take the message passes it back up to this window; that return trip
	// is dropped instead of being routed again.
	void Forward(BHandler* handler, BMessage* message);
	void ToFocus(BMessage* message);
	// Stores the service, board and thread shown for the next start, and
	// shows them again (once the first board list is in).
	void SavePlace();
	void RestorePlace();
	// Escape in a pane that is fetching: cancels that fetch (true).
	bool CancelFocusedFetch(BMessage* message);
	void OpenBookmark(BMessage* message);
	void Find(BMessage* message);
	// Applies the display settings named in changed (all when null) from
	// the store: the three fonts, the page size, the on-line switch.
	void ApplySettings(const BMessage* changed);
	void TellApplication(uint32 command);
	void AddBookmark();

	BoardListView* fBoardListView = nullptr;
	ThreadListView* fThreadListView = nullptr;
	DisplayThreadView* fDisplayThreadView = nullptr;
	BMenu* fEditMenu = nullptr;
	BMenu* fBoardMenu = nullptr;
	BMenu* fThreadMenu = nullptr;
	BMenu* fBookmarkMenu = nullptr;
	SplitPane* fHSplitPane = nullptr;
	SplitPane* fVSplitPane = nullptr;
	StatusBarView* fStatusBar = nullptr;
	Bookmark2ch* fBookmark = nullptr;
	entry_ref fBookmarkRef;
	bool fForwarding = false;
	bool fPlaceRestored = false;
	// An open menu only reads its items: changes of the bookmark folder
	// wait until the menus are closed.
	bool fMenusOpen = false;
	std::vector<BMessage> fHeldNotices;
};
