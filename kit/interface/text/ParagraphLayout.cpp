/*
 * Turns a paragraph's bytes and style runs into lines, caret stops and, on request, placed glyphs.
 * Shape answers an empty paragraph from a per-thread cache where it can; otherwise ShapeText
 * cleans the text, splices in the pre-edit, builds a Pango layout, reads it out and releases it.
 * PlaceStops then joins the cluster positions with the lines and sums up the measures. The queries
 * work on these stored numbers alone, going through ToDisplay and FromDisplay wherever a caller's
 * text offset meets a display offset.
 */
#include "ParagraphLayout.h"

#include <FontContext.h>

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

namespace {

// Rounds Pango units, 1024 to the pixel, to whole pixels: 1536 is 1.5 and gives 2.
float Pixels(int value)
{
	return std::round(float(value) / PANGO_SCALE);
}

} // namespace

// Pango wants valid UTF-8 without NULs. Bad bytes become '?' one for one,
// so byte offsets stay those of the storage.
const char* ParagraphLayout::Sanitized(const char* text, int32 length, std::string* scratch)
{
	const gchar* end = nullptr;
	if (g_utf8_validate(text, length, &end))
		return text;
	scratch->assign(text, size_t(length));
	// Replaces one byte, then validates again from the next. A three-byte character cut after two
	// bytes thus becomes two '?', and a bad last byte leaves an empty rest, which is valid and
	// ends the loop.
	size_t at = size_t(end - text);
	while (at < scratch->size()) {
		(*scratch)[at] = '?';
		at++;
		if (g_utf8_validate(scratch->data() + at, gssize(scratch->size() - at), &end))
			break;
		at = size_t(end - scratch->data());
	}
	return scratch->data();
}

ParagraphLayout::ParagraphLayout() = default;
ParagraphLayout::~ParagraphLayout() = default;
ParagraphLayout::ParagraphLayout(ParagraphLayout&&) noexcept = default;
ParagraphLayout& ParagraphLayout::operator=(ParagraphLayout&&) noexcept = default;

static_assert(std::is_nothrow_move_constructible_v<ParagraphLayout>);

// ShapeText relies on this reset: PlaceStops appends to fStops, adds to fTotalLineWidth and takes
// the maximum with fWidth, so old values would leak into the new layout.
void ParagraphLayout::Clear()
{
	fLines.clear();
	fStops.clear();
	fHeight = 0;
	fWidth = 0;
	fTotalLineWidth = 0;
	fPreedit.reset();
	DropGlyphs();
}

// Both members change together, because fHasGlyphs set with a null fGlyphs has a meaning of its
// own: GlyphsFor takes it as nothing to draw and succeeds.
void ParagraphLayout::DropGlyphs()
{
	fGlyphs.reset();
	fHasGlyphs = false;
}

int32 ParagraphLayout::ToDisplay(int32 offset) const
{
	// Text at the pre-edit point shows after it, and so does the caret.
	if (fPreedit == nullptr || offset < fPreedit->at)
		return offset;
	return offset + fPreedit->length;
}

// Maps every position inside the pre-edit to the point it was inserted at. With a pre-edit of 2
// bytes at 3, display 3, 4 and 5 all give 3, and 6 gives 4; the other way, ToDisplay turns 3 into
// 5.
int32 ParagraphLayout::FromDisplay(int32 display) const
{
	if (fPreedit == nullptr || display < fPreedit->at)
		return display;
	if (display < fPreedit->at + fPreedit->length)
		return fPreedit->at;
	return display - fPreedit->length;
}

