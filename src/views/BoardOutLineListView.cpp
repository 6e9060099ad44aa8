/*
 * Fills, searches and opens an outline of boards grouped under categories. Opening runs through
 * the selection: a click or a successful search selects a row, and the invocation message then
 * makes ItemInvoked act on the selected row and tell the thread list. Two pointers into the list,
 * the opened board and the category added last, are shared by these steps and have to be dropped
 * when their items leave the list. A drag has two halves: InitiateDrag packs address and title
 * into the drag message, and DragActionCopy reads them back from the drop target's reply.
 */
#include "BoardOutLineListView.h"

#include "BoardAddress.h"
#include "BoardItem.h"
#include "BookmarkFile.h"
#include "PathSafety.h"
#include "Zizarodo.h"
#include "messages.h"

#include <AppDefs.h>
#include <Beep.h>
#include <Directory.h>
#include <Entry.h>
#include <File.h>
#include <Messenger.h>
#include <String.h>
#include <Window.h>

#include <strings.h>

#include <cstring>

namespace {

constexpr char kFileMimeType[] = "application/octet-stream";
constexpr char kThreadListViewName[] = "ThreadListView";

// Answers nullptr for a null item as well as for another item type, so callers can pass the result
// of ItemAt(-1) straight in and test once.
BoardItem* AsBoard(BListItem* item)
{
	return dynamic_cast<BoardItem*>(item);
}

} // namespace

BoardOutLineListView::BoardOutLineListView(BRect frame)
	: BOutlineListView(frame, "BoardList", B_SINGLE_SELECTION_LIST, B_FOLLOW_ALL,
		B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE)
{}

BoardOutLineListView::~BoardOutLineListView()
{
	// The opened board is reset while its item still exists; the loop below deletes it with the
	// rest.
	if (fSeletion != nullptr)
		fSeletion->SetType(BOARD_NORMAL);
	fSeletion = nullptr;
	for (BListItem* item : TakeAllItems())
		delete item;
}

bool BoardOutLineListView::AddCategory(BoardItem* category)
{
	if (category == nullptr || !AddItem(category))
		return false;
	// Remembered only after AddItem succeeded, because AddBoard takes this pointer as proof that
	// the category ends the list.
	fLastCategory = category;
	return true;
}

// On false the board has not been inserted and still belongs to the caller, though its outline
// level may already be changed.
bool BoardOutLineListView::AddBoard(BoardItem* board, BoardItem* category)
{
	if (board == nullptr || category == nullptr)
		return false;
	// The level is set before the insertion, since the outline derives an item's parent from its
	// level and position.
	board->SetOutlineLevel(category->OutlineLevel() + 1);
	// The category filled last ends the list: the board is appended.
	if (category == fLastCategory)
		return AddItem(board);
	// An earlier category needs a computed place: with the category at full index 4 and 3 items
	// below it, the board goes in at 4 + 1 + 3 = 8.
	int32 super = FullListIndexOf(category);
	if (super < 0)
		return false;
	return AddItem(board, super + 1 + CountItemsUnder(category, false));
}

BListItem* BoardOutLineListView::RemoveItem(int32 fullListIndex)
{
	// A category that leaves the list must not stay remembered, or AddBoard would append boards
	// for it at the end of the list.
	if (FullListItemAt(fullListIndex) == fLastCategory)
		fLastCategory = nullptr;
	return BOutlineListView::RemoveItem(fullListIndex);
}

bool BoardOutLineListView::RemoveItems(int32 fullListIndex, int32 count)
{
	// With no category remembered the index is -1, which lies before any valid range. Removing 2
	// items from index 3 covers 3 and 4, so only those two indices clear the pointer.
	int32 last = FullListIndexOf(fLastCategory);
	if (last >= fullListIndex && last < fullListIndex + count)
		fLastCategory = nullptr;
	return BOutlineListView::RemoveItems(fullListIndex, count);
}

void BoardOutLineListView::MakeEmpty()
{
	fLastCategory = nullptr;
	BOutlineListView::MakeEmpty();
}

std::vector<BListItem*> BoardOutLineListView::TakeAllItems()
{
	// The pointers are collected before MakeEmpty, which drops the items from the list without
	// deleting them; afterwards this vector is the only complete record of them.
	std::vector<BListItem*> items;
	items.reserve(size_t(FullListCountItems()));
	for (int32 i = 0; i < FullListCountItems(); i++)
		items.push_back(FullListItemAt(i));
	MakeEmpty();
	fSeletion = nullptr;
	return items;
}

