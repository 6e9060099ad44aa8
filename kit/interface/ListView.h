#pragma once
// BListView: a vertical list of BListItems that draw themselves. Indexes
// are those of the items shown (an outline hides collapsed subitems; see
// BOutlineListView for its full list). The list never deletes its items.
//
// Selection: single or multiple. A change sends the selection message; a
// double click or Enter invokes (the invocation message, with "index" for
// every selected item, plus "when" and "source"). With no target the
// messages go to the window.
//
// Drawing: the list fills each row with its low colour (white by default)
// and then calls DrawItem with complete false, so an item need only fill
// its frame when it is selected. An outline draws its latch and indent
// left of the frame it passes.
//
// Threading: the window's; workers add and remove items with the window
// locked. Each change redraws only from the changed item down.

#include "Invoker.h"
#include "View.h"

#include <vector>

class BListItem;
class BMessage;

enum list_view_type {
	B_SINGLE_SELECTION_LIST,
	B_MULTIPLE_SELECTION_LIST,
};

class BListView
	: public BView
	, public BInvoker {
public:
	BListView(BRect frame, const char* name, list_view_type type = B_SINGLE_SELECTION_LIST,
		uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
		uint32 flags = B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE);
	~BListView() override;

	void AttachedToWindow() override;
	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void MouseUp(BPoint where) override;
	void MouseMoved(BPoint where, uint32 transit, const BMessage* drag) override;
	void KeyDown(const char* bytes, int32 numBytes) override;
	void MakeFocus(bool focus = true) override;
	void FrameResized(float width, float height) override;
	void MessageReceived(BMessage* message) override;

	// Also measures every item again (Update) for the new font.
	void SetFont(const BFont* font, uint32 mask = B_FONT_ALL);

	virtual bool AddItem(BListItem* item);
	virtual bool AddItem(BListItem* item, int32 index);
	virtual bool RemoveItem(BListItem* item);
	virtual BListItem* RemoveItem(int32 index);
	virtual bool RemoveItems(int32 index, int32 count);
	virtual void MakeEmpty();

	int32 CountItems() const { return int32(fItems.size()); }
	bool IsEmpty() const { return fItems.empty(); }
	BListItem* ItemAt(int32 index) const;
	BListItem* FirstItem() const { return ItemAt(0); }
	BListItem* LastItem() const { return ItemAt(CountItems() - 1); }
	bool HasItem(const BListItem* item) const { return IndexOf(item) >= 0; }
	int32 IndexOf(const BListItem* item) const;
	// The item under a point (view coordinates), or -1.
	int32 IndexOf(BPoint point) const;
	BRect ItemFrame(int32 index) const;
	void InvalidateItem(int32 index);
	void ScrollToSelection();
	void ScrollToItem(int32 index);

	void SetListType(list_view_type type);
	list_view_type ListType() const { return fListType; }
	// extend keeps the other selected items (multiple selection only).
	void Select(int32 index, bool extend = false);
	void Select(int32 from, int32 to, bool extend = false);
	bool IsItemSelected(int32 index) const;
	// The index of the n-th selected item, or -1.
	int32 CurrentSelection(int32 n = 0) const;
	void Deselect(int32 index);
	void DeselectAll();
	void DeselectExcept(int32 from, int32 to);

	status_t Invoke(BMessage* message = nullptr) override;
	// Takes ownership.
	void SetSelectionMessage(BMessage* message);
	BMessage* SelectionMessage() const { return fSelectionMessage; }
	uint32 SelectionCommand() const;
	void SetInvocationMessage(BMessage* message) { SetMessage(message); }
	BMessage* InvocationMessage() const { return Message(); }
	uint32 InvocationCommand() const { return Command(); }

	// Hooks.
	virtual void SelectionChanged();
	// A press on item index turned into a drag; answer whether a drag
	// started (DragMessage). The default starts none.
	virtual bool InitiateDrag(BPoint point, int32 index, bool wasSelected);

	void SortItems(int (*compare)(const void*, const void*));

protected:
	BHandler* DefaultTarget() const override;

	// Kit-internal, for the outline. The left edge of an item's own frame
	// (DrawItem's frame) inside the row.
	virtual float _ItemIndent(const BListItem* item) const;
	// Draws what the row shows besides the item (the outline's latch).
	virtual void _DrawRowExtras(int32 index, BRect rowFrame);
	// Answers true when it consumed a press (the outline's latch).
	virtual bool _PressedRow(int32 index, BPoint where);
	// A key the list does not use itself.
	virtual bool _NavigationKey(uint32 key, uint32 modifiers);
	// Measures every item again, the hidden ones of an outline too.
	virtual void _UpdateAllItems();

private:
	// The outline changes the shown items below AddItem and RemoveItem.
	friend class BOutlineListView;

	// Replaces the shown items, keeping the selection of those that stay.
	void _SetItems(const std::vector<BListItem*>& items);
	// Shows one more item at the end; the caller knows it is not shown yet.
	void _AppendItem(BListItem* item);
	void _UpdateItem(BListItem* item);
	void _InvalidateFrom(int32 index);

	void UpdateTops() const;
	void UpdateScrollBar();
	void SelectionDidChange();
	void MoveSelection(int32 index, bool extend);
	float ItemsHeight() const;

	std::vector<BListItem*> fItems;
	mutable std::vector<float> fTops; // item tops plus the end; see fTopsValid
	mutable size_t fTopsValid = 0; // fTops right up to this index
	list_view_type fListType;
	BMessage* fSelectionMessage = nullptr;
	int32 fAnchor = -1; // where shift-extension starts
	// A press that may become a drag or a double click.
	int32 fPressIndex = -1;
	BPoint fPressPoint;
	bool fPressWasSelected = false;
	bool fTracking = false;
	int32 fLastClickIndex = -1;
};
