/*
 * Keeps a height and a line count for each paragraph of a TextStorage, either measured by shaping
 * it or guessed from its width. An edit must reach the storage first and Apply second, because
 * Apply reads the new text through the new paragraph numbers. LayOut and Estimate both finish in
 * Measure, which adjusts the running totals and cuts the valid part of the prefix sums back to the
 * paragraph that changed. Questions about positions and lines extend those sums as far as they
 * need before reading them, and shape the paragraph they land in.
 */
#include "TextLayout.h"

#include "TextStorage.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <type_traits>

TextLayout::TextLayout(const TextStorage* storage) : fStorage(storage)
{
	Reset();
}

void TextLayout::SetWidth(float width)
{
	if (width == fWidth)
		return;
	fWidth = width;
	// Estimate reuses the natural width it already has, so nothing is shaped here: 900 pixels of
	// text at a width of 400 becomes ceil(2.25) = 3 lines.
	for (int32 k = 0; k < CountParagraphs(); k++)
		Estimate(k);
	fWithGlyphs.clear();
	fPrefixValid = 0;
}

void TextLayout::SetAlignment(alignment align)
{
	if (align == fAlignment)
		return;
	fAlignment = align;
	for (int32 k = 0; k < CountParagraphs(); k++)
		Estimate(k);
	// Estimate replaced each layout, so no listed paragraph holds glyphs any more.
	fWithGlyphs.clear();
}

int32 TextLayout::PreeditParagraph() const
{
	if (fPreedit.at < 0)
		return -1;
	// The storage may already count more paragraphs than the list does when an edit has not
	// reached Apply yet.
	return std::min(fStorage->ParagraphAt(fPreedit.at), CountParagraphs() - 1);
}

void TextLayout::SetPreedit(int32 offset, const std::string& text, const TextStyle& style)
{
	// Read before fPreedit changes: the paragraph that loses the pre-edit has to be shaped again,
	// as well as the one that gains it.
	int32 old = PreeditParagraph();
	if (text.empty()) {
		fPreedit.at = -1;
		fPreedit.text.clear();
	} else {
		fPreedit.at = std::clamp(offset, int32(0), fStorage->Length());
		fPreedit.text = text;
		fPreedit.style = style;
	}
	if (old >= 0)
		LayOut(old, true, true);
	int32 now = PreeditParagraph();
	if (now >= 0 && now != old)
		LayOut(now, true, true);
}

void TextLayout::Reset()
{
	fParagraphs.clear();
	fEstimated = 0;
	fFirstEstimated = 0;
	fPrefixValid = 0;
	fTotalHeight = 0;
	fTotalLines = 0;
	fWithGlyphs.clear();
	// Needs the counters at zero, since Apply adds the new paragraphs to them.
	Apply(0, 0, fStorage->CountParagraphs());
}

void TextLayout::Apply(int32 first, int32 removed, int32 inserted, bool layOut)
{
	first = std::clamp(first, int32(0), CountParagraphs());
	removed = std::clamp(removed, int32(0), CountParagraphs() - first);
	for (int32 k = first; k < first + removed; k++) {
		const Entry& entry = fParagraphs[size_t(k)];
		// Takes the leaving entries out of the counters while they still exist.
		if (!entry.laidOut)
			fEstimated--;
		fTotalHeight -= entry.height;
		fTotalLines -= entry.lines;
	}
	fParagraphs.erase(fParagraphs.begin() + first, fParagraphs.begin() + first + removed);
	if (removed != 0 || first < CountParagraphs()) {
		// The paragraphs with glyphs after the edit move with it.
		std::erase_if(fWithGlyphs, [&](int32 p) { return p >= first && p < first + removed; });
		// With one paragraph replaced by three at 5, a listed paragraph 9 becomes 11.
		for (int32& p : fWithGlyphs) {
			if (p >= first + removed)
				p += inserted - removed;
		}
	}
	if (first == CountParagraphs())
		fParagraphs.resize(fParagraphs.size() + size_t(inserted));
	else {
		std::vector<Entry> fresh(static_cast<size_t>(inserted));
		fParagraphs.insert(fParagraphs.begin() + first, std::make_move_iterator(fresh.begin()),
			std::make_move_iterator(fresh.end()));
	}
	// Fresh entries start with laidOut false, so they count as estimated; LayOut takes each one
	// off again.
	fEstimated += inserted;
	fFirstEstimated = std::min(fFirstEstimated, first);
	// The last paragraph is the one text is appended to, piece by piece:
	// it waits until someone needs it, so that it is laid out once.
	int32 open = first + inserted == CountParagraphs() ? CountParagraphs() - 1 : -1;
	for (int32 k = first; k < first + inserted; k++) {
		// The limit applies to the edit as a whole: 257 new paragraphs all get estimates, not just
		// the last one.
		if (layOut && inserted <= kEagerParagraphs && k != open)
			LayOut(k, true, true);
		else
			Estimate(k);
	}
	// A pure removal measures nothing, so the prefix has to be cut back here. The top of first
	// itself stays right, as it depends only on earlier paragraphs.
	fPrefixValid = std::min(fPrefixValid, size_t(first));
}

