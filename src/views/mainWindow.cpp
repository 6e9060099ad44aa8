/*
 * Builds the panes and menus of the main window, then routes messages among them. DispatchMessage
 * takes file drops and Escape first; the rest reaches its handler, and what arrives at the window
 * itself goes on to a pane through Forward, to the application through TellApplication, or to the
 * bookmark manager. Settings are applied while building and again on kUPDATEPREFS. The place shown
 * is stored in QuitRequested and brought back once, after the first board list has arrived.
 */
#include "mainWindow.h"

#include <AppDefs.h>
#include <Application.h>
#include "BoardListView.h"
#include "BBSHandler.h"
#include "Bookmark2ch.h"
#include "BoardOutLineListView.h"
#include "DatCache.h"
#include "DisplayFonts.h"
#include "DisplayThreadView.h"
#include "K2chTextView.h"
#include <FindDirectory.h>
#include "HttpProxy.h"
#include <InterfaceDefs.h>
#include "MakeItem.h"
#include <Menu.h>
#include <MenuBar.h>
#include <File.h>
#include <MenuItem.h>
#include <Messenger.h>
#include <Path.h>
#include "PathSafety.h"
#include <SplitPane.h>
#include "StatusBarView.h"
#include "TSettings.h"
#include "ThreadListView.h"
#include "Zizarodo.h"
#include "datattr.h"
#include "messages.h"
#include "setting.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr char kWindowTitle[] = "Zizarodo";
constexpr char kThreadTextViewName[] = "2ch:TextView";
constexpr char kFileManagerSignature[] = "application/x-vnd.Be-TRAK";
// Lets one letter serve two commands: R reloads the thread, and R with Shift the thread list.
constexpr uint32 kShiftCommand = B_SHIFT_KEY | B_COMMAND_KEY;
// The status bar's height and the corner it leaves to the resize control.
constexpr float kStatusBarHeight = 14;
constexpr float kResizeCorner = 14;
// A page of responses larger than this is not a page.
constexpr int32 kMaxThreadRange = 10000;

// Indices of the "編集" items that only the thread text can serve (3 is a
// separator), and of "お気に入りに追加".
constexpr int32 kEditItems[] = {0, 1, 2, 4};
constexpr int32 kBookmarkAddItem = 0;

// A view counts as within itself. A null view or a null ancestor gives false, because the loop
// ends before null could be compared.
bool IsWithin(const BView* view, const BView* ancestor)
{
	for (; view != nullptr; view = view->Parent()) {
		if (view == ancestor)
			return true;
	}
	return false;
}

} // namespace

