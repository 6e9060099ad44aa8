#include "ViewsDemo.h"

#include <ColumnListView.h>
#include <ListItem.h>
#include <OutlineListView.h>
#include <ScrollView.h>
#include <SplitPane.h>
#include <TextView.h>
#include <UTF8.h>
#include <Window.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string ReadShiftJIS(const std::filesystem::path& path)
{
	std::ifstream in(path, std::ios::binary);
	std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	std::string text;
	const char* source = bytes.data();
	int32 left = int32(bytes.size());
	int32 state = 0;
	char buffer[8192];
	while (left > 0) {
		int32 used = left;
		int32 made = sizeof(buffer);
		if (convert_to_utf8(B_SJIS_CONVERSION, source, &used, buffer, &made, &state) != B_OK
			|| (used == 0 && made == 0))
			break;
		text.append(buffer, size_t(made));
		source += used;
		left -= used;
	}
	return text;
}

// Line breaks become '\n', other tags go, the usual entities are decoded.
std::string PlainText(const std::string& html)
{
	std::string text;
	for (size_t i = 0; i < html.size();) {
		if (html.compare(i, 4, "<br>") == 0) {
			text += '\n';
			i += 4;
		} else if (html[i] == '<') {
			size_t end = html.find('>', i);
			i = end == std::string::npos ? html.size() : end + 1;
		} else if (html.compare(i, 4, "&gt;") == 0) {
			text += '>';
			i += 4;
		} else if (html.compare(i, 4, "&lt;") == 0) {
			text += '<';
			i += 4;
		} else if (html.compare(i, 5, "&amp;") == 0) {
			text += '&';
			i += 5;
		} else if (html.compare(i, 6, "&quot;") == 0) {
			text += '"';
			i += 6;
		} else {
			text += html[i++];
		}
	}
	return text;
}

std::vector<std::string> Lines(const std::string& text)
{
	std::vector<std::string> lines;
	size_t start = 0;
	for (size_t feed; (feed = text.find('\n', start)) != std::string::npos; start = feed + 1)
		lines.push_back(text.substr(start, feed - start));
	return lines;
}

std::vector<std::string> Fields(const std::string& line)
{
	std::vector<std::string> fields;
	size_t from = 0;
	for (size_t at; (at = line.find("<>", from)) != std::string::npos; from = at + 2)
		fields.push_back(line.substr(from, at - from));
	fields.push_back(line.substr(from));
	return fields;
}

// The biggest document of a fixtures folder: the most to show.
std::filesystem::path LargestFile(const char* fixtures, const char* folder)
{
	if (fixtures == nullptr)
		return {};
	std::filesystem::path largest;
	uintmax_t size = 0;
	std::error_code error;
	for (const auto& entry :
		std::filesystem::directory_iterator(std::filesystem::path(fixtures) / folder, error)) {
		uintmax_t bytes = entry.file_size(error);
		if (!error && bytes > size) {
			size = bytes;
			largest = entry.path();
		}
	}
	return largest;
}

text_run_array* Style(const BFont* font, rgb_color color)
{
	text_run_array* runs = BTextView::AllocRunArray(1);
	runs->runs[0] = text_run{0, *font, color};
	return runs;
}

// A body with its web addresses in link blue.
void InsertBody(BTextView* view, const std::string& body, const text_run_array* plain,
	const text_run_array* link)
{
	size_t at = 0;
	while (at < body.size()) {
		size_t address = body.find("http", at);
		if (address == std::string::npos)
			address = body.size();
		if (address > at)
			view->Insert(body.data() + at, int32(address - at), plain);
		if (address == body.size())
			break;
		size_t end = address;
		while (end < body.size() && uint8(body[end]) > ' ' && uint8(body[end]) < 0x80)
			end++;
		view->Insert(body.data() + address, int32(end - address), link);
		at = end;
	}
}