void TextLayout::LayOut(int32 paragraph, bool keep, bool glyphs)
{
	Entry& entry = fParagraphs[size_t(paragraph)];
	int32 start = fStorage->ParagraphStart(paragraph);
	int32 end = fStorage->ParagraphEnd(paragraph);
	// An empty paragraph is as high as its '\n' (or, at the very end, as
	// the style new text would take).
	const TextStyle& empty =
		start < fStorage->Length() ? fStorage->StyleAt(start) : fStorage->StyleInEffect(start);
	ParagraphLayout::Preedit preedit;
	if (paragraph == PreeditParagraph()) {
		preedit = fPreedit;
		// The layout counts from the paragraph's start: a pre-edit at 130 in a paragraph starting
		// at 120 goes in at 10.
		preedit.at -= start;
	}
	entry.layout.Shape(fStorage->Text() + start, end - start, fStorage->RunsIn(start, end),
		empty.font, fWidth, fAlignment, preedit.at >= 0 ? &preedit : nullptr, keep && glyphs);
	fShapes++;
	if (keep && glyphs)
		fWithGlyphs.push_back(paragraph);
	// Tested before the flag is set, so that shaping a paragraph again does not count it down
	// twice.
	if (!entry.laidOut)
		fEstimated--;
	entry.laidOut = true;
	entry.kept = keep;
	// Must come before lineHeight is worked out, which reads the entry's new height and line
	// count.
	Measure(paragraph, entry.layout.Height(), entry.layout.CountLines());
	entry.naturalWidth = entry.layout.TotalLineWidth();
	entry.lineHeight = entry.height / float(std::max(entry.lines, int32(1)));
	entry.width = entry.layout.Width();
	// Height, line count and widths stay exact; laidOut without kept tells Paragraph to shape the
	// lines again.
	if (!keep)
		entry.layout = ParagraphLayout();
}

void TextLayout::Estimate(int32 paragraph)
{
	Entry& entry = fParagraphs[size_t(paragraph)];
	// An entry that is already estimated was counted before.
	if (entry.laidOut) {
		entry.laidOut = false;
		fEstimated++;
	}
	fFirstEstimated = std::min(fFirstEstimated, paragraph);
	// (Assigned, not cleared: the lines' memory goes too.)
	entry.layout = ParagraphLayout();
	entry.kept = false;
	// The guess is stored too, so a later call goes straight to the line count.
	if (entry.naturalWidth < 0) {
		// Never measured: about half an em per byte (a Japanese character
		// is three bytes and one em, a Latin letter one byte and half one).
		int32 start = fStorage->ParagraphStart(paragraph);
		int32 bytes = fStorage->ParagraphEnd(paragraph) - start;
		float size = fStorage->StyleAt(start).font.Size();
		// 100 bytes at size 12 give 540 pixels and a line height of ceil(17.4) = 18; wrapped at
		// 200 that makes 3 lines, 54 pixels high.
		entry.naturalWidth = float(bytes) * size * 0.45f;
		entry.lineHeight = std::ceil(size * 1.45f);
	}
	int32 lines = 1;
	if (fWidth > 0 && entry.naturalWidth > fWidth)
		lines = int32(std::ceil(entry.naturalWidth / fWidth));
	// Whole pixels, as laid-out heights are, so that sums stay exact.
	Measure(paragraph, std::round(float(lines) * entry.lineHeight), lines);
}

void TextLayout::Measure(int32 paragraph, float height, int32 lines)
{
	Entry& entry = fParagraphs[size_t(paragraph)];
	// Shaping to the same size leaves the prefix sums valid.
	if (height == entry.height && lines == entry.lines)
		return;
	fTotalHeight += double(height) - double(entry.height);
	fTotalLines += int64(lines) - int64(entry.lines);
	entry.height = height;
	entry.lines = lines;
	Touch(paragraph);
}