mainWindow::mainWindow(BRect frame)
	: BWindow(frame, kWindowTitle, B_DOCUMENT_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL,
		B_ASYNCHRONOUS_CONTROLS, B_CURRENT_WORKSPACE)
{
	// The board pane's worker starts filling the outline as soon as the
	// pane is attached, with the window locked; the rest of the building
	// holds the lock too so the two never meet.
	Lock();
	BRect bounds = Bounds();
	auto* bar = new BMenuBar(bounds, "");
	AddChild(bar);

	BRect contentFrame = bounds;
	// Rectangles include both edges, so a bar starting at 0 has its last row at Height() and the
	// content begins one row below.
	contentFrame.top = bar->Frame().Height() + 1;
	contentFrame.bottom = bounds.bottom - kStatusBarHeight;
	auto* content = new BView(contentFrame, "ContentView", B_FOLLOW_ALL, 0);
	content->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	AddChild(content);

	BRect statusFrame = bounds;
	// With a window bottom of 499 the content ends at 485 and the status bar covers 486 to 499,
	// which is 14 rows with both edges counted.
	statusFrame.top = bounds.bottom - (kStatusBarHeight - 1);
	statusFrame.right = bounds.right - kResizeCorner;
	fStatusBar = new StatusBarView(statusFrame);
	AddChild(fStatusBar);

	BRect paneFrame = content->Bounds();
	fThreadListView = new ThreadListView(paneFrame);
	fDisplayThreadView = new DisplayThreadView(paneFrame);
	// The inner split pane is made first because the outer one below takes it as its second pane.
	fHSplitPane = new SplitPane(paneFrame, fThreadListView, fDisplayThreadView, B_FOLLOW_ALL);
	fHSplitPane->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	fHSplitPane->SetAlignment(B_HORIZONTAL);
	fHSplitPane->SetBarAlignmentLocked(true);
	fHSplitPane->SetBarPosition(theSettings->GetPoint(kSETTING_H_SPLITTER_POINT));

	fBoardListView = new BoardListView(paneFrame);
	fVSplitPane = new SplitPane(paneFrame, fBoardListView, fHSplitPane, B_FOLLOW_ALL);
	fVSplitPane->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	fVSplitPane->SetAlignment(B_VERTICAL);
	fVSplitPane->SetBarAlignmentLocked(true);
	fVSplitPane->SetBarPosition(theSettings->GetPoint(kSETTING_V_SPLITTER_POINT));
	// Attaching builds the board pane, which loads the board menu.
	content->AddChild(fVSplitPane);

	// Menu items take the panes as their targets, so the panes must exist by now.
	SetupMenu(bar);
	// Null applies every setting from the store. Nothing is rendered again in this case, as no
	// text is shown yet.
	ApplySettings(nullptr);
	if (BoardOutLineListView* outline = fBoardListView->OutLineView())
		outline->MakeFocus(true);
	Unlock();
}

mainWindow::~mainWindow()
{
	// The panes and menus are attached to the window and go with it; the bookmark manager is not.
	// The menu it was given still exists here, since BWindow's destructor runs after this one.
	delete fBookmark;
}

// #pragma mark - menus

void mainWindow::SetupMenu(BMenuBar* bar)
{
	bar->AddItem(MakeFileMenu());
	bar->AddItem(fEditMenu = MakeEditMenu());
	bar->AddItem(fBoardMenu = MakeBoardMenu());
	bar->AddItem(MakeThreadListMenu());
	bar->AddItem(fThreadMenu = MakeThreadMenu());
	bar->AddItem(fBookmarkMenu = MakeBookmarkMenu());
	bar->AddItem(MakeHelpMenu());
	// Comes last because it needs the finished bookmark menu. Its messenger names this window,
	// whose MessageReceived passes node-monitor notices on to WatchMessage.
	fBookmark = new Bookmark2ch(fBookmarkMenu, BMessenger(this));
}

BMenu* mainWindow::MakeFileMenu()
{
	auto* menu = new BMenu("ファイル", B_ITEMS_IN_COLUMN);
	menu->AddItem(MakeItem(this, "新規ウインドウ", kMENU_FILE_NEWWINDOW, 'N'));
	menu->AddSeparatorItem();
	menu->AddItem(MakeItem(this, "閉じる", B_QUIT_REQUESTED, 'W'));
	menu->AddSeparatorItem();
	BMenuItem* offline = MakeItem(this, "オフライン", kMENU_FILE_OFFLINE);
	offline->SetMarked(theSettings->GetBool(kSETTING_OFFLINE));
	menu->AddItem(offline);
	menu->AddSeparatorItem();
	menu->AddItem(MakeItem(be_app, "Zizarodoについて…", B_ABOUT_REQUESTED));
	menu->AddSeparatorItem();
	// The same message as the close item: both end in QuitRequested, which also asks the
	// application to quit.
	menu->AddItem(MakeItem(this, "終了", B_QUIT_REQUESTED, 'Q'));
	return menu;
}