namespace {

// Font runs as Pango attributes; runs that differ only in colour lay out
// as one.
void SetFontRuns(PangoLayout* layout, const std::vector<StyleSpan>& runs)
{
	PangoAttrList* attributes = pango_attr_list_new();
	for (size_t k = 0; k < runs.size(); k++) {
		// Merges neighbours of equal font. Runs at 0 and 5 in one font and at 9 in another give
		// two attributes, [0, 9) and [9, end).
		size_t next = k + 1;
		while (next < runs.size() && runs[next].style->font == runs[k].style->font)
			next++;
		PangoAttribute* font =
			pango_attr_font_desc_new(FontContext::Description(runs[k].style->font));
		font->start_index = guint(runs[k].offset);
		font->end_index = next < runs.size() ? guint(runs[next].offset) : G_MAXUINT;
		pango_attr_list_insert(attributes, font);
		// The loop's own increment then lands on next.
		k = next - 1;
	}
	// The layout takes its own reference to the list, and the list owns the inserted attributes,
	// so only the list is released here.
	pango_layout_set_attributes(layout, attributes);
	pango_attr_list_unref(attributes);
}

// Gives the caller a reference to release with g_object_unref. The text is copied by Pango, so the
// caller's buffer need not outlive the call.
PangoLayout* NewLayout(const char* text, int32 length, const std::vector<StyleSpan>& runs,
	const BFont& emptyFont, float width, alignment align)
{
	PangoLayout* layout = pango_layout_new(FontContext::Context());
	// The base font is what sizes a paragraph without text, where no attribute has a character to
	// apply to.
	const BFont& baseFont = runs.empty() ? emptyFont : runs.front().style->font;
	pango_layout_set_font_description(layout, FontContext::Description(baseFont));
	if (width > 0) {
		pango_layout_set_width(layout, int(width * PANGO_SCALE));
		pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
		pango_layout_set_alignment(layout,
			align == B_ALIGN_CENTER		 ? PANGO_ALIGN_CENTER
				: align == B_ALIGN_RIGHT ? PANGO_ALIGN_RIGHT
										 : PANGO_ALIGN_LEFT);
	}
	pango_layout_set_text(layout, text, length);
	SetFontRuns(layout, runs);
	return layout;
}

// Appends at least one line, as a Pango layout has one even for empty text; ClusterStops depends
// on that when it computes lineCount - 1.
void ReadLines(PangoLayout* layout, std::vector<LineBox>* lines)
{
	PangoLayoutIter* iter = pango_layout_get_iter(layout);
	do {
		PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
		int y0 = 0, y1 = 0;
		pango_layout_iter_get_line_yrange(iter, &y0, &y1);
		PangoRectangle logical;
		pango_layout_iter_get_line_extents(iter, nullptr, &logical);
		LineBox box;
		box.start = line->start_index;
		box.end = line->start_index + line->length;
		box.top = Pixels(y0);
		// Top and bottom are rounded separately and the height is their difference, so that
		// neighbouring lines meet without a gap. Two lines of 15.5 pixels get heights 16 and 15,
		// and the second starts at 16.
		box.height = std::max(Pixels(y1) - box.top, 1.0f);
		box.baseline = Pixels(pango_layout_iter_get_baseline(iter)) - box.top;
		// This is the line's right edge, not only its extent: the indent of a centred or
		// right-aligned line is included. Unlike the vertical measures it is not rounded.
		box.width = float(logical.x + logical.width) / PANGO_SCALE;
		lines->push_back(box);
	} while (pango_layout_iter_next_line(iter));
	pango_layout_iter_free(iter);
}

// Cluster starts, line by line, in layout order.
std::vector<std::vector<CaretStop>> ClusterStops(PangoLayout* layout, size_t lineCount)
{
	std::vector<std::vector<CaretStop>> perLine(lineCount);
	PangoLayoutIter* iter = pango_layout_get_iter(layout);
	size_t lineIndex = 0;
	PangoLayoutLine* current = pango_layout_iter_get_line_readonly(iter);
	do {
		PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
		// The iterator steps by cluster and does not tell when it enters a new line, so a changed
		// line pointer is the sign.
		if (line != current) {
			current = line;
			lineIndex = std::min(lineIndex + 1, lineCount - 1);
		}
		// A null run marks the end of a line and has no cluster. In a do-while loop, continue
		// still evaluates the condition, so the iterator moves on.
		if (pango_layout_iter_get_run_readonly(iter) == nullptr)
			continue;
		PangoRectangle logical;
		pango_layout_iter_get_cluster_extents(iter, nullptr, &logical);
		perLine[lineIndex].push_back(
			CaretStop{pango_layout_iter_get_index(iter), float(logical.x) / PANGO_SCALE});
	} while (pango_layout_iter_next_cluster(iter));
	pango_layout_iter_free(iter);
	return perLine;
}

// The glyphs as Pango's renderer would place them: each line from its
// logical left edge, run after run, every glyph at the pen plus its
// offset. Empty glyphs (line ends, hidden controls) are skipped.
void ReadGlyphs(PangoLayout* layout, ParagraphLayout::Glyphs* out)
{
	PangoLayoutIter* iter = pango_layout_get_iter(layout);
	do {
		PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
		PangoRectangle logical;
		pango_layout_iter_get_line_extents(iter, nullptr, &logical);
		// Records where the line's runs begin; the entry after the loop closes the last line. Two
		// lines with 2 and 1 runs give 0, 2, 3, and a line without runs repeats its neighbour's
		// number.
		out->lineRuns.push_back(int32(out->runs.size()));
		bool drawable = true;
		// The pen stays in whole Pango units and is converted per glyph, so rounding does not add
		// up along the line.
		int x = logical.x;
		for (GSList* item = line->runs; item != nullptr; item = item->next) {
			auto* run = static_cast<PangoGlyphItem*>(item->data);
			PangoGlyphString* glyphs = run->glyphs;
			ParagraphLayout::GlyphRun placed;
			placed.font = GlyphFont(
				pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(run->item->analysis.font)));
			placed.first = int32(out->glyphs.size());
			// A font Cairo failed to make would put the whole update's
			// context in an error state: that line is drawn from its text.
			if (placed.font.Get() == nullptr
				|| cairo_scaled_font_status(placed.font.Get()) != CAIRO_STATUS_SUCCESS)
				drawable = false;
			for (int k = 0; k < glyphs->num_glyphs; k++) {
				const PangoGlyphInfo& info = glyphs->glyphs[k];
				if (info.glyph != PANGO_GLYPH_EMPTY) {
					if ((info.glyph & PANGO_GLYPH_UNKNOWN_FLAG) != 0)
						drawable = false;
					// log_clusters counts from the start of the item, so the item's offset is
					// added to get a display offset: item 10, cluster 3 gives 13.
					out->glyphs.push_back(PlacedGlyph{info.glyph,
						float(x + info.geometry.x_offset) / PANGO_SCALE,
						float(info.geometry.y_offset) / PANGO_SCALE,
						run->item->offset + glyphs->log_clusters[k]});
				}
				// Skipped glyphs still advance the pen, otherwise what follows them would shift
				// left.
				x += info.geometry.width;
			}
			placed.count = int32(out->glyphs.size()) - placed.first;
			// Runs without glyphs are not stored; GlyphsFor counts on this when it looks at a
			// run's last glyph.
			if (placed.count > 0)
				out->runs.push_back(std::move(placed));
		}
		out->lineDrawable.push_back(drawable);
	} while (pango_layout_iter_next_line(iter));
	out->lineRuns.push_back(int32(out->runs.size()));
	pango_layout_iter_free(iter);
}

} // namespace

