/*
 * Builds a window with an outline, a column list and a styled text in two nested split panes,
 * filled through the caller's functions. A Watcher view, added after the others, polls them on
 * each pulse and reports through the caller's say function. It holds plain pointers to them, so
 * all must live in the same window. Each kind of report is compared with its last text and goes
 * out only when it differs.
 */
#include "ViewsDemo.h"

#include <ColumnListView.h>
#include <ListItem.h>
#include <OutlineListView.h>
#include <ScrollView.h>
#include <SplitPane.h>
#include <TextView.h>
#include <Window.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

// One run from offset 0 styles the whole of an inserted string. The caller frees the array with
// BTextView::FreeRunArray.
text_run_array* Style(const BFont* font, rgb_color color)
{
	text_run_array* runs = BTextView::AllocRunArray(1);
	runs->runs[0] = text_run{0, *font, color};
	return runs;
}

// 200 paragraphs, enough to scroll: a bold heading with a grey note, then
// two lines of text with a blue word.
void FillSampleText(BTextView* view)
{
	text_run_array* bold = Style(be_bold_font, make_color(0, 0, 0, 0));
	text_run_array* plain = Style(be_plain_font, make_color(0, 0, 0, 0));
	text_run_array* grey = Style(be_plain_font, make_color(96, 96, 96, 0));
	text_run_array* blue = Style(be_plain_font, make_color(0, 0, 255, 0));
	for (int k = 1; k <= 200; k++) {
		view->Insert(("段落 " + std::to_string(k)).c_str(), bold);
		view->Insert(" : ", plain);
		view->Insert("見本の文章", grey);
		view->Insert("\n", plain);
		view->Insert("一行目の文章です。", plain);
		view->Insert("青い語", blue);
		view->Insert("がひとつ。\n二行目の文章です。\n\n", plain);
	}
	for (text_run_array* runs : {bold, plain, grey, blue})
		BTextView::FreeRunArray(runs);
}

// 20 groups of 10 items each, put under their group from the last.
void FillSampleOutline(BOutlineListView* outline)
{
	for (int g = 0; g < 20; g++) {
		BListItem* group = new BStringItem(("グループ" + std::to_string(g + 1)).c_str());
		outline->AddItem(group);
		// AddUnder puts an item directly below its group, ahead of those already there, so
		// counting down leaves them in rising order. For g = 1 it adds 20 first and 11 last, and
		// the group reads 11 to 20.
		for (int i = 10; i >= 1; i--)
			outline->AddUnder(
				new BStringItem(("項目" + std::to_string(g * 10 + i)).c_str()), group);
	}
}

// Field numbers and column order at once. kNumber is 0, the field whose integer the watcher
// reports for the selected row.
enum { kNumber, kName, kSize, kNote };

void FillSampleList(BColumnListView* list)
{
	float w = be_plain_font->StringWidth("あ");
	// Also passed as the maximum width, so this column can be narrowed but not widened.
	float number = 3 * be_plain_font->StringWidth("No.");
	list->AddColumn(new BIntegerColumn("No.", number, 0, number, B_ALIGN_LEFT), kNumber);
	list->AddColumn(
		new BStringColumn("名前", 20 * w, 0, 40 * w, B_TRUNCATE_END, B_ALIGN_LEFT), kName);
	list->AddColumn(new BIntegerColumn("大きさ", 4 * w, 0, 8 * w, B_ALIGN_LEFT), kSize);
	list->AddColumn(
		new BStringColumn("備考", 8 * w, 0, 20 * w, B_TRUNCATE_END, B_ALIGN_LEFT), kNote);
	list->SetSelectionMode(B_SINGLE_SELECTION_LIST);
	for (int32 k = 0; k < 300; k++) {
		BRow* row = new BRow(be_plain_font->LineHeight() + 4);
		row->SetField(new BIntegerField(k + 1), kNumber);
		row->SetField(new BStringField(("見本の行" + std::to_string(k)).c_str()), kName);
		// Scrambles the sizes so that sorting by them visibly reorders the rows: k = 27 gives 999,
		// k = 28 gives 1036 % 1000 = 36. As 37 and 1000 share no factor, the 300 values all
		// differ.
		row->SetField(new BIntegerField((k * 37) % 1000), kSize);
		row->SetField(new BStringField(k % 3 == 0 ? "三の倍数" : ""), kNote);
		list->AddRow(row);
	}
}

