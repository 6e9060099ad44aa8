#pragma once
// BMenuBar: a row of items at the top of a window. With resizeToFit its
// height is fixed by the font as soon as it is made, so callers may lay out
// below it right after AddChild. Clicking an item calls the window's
// MenusBeginning, then opens the item's submenu below it. The first bar
// added to a window supplies its keyboard shortcuts.

#include "Menu.h"

class BMenuBar : public BMenu {
public:
	BMenuBar(BRect frame, const char* name,
		uint32 resizingMode = B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP,
		menu_layout layout = B_ITEMS_IN_ROW, bool resizeToFit = true);
	~BMenuBar() override;

	void AttachedToWindow() override;
	void DetachedFromWindow() override;
	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void MouseUp(BPoint where) override;
	void MouseMoved(BPoint where, uint32 transit, const BMessage* drag) override;
	void MessageReceived(BMessage* message) override;

	static float DefaultHeight();

private:
	// The window opens the bar's first menu from the keyboard (F10).
	friend class BWindow;

	// Opens the menu of item index (keyboard or pointer); -1 closes.
	void _OpenItem(int32 index, bool selectFirst);
};