BMenu* mainWindow::MakeEditMenu()
{
	auto* menu = new BMenu("編集", B_ITEMS_IN_COLUMN);
	// The order here is tied to kEditItems: cut 0, copy 1, paste 2, separator 3, select all 4. An
	// item inserted among them shifts the indices that MenusBeginning enables and disables.
	menu->AddItem(MakeItem(this, "切り取り", B_CUT, 'X'));
	menu->AddItem(MakeItem(this, "コピー", B_COPY, 'C'));
	menu->AddItem(MakeItem(this, "貼り付け", B_PASTE, 'V'));
	menu->AddSeparatorItem();
	menu->AddItem(MakeItem(this, "全てを選択", B_SELECT_ALL, 'A'));
	menu->AddSeparatorItem();
	menu->AddItem(MakeItem(be_app, "検索", kMENU_EDIT_FIND, 'F'));
	menu->AddItem(MakeItem(be_app, "次検索", kMENU_EDIT_FINDAGAIN, 'G'));
	menu->AddSeparatorItem();
	menu->AddItem(MakeItem(this, "設定…", kMENU_EDIT_OPENPREFERNCE));
	return menu;
}

BMenu* mainWindow::MakeBoardMenu()
{
	auto* menu = new BMenu("板一覧", B_ITEMS_IN_COLUMN);
	// These items target the board pane directly, so their commands do not pass through this
	// window's MessageReceived.
	menu->AddItem(MakeItem(fBoardListView, "再読込", kMENU_BOARDLIST_REFREASH));
	menu->AddSeparatorItem();
	menu->AddItem(MakeItem(fBoardListView, "全てを展開", kMENU_BOARDLIST_EXPANDALL, '+'));
	menu->AddItem(MakeItem(fBoardListView, "全てを省略", kMENU_BOARDLIST_COLLAPSEALL, '-'));
	return menu;
}

BMenu* mainWindow::MakeThreadListMenu()
{
	auto* menu = new BMenu("スレ一覧", B_ITEMS_IN_COLUMN);
	menu->AddItem(
		MakeItem(fThreadListView, "再読込", kMENU_THREADLIST_REFREASH, 'R', kShiftCommand));
	return menu;
}

BMenu* mainWindow::MakeThreadMenu()
{
	auto* menu = new BMenu("スレ", B_ITEMS_IN_COLUMN);
	// From the menu this goes straight to the thread pane. The same command sent to the window, as
	// after an accepted post, takes the way through Forward.
	menu->AddItem(MakeItem(fDisplayThreadView, "再読込", kMENU_THREAD_REFREASH, 'R'));
	menu->AddSeparatorItem();
	menu->AddItem(MakeItem(this, "書き込み", kMEG_WRITE_BUTTON));
	menu->AddItem(MakeItem(be_app, "スレ立て", kNOT_INPLEMENTED));
	menu->AddSeparatorItem();
	menu->AddItem(MakeItem(be_app, "ジャンプ", kMENU_THREAD_JUMP, ','));
	menu->AddItem(MakeItem(be_app, "webブラウザで開く", kNOT_INPLEMENTED));
	menu->AddSeparatorItem();
	menu->AddItem(MakeItem(
		fDisplayThreadView, "最初から100スレ表示。", kMENU_THREAD_GO_TOP100, 'S', kShiftCommand));
	menu->AddItem(MakeItem(
		fDisplayThreadView, "最新100スレ表示。", kMENU_THREAD_GO_LAST100, 'E', kShiftCommand));
	menu->AddItem(
		MakeItem(fDisplayThreadView, "前100を表示", kMENU_THREAD_GO_PREV100, 'P', kShiftCommand));
	menu->AddItem(MakeItem(
		fDisplayThreadView, "次100スレ表示。", kMENU_THREAD_GO_NEXT100, 'N', kShiftCommand));
	menu->AddSeparatorItem();
	menu->AddItem(MakeItem(fDisplayThreadView, "新着へ移動", kMENU_THREAD_GO_NEW, 'J'));
	return menu;
}