namespace {

// What an empty paragraph lays out to.
struct EmptyShape {
	LineBox line;
	std::vector<CaretStop> stops;
};

// An empty paragraph (a thread has a blank line per response) lays out the
// same for a font, width and alignment: shaped once per thread and copied.
using EmptyKey = std::tuple<std::string, float, int>;
thread_local std::map<EmptyKey, EmptyShape> tEmptyShapes;
// Every width a resized window went through would stay otherwise.
constexpr size_t kMaxEmptyShapes = 64;

} // namespace

void ParagraphLayout::Shape(const char* text, int32 length, const std::vector<StyleSpan>& textRuns,
	const BFont& emptyFont, float width, alignment align, const Preedit* preedit, bool keepGlyphs)
{
	if (length == 0 && preedit == nullptr) {
		// The same choice of font as in NewLayout, so that the key names the font the shape was
		// made with.
		const BFont& font = textRuns.empty() ? emptyFont : textRuns.front().style->font;
		EmptyKey key(font.Description(), width, int(align));
		auto it = tEmptyShapes.find(key);
		if (it == tEmptyShapes.end()) {
			ShapeText(text, 0, textRuns, emptyFont, width, align, nullptr, false);
			// ShapeText was told to keep nothing, as there are no glyphs to keep; the flag still
			// records the request, so that GlyphsFor succeeds with no pieces.
			fHasGlyphs = keepGlyphs;
			if (fLines.size() != 1)
				return;
			// A full cache is emptied as a whole; shapes still in use are simply laid out again
			// once.
			if (tEmptyShapes.size() >= kMaxEmptyShapes)
				tEmptyShapes.clear();
			tEmptyShapes.emplace(key, EmptyShape{fLines.front(), fStops});
			return;
		}
		// Also drops the pre-edit and glyphs of an earlier layout, which the cached shape does not
		// overwrite.
		Clear();
		fLines.push_back(it->second.line);
		fStops = it->second.stops;
		fWidth = it->second.line.width;
		fTotalLineWidth = it->second.line.width;
		fHeight = it->second.line.top + it->second.line.height;
		fHasGlyphs = keepGlyphs;
		return;
	}
	ShapeText(text, length, textRuns, emptyFont, width, align, preedit, keepGlyphs);
}

