// BListView: the pointer and the keyboard.

#include "ListView.h"

#include "ListItem.h"
#include <Message.h>
#include "Window.h"

#include <algorithm>
#include <cmath>

namespace {

// Measured per axis: a move of 3 across and 3 down is still a click, while 4 in either direction
// starts a drag.
constexpr float kDragDistance = 4;

} // namespace

bool BListView::_PressedRow(int32, BPoint)
{
	return false;
}

void BListView::MouseDown(BPoint where)
{
	if (!IsFocus() && (Flags() & B_NAVIGABLE))
		MakeFocus(true);
	// Without a current message the press counts as a single primary click with no modifiers.
	BMessage* message = Window() != nullptr ? Window()->CurrentMessage() : nullptr;
	int32 clicks = message != nullptr ? message->GetInt32("clicks", 1) : 1;
	int32 buttons = message != nullptr ? message->GetInt32("buttons", B_PRIMARY_MOUSE_BUTTON)
									   : B_PRIMARY_MOUSE_BUTTON;
	uint32 mods = message != nullptr ? uint32(message->GetInt32("modifiers", 0)) : 0;

	int32 index = IndexOf(where);
	if (index < 0) {
		// A press below the last row clears the selection, unless Shift or Command is held in a
		// multiple selection list.
		if (fListType == B_SINGLE_SELECTION_LIST || !(mods & (B_SHIFT_KEY | B_COMMAND_KEY)))
			DeselectAll();
		fLastClickIndex = -1;
		return;
	}
	// The row's extras come first. A press they consume neither selects nor counts as the first
	// half of a double click.
	if (_PressedRow(index, where)) {
		fLastClickIndex = -1;
		return;
	}
	// The click count alone is not enough: two quick clicks on different rows must not invoke.
	// Clearing the index afterwards keeps a third click from invoking again.
	if (clicks >= 2 && index == fLastClickIndex && (buttons & B_PRIMARY_MOUSE_BUTTON)) {
		Invoke();
		fLastClickIndex = -1;
		return;
	}
	fLastClickIndex = index;
	// Read before the selection changes below, since InitiateDrag() is told the state before the
	// press.
	fPressWasSelected = IsItemSelected(index);
	// The range always runs from the anchor: with anchor 5, Shift-clicking 2 selects 2 to 5, and
	// Shift-clicking 8 then selects 5 to 8.
	if (fListType == B_MULTIPLE_SELECTION_LIST && (mods & B_SHIFT_KEY) && fAnchor >= 0) {
		int32 anchor = fAnchor;
		Select(std::min(anchor, index), std::max(anchor, index), false);
		fAnchor = anchor;
	} else if (fListType == B_MULTIPLE_SELECTION_LIST && (mods & B_COMMAND_KEY)) {
		if (fPressWasSelected)
			Deselect(index);
		else
			Select(index, true);
	} else {
		Select(index);
	}
	fPressIndex = index;
	fPressPoint = where;
	fTracking = true;
	// Keeps pointer events coming when the pointer leaves the view, so the release is seen and
	// tracking ends.
	SetMouseEventMask(B_POINTER_EVENTS);
}

void BListView::MouseMoved(BPoint where, uint32, const BMessage*)
{
	if (!fTracking || fPressIndex < 0)
		return;
	if (std::fabs(where.x - fPressPoint.x) < kDragDistance
		&& std::fabs(where.y - fPressPoint.y) < kDragDistance)
		return;
	// Cleared first, so one press offers at most one drag.
	fTracking = false;
	InitiateDrag(fPressPoint, fPressIndex, fPressWasSelected);
}

void BListView::MouseUp(BPoint)
{
	fTracking = false;
	fPressIndex = -1;
}

void BListView::MakeFocus(bool focus)
{
	if (focus == IsFocus())
		return;
	BView::MakeFocus(focus);
}

bool BListView::_NavigationKey(uint32, uint32)
{
	return false;
}

void BListView::MoveSelection(int32 index, bool extend)
{
	// An empty list has no range to clamp to. Otherwise stepping past an end stays there: Up on
	// row 0 asks for -1 and gets 0.
	if (CountItems() == 0)
		return;
	index = std::clamp(index, int32(0), CountItems() - 1);
	if (extend && fListType == B_MULTIPLE_SELECTION_LIST && fAnchor >= 0) {
		int32 anchor = fAnchor;
		Select(std::min(anchor, index), std::max(anchor, index), false);
		fAnchor = anchor;
	} else {
		Select(index);
	}
	ScrollToItem(index);
}

void BListView::KeyDown(const char* bytes, int32 numBytes)
{
	if (numBytes < 1) {
		BView::KeyDown(bytes, numBytes);
		return;
	}
	BMessage* message = Window() != nullptr ? Window()->CurrentMessage() : nullptr;
	uint32 mods = message != nullptr ? uint32(message->GetInt32("modifiers", 0)) : modifiers();
	bool extend = (mods & B_SHIFT_KEY) != 0;
	int32 current = CurrentSelection();
	float page = Bounds().Height();

	switch (uint8(bytes[0])) {
	case B_UP_ARROW:
		// With nothing selected, Up starts at the last row and Down at the first.
		MoveSelection(current < 0 ? CountItems() - 1 : current - 1, extend);
		break;
	case B_DOWN_ARROW:
		MoveSelection(current < 0 ? 0 : current + 1, extend);
		break;
	case B_HOME:
		MoveSelection(0, extend);
		break;
	case B_END:
		MoveSelection(CountItems() - 1, extend);
		break;
	case B_PAGE_UP: {
		// Pages by distance, not by row count, as rows may differ in height. With rows of 20, a
		// page of 100 and row 7 at top 140, Page Up looks at y = 40 and finds row 2; Page Down
		// looks at 240 and finds row 12, or takes the last row when that is past the end.
		BRect frame = ItemFrame(std::max(current, 0));
		int32 target = IndexOf(BPoint(0, std::max(0.0f, frame.top - page)));
		MoveSelection(target < 0 ? 0 : target, extend);
		break;
	}
	case B_PAGE_DOWN: {
		BRect frame = ItemFrame(std::max(current, 0));
		int32 target = IndexOf(BPoint(0, frame.top + page));
		MoveSelection(target < 0 ? CountItems() - 1 : target, extend);
		break;
	}
	case B_ENTER:
		if (current >= 0)
			Invoke();
		break;
	default:
		// Subclasses get a chance at the key before the plain view does.
		if (!_NavigationKey(uint8(bytes[0]), mods))
			BView::KeyDown(bytes, numBytes);
		break;
	}
}

void BListView::MessageReceived(BMessage* message)
{
	switch (message->what) {
	case B_SELECT_ALL:
		if (fListType == B_MULTIPLE_SELECTION_LIST && CountItems() > 0)
			Select(0, CountItems() - 1, false);
		break;
	default:
		BView::MessageReceived(message);
		break;
	}
}
