/*
 * Builds three callbacks that fill an outline, a column list and a text view when they are called;
 * no file is read before that. Each callback searches its own subfolder ("bbsmenu", "subject" or
 * "dat") and keeps no state shared with the others. The outline and the text are pushed into their
 * views through small sink classes that the parser or layout calls back, while the list pulls one
 * index line at a time and builds a row from it.
 */
#include "BoardDocuments.h"

#include "BoardMenuParser.h"
#include "HtmlParser.h"
#include "MStyle.h"
#include "MonaList.h"
#include "ResponseLayout.h"
#include "SubjectLoader.h"
#include "SubjectParser.h"
#include "TextSink.h"
#include "Util.h"

#include <ColumnListView.h>
#include <DataIO.h>
#include <File.h>
#include <ListItem.h>
#include <OutlineListView.h>
#include <TextView.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The biggest document of a fixtures folder: the most to show.
std::filesystem::path LargestFile(const char* fixtures, const char* folder)
{
	if (fixtures == nullptr)
		return {};
	std::filesystem::path largest;
	uintmax_t size = 0;
	std::error_code error;
	// With an error code passed in, a folder that cannot be opened gives an empty loop instead of
	// an exception, so the result is then an empty path.
	for (const auto& entry :
		std::filesystem::directory_iterator(std::filesystem::path(fixtures) / folder, error)) {
		uintmax_t bytes = entry.file_size(error);
		// The error is tested first because a failed file_size returns the largest uintmax_t,
		// which would otherwise win. The strict comparison from 0 passes over empty files and
		// keeps the first of equal sizes.
		if (!error && bytes > size) {
			size = bytes;
			largest = entry.path();
		}
	}
	return largest;
}

// The UTF-8 text of a Shift_JIS document; empty when there is none.
std::string ReadDocument(const std::filesystem::path& path)
{
	if (path.empty())
		return {};
	BFile file(path.c_str(), B_READ_ONLY);
	BMallocIO text;
	if (file.InitCheck() != B_OK || cutf8(&file, &text) != B_OK)
		return {};
	return std::string(static_cast<const char*>(text.Buffer()), text.BufferLength());
}

// The thread text's sink: each piece goes to the view with its style's
// font and colour. Clickable ranges are of no use here.
class TextViewSink : public TextSink {
public:
	explicit TextViewSink(BTextView* view) : fView(view) {}

	void Append(const char* bytes, int32 length, const MStyle* style) override
	{
		if (length <= 0)
			return;
		if (style == nullptr) {
			fView->Insert(fView->TextLength(), bytes, length, nullptr);
			return;
		}
		text_run_array runs;
		runs.count = 1;
		// The offset counts from the start of the inserted bytes, not of the view's text, so one
		// run at 0 styles the whole piece.
		runs.runs[0].offset = 0;
		runs.runs[0].font = style->font == MStyle::FontRole::kBold ? *be_bold_font : *be_plain_font;
		// A style size of 0 or less keeps the system font's own size.
		if (style->size > 0)
			runs.runs[0].font.SetSize(style->size);
		runs.runs[0].color =
			make_color(style->color.red, style->color.green, style->color.blue, 255);
		fView->Insert(fView->TextLength(), bytes, length, &runs);
	}

	int32 TextLength() const override { return fView->TextLength(); }
	void AddAction(int32, int32, const char*, int32) override {}

private:
	BTextView* fView;
};

void FillText(BTextView* view, const char* fixtures)
{
	MonaList dat;
	std::filesystem::path path = LargestFile(fixtures, "dat");
	if (!path.empty()) {
		BFile file(path.c_str(), B_READ_ONLY);
		if (file.InitCheck() == B_OK)
			dat.SetTo(&file);
	}
	// Tests the parsed result, so a missing folder, a file that would not open and a dat without
	// responses all lead to the made-up thread.
	if (dat.CountItems() == 0) {
		std::string made;
		for (int k = 0; k < 200; k++)
			made += "名無しさん<><>2024/01/01 00:00:00<>本文です。<br>二行目の本文です。<>\n";
		dat.SetUTF8(made.data(), made.size());
	}
	ResponseLayout layout(dat);
	TextViewSink sink(view);
	for (int32 k = 0; k < dat.CountItems(); k++)
		layout.InsertThread(k, sink);
}

// The menu parser's sink: categories at the top level, their boards under
// them in page order (put under their category from the last).
class OutlineSink : public BoardMenuSink {
public:
	explicit OutlineSink(BOutlineListView* outline) : fOutline(outline) {}
	// No header follows the last category, so boards still waiting are added here; the outline
	// must outlive the sink.
	~OutlineSink() override { Flush(); }

	bool CategoryStarted(const char* name) override
	{
		// Must run before fCategory changes, or the waiting boards would land under the new
		// category.
		Flush();
		fCategory = new BStringItem(name);
		fOutline->AddItem(fCategory);
		return true;
	}