void ParagraphLayout::ShapeText(const char* text, int32 length,
	const std::vector<StyleSpan>& textRuns, const BFont& emptyFont, float width, alignment align,
	const Preedit* preedit, bool keepGlyphs)
{
	Clear();
	// Declared out here because clean may point into it until NewLayout has copied the text.
	std::string scratch;
	const char* clean = Sanitized(text, length, &scratch);
	const std::vector<StyleSpan>* runs = &textRuns;
	std::vector<StyleSpan> spliced;
	if (SplicePreedit(clean, length, textRuns, preedit, &spliced)) {
		// From here on, lengths and offsets are display offsets. The spliced runs point to the
		// style inside fPreedit, which therefore has to stay in place while they are read.
		clean = fPreedit->display.data();
		length = int32(fPreedit->display.size());
		runs = &spliced;
	}
	PangoLayout* layout = NewLayout(clean, length, *runs, emptyFont, width, align);
	// The lines come first because ClusterStops needs their number; the layout may be released
	// only after the glyphs are read.
	ReadLines(layout, &fLines);
	std::vector<std::vector<CaretStop>> perLine = ClusterStops(layout, fLines.size());
	if (keepGlyphs && length > 0) {
		fGlyphs = std::make_unique<Glyphs>();
		ReadGlyphs(layout, fGlyphs.get());
	}
	fHasGlyphs = keepGlyphs;
	g_object_unref(layout);
	PlaceStops(perLine);
}

// With a pre-edit at a point of this paragraph, keeps the text with the
// pre-edit spliced in and gives the runs for it.
bool ParagraphLayout::SplicePreedit(const char* clean, int32 length,
	const std::vector<StyleSpan>& textRuns, const Preedit* preedit, std::vector<StyleSpan>* spliced)
{
	if (preedit == nullptr || preedit->at < 0 || preedit->at > length || preedit->text.empty())
		return false;
	std::string cleanPreedit;
	const char* bytes = Sanitized(preedit->text.data(), int32(preedit->text.size()), &cleanPreedit);
	fPreedit = std::make_unique<SplicedPreedit>();
	const int32 at = fPreedit->at = preedit->at;
	const int32 added = fPreedit->length = int32(preedit->text.size());
	fPreedit->style = preedit->style;
	std::string& display = fPreedit->display;
	display.assign(clean, size_t(at));
	display.append(bytes, preedit->text.size());
	display.append(clean + at, size_t(length - at));
	// Runs before the point, the pre-edit's own, then the text after it in
	// the style it has.
	const TextStyle* covering = nullptr;
	for (const StyleSpan& run : textRuns) {
		if (run.offset < at)
			spliced->push_back(run);
		// A run that starts exactly at the point counts as covering: both copying loops leave it
		// out, and it comes back after the pre-edit.
		if (run.offset <= at)
			covering = run.style;
	}
	spliced->push_back(StyleSpan{at, &fPreedit->style});
	// At the end of the text no bytes follow the pre-edit, so nothing needs a style there.
	if (covering != nullptr && at < length)
		spliced->push_back(StyleSpan{at + added, covering});
	for (const StyleSpan& run : textRuns) {
		if (run.offset > at)
			spliced->push_back(StyleSpan{run.offset + added, run.style});
	}
	return true;
}

// Each line's stops: its cluster starts in offset order, its start (when no
// cluster begins there) and its end; then the paragraph's measures.
void ParagraphLayout::PlaceStops(std::vector<std::vector<CaretStop>>& perLine)
{
	for (size_t k = 0; k < fLines.size(); k++) {
		std::vector<CaretStop>& stops = perLine[k];
		// Pango walks clusters from left to right as displayed, so right-to-left text arrives with
		// descending offsets, while the lookups need ascending ones.
		std::sort(stops.begin(), stops.end(),
			[](const CaretStop& a, const CaretStop& b) { return a.offset < b.offset; });
		LineBox& box = fLines[k];
		// An index rather than a pointer, since fStops may move its storage as later lines are
		// added.
		box.firstStop = int32(fStops.size());
		for (const CaretStop& stop : stops) {
			if (stop.offset >= box.start && stop.offset < box.end)
				fStops.push_back(stop);
		}
		// With the start and the end both ensured, every line has at least two stops, even an
		// empty one. XForDisplay and OffsetForX read the first stop unchecked because of this.
		if (fStops.size() == size_t(box.firstStop)
			|| fStops[size_t(box.firstStop)].offset != box.start) {
			float left =
				fStops.size() > size_t(box.firstStop) ? fStops[size_t(box.firstStop)].x : 0;
			fStops.insert(fStops.begin() + box.firstStop, CaretStop{box.start, left});
		}
		fStops.push_back(CaretStop{box.end, box.width});
		box.stopCount = int32(fStops.size()) - box.firstStop;
		fWidth = std::max(fWidth, box.width);
		fTotalLineWidth += box.width;
	}
	if (!fLines.empty())
		fHeight = fLines.back().top + fLines.back().height;
}

