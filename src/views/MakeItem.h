#pragma once
// MakeItem: a menu item with a new message of code command, a shortcut
// (pressed with Command, which is Ctrl; modifiers 3 adds Shift) and target
// as its target. The main window's menus and the thread text's context
// menu are made with it.

#include <SupportDefs.h>

class BHandler;
class BMenuItem;

BMenuItem* MakeItem(
	BHandler* target, const char* label, uint32 command, char shortcut = 0, uint32 modifiers = 0);