void TextLayout::Touch(int32 paragraph)
{
	fPrefixValid = std::min(fPrefixValid, size_t(paragraph));
}

void TextLayout::ExtendPrefix(size_t upTo)
{
	size_t count = fParagraphs.size();
	// The sums below fPrefixValid survive the resize; only a shorter list lowers the mark.
	if (fTops.size() != count + 1) {
		fTops.resize(count + 1);
		fLineStarts.resize(count + 1);
		fPrefixValid = std::min(fPrefixValid, count);
	}
	upTo = std::min(upTo, count);
	if (fPrefixValid == 0) {
		fTops[0] = 0;
		fLineStarts[0] = 0;
	}
	// Heights 20 and 40 give tops 0, 20 and 60, the last being the bottom of the text.
	for (size_t k = fPrefixValid; k < upTo; k++) {
		fTops[k + 1] = fTops[k] + fParagraphs[k].height;
		fLineStarts[k + 1] = fLineStarts[k] + fParagraphs[k].lines;
	}
	fPrefixValid = std::max(fPrefixValid, upTo);
}

void TextLayout::Ensure(int32 first, int32 last, bool glyphs)
{
	first = std::max(first, int32(0));
	last = std::min(last, CountParagraphs() - 1);
	for (int32 k = first; k <= last; k++) {
		// A paragraph whose lines were dropped counts as laid out and is skipped; Paragraph
		// restores it.
		if (!fParagraphs[size_t(k)].laidOut)
			LayOut(k, true, glyphs);
	}
}

bool TextLayout::EnsureSome(int32 count, bool keep)
{
	// Nothing before fFirstEstimated is estimated, so repeated calls do not scan the top of the
	// text again.
	int32 k = std::min(fFirstEstimated, CountParagraphs());
	for (; k < CountParagraphs() && count > 0 && fEstimated > 0; k++) {
		if (!fParagraphs[size_t(k)].laidOut) {
			LayOut(k, keep);
			count--;
		}
	}
	// Everything before k is laid out now.
	while (k < CountParagraphs() && fParagraphs[size_t(k)].laidOut)
		k++;
	fFirstEstimated = k;
	return fEstimated > 0;
}

const ParagraphLayout& TextLayout::Paragraph(int32 paragraph)
{
	// The reference returned points into fParagraphs, so it must not be held across an edit.
	Entry& entry = fParagraphs[size_t(paragraph)];
	// A paragraph whose lines were dropped is shaped again, to the same
	// height.
	if (!entry.laidOut || !entry.kept)
		LayOut(paragraph);
	return entry.layout;
}

const ParagraphLayout& TextLayout::Drawn(int32 paragraph)
{
	Entry& entry = fParagraphs[size_t(paragraph)];
	if (!entry.laidOut || !entry.kept || !entry.layout.HasGlyphs())
		LayOut(paragraph, true, true);
	return entry.layout;
}

void TextLayout::KeepGlyphsIn(int32 first, int32 last)
{
	// LayOut lists a paragraph each time it gives it glyphs, so duplicates go first.
	std::sort(fWithGlyphs.begin(), fWithGlyphs.end());
	fWithGlyphs.erase(std::unique(fWithGlyphs.begin(), fWithGlyphs.end()), fWithGlyphs.end());
	std::erase_if(fWithGlyphs, [&](int32 p) {
		if (p < 0 || p >= CountParagraphs())
			return true;
		ParagraphLayout& layout = fParagraphs[size_t(p)].layout;
		if (!layout.HasGlyphs())
			return true;
		if (p >= first && p <= last)
			return false;
		// kept stays set, so Paragraph still serves the lines and only Drawn shapes again.
		layout.DropGlyphs();
		return true;
	});
}

int32 TextLayout::CountWithGlyphs()
{
	// The full range drops no glyphs; it only removes stale and repeated entries from the list.
	KeepGlyphsIn(0, CountParagraphs() - 1);
	return int32(fWithGlyphs.size());
}

float TextLayout::Height()
{
	return float(fTotalHeight);
}

float TextLayout::ParagraphTop(int32 paragraph)
{
	// An index equal to the paragraph count is allowed and gives the bottom of the text.
	size_t index = size_t(std::clamp(paragraph, int32(0), CountParagraphs()));
	ExtendPrefix(index);
	return fTops[index];
}