int32 ParagraphLayout::LineForOffset(int32 offset) const
{
	offset = ToDisplay(offset);
	for (size_t k = 0; k + 1 < fLines.size(); k++) {
		if (offset < fLines[k].end)
			return int32(k);
	}
	return fLines.empty() ? 0 : int32(fLines.size()) - 1;
}

int32 ParagraphLayout::LineForY(float y) const
{
	// Finds the first line whose bottom lies below y by halving, which needs the lines in
	// ascending order. With bottoms at 16 and 31, y 16 is on the second line; a negative y gives
	// the first.
	auto it = std::upper_bound(fLines.begin(), fLines.end(), y,
		[](float value, const LineBox& line) { return value < line.top + line.height; });
	if (it == fLines.end())
		return fLines.empty() ? 0 : int32(fLines.size()) - 1;
	return int32(it - fLines.begin());
}

float ParagraphLayout::XForOffset(int32 line, int32 offset) const
{
	return XForDisplay(line, ToDisplay(offset));
}

float ParagraphLayout::XForDisplay(int32 line, int32 offset) const
{
	if (fLines.empty())
		return 0;
	const LineBox& box = fLines[size_t(line)];
	const CaretStop* stops = StopsOf(box);
	float x = stops[0].x;
	// Takes the last stop at or before offset, so an offset inside a cluster gets the x of the
	// cluster's start. An offset before the line gets the first stop, one past it the end stop.
	for (int32 k = 0; k < box.stopCount && stops[k].offset <= offset; k++)
		x = stops[k].x;
	return x;
}

int32 ParagraphLayout::OffsetForX(int32 line, float x) const
{
	if (fLines.empty())
		return 0;
	const LineBox& box = fLines[size_t(line)];
	const CaretStop* stops = StopsOf(box);
	int32 best = 0;
	// Looks at all stops, as x need not ascend with the offsets in right-to-left text. On a tie
	// the lower offset wins: with stops at 0 and 8, x 4 picks 0.
	for (int32 k = 1; k < box.stopCount; k++) {
		if (std::fabs(stops[k].x - x) < std::fabs(stops[best].x - x))
			best = k;
	}
	return FromDisplay(stops[best].offset);
}

// The pieces are built from pointers into fGlyphs, so use them before DropGlyphs, Clear or another
// Shape. On false nothing has been appended.
bool ParagraphLayout::GlyphsFor(
	int32 line, int32 from, int32 to, std::vector<GlyphPiece>* pieces) const
{
	if (!fHasGlyphs)
		return false;
	if (fGlyphs == nullptr)
		return true;
	if (size_t(line) + 1 >= fGlyphs->lineRuns.size())
		return false;
	if (!fGlyphs->lineDrawable[size_t(line)])
		return false;
	int32 endRun = fGlyphs->lineRuns[size_t(line) + 1];
	for (int32 r = fGlyphs->lineRuns[size_t(line)]; r < endRun; r++) {
		const GlyphRun& run = fGlyphs->runs[size_t(r)];
		// A run's clusters ascend (or, right to left, descend): the glyphs
		// of a byte range are one stretch of it.
		const PlacedGlyph* glyphs = fGlyphs->glyphs.data() + run.first;
		const PlacedGlyph* last = glyphs + run.count - 1;
		const PlacedGlyph* begin = glyphs;
		const PlacedGlyph* end = glyphs + run.count;
		// For bytes 3 to 6, clusters 0 2 3 5 6 give the glyphs of 3 and 5. Stored as 6 5 3 2 0,
		// the loops below pass over 6 and stop at 2, which gives the same two.
		if (glyphs->cluster <= last->cluster) {
			// (A line has many pieces: found by halving, not by walking.)
			auto before = [](const PlacedGlyph& glyph, int32 offset) {
				return glyph.cluster < offset;
			};
			begin = std::lower_bound(begin, end, from, before);
			end = std::lower_bound(begin, end, to, before);
		} else {
			while (begin < end && (begin->cluster < from || begin->cluster >= to))
				begin++;
			const PlacedGlyph* stop = begin;
			while (stop < end && stop->cluster >= from && stop->cluster < to)
				stop++;
			end = stop;
		}
		if (end > begin)
			pieces->push_back(GlyphPiece{&run.font, begin, int32(end - begin)});
	}
	return true;
}