void FillText(BTextView* view, const char* fixtures)
{
	text_run_array* bold = Style(be_bold_font, make_color(0, 0, 0, 0));
	text_run_array* plain = Style(be_plain_font, make_color(0, 0, 0, 0));
	text_run_array* age = Style(be_plain_font, make_color(0, 128, 0, 0));
	text_run_array* sage = Style(be_plain_font, make_color(0, 0, 255, 0));
	std::filesystem::path dat = LargestFile(fixtures, "dat");
	std::vector<std::string> lines =
		dat.empty() ? std::vector<std::string>() : Lines(ReadShiftJIS(dat));
	if (lines.empty()) {
		for (int k = 0; k < 200; k++)
			lines.push_back(
				"名無しさん<><>2024/01/01 00:00:00<>本文です。<br>二行目の本文です。<>");
	}
	int number = 1;
	for (const std::string& line : lines) {
		std::vector<std::string> fields = Fields(line);
		if (fields.size() < 4)
			continue;
		view->Insert(std::to_string(number++).c_str(), bold);
		view->Insert(" : ", plain);
		view->Insert(PlainText(fields[0]).c_str(), fields[1].empty() ? age : sage);
		view->Insert(" : ", plain);
		view->Insert(fields[2].c_str());
		view->Insert("\n");
		InsertBody(view, PlainText(fields[3]), plain, sage);
		view->Insert("\n\n");
	}
	for (text_run_array* runs : {bold, plain, age, sage})
		BTextView::FreeRunArray(runs);
}

void FillOutline(BOutlineListView* outline, const char* fixtures)
{
	std::filesystem::path menu = LargestFile(fixtures, "bbsmenu");
	std::string page = menu.empty() ? std::string() : ReadShiftJIS(menu);
	BListItem* category = nullptr;
	std::vector<BListItem*> boards;
	auto flush = [&] {
		// Boards go under their category from the last, as a reader does.
		for (auto it = boards.rbegin(); it != boards.rend(); ++it)
			outline->AddUnder(*it, category);
		boards.clear();
	};
	for (size_t at = 0; at < page.size();) {
		size_t bold = page.find("<B>", at);
		size_t anchor = page.find("<A HREF=", at);
		if (bold == std::string::npos && anchor == std::string::npos)
			break;
		if (bold < anchor) {
			size_t end = page.find("</B>", bold);
			if (end == std::string::npos)
				break;
			flush();
			category = new BStringItem(page.substr(bold + 3, end - bold - 3).c_str());
			outline->AddItem(category);
			at = end + 4;
		} else {
			size_t open = page.find('>', anchor);
			size_t end = page.find("</A>", anchor);
			if (open == std::string::npos || end == std::string::npos || end < open)
				break;
			if (category != nullptr)
				boards.push_back(new BStringItem(page.substr(open + 1, end - open - 1).c_str()));
			at = end + 4;
		}
	}
	flush();
	if (outline->FullListCountItems() > 0)
		return;
	for (int c = 0; c < 20; c++) {
		category = new BStringItem(("カテゴリ" + std::to_string(c + 1)).c_str());
		outline->AddItem(category);
		for (int b = 10; b >= 1; b--)
			outline->AddUnder(
				new BStringItem(("板" + std::to_string(c * 10 + b)).c_str()), category);
	}
}

// The list does not own its items; this demo's outline deletes them when
// its window goes.
class DemoOutline : public BOutlineListView {
public:
	using BOutlineListView::BOutlineListView;
	~DemoOutline() override
	{
		std::vector<BListItem*> items;
		for (int32 i = 0; i < FullListCountItems(); i++)
			items.push_back(FullListItemAt(i));
		MakeEmpty();
		for (BListItem* item : items)
			delete item;
	}
};

enum { kNo, kStatus, kTitle, kNew, kRead, kDate, kDat };