// The list does not own its items; this demo's outline deletes them when
// its window goes.
class DemoOutline : public BOutlineListView {
public:
	using BOutlineListView::BOutlineListView;
	~DemoOutline() override
	{
		// Collected before MakeEmpty, which drops the items without deleting them; afterwards
		// nothing could reach them. The full-list calls also count items under collapsed groups.
		std::vector<BListItem*> items;
		for (int32 i = 0; i < FullListCountItems(); i++)
			items.push_back(FullListItemAt(i));
		MakeEmpty();
		for (BListItem* item : items)
			delete item;
	}
};

// A text view whose text rectangle follows its frame, with a 3-pixel
// margin.
class DemoText : public BTextView {
public:
	DemoText(BRect frame)
		: BTextView(frame, "DemoText", BRect(3, 3, frame.Width() - 6, frame.Height() - 6),
			B_FOLLOW_ALL, B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE | B_FULL_UPDATE_ON_RESIZE)
	{}

	void FrameResized(float width, float height) override
	{
		BTextView::FrameResized(width, height);
		// Lines wrap to the text rectangle, which does not follow the frame by itself.
		SetTextRect(BRect(3, 3, width - 6, height - 6));
	}
};

// Reports positions and every change it sees, a few times a second.
class Watcher : public BView {
public:
	Watcher(ViewsDemoSay say, std::vector<int32> headerFields, BTextView* text,
		BOutlineListView* outline, BColumnListView* list, SplitPane* outer, SplitPane* inner)
		: BView(BRect(0, 0, 0, 0), "watcher", B_FOLLOW_NONE, B_PULSE_NEEDED), fSay(std::move(say)),
		  fHeaderFields(std::move(headerFields)), fText(text), fOutline(outline), fList(list),
		  fOuter(outer), fInner(inner)
	{}

	// Runs once the view is in the window, which Pulse needs for screen positions. The rate is in
	// microseconds, so 100000 means ten pulses a second; the direct call sends the first reports
	// without waiting for one.
	void AllAttached() override
	{
		Window()->SetPulseRate(100000);
		Pulse();
	}

	void Pulse() override
	{
		Report(fPlaces, Places());
		int32 start, finish;
		fText->GetSelection(&start, &finish);
		Report(
			fSelection, "views selection " + std::to_string(start) + " " + std::to_string(finish));
		Report(fScroll, "views scrolled " + std::to_string(int(fText->Bounds().top)));
		std::string keys = "views sort";
		// Sort columns come in order of priority, each name followed by + for ascending or - for
		// descending, as in "views sort 名前+ 大きさ-".
		for (int32 n = 0; n < fList->CountSortColumns(); n++) {
			bool ascending = true;
			BColumn* column = fList->SortColumnAt(n, &ascending);
			char name[64];
			column->GetColumnName(name, sizeof(name));
			keys += std::string(" ") + name + (ascending ? "+" : "-");
		}
		Report(fKeys, keys);
		BRow* row = fList->CurrentSelection();
		Report(fRow,
			"views row "
				+ (row != nullptr
						? std::to_string(static_cast<BIntegerField*>(row->GetField(0))->Value())
						: std::string("none")));
		// With nothing selected the index is negative and ItemAt gives null, reported as none. The
		// cast needs every item to be a BStringItem.
		BListItem* item = fOutline->ItemAt(fOutline->CurrentSelection());
		Report(fBoard,
			std::string("views board ")
				+ (item != nullptr ? static_cast<BStringItem*>(item)->Text() : "none"));
		Report(fBars,
			"views bars " + std::to_string(int(fOuter->GetBarPosition().x)) + " "
				+ std::to_string(int(fInner->GetBarPosition().y)));
	}

private:
	// last is the remembered line for one kind of report. It starts empty, so the first pulse
	// sends every kind.
	void Report(std::string& last, const std::string& now)
	{
		if (now == last)
			return;
		last = now;
		fSay(now);
	}

	std::string At(const char* name, BView* view, BPoint point)
	{
		BPoint screen = view->ConvertToScreen(point);
		return std::string("at ") + name + " " + std::to_string(int(screen.x)) + " "
			+ std::to_string(int(screen.y)) + "\n";
	}

