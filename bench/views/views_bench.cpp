// The kit's text, outline and column list views against baselines measured
// in the same run:
//  - appending 100 and 1000 styled responses of a real thread to a
//    BTextView and hit-testing every tenth line, against raw Pango with one
//    layout per paragraph doing the same;
//  - appending one response to a view that holds 1000, against raw Pango
//    laying out that response alone;
//  - filling a 1,000-item outline, against measuring its labels;
//  - filling a 1,000-row column list in sort order, against building the
//    same rows and sorting them once.
// The ratios printed at the end are the figures to watch.

#include <ColumnListView.h>
#include <File.h>
#include <FontContext.h>
#include <ListItem.h>
#include <OutlineListView.h>
#include <TextView.h>

#include "HtmlParser.h"
#include "MonaList.h"
#include "RatioReporter.h"
#include "TextSink.h"

#include <benchmark/benchmark.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// The text view's text rectangle and the Pango layouts both take this width, so the two sides
// break lines against the same limit.
constexpr float kWrapWidth = 600;

struct Response {
	std::string number, name, date, body;
	bool sage;
};

// The plain text of a response body as the program's markup parser makes
// it (line breaks become '\n', tags go, entities are decoded); the styles
// and clickable ranges are of no use here.
class PlainTextSink : public TextSink {
public:
	void Append(const char* bytes, int32 length, const MStyle*) override
	{
		fText.append(bytes, size_t(length));
	}
	int32 TextLength() const override { return int32(fText.size()); }
	void AddAction(int32, int32, const char*, int32) override {}

	std::string fText;
};

std::string PlainBody(const char* html)
{
	// The temporary parser does its work while it is constructed, pushing text into the sink, so
	// the result is ready on the next line.
	PlainTextSink sink;
	HtmlParser(sink, html);
	return sink.fText;
}

std::string Decoded(const char* field)
{
	return DecodeCharacterReferences(field, strlen(field));
}

// 1000 responses made from the real dats, in file order, repeated. Each
// dat is read as the program reads it: converted from Shift_JIS by the
// kit's converter and split into fields by the dat reader.
const std::vector<Response>& Responses()
{
	// Initialised on the first call and kept, so the dats are read once and, as the benchmarks
	// fetch the list before their loops, outside the timed part.
	static const std::vector<Response> responses = [] {
		std::vector<std::filesystem::path> files;
		std::error_code error;
		// The error_code overload turns a missing directory into an empty range instead of an
		// exception; the list then stays empty and the benchmarks skip with an error.
		for (const auto& entry :
			std::filesystem::directory_iterator(std::filesystem::path(ZZ_FIXTURES) / "dat", error))
			files.push_back(entry.path());
		// Directory order is unspecified, so without the sort the thread could differ between
		// machines.
		std::sort(files.begin(), files.end());
		std::vector<Response> real;
		std::vector<char> scratch(MonaList::kScratchSize);
		for (const auto& path : files) {
			BFile file(path.c_str(), B_READ_ONLY);
			MonaList dat;
			if (file.InitCheck() != B_OK || dat.SetTo(&file) != B_OK)
				continue;
			for (int32 k = 0; k < dat.CountItems(); k++) {
				int32 argc = 0;
				const char* argv[MonaList::kMaxFields + 1];
				// Fields 0 to 3 are read below, so a line with fewer than four is passed over. The
				// strings are copied out before the next call uses scratch again.
				if (dat.OffsetAt(k, &argc, argv, scratch) != B_OK || argc < 4)
					continue;
				real.push_back(Response{"", Decoded(argv[0]), Decoded(argv[2]), PlainBody(argv[3]),
					argv[1][0] != '\0'});
			}
		}
		std::vector<Response> result;
		// Wraps around the real responses and numbers them afresh: with 300 of them, k = 300 gives
		// the first one again as number 301. The result holds 1000 entries or none, so the
		// benchmarks need only test for empty.
		for (size_t k = 0; !real.empty() && k < 1000; k++) {
			result.push_back(real[k % real.size()]);
			result.back().number = std::to_string(k + 1);
		}
		return result;
	}();
	return responses;
}

struct Styles {
	text_run_array* bold;
	text_run_array* plain;
	text_run_array* age;
	text_run_array* sage;
};

const Styles& TheStyles()
{
	// Built on the first call and shared by every later Append, so inserting allocates no run
	// arrays.
	static const Styles styles = [] {
		auto one = [](const BFont* font, rgb_color color) {
			text_run_array* runs = BTextView::AllocRunArray(1);
			runs->runs[0] = text_run{0, *font, color};
			return runs;
		};
		return Styles{one(be_bold_font, make_color(0, 0, 0, 0)),
			one(be_plain_font, make_color(0, 0, 0, 0)),
			one(be_plain_font, make_color(0, 128, 0, 0)),
			one(be_plain_font, make_color(0, 0, 255, 0))};
	}();
	return styles;
}