void BoardOutLineListView::AttachedToWindow()
{
	BOutlineListView::AttachedToWindow();
	// Invocations go to the view itself, so a double click and the message posted by OpenBookmark
	// both reach ItemInvoked through MessageReceived.
	SetInvocationMessage(new BMessage(kMSG_BOARDLIST_INVOCATION));
	SetTarget(this);
}

void BoardOutLineListView::MessageReceived(BMessage* message)
{
	switch (message->what) {
	case B_COPY_TARGET:
		DragActionCopy(message);
		break;
	case kMSG_BOARDLIST_INVOCATION:
		ItemInvoked(message);
		break;
	case kMSG_FIND:
		FindAndBeep(message);
		break;
	case kMSG_BOOKMARK:
		OpenBookmark(message);
		break;
	case B_SIMPLE_DATA:
		// Nothing can be dropped on the outline.
		break;
	default:
		BOutlineListView::MessageReceived(message);
		break;
	}
}

void BoardOutLineListView::FindAndBeep(BMessage* message)
{
	const char* find = nullptr;
	// A message without the search text beeps too, and the short circuit keeps FindBoardName from
	// being called for it.
	if (message->FindString(kFIELD_FINDTHIS, &find) != B_OK || FindBoardName(find) == -2)
		beep();
}

void BoardOutLineListView::ItemInvoked(BMessage* message)
{
	// The row comes from the current selection, not from the message, so whoever sends an
	// invocation has to select the item first.
	BoardItem* item = AsBoard(ItemAt(CurrentSelection()));
	if (item == nullptr)
		return;
	if (item->OutlineLevel() == 0) {
		if (item->IsExpanded())
			Collapse(item);
		else
			Expand(item);
		return;
	}

	if (fSeletion != nullptr && fSeletion != item) {
		// Only one board carries the opened mark: the former one is reset and redrawn before the
		// new one is marked. Invoking the same board again skips this but still sends the open
		// message.
		fSeletion->SetType(BOARD_NORMAL);
		InvalidateItem(IndexOf(fSeletion));
	}
	item->SetType(BOARD_SELECTED);
	InvalidateItem(IndexOf(item));
	fSeletion = item;

	BMessage open(kMSG_OPEN_BOARD);
	open.AddString(kFIELD_URI, item->Uri());
	const char* dat = nullptr;
	if (message != nullptr && message->FindString(kFIELD_DAT, &dat) == B_OK)
		open.AddString(kFIELD_DAT, dat);
	if (Window() == nullptr)
		return;
	if (BView* threadList = Window()->FindView(kThreadListViewName))
		BMessenger(threadList).SendMessage(&open);
}

bool BoardOutLineListView::OpenBookmark(BMessage* message)
{
	const char* url = nullptr;
	if (message == nullptr || message->FindString(kFIELD_URL, &url) != B_OK)
		return false;
	const char* slash = strrchr(url, '/');
	if (slash == nullptr)
		return false;
	// The slash stays with the board part: "a/b/123" splits into board "a/b/" and dat "123". An
	// address ending in a slash gives an empty dat, and only the board is opened.
	BString board(url, int32(slash - url) + 1);
	// A dat name of any length travels on: the thread list only compares
	// it with the names it lists.
	BString dat(slash + 1);
	if (FindBoardUri(board.String()) == -2)
		return false;

	// FindBoardUri has just selected the board, which is what ItemInvoked will read. The message
	// is queued, so true means the board was found, not that it is open yet.
	BMessage invoke(kMSG_BOARDLIST_INVOCATION);
	if (!dat.IsEmpty())
		invoke.AddString(kFIELD_DAT, dat);
	BMessenger(this).SendMessage(&invoke);
	return true;
}

void BoardOutLineListView::ExpandOrCollaspse(bool expand)
{
	// Walks the full list, whose indices and count stay the same while rows are shown or hidden by
	// the calls inside the loop.
	for (int32 i = 0; i < FullListCountItems(); i++) {
		BListItem* item = FullListItemAt(i);
		if (expand)
			Expand(item);
		else
			Collapse(item);
	}
}

void BoardOutLineListView::ShowFound(int32 fullIndex)
{
	BListItem* item = FullListItemAt(fullIndex);
	if (item->OutlineLevel() != 0) {
		// The category is expanded first because IndexOf counts visible rows only and has no index
		// for a board inside a collapsed category.
		if (BListItem* category = Superitem(item))
			Expand(category);
	}
	Select(IndexOf(item));
	ScrollToSelection();
}