	std::string Places()
	{
		// All positions form one string, so when any target moves, by scrolling, a bar drag or a
		// window move, the whole set is repeated.
		std::string places;
		float height = 0;
		BPoint first = fText->PointAt(0, &height);
		places += At("views-text", fText, first + BPoint(1, height / 2));
		// Byte 60, or the end of a shorter text. In the sample the heading line takes 27 bytes and
		// the next sentence 27 more, so 60 falls on the last character of the first blue word.
		BPoint later = fText->PointAt(std::min<int32>(fText->TextLength(), 60), &height);
		places += At("views-text-later", fText, later + BPoint(1, height / 2));
		BRect bar = fOuter->BarFrame();
		places += At(
			"views-vbar", fOuter, BPoint((bar.left + bar.right) / 2, (bar.top + bar.bottom) / 2));
		bar = fInner->BarFrame();
		places += At(
			"views-hbar", fInner, BPoint((bar.left + bar.right) / 2, (bar.top + bar.bottom) / 2));
		for (int32 field : fHeaderFields) {
			float left, right;
			if (fList->GetColumnEdges(fList->ColumnForField(field), &left, &right)) {
				BPoint centre((left + right) / 2 - fList->HeaderView()->Bounds().left,
					fList->HeaderHeight() / 2);
				places += At(
					("views-header-" + std::to_string(field)).c_str(), fList->HeaderView(), centre);
			}
		}
		BRect row;
		if (fList->GetRowRect(fList->RowAt(2), &row))
			places += At("views-row", fList->RowAreaView(), BPoint(40, (row.top + row.bottom) / 2));
		BRect board = fOutline->ItemFrame(1);
		if (board.IsValid())
			places += At("views-board", fOutline, BPoint(60, (board.top + board.bottom) / 2));
		// Each At line ends in a newline; the last is dropped because say gets its text without
		// one.
		if (!places.empty())
			places.pop_back();
		return places;
	}

	ViewsDemoSay fSay;
	std::vector<int32> fHeaderFields;
	BTextView* fText;
	BOutlineListView* fOutline;
	BColumnListView* fList;
	SplitPane* fOuter;
	SplitPane* fInner;
	std::string fPlaces, fSelection, fScroll, fKeys, fRow, fBoard, fBars;
};

} // namespace

ViewsDemoContent SampleViewsDemoContent()
{
	return ViewsDemoContent{
		FillSampleOutline, FillSampleList, FillSampleText, {kNumber, kName, kSize}};
}

BWindow* make_views_demo_window(
	BRect frame, const char* title, const ViewsDemoContent& content, ViewsDemoSay say)
{
	BWindow* window = new BWindow(frame, title, B_DOCUMENT_WINDOW, B_ASYNCHRONOUS_CONTROLS);
	BRect bounds = window->Bounds();

	// Leaves room for the border and the vertical bar, which the scroll view adds around its
	// target's frame.
	BRect inset = bounds.InsetByCopy(2, 2);
	inset.right -= B_V_SCROLL_BAR_WIDTH;
	BOutlineListView* outline = new DemoOutline(inset, "Outline", B_SINGLE_SELECTION_LIST,
		B_FOLLOW_ALL, B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE);
	content.fillOutline(outline);
	BScrollView* outlineScroll =
		new BScrollView("OutlineScrollView", outline, B_FOLLOW_ALL, 0, false, true, B_FANCY_BORDER);

	BColumnListView* list = new BColumnListView(bounds, "ColumnList", B_FOLLOW_ALL,
		B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE, B_FANCY_BORDER, false);
	content.fillList(list);
	list->SetColor(B_COLOR_BACKGROUND, make_color(255, 255, 255));
	list->SetColor(B_COLOR_SELECTION, make_color(152, 152, 152));

	BTextView* text = new DemoText(inset);
	// Before fillText: a view that is not stylable would not keep the separate runs.
	text->SetStylable(true);
	content.fillText(text);
	text->MakeEditable(false);
	BScrollView* textScroll =
		new BScrollView("TextScrollView", text, B_FOLLOW_ALL, 0, false, true, B_FANCY_BORDER);

	SplitPane* inner = new SplitPane(bounds, list, textScroll, B_FOLLOW_ALL);
	inner->SetAlignment(B_HORIZONTAL);
	inner->SetBarAlignmentLocked(true);
	inner->SetBarPosition(BPoint(0, 230));
	SplitPane* outer = new SplitPane(bounds, outlineScroll, inner, B_FOLLOW_ALL);
	outer->SetAlignment(B_VERTICAL);
	outer->SetBarAlignmentLocked(true);
	outer->SetBarPosition(BPoint(220, 0));
	window->AddChild(outer);
	// Comes before the watcher is made, since say is moved into it and must not be called here
	// afterwards.
	say("views filled " + std::to_string(outline->FullListCountItems()) + " items "
		+ std::to_string(list->CountRows()) + " rows " + std::to_string(text->TextLength())
		+ " bytes");
	// Added after outer, so the views it reads are already in the window when AllAttached pulses.
	window->AddChild(
		new Watcher(std::move(say), content.headerFields, text, outline, list, outer, inner));
	return window;
}