// A reading view whose text rectangle follows its frame, with a 3-pixel
// margin, as the program's thread view does.
class ThreadText : public BTextView {
public:
	ThreadText(BRect frame)
		: BTextView(frame, "2ch:TextView", BRect(3, 3, frame.Width() - 6, frame.Height() - 6),
			B_FOLLOW_ALL, B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE | B_FULL_UPDATE_ON_RESIZE)
	{}

	void FrameResized(float width, float height) override
	{
		BTextView::FrameResized(width, height);
		SetTextRect(BRect(3, 3, width - 6, height - 6));
	}
};

void FillList(BColumnListView* list, const char* fixtures)
{
	float w = be_plain_font->StringWidth("あ");
	list->AddColumn(new BIntegerColumn("No.", 3 * be_plain_font->StringWidth("No."), 0,
						3 * be_plain_font->StringWidth("No."), B_ALIGN_LEFT),
		kNo);
	list->AddColumn(new BBitmapColumn("S", 16, 16, 64, B_ALIGN_CENTER), kStatus);
	list->AddColumn(
		new BStringColumn("タイトル", 20 * w, 0, 40 * w, B_TRUNCATE_END, B_ALIGN_LEFT), kTitle);
	list->AddColumn(new BIntegerColumn("新着", 2 * be_plain_font->StringWidth("新着"), 0,
						2 * be_plain_font->StringWidth("新着"), B_ALIGN_LEFT),
		kNew);
	list->AddColumn(new BIntegerColumn("既得", 2 * be_plain_font->StringWidth("既得"), 0,
						2 * be_plain_font->StringWidth("既得"), B_ALIGN_LEFT),
		kRead);
	float date = 2 * be_plain_font->StringWidth("9999/99/99");
	list->AddColumn(
		new BStringColumn("最終取得", date, 0, date, B_TRUNCATE_END, B_ALIGN_LEFT), kDate);
	list->AddColumn(new BStringColumn("", 0, 0, 0, B_TRUNCATE_END, B_ALIGN_LEFT), kDat);
	list->SetSelectionMode(B_SINGLE_SELECTION_LIST);
	list->SetColor(B_COLOR_BACKGROUND, make_color(255, 255, 255));
	list->SetColor(B_COLOR_SELECTION, make_color(152, 152, 152));

	std::filesystem::path subject = LargestFile(fixtures, "subject");
	std::vector<std::string> lines =
		subject.empty() ? std::vector<std::string>() : Lines(ReadShiftJIS(subject));
	if (lines.empty()) {
		for (int k = 0; k < 300; k++)
			lines.push_back(std::to_string(1200000000 + k) + ".dat<>スレッド" + std::to_string(k)
				+ " (" + std::to_string(k % 1000) + ")");
	}
	int32 number = 1;
	for (const std::string& line : lines) {
		std::vector<std::string> fields = Fields(line);
		if (fields.size() < 2)
			continue;
		std::string title = fields[1];
		int32 count = 0;
		size_t open = title.rfind(" (");
		if (open != std::string::npos) {
			count = int32(atoi(title.c_str() + open + 2));
			title.resize(open);
		}
		BRow* row = new BRow(be_plain_font->LineHeight() + 4);
		row->SetField(new BIntegerField(number++), kNo);
		row->SetField(new BBitmapField(nullptr), kStatus);
		row->SetField(new BStringField(title.c_str()), kTitle);
		row->SetField(new BIntegerField(count), kNew);
		row->SetField(new BIntegerField(0), kRead);
		row->SetField(new BStringField(""), kDate);
		row->SetField(new BStringField(fields[0].c_str()), kDat);
		list->AddRow(row);
	}
}