BMenu* mainWindow::MakeBookmarkMenu()
{
	// The bookmark manager fills in the entries below the separator.
	auto* menu = new BMenu("お気に入り", B_ITEMS_IN_COLUMN);
	// Must stay the first item: MenusBeginning finds it by kBookmarkAddItem, which is 0.
	menu->AddItem(MakeItem(this, "お気に入りに追加", kMENU_BOOKMARK_ADD));
	menu->AddItem(MakeItem(this, "お気に入りを表示", kMENU_BOOKMARK_SHOW));
	menu->AddSeparatorItem();
	return menu;
}

BMenu* mainWindow::MakeHelpMenu()
{
	auto* menu = new BMenu("ヘルプ", B_ITEMS_IN_COLUMN);
	menu->AddItem(MakeItem(this, "ヘルプ", kMENU_HELP));
	return menu;
}

void mainWindow::MenusBeginning()
{
	fMenusOpen = true;
	// The edit commands go to whichever view has the focus, so they are offered only while that is
	// the thread text. A text view that is not found counts as unfocused.
	BView* text = FindView(kThreadTextViewName);
	bool editing = text != nullptr && text->IsFocus();
	for (int32 index : kEditItems) {
		if (BMenuItem* item = fEditMenu->ItemAt(index))
			item->SetEnabled(editing);
	}
	// A null message asks only whether there is something to bookmark, without having it
	// described.
	if (BMenuItem* add = fBookmarkMenu->ItemAt(kBookmarkAddItem))
		add->SetEnabled(CurrentQuery(nullptr));
}

void mainWindow::MenusEnded()
{
	// The flag falls first and the swap empties the member, so each held notice is replayed once,
	// in order of arrival, and a notice added meanwhile could not disturb the loop.
	fMenusOpen = false;
	std::vector<BMessage> held;
	held.swap(fHeldNotices);
	for (BMessage& notice : held) {
		if (fBookmark != nullptr)
			fBookmark->WatchMessage(&notice);
	}
}

// #pragma mark - routing

void mainWindow::DispatchMessage(BMessage* message, BHandler* handler)
{
	entry_ref ref;
	// Caught before any view sees it, so files dropped on any pane are treated alike. The change
	// of what is made on a copy, because the original still belongs to the looper.
	if (message->what == B_SIMPLE_DATA && message->FindRef(kFIELD_REFS, &ref) == B_OK) {
		BMessage refs(*message);
		refs.what = B_REFS_RECEIVED;
		be_app->PostMessage(&refs);
		return;
	}
	// True means the key was used up by cancelling a fetch. Otherwise the focused view receives
	// Escape as usual.
	if (message->what == B_KEY_DOWN && CancelFocusedFetch(message))
		return;
	BWindow::DispatchMessage(message, handler);
}

bool mainWindow::CancelFocusedFetch(BMessage* message)
{
	const char* bytes = nullptr;
	// The key must have produced exactly the one byte B_ESCAPE; a longer sequence that merely
	// begins with it is left alone.
	if (message->FindString("bytes", &bytes) != B_OK || bytes == nullptr || bytes[0] != B_ESCAPE
		|| bytes[1] != '\0') {
		return false;
	}
	// Escape in a pane gives up that pane's fetch; with none it is a key
	// like any other.
	BView* focus = CurrentFocus();
	auto within = [focus](BView* pane) {
		for (BView* view = focus; view != nullptr; view = view->Parent()) {
			if (view == pane)
				return true;
		}
		return false;
	};
	// The thread pane's own answer decides whether the key is used up. The other two panes are
	// asked through IsFetching first, since true is returned for them unconditionally after the
	// cancel.
	if (fDisplayThreadView != nullptr && within(fDisplayThreadView))
		return fDisplayThreadView->CancelFetch();
	if (fThreadListView != nullptr && within(fThreadListView) && fThreadListView->IsFetching()) {
		fThreadListView->CancelFetch();
		return true;
	}
	if (fBoardListView != nullptr && within(fBoardListView) && fBoardListView->IsFetching()) {
		fBoardListView->CancelFetch();
		return true;
	}
	return false;
}

