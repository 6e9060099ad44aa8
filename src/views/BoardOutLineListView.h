#pragma once
// BoardOutLineListView: the outline of the board pane, categories at the
// top level with their boards one level deeper (BoardItem entries).
// Invoking a board marks it with the red ball and asks the view named
// "ThreadListView" to open it; invoking a category opens or closes it.
// It finds boards by name (wrapping, for the find dialog) or by URI (for
// bookmarks), answers what is selected for a bookmark, and lets a board be
// dragged out; the drop target's copy request gets the bookmark written
// into the file it made.
//
// Threads: the window's. The board pane's worker adds and removes items
// with the window locked; it calls ForgetSelection when it empties the list.

#include <OutlineListView.h>

#include <vector>

class BFile;
class BoardItem;
class BString;

class BoardOutLineListView : public BOutlineListView {
public:
	explicit BoardOutLineListView(BRect frame);
	// Resets the opened board, then removes and deletes every item.
	~BoardOutLineListView() override;

	void MessageReceived(BMessage* message) override;
	void AttachedToWindow() override;
	bool InitiateDrag(BPoint point, int32 index, bool wasSelected) override;

	// Opens or toggles the selected item; a "dat" of message travels on.
	void ItemInvoked(BMessage* message);
	// Opens the board, and the thread, named by the bookmark's "url";
	// false when the outline does not list the board.
	bool OpenBookmark(BMessage* message);
	void ExpandOrCollaspse(bool expand);
	// Writes the dragged board into the file the drop target made.
	void DragActionCopy(BMessage* request);
	// Full-list index of the item found (selected, shown), or -2.
	int32 FindBoardName(const char* find);
	int32 FindBoardUri(const char* find);
	// Whether a board is selected; fills "url" and "title" when query is
	// given.
	bool CurrentQuery(BMessage* query);

	// Filling, in menu order, with the window locked: a category goes at
	// the end, a board after the last one of its category (which is the
	// last category added). Either costs the same however long the list
	// is. False when the item cannot go in (the caller keeps it).
	bool AddCategory(BoardItem* category);
	bool AddBoard(BoardItem* board, BoardItem* category);
	BListItem* RemoveItem(int32 fullListIndex) override;
	bool RemoveItem(BListItem* item) override { return BOutlineListView::RemoveItem(item); }
	bool RemoveItems(int32 fullListIndex, int32 count) override;
	void MakeEmpty() override;
	// Empties the list in one pass and forgets the opened board; the caller
	// deletes the items it answers (after unlocking, if it likes).
	std::vector<BListItem*> TakeAllItems();

	// The board opened last, or nullptr.
	BoardItem* OpenedBoard() const { return fSeletion; }
	// Called with the window locked whenever the list is emptied.
	void ForgetSelection() { fSeletion = nullptr; }

private:
	// Selects the item at a full-list index, opening its category.
	void ShowFound(int32 fullIndex);
	void FindAndBeep(BMessage* message);

	BoardItem* fSeletion = nullptr;
	BoardItem* fLastCategory = nullptr; // the one AddCategory added last
};