// The eight pieces of one response, as the thread view appends them.
void Append(BTextView* view, const Response& response)
{
	const Styles& styles = TheStyles();
	view->Insert(response.number.c_str(), styles.bold);
	view->Insert(" : ", styles.plain);
	view->Insert(response.name.c_str(), response.sage ? styles.sage : styles.age);
	view->Insert(" : ", styles.plain);
	view->Insert(response.date.c_str());
	view->Insert("\n");
	view->Insert(response.body.c_str(), styles.plain);
	// The first feed ends the body, the second leaves an empty line between responses; RawLayOut
	// adds an empty paragraph to match.
	view->Insert("\n\n");
}

BTextView* NewTextView()
{
	// The text rectangle runs from 3 to 603, exactly kWrapWidth, with a margin of 3 on each side
	// of the 606 wide frame.
	return new BTextView(BRect(0, 0, kWrapWidth + 6, 800), "text", BRect(3, 3, kWrapWidth + 3, 797),
		B_FOLLOW_NONE, 0);
}

void HitTestEveryTenthLine(BTextView* view)
{
	int32 lines = view->CountLines();
	for (int32 line = 0; line < lines; line += 10) {
		// The two OffsetAt overloads work in opposite directions: the first gives the offset where
		// a line starts, the second the offset under a point. The probe lies 40 right of and 2
		// below the line's start, clear of its upper edge.
		BPoint point = view->PointAt(view->OffsetAt(line));
		benchmark::DoNotOptimize(view->OffsetAt(point + BPoint(40, 2)));
	}
}

void TextViewAppend(benchmark::State& state)
{
	const std::vector<Response>& responses = Responses();
	if (responses.empty()) {
		state.SkipWithError("no real dats in the fixtures");
		return;
	}
	size_t count = size_t(state.range(0));
	for (auto _ : state) {
		BTextView* view = NewTextView();
		for (size_t k = 0; k < count; k++)
			Append(view, responses[k]);
		HitTestEveryTenthLine(view);
		delete view;
	}
}

// Raw Pango: one layout per paragraph, the number in bold, prefix heights,
// and a hit test on every tenth line.
struct RawParagraph {
	PangoLayout* layout;
	int top;
};

// Adds one layout per paragraph to the list and moves y down by their heights, so a caller can
// chain responses by passing the same y. A body "a\nb" gives four paragraphs: the head, "a", "b"
// and an empty one. The caller must unref the layouts.
void RawLayOut(const Response& response, std::vector<RawParagraph>* paragraphs, int* y)
{
	std::string head = response.number + " : " + response.name + " : " + response.date;
	std::vector<std::string> lines{head};
	size_t start = 0;
	std::string body = response.body;
	for (size_t feed; (feed = body.find('\n', start)) != std::string::npos; start = feed + 1)
		lines.push_back(body.substr(start, feed - start));
	lines.push_back(body.substr(start));
	lines.push_back("");
	PangoContext* context = FontContext::Context();
	for (size_t k = 0; k < lines.size(); k++) {
		PangoLayout* layout = pango_layout_new(context);
		pango_layout_set_font_description(layout, FontContext::Description(*be_plain_font));
		// Pango widths are in units of 1/1024 pixel, so 600 becomes 614400.
		pango_layout_set_width(layout, int(kWrapWidth * PANGO_SCALE));
		pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
		pango_layout_set_text(layout, lines[k].data(), int(lines[k].size()));
		if (k == 0) {
			PangoAttrList* attributes = pango_attr_list_new();
			PangoAttribute* bold =
				pango_attr_font_desc_new(FontContext::Description(*be_bold_font));
			// Attribute ranges are byte offsets with an exclusive end, so the number "12" is bold
			// over bytes 0 and 1 and the separator stays plain.
			bold->start_index = 0;
			bold->end_index = guint(response.number.size());
			// The list takes over the attribute, and the layout takes its own reference to the
			// list, so only the list is released here.
			pango_attr_list_insert(attributes, bold);
			pango_layout_set_attributes(layout, attributes);
			pango_attr_list_unref(attributes);
		}
		int width = 0, height = 0;
		// Pango lays text out lazily. Asking for the size forces the shaping and line breaking
		// that this baseline is meant to time, besides giving the height.
		pango_layout_get_pixel_size(layout, &width, &height);
		paragraphs->push_back(RawParagraph{layout, *y});
		*y += height;
	}
}