void mainWindow::MessageReceived(BMessage* message)
{
	switch (message->what) {
	case kMSG_BOOKMARK:
		OpenBookmark(message);
		break;
	case B_CUT:
	case B_COPY:
	case B_PASTE:
	case B_SELECT_ALL:
		// The focused view may not know the command and pass it up to this window again; Forward's
		// guard then ends the round trip.
		ToFocus(message);
		break;
	case B_SIMPLE_DATA:
		// A drop without files.
		break;
	case kMENU_BOOKMARK_ADD:
		AddBookmark();
		break;
	case B_SILENT_RELAUNCH:
		// Started again without files: the user looks for this window.
		Activate(true);
		break;
	case B_NODE_MONITOR:
		// The looper deletes the message after this call, so a held notice has to be a copy.
		if (fMenusOpen)
			fHeldNotices.push_back(*message);
		else if (fBookmark != nullptr)
			fBookmark->WatchMessage(message);
		break;
	case kMENU_BOOKMARK_SHOW:
		doOpenBookmark();
		break;
	case kMENU_EDIT_OPENPREFERNCE:
		TellApplication(kMENU_EDIT_OPENPREFERNCE);
		break;
	case kMENU_HELP:
	case kMENU_FILE_NEWWINDOW:
		TellApplication(kNOT_INPLEMENTED);
		break;
	case kMSG_BOARDLIST_SHOWN:
		// Set before restoring and not cleared again: a later reload of the board list must not
		// reopen the old place over what the user is reading.
		if (!fPlaceRestored) {
			fPlaceRestored = true;
			RestorePlace();
		}
		break;
	case kMENU_FILE_OFFLINE:
	case kMSG_STATUS_MESSAGE:
	case kMSG_ONOFF_CHANGED:
		Forward(fStatusBar, message);
		break;
	case kMEG_WRITE_BUTTON:
	case kMSG_JUMP:
	case kMENU_THREAD_REFREASH:
		Forward(fDisplayThreadView, message);
		break;
	case kMSG_FIND:
		Find(message);
		break;
	case kMSG_UPDATE_THREADCOUNT:
		Forward(fThreadListView, message);
		break;
	case kUPDATEPREFS:
		ApplySettings(message);
		break;
	default:
		BWindow::MessageReceived(message);
		break;
	}
}

void mainWindow::Forward(BHandler* handler, BMessage* message)
{
	// Take B_COPY with a focus view that ignores it: the view passes it up, MessageReceived calls
	// ToFocus again, and this test stops what would be endless recursion. The guard covers every
	// nested Forward, whatever its message or handler, so a second forward has to wait until the
	// first has returned.
	if (fForwarding || handler == nullptr)
		return;
	fForwarding = true;
	// A direct call, not a post: the handler has finished with the message when this returns,
	// which lets callers pass one from their stack.
	handler->MessageReceived(message);
	fForwarding = false;
}

void mainWindow::ToFocus(BMessage* message)
{
	Forward(CurrentFocus(), message);
}

void mainWindow::OpenBookmark(BMessage* message)
{
	fBoardListView->OpenBookmark(message);
}

void mainWindow::Find(BMessage* message)
{
	// A message without the field reads as -1.
	switch (message->GetInt32(kFIELD_TARGETVIEW, -1)) {
	case FIND_IN_THREAD:
		Forward(fDisplayThreadView, message);
		break;
	case FIND_IN_THREADLIST:
		Forward(fThreadListView, message);
		break;
	case FIND_IN_BOARDLIST:
		Forward(fBoardListView, message);
		break;
	default:
		break;
	}
}