int32 TextLayout::ParagraphAtY(float y)
{
	// Extend the prefix only as far as y.
	ExtendPrefix(0);
	while (fPrefixValid < fParagraphs.size() && fTops[fPrefixValid] <= y)
		ExtendPrefix(std::min(fPrefixValid + 64, fParagraphs.size()));
	// Finds the last top that is not below y: with tops 0, 20 and 60, y = 20 gives paragraph 1. A
	// negative y yields -1 and is clamped to 0.
	auto it = std::upper_bound(fTops.begin(), fTops.begin() + ptrdiff_t(fPrefixValid) + 1, y);
	int32 index = int32(it - fTops.begin()) - 1;
	return std::clamp(index, int32(0), CountParagraphs() - 1);
}

float TextLayout::MaxLineWidth() const
{
	float width = 0;
	// Estimated paragraphs count with their unwrapped natural width, which can exceed the wrap
	// width.
	for (const Entry& entry : fParagraphs)
		width = std::max(width, entry.laidOut ? entry.width : entry.naturalWidth);
	return width;
}

int32 TextLayout::OffsetAt(float x, float y)
{
	// Laying out the paragraph under y can move y into a later one.
	int32 paragraph = ParagraphAtY(y);
	// Each round turns one estimate into an exact height, so the paragraph count bounds the
	// rounds.
	for (int32 tries = 0; !IsLaidOut(paragraph) && tries < CountParagraphs(); tries++) {
		LayOut(paragraph);
		paragraph = ParagraphAtY(y);
	}
	const ParagraphLayout& layout = Paragraph(paragraph);
	int32 line = layout.LineForY(y - ParagraphTop(paragraph));
	return fStorage->ParagraphStart(paragraph) + layout.OffsetForX(line, x);
}

void TextLayout::PointAt(int32 offset, float* x, float* y, float* height)
{
	offset = std::clamp(offset, int32(0), fStorage->Length());
	int32 paragraph = fStorage->ParagraphAt(offset);
	const ParagraphLayout& layout = Paragraph(paragraph);
	int32 local = offset - fStorage->ParagraphStart(paragraph);
	int32 line = layout.LineForOffset(local);
	const LineBox& box = layout.LineAt(line);
	if (x != nullptr)
		*x = layout.XForOffset(line, local);
	// The top rests on the heights above, which may still be estimates.
	if (y != nullptr)
		*y = ParagraphTop(paragraph) + box.top;
	if (height != nullptr)
		*height = box.height;
}

int32 TextLayout::CountLines()
{
	Ensure(0, CountParagraphs() - 1);
	return int32(fTotalLines);
}

int32 TextLayout::LineAt(int32 offset)
{
	offset = std::clamp(offset, int32(0), fStorage->Length());
	int32 paragraph = fStorage->ParagraphAt(offset);
	// The line counts before the paragraph must be exact before the prefix is summed; numbers
	// start at 0.
	Ensure(0, paragraph);
	ExtendPrefix(size_t(paragraph));
	int32 local = offset - fStorage->ParagraphStart(paragraph);
	return fLineStarts[size_t(paragraph)] + Paragraph(paragraph).LineForOffset(local);
}

TextLayout::LineRef TextLayout::LineByNumber(int32 number)
{
	number = std::max(number, int32(0));
	// Lay out from the top until the paragraph holding the line is known
	// for sure: every one before it must be laid out.
	int32 paragraph = 0;
	int32 known = 0; // paragraphs [0, known) are laid out
	for (;;) {
		ExtendPrefix(fParagraphs.size());
		// The last entry is the total, not a paragraph's first line, so the search leaves it out.
		auto it = std::upper_bound(fLineStarts.begin(), fLineStarts.end() - 1, number);
		paragraph =
			std::clamp(int32(it - fLineStarts.begin()) - 1, int32(0), CountParagraphs() - 1);
		while (known <= paragraph && IsLaidOut(known))
			known++;
		if (known > paragraph)
			break;
		Ensure(known, paragraph);
	}
	// A number past the end stops at the last line of the last paragraph.
	int32 line =
		std::min(number - fLineStarts[size_t(paragraph)], fParagraphs[size_t(paragraph)].lines - 1);
	return LineRef{paragraph, line};
}

float TextLayout::LineTop(LineRef ref)
{
	return ParagraphTop(ref.paragraph) + Line(ref).top;
}

const LineBox& TextLayout::Line(LineRef ref)
{
	// A LineRef is a pair of plain indices, so an edit or a new width can make it mean another
	// line.
	return Paragraph(ref.paragraph).LineAt(ref.line);
}