// Reports positions and every change it sees, a few times a second.
class Watcher : public BView {
public:
	Watcher(ViewsDemoSay say, BTextView* text, BOutlineListView* outline, BColumnListView* list,
		SplitPane* outer, SplitPane* inner)
		: BView(BRect(0, 0, 0, 0), "watcher", B_FOLLOW_NONE, B_PULSE_NEEDED), fSay(std::move(say)),
		  fText(text), fOutline(outline), fList(list), fOuter(outer), fInner(inner)
	{}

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
						? std::to_string(static_cast<BIntegerField*>(row->GetField(kNo))->Value())
						: std::string("none")));
		BListItem* item = fOutline->ItemAt(fOutline->CurrentSelection());
		Report(fBoard,
			std::string("views board ")
				+ (item != nullptr ? static_cast<BStringItem*>(item)->Text() : "none"));
		Report(fBars,
			"views bars " + std::to_string(int(fOuter->GetBarPosition().x)) + " "
				+ std::to_string(int(fInner->GetBarPosition().y)));
	}

private:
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
		std::string places;
		float height = 0;
		BPoint first = fText->PointAt(0, &height);
		places += At("views-text", fText, first + BPoint(1, height / 2));
		BPoint later = fText->PointAt(std::min<int32>(fText->TextLength(), 60), &height);
		places += At("views-text-later", fText, later + BPoint(1, height / 2));
		BRect bar = fOuter->BarFrame();
		places += At(
			"views-vbar", fOuter, BPoint((bar.left + bar.right) / 2, (bar.top + bar.bottom) / 2));
		bar = fInner->BarFrame();
		places += At(
			"views-hbar", fInner, BPoint((bar.left + bar.right) / 2, (bar.top + bar.bottom) / 2));
		for (int32 field : {int32(kNo), int32(kTitle), int32(kNew)}) {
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
		if (!places.empty())
			places.pop_back();
		return places;
	}

	ViewsDemoSay fSay;
	BTextView* fText;
	BOutlineListView* fOutline;
	BColumnListView* fList;
	SplitPane* fOuter;
	SplitPane* fInner;
	std::string fPlaces, fSelection, fScroll, fKeys, fRow, fBoard, fBars;
};

} // namespace

BWindow* make_views_demo_window(BRect frame, const char* fixtures, ViewsDemoSay say)
{
	BWindow* window =
		new BWindow(frame, "kitdemo views", B_DOCUMENT_WINDOW, B_ASYNCHRONOUS_CONTROLS);
	BRect bounds = window->Bounds();

	BRect inset = bounds.InsetByCopy(2, 2);
	inset.right -= B_V_SCROLL_BAR_WIDTH;
	BOutlineListView* outline = new DemoOutline(inset, "BoardList", B_SINGLE_SELECTION_LIST,
		B_FOLLOW_ALL, B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE);
	FillOutline(outline, fixtures);
	BScrollView* outlineScroll = new BScrollView(
		"BoardListScrollView", outline, B_FOLLOW_ALL, 0, false, true, B_FANCY_BORDER);

	BColumnListView* list = new BColumnListView(bounds, "ThreadListView", B_FOLLOW_ALL,
		B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE, B_FANCY_BORDER, false);
	FillList(list, fixtures);

	BTextView* text = new ThreadText(inset);
	text->SetStylable(true);
	FillText(text, fixtures);
	text->MakeEditable(false);
	BScrollView* textScroll =
		new BScrollView("Display Thread", text, B_FOLLOW_ALL, 0, false, true, B_FANCY_BORDER);

	SplitPane* inner = new SplitPane(bounds, list, textScroll, B_FOLLOW_ALL);
	inner->SetAlignment(B_HORIZONTAL);
	inner->SetBarAlignmentLocked(true);
	inner->SetBarPosition(BPoint(0, 230));
	SplitPane* outer = new SplitPane(bounds, outlineScroll, inner, B_FOLLOW_ALL);
	outer->SetAlignment(B_VERTICAL);
	outer->SetBarAlignmentLocked(true);
	outer->SetBarPosition(BPoint(220, 0));
	window->AddChild(outer);
	window->AddChild(new Watcher(std::move(say), text, outline, list, outer, inner));
	return window;
}