	bool BoardFound(std::string_view name, std::string_view) override
	{
		// Boards met before the first category are dropped, so Flush never has a board without a
		// parent.
		if (fCategory != nullptr)
			fBoards.push_back(new BStringItem(std::string(name).c_str()));
		return true;
	}

private:
	void Flush()
	{
		// AddUnder puts an item directly below its parent, ahead of earlier children. For boards
		// A, B, C the calls add C, B, A, and the outline reads A, B, C.
		for (auto it = fBoards.rbegin(); it != fBoards.rend(); ++it)
			fOutline->AddUnder(*it, fCategory);
		fBoards.clear();
	}

	BOutlineListView* fOutline;
	BListItem* fCategory = nullptr;
	std::vector<BListItem*> fBoards;
};

void FillOutline(BOutlineListView* outline, const char* fixtures)
{
	std::string page = ReadDocument(LargestFile(fixtures, "bbsmenu"));
	// Only an empty text is replaced: a page that has text but yields no categories leaves the
	// outline empty.
	if (page.empty()) {
		// The parser reports a category's boards when the next header
		// comes, as real menus have one more header after the boards.
		for (int c = 0; c <= 20; c++) {
			page += "<BR><BR><B>カテゴリ" + std::to_string(c + 1) + "</B><BR>\n";
			// Twenty categories get ten boards each, numbered 1 to 200 (c = 2, b = 3 gives 23);
			// the 21st header gets none.
			for (int b = 1; c < 20 && b <= 10; b++) {
				std::string number = std::to_string(c * 10 + b);
				page += "<A HREF=http://example.invalid/board" + number + "/>板" + number
					+ "</A><br>\n";
			}
		}
	}
	OutlineSink sink(outline);
	ParseBoardMenu(page.data(), page.size(), nullptr, nullptr, sink);
}

void FillList(BColumnListView* list, const char* fixtures)
{
	float w = be_plain_font->StringWidth("あ");
	// The number, count and date widths serve as both initial and maximum width, so those columns
	// can shrink but not grow; the title can double.
	float number = 3 * be_plain_font->StringWidth("No.");
	float count = 2 * be_plain_font->StringWidth("新着");
	float date = 2 * be_plain_font->StringWidth("9999/99/99");
	list->AddColumn(new BIntegerColumn("No.", number, 0, number, B_ALIGN_LEFT), COL_NO);
	list->AddColumn(new BBitmapColumn("S", 16, 16, 64, B_ALIGN_CENTER), COL_STATUS);
	list->AddColumn(new BStringColumn("タイトル", 20 * w, 0, 40 * w, B_TRUNCATE_END, B_ALIGN_LEFT),
		COL_THREADNAME);
	list->AddColumn(new BIntegerColumn("新着", count, 0, count, B_ALIGN_LEFT), COL_RES);
	list->AddColumn(new BIntegerColumn("既得", count, 0, count, B_ALIGN_LEFT), COL_READ);
	list->AddColumn(
		new BStringColumn("最終取得", date, 0, date, B_TRUNCATE_END, B_ALIGN_LEFT), COL_DATE);
	// Zero as width and maximum keeps this column out of sight while its field still carries the
	// dat name in each row.
	list->AddColumn(new BStringColumn("", 0, 0, 0, B_TRUNCATE_END, B_ALIGN_LEFT), COL_DATNAME);
	list->SetSelectionMode(B_SINGLE_SELECTION_LIST);

	std::string index = ReadDocument(LargestFile(fixtures, "subject"));
	if (index.empty()) {
		// For k = 299 the line is "1200000299.dat<>スレッド299 (299)".
		for (int k = 0; k < 300; k++)
			index += std::to_string(1200000000 + k) + ".dat<>スレッド" + std::to_string(k) + " ("
				+ std::to_string(k % 1000) + ")\n";
	}
	SubjectParser parser(index.data(), index.size());
	SubjectLine line;
	while (parser.Next(line)) {
		// Indexes write titles with character references; show the text.
		std::string title = DecodeCharacterReferences(line.title.data(), line.title.size());
		BRow* row = new BRow(be_plain_font->LineHeight() + 4);
		row->SetField(new BIntegerField(line.position), COL_NO);
		row->SetField(new BBitmapField(nullptr), COL_STATUS);
		row->SetField(new BStringField(title.c_str()), COL_THREADNAME);
		row->SetField(new BIntegerField(line.count), COL_RES);
		row->SetField(new BIntegerField(0), COL_READ);
		row->SetField(new BStringField(""), COL_DATE);
		// The name is a view into a longer text without a terminating zero, so it is copied into a
		// string before c_str().
		row->SetField(new BStringField(std::string(line.datName).c_str()), COL_DATNAME);
		list->AddRow(row);
	}
}

} // namespace

ViewsDemoContent BoardDocumentsContent(const char* fixtures)
{
	// The lambdas copy the pointer, not the text, so the fixtures string must stay valid until the
	// last callback has run.
	return ViewsDemoContent{
		[fixtures](BOutlineListView* outline) { FillOutline(outline, fixtures); },
		[fixtures](BColumnListView* list) { FillList(list, fixtures); },
		[fixtures](BTextView* text) { FillText(text, fixtures); },
		{COL_NO, COL_THREADNAME, COL_RES}};
}