void RawPangoAppend(benchmark::State& state)
{
	const std::vector<Response>& responses = Responses();
	if (responses.empty()) {
		state.SkipWithError("no real dats in the fixtures");
		return;
	}
	size_t count = size_t(state.range(0));
	for (auto _ : state) {
		std::vector<RawParagraph> paragraphs;
		int y = 0;
		for (size_t k = 0; k < count; k++)
			RawLayOut(responses[k], &paragraphs, &y);
		int line = 0;
		for (const RawParagraph& paragraph : paragraphs) {
			int lines = pango_layout_get_line_count(paragraph.layout);
			for (int k = 0; k < lines; k++, line++) {
				if (line % 10 != 0)
					continue;
				PangoRectangle rect;
				pango_layout_line_get_pixel_extents(
					pango_layout_get_line_readonly(paragraph.layout, k), nullptr, &rect);
				int index = 0, trailing = 0;
				pango_layout_xy_to_index(paragraph.layout, 40 * PANGO_SCALE,
					(rect.y + 2) * PANGO_SCALE, &index, &trailing);
				benchmark::DoNotOptimize(index);
			}
		}
		for (const RawParagraph& paragraph : paragraphs)
			g_object_unref(paragraph.layout);
	}
}

void TextViewAppendOneToLong(benchmark::State& state)
{
	const std::vector<Response>& responses = Responses();
	if (responses.empty()) {
		state.SkipWithError("no real dats in the fixtures");
		return;
	}
	BTextView* view = NewTextView();
	for (const Response& response : responses)
		Append(view, response);
	size_t k = 0;
	for (auto _ : state) {
		// Marks where the appended response starts. Deleting from there with the clock stopped
		// brings the view back to its first 1000 responses, so each iteration meets the same
		// length.
		int32 before = view->TextLength();
		Append(view, responses[k++ % responses.size()]);
		state.PauseTiming();
		view->Delete(before, view->TextLength());
		state.ResumeTiming();
	}
	delete view;
}

void RawPangoOneResponse(benchmark::State& state)
{
	const std::vector<Response>& responses = Responses();
	if (responses.empty()) {
		state.SkipWithError("no real dats in the fixtures");
		return;
	}
	size_t k = 0;
	for (auto _ : state) {
		std::vector<RawParagraph> paragraphs;
		int y = 0;
		RawLayOut(responses[k++ % responses.size()], &paragraphs, &y);
		for (const RawParagraph& paragraph : paragraphs)
			g_object_unref(paragraph.layout);
	}
}

// 50 categories of 19 boards (and the categories): 1,000 items, the boards
// put under their category backwards, as a menu page is read.
std::vector<std::string> Labels()
{
	// The flat list has a fixed stride of 20: a category at k, its boards at k + 1 to k + 19.
	// OutlineFill steps by that stride, so both must change together. Board numbers run on across
	// categories, from 0 to 949.
	std::vector<std::string> labels;
	for (int c = 0; c < 50; c++) {
		labels.push_back("カテゴリ" + std::to_string(c));
		for (int b = 0; b < 19; b++)
			labels.push_back("ニュース速報板" + std::to_string(c * 19 + b));
	}
	return labels;
}

void OutlineFill(benchmark::State& state)
{
	std::vector<std::string> labels = Labels();
	for (auto _ : state) {
		BOutlineListView* outline = new BOutlineListView(BRect(0, 0, 250, 600), "outline");
		std::vector<BListItem*> items;
		for (size_t k = 0; k < labels.size(); k += 20) {
			BListItem* category = new BStringItem(labels[k].c_str());
			outline->AddItem(category);
			items.push_back(category);
			// AddUnder puts an item directly below its category, so counting down, from 39 to 21
			// when k is 20, leaves the boards in label order.
			for (size_t b = k + 19; b > k; b--) {
				items.push_back(new BStringItem(labels[b].c_str()));
				outline->AddUnder(items.back(), category);
			}
		}
		benchmark::DoNotOptimize(outline->CountItems());
		// The view does not own its items. They are taken out before it is deleted and then freed
		// through the vector, which holds categories and boards alike.
		outline->MakeEmpty();
		delete outline;
		for (BListItem* item : items)
			delete item;
	}
}

void OutlineFillBaseline(benchmark::State& state)
{
	std::vector<std::string> labels = Labels();
	for (auto _ : state) {
		// What sizing the items needs anyway: a width and a height each.
		std::vector<float> widths;
		for (const std::string& label : labels) {
			font_height height;
			be_plain_font->GetHeight(&height);
			// Adding the ascent lets both measurements feed the value handed to DoNotOptimize.
			widths.push_back(be_plain_font->StringWidth(label.c_str()) + height.ascent);
		}
		benchmark::DoNotOptimize(widths.data());
	}
}