int32 BoardOutLineListView::FindBoardName(const char* find)
{
	if (find == nullptr)
		return -2;
	int32 count = FullListCountItems();
	int32 selected = FullListCurrentSelection();
	int32 start = selected + 1;
	// After the selection to the end, then from the top up to it.
	for (int32 pass = 0; pass < 2; pass++) {
		// With item 4 of 10 selected, the passes cover 5 to 9 and then 0 to 3. With no selection,
		// selected is -1, so the first pass covers the whole list and the second is empty.
		int32 from = pass == 0 ? start : 0;
		int32 to = pass == 0 ? count : std::max<int32>(selected, 0);
		for (int32 i = from; i < to; i++) {
			BoardItem* item = AsBoard(FullListItemAt(i));
			if (item != nullptr && item->Text() != nullptr
				&& strstr(item->Text(), find) != nullptr) {
				ShowFound(i);
				return i;
			}
		}
	}
	return -2;
}

// Searches from the top regardless of the selection and stops at the first match. A hit changes
// the selection and scrolls, so this is more than a lookup.
int32 BoardOutLineListView::FindBoardUri(const char* find)
{
	if (find == nullptr)
		return -2;
	for (int32 i = 0; i < FullListCountItems(); i++) {
		BoardItem* item = AsBoard(FullListItemAt(i));
		if (item != nullptr && item->Uri() != nullptr && SameBoardAddress(item->Uri(), find)) {
			ShowFound(i);
			return i;
		}
	}
	return -2;
}

bool BoardOutLineListView::CurrentQuery(BMessage* query)
{
	BoardItem* item = AsBoard(ItemAt(CurrentSelection()));
	if (item == nullptr || item->OutlineLevel() == 0 || item->Uri() == nullptr)
		return false;
	// A null query only asks whether a board is selected; nothing is filled in.
	if (query != nullptr) {
		query->AddString(kFIELD_URL, item->Uri());
		query->AddString(kFIELD_TITLE, item->Text());
	}
	return true;
}

bool BoardOutLineListView::InitiateDrag(BPoint, int32 index, bool)
{
	BoardItem* item = AsBoard(ItemAt(index));
	if (item == nullptr || item->OutlineLevel() == 0 || item->Uri() == nullptr)
		return false;

	// The message offers the types and the copy action for the drop target to choose from. Address
	// and title ride along, so the later copy does not depend on what is selected by then.
	BMessage drag(B_SIMPLE_DATA);
	drag.AddString("be:types", kBOOKMARK_MIME_TYPE);
	drag.AddString("be:filetypes", kBOOKMARK_MIME_TYPE);
	drag.AddString("be:types", kFileMimeType);
	drag.AddInt32("be:actions", int32(B_COPY_TARGET));
	drag.AddString("be:clip_name", item->Text());
	drag.AddString(kFIELD_URL, item->Uri());
	drag.AddString(kFIELD_TITLE, item->Text());
	DragMessage(&drag, ItemFrame(index));
	return true;
}

void BoardOutLineListView::DragActionCopy(BMessage* request)
{
	const char* type = nullptr;
	if (request->FindString("be:types", &type) != B_OK || strcasecmp(type, kFileMimeType) != 0)
		return;
	const char* fileTypes = nullptr;
	const char* name = nullptr;
	const void* previous = nullptr;
	ssize_t previousSize = 0;
	entry_ref directory;
	if (request->FindString("be:filetypes", &fileTypes) != B_OK
		|| request->FindString("name", &name) != B_OK
		|| request->FindData("_previous_", B_ANY_TYPE, &previous, &previousSize) != B_OK
		|| request->FindRef("directory", &directory) != B_OK)
		return;

	// The reply carries the original drag message in flattened form; address and title are taken
	// from there.
	BMessage drag;
	if (drag.Unflatten(static_cast<const char*>(previous), previousSize) != B_OK)
		return;
	BString url;
	BString title;
	if (drag.FindString(kFIELD_URL, &url) != B_OK || drag.FindString(kFIELD_TITLE, &title) != B_OK)
		return;
	// The reply names a file the drop target made: one plain name in the
	// folder it names, never a path.
	if (!IsSafeFileName(name) || !IsSafeLocation(url.String()))
		return;

	BDirectory folder(&directory);
	if (folder.InitCheck() != B_OK)
		return;
	// Without B_CREATE_FILE this opens only a file that already exists, and B_ERASE_FILE empties
	// it before the bookmark is written.
	BFile file(&folder, name, B_READ_WRITE | B_ERASE_FILE);
	if (file.InitCheck() != B_OK)
		return;
	AddBookmarkAttr(&url, &title, &file);
}