void mainWindow::ApplySettings(const BMessage* changed)
{
	if (theSettings == nullptr)
		return;
	// The message only says which keys changed; the values are read from the store, so the store
	// must be updated before the message is sent.
	auto has = [changed](const char* key) {
		return changed == nullptr || changed->HasData(key, B_ANY_TYPE);
	};
	auto stored = [](const char* key) { return BString(theSettings->GetString(key, "")); };
	if (has(DISPLAY_BOARD_FONT_NAME) || has(DISPLAY_BOARD_FONT_SIZE)) {
		// The temporary strings behind these String() pointers last until the end of the whole
		// statement, long enough for the call but not for keeping the pointers.
		fBoardListView->SetListFont(ListFont(stored(DISPLAY_BOARD_FONT_NAME).String(),
			stored(DISPLAY_BOARD_FONT_SIZE).String(), be_plain_font->Size()));
	}
	if (has(DISPLAY_RESLIST_FONT_NAME) || has(DISPLAY_RESLIST_FONT_SIZE)) {
		fThreadListView->SetListFont(ListFont(stored(DISPLAY_RESLIST_FONT_NAME).String(),
			stored(DISPLAY_RESLIST_FONT_SIZE).String(), be_plain_font->Size()));
	}
	K2chTextView* text = fDisplayThreadView->TextView();
	bool rerender = false;
	if (has(DISPLAY_THREAD_RANGE)) {
		// Text that is no number gives 0 and so the default: "50" gives 50, "" and "-5" give
		// DISPLAYTHREADRANGE, "20000" is cut to 10000.
		int32 range = std::atoi(stored(DISPLAY_THREAD_RANGE).String());
		int32 wanted = range > 0 ? std::min(range, kMaxThreadRange) : DISPLAYTHREADRANGE;
		// Compared before SetRange, since afterwards the old and new range could no longer be told
		// apart.
		rerender = wanted != text->Range() && changed != nullptr;
		text->SetRange(wanted);
	}
	if ((has(DISPLAY_RES_FONT_NAME) || has(DISPLAY_RES_FONT_SIZE))
		&& ApplyThreadTextSettings(theSettings))
		rerender = rerender || changed != nullptr;
	// Range and font changes share this one pass, so changing both renders the text once.
	if (rerender)
		text->Rerender();
	// Host and port are set as a pair, so a change of either one reads both again.
	if (has(GENERAL_PROXY) || has(GENERAL_PORT))
		set_http_proxy(stored(GENERAL_PROXY).String(), stored(GENERAL_PORT).String());
	// Applying writes the whole store back, "OffLine" included: the switch
	// and the menu mark follow.
	if (changed != nullptr && changed->HasData(kSETTING_OFFLINE, B_ANY_TYPE)) {
		BMessage follow(kMSG_ONOFF_CHANGED);
		Forward(fStatusBar, &follow);
	}
}

void mainWindow::TellApplication(uint32 command)
{
	be_app->PostMessage(command);
}

bool mainWindow::CurrentQuery(BMessage* msg)
{
	// The focus decides which pane answers. With the thread text focused neither test matches, so
	// there is nothing to bookmark and the menu item is disabled.
	BView* focus = CurrentFocus();
	if (focus == nullptr)
		return false;
	BoardOutLineListView* outline = fBoardListView->OutLineView();
	if (outline != nullptr && IsWithin(focus, outline))
		return outline->CurrentQuery(msg);
	if (IsWithin(focus, fThreadListView))
		return fThreadListView->CurrentQuery(msg);
	return false;
}

void mainWindow::AddBookmark()
{
	BMessage query(kMSG_QUERY);
	// Asks again instead of relying on the menu item's state, because the query must also be
	// filled in with the selection as it is now.
	if (fBookmark != nullptr && CurrentQuery(&query))
		fBookmark->AddBookmark(&query);
}

void mainWindow::doOpenBookmark()
{
	BPath path;
	// Each step needs the result of the one before, so the first failure ends the call with
	// nothing sent.
	if (find_directory(B_USER_SETTINGS_DIRECTORY, &path) != B_OK
		|| path.Append(kBOOKMARK_DIR_NAME) != B_OK
		|| get_ref_for_path(path.Path(), &fBookmarkRef) != B_OK)
		return;
	BMessage refs(B_REFS_RECEIVED);
	refs.AddRef(kFIELD_REFS, &fBookmarkRef);
	BMessenger(kFileManagerSignature).SendMessage(&refs);
}