// Field numbers match the column numbers in ColumnListFill; field 1, the bitmap column, is left
// unset. Both column benchmarks build their rows here, so that cost is on both sides of the ratio.
BRow* ThreadRow(int32 number)
{
	BRow* row = new BRow(18);
	row->SetField(new BIntegerField(number), 0);
	row->SetField(new BStringField("【速報】スレッドのタイトルがここに入ります"), 2);
	row->SetField(new BIntegerField(number % 1000), 3);
	row->SetField(new BIntegerField(0), 4);
	row->SetField(new BStringField(""), 5);
	row->SetField(new BStringField("1234567890.dat"), 6);
	return row;
}

std::vector<int32> ShuffledNumbers()
{
	std::vector<int32> numbers(1000);
	for (int32 k = 0; k < 1000; k++)
		numbers[size_t(k)] = k + 1;
	// The fixed seed gives both benchmarks the same order of the numbers 1 to 1000.
	std::shuffle(numbers.begin(), numbers.end(), std::mt19937(3));
	return numbers;
}

void ColumnListFill(benchmark::State& state)
{
	std::vector<int32> numbers = ShuffledNumbers();
	for (auto _ : state) {
		BColumnListView* list = new BColumnListView(BRect(0, 0, 600, 400), "ThreadListView",
			B_FOLLOW_ALL, B_WILL_DRAW, B_FANCY_BORDER, false);
		list->AddColumn(new BIntegerColumn("No.", 40, 0, 60), 0);
		list->AddColumn(new BBitmapColumn("S", 16, 16, 64), 1);
		list->AddColumn(new BStringColumn("タイトル", 300, 0, 600), 2);
		list->AddColumn(new BIntegerColumn("新着", 40, 0, 60), 3);
		list->AddColumn(new BIntegerColumn("既得", 40, 0, 60), 4);
		list->AddColumn(new BStringColumn("最終取得", 80, 0, 160), 5);
		list->AddColumn(new BStringColumn("", 0, 0, 0), 6);
		for (int32 number : numbers)
			list->AddRow(ThreadRow(number));
		benchmark::DoNotOptimize(list->RowAt(0));
		delete list;
	}
}

void ColumnListFillBaseline(benchmark::State& state)
{
	std::vector<int32> numbers = ShuffledNumbers();
	for (auto _ : state) {
		std::vector<BRow*> rows;
		for (int32 number : numbers)
			rows.push_back(ThreadRow(number));
		// Sorts pointers by field 0; the cast relies on ThreadRow having put a BIntegerField
		// there. The numbers are unique, so no ties arise.
		std::sort(rows.begin(), rows.end(), [](BRow* a, BRow* b) {
			return static_cast<BIntegerField*>(a->GetField(0))->Value()
				< static_cast<BIntegerField*>(b->GetField(0))->Value();
		});
		benchmark::DoNotOptimize(rows.data());
		for (BRow* row : rows)
			delete row;
	}
}

// Google Benchmark appends the argument to the name, giving "TextViewAppend/100". The pairs in
// main() use these names, so a rename or a changed argument has to be carried over there.
BENCHMARK(TextViewAppend)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(RawPangoAppend)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(TextViewAppendOneToLong)->Unit(benchmark::kMicrosecond);
BENCHMARK(RawPangoOneResponse)->Unit(benchmark::kMicrosecond);
BENCHMARK(OutlineFill)->Unit(benchmark::kMillisecond);
BENCHMARK(OutlineFillBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(ColumnListFill)->Unit(benchmark::kMillisecond);
BENCHMARK(ColumnListFillBaseline)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
	return RunBenchmarksWithRatios(argc, argv,
		{
			{"append 100 responses + hit tests / raw Pango", "TextViewAppend/100",
				"RawPangoAppend/100"},
			{"append 1000 responses + hit tests / raw Pango", "TextViewAppend/1000",
				"RawPangoAppend/1000"},
			{"append 1 response to 1000 / raw Pango of that response", "TextViewAppendOneToLong",
				"RawPangoOneResponse"},
			{"fill a 1,000-item outline / measuring its labels", "OutlineFill",
				"OutlineFillBaseline"},
			{"fill a 1,000-row column list / building and sorting the rows", "ColumnListFill",
				"ColumnListFillBaseline"},
		},
		RatioReporter::Clock::kReal);
}
