#pragma once
// The kit's reading views in one window: an outline left of a vertical
// bar, a column list above a horizontal bar and a styled text below it.
// What the three views hold comes from the caller; SampleViewsDemoContent
// gives neutral made-up data.
//
// The window reports through say(): "at NAME X Y" lines with screen
// positions for scripted clicks, and a line for every change it sees (the
// text selection, the sort keys, the selected row and outline item, both
// bar positions), so that a script can check what its clicks did.

#include <SupportDefs.h>

#include <functional>
#include <string>
#include <vector>

class BColumnListView;
class BOutlineListView;
class BRect;
class BTextView;
class BWindow;

using ViewsDemoSay = std::function<void(const std::string&)>;

struct ViewsDemoContent {
	// Adds the items (BStringItems: their text is what the window reports);
	// the window deletes them when it goes.
	std::function<void(BOutlineListView*)> fillOutline;
	// Adds the columns and the rows. Field 0 must be a BIntegerField in
	// every row: its value is what the window reports of the selected row.
	std::function<void(BColumnListView*)> fillList;
	// Inserts the text (the view is stylable).
	std::function<void(BTextView*)> fillText;
	// The fields whose column headers get "at views-header-FIELD" lines.
	std::vector<int32> headerFields;
};

// Made-up groups, rows and paragraphs.
ViewsDemoContent SampleViewsDemoContent();

// Made but not shown.
BWindow* make_views_demo_window(
	BRect frame, const char* title, const ViewsDemoContent& content, ViewsDemoSay say);