// #pragma mark - quitting

void mainWindow::SavePlace()
{
	// The caller must have checked theSettings. Without a reader the service stored earlier is
	// kept.
	if (BBSHandler* reader = fBoardListView->CurrentReader())
		theSettings->SetString(kSETTING_LAST_SERVICE, reader->GetName());
	// The thread shown names its own board (it may come from a bookmark).
	const BMessage* thread = fDisplayThreadView->CurrentMessage();
	const char* board = thread != nullptr ? thread->GetString(kFIELD_HOST, "") : "";
	const char* dat = thread != nullptr ? thread->GetString(kFIELD_DAT, "") : "";
	// Board and thread are taken from the thread pane only as a pair. If either is empty, both are
	// replaced by the thread list's board and no thread, so the two cannot come from different
	// places.
	if (board[0] == '\0' || dat[0] == '\0') {
		board = fThreadListView->BoardUri();
		dat = "";
	}
	// With no board known the earlier one stays stored, while the thread is cleared below in
	// either case.
	if (board[0] != '\0')
		theSettings->SetString(kSETTING_LAST_BOARD, board);
	// An empty thread name is no thread.
	theSettings->SetString(kSETTING_LAST_THREAD, dat);
}

void mainWindow::RestorePlace()
{
	if (theSettings == nullptr)
		return;
	BString board(theSettings->GetString(kSETTING_LAST_BOARD, ""));
	BString dat(theSettings->GetString(kSETTING_LAST_THREAD, ""));
	// A stored board that fails the check ends the restore altogether, because the thread is
	// looked up under it.
	if (board.IsEmpty() || !IsSafeBoardUri(board.String()))
		return;
	// The user was quicker than the first list: what they opened stays.
	if (fThreadListView->BoardUri()[0] != '\0' || fDisplayThreadView->CurrentMessage() != nullptr
		|| fDisplayThreadView->IsFetching()) {
		return;
	}
	BMessage open(kMSG_OPEN_BOARD);
	open.AddString(kFIELD_URI, board);
	// This call returns before the thread's turn comes, so the guard is down again for the second
	// Forward.
	Forward(fThreadListView, &open);
	if (dat.IsEmpty() || !IsSafeDatName(dat.String()))
		return;
	// The thread as it was cached; its title is the cache file's.
	BString title;
	BFile file;
	// A missing cache file or title leaves just the board open.
	if (DatCache(board.String(), dat.String(), "").LoadLocalDat(&file) != B_OK
		|| file.ReadAttrString(DAT_ATTR_TITLE, &title) != B_OK) {
		return;
	}
	BMessage thread(kMSG_OPEN_THREAD);
	thread.AddString(kFIELD_TITLE, title);
	thread.AddString(kFIELD_DAT, dat);
	thread.AddString(kFIELD_HOST, board);
	// The address is the board followed directly by the thread's name, with nothing put between
	// them.
	BString url(board);
	url << dat;
	thread.AddString(kFIELD_URL, url);
	Forward(fDisplayThreadView, &thread);
}

bool mainWindow::QuitRequested()
{
	if (theSettings != nullptr) {
		// The bar positions are stored as the constructor reads them back. All of this happens
		// before returning true, because the window and its panes are destroyed after that.
		theSettings->SetRect(kSETTING_WINDOW_RECT, Frame());
		theSettings->SetPoint(kSETTING_H_SPLITTER_POINT, fHSplitPane->GetBarPosition());
		theSettings->SetPoint(kSETTING_V_SPLITTER_POINT, fVSplitPane->GetBarPosition());
		SavePlace();
	}
	// Posted rather than called, so this thread does not wait for the application while closing.
	be_app->PostMessage(B_QUIT_REQUESTED);
	return true;
}
