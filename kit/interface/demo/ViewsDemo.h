#pragma once
// The kit's reading views in one window, laid out like a board reader: a
// board outline left of a vertical bar, a thread list above a horizontal
// bar and a thread's styled text below it. The data come from the real
// board documents of the fixtures folder (a menu page, a subject list and
// a dat, converted from Shift_JIS); without them the window shows made-up
// ones.
//
// The window reports through say(): "at NAME X Y" lines with screen
// positions for scripted clicks, and a line for every change it sees (the
// text selection, the sort keys, the selected row and board, both bar
// positions), so that a script can check what its clicks did.

#include <functional>
#include <string>

class BWindow;
class BRect;

using ViewsDemoSay = std::function<void(const std::string&)>;

// Made but not shown. fixtures may be null.
BWindow* make_views_demo_window(BRect frame, const char* fixtures, ViewsDemoSay say);
