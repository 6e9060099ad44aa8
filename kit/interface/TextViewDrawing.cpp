// BTextView: painting. Only the paragraphs that meet the update rectangle
// are visited; each line is drawn as runs of one colour, with the glyphs
// the paragraph's layout placed (nothing is shaped again), through the
// BView drawing calls.

#include "TextView.h"

#include "InterfacePrivate.h"

#include "text/TextLayout.h"
#include "text/TextStorage.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

namespace {

// A newline inside the selection shows as a little highlight past the end.
constexpr float kNewlineWidth = 5;

rgb_color Opaque(rgb_color color)
{
	// Style colours may carry alpha 0; text is always drawn opaque.
	color.alpha = 255;
	return color;
}

std::atomic<bool> sDrawStrings{false};

} // namespace

void set_text_views_draw_strings(bool strings)
{
	sDrawStrings = strings;
}

void BTextView::Draw(BRect updateRect)
{
	// Laid out before anything is painted: what moved within this update
	// is painted in its new place now, not once more afterwards.
	SettleLayout(&updateRect);
	int32 count = fLayout->CountParagraphs();
	if (count == 0)
		return;
	float from = updateRect.top - DocumentTop();
	float to = updateRect.bottom - DocumentTop();
	rgb_color low = LowColor();
	for (int32 p = fLayout->ParagraphAtY(from); p < count; p++) {
		float top = fLayout->ParagraphTop(p);
		if (top > to)
			break;
		const ParagraphLayout& layout = fLayout->Drawn(p);
		for (int32 k = 0; k < layout.CountLines(); k++) {
			const LineBox& line = layout.LineAt(k);
			float lineTop = DocumentTop() + top + line.top;
			if (lineTop > updateRect.bottom)
				break;
			if (lineTop + line.height <= updateRect.top)
				continue;
			DrawLine(p, k, lineTop, updateRect);
		}
	}
	SetLowColor(low);
	KeepGlyphsNearView();

	if (fCaretOn && CaretShouldShow() && fSelStart == fSelEnd) {
		BRect caret = CaretRect(fSelEnd);
		if (caret.Intersects(updateRect)) {
			SetHighColor(0, 0, 0);
			StrokeLine(caret.LeftTop(), caret.LeftBottom());
		}
	}
}

void BTextView::DrawLine(int32 paragraph, int32 lineIndex, float lineTop, BRect updateRect)
{
	const ParagraphLayout& layout = fLayout->Drawn(paragraph);
	const LineBox& line = layout.LineAt(lineIndex);
	int32 start = fStorage->ParagraphStart(paragraph);
	int32 end = fStorage->ParagraphEnd(paragraph);
	float left = fTextRect.left;
	rgb_color background = LowColor();

	// The selection in display offsets of this paragraph.
	int32 selFrom = -1, selTo = -1;
	bool newlineSelected = false;
	if (fSelectable && fSelStart != fSelEnd && fSelEnd > start && fSelStart <= end) {
		selFrom = layout.ToDisplay(std::max(fSelStart - start, int32(0)));
		selTo = layout.ToDisplay(std::min(fSelEnd - start, end - start));
		newlineSelected =
			fSelEnd > end && end < fStorage->Length() && lineIndex == layout.CountLines() - 1;
	}
	rgb_color highlight =
		tint_color(background, IsFocus() && fActive ? B_DARKEN_2_TINT : B_DARKEN_1_TINT);
	if (selFrom >= 0) {
		int32 a = std::max(selFrom, line.start);
		int32 b = std::min(selTo, line.end);
		if (a < b || (newlineSelected && a <= line.end)) {
			float x0 = layout.XForDisplay(lineIndex, a);
			float x1 = layout.XForDisplay(lineIndex, b) + (newlineSelected ? kNewlineWidth : 0);
			SetHighColor(highlight);
			FillRect(BRect(left + x0, lineTop, left + x1 - 1, lineTop + line.height - 1));
		}
	}

	// Runs of one style (and one selection state) along the line.
	const char* bytes =
		layout.HasPreedit() ? layout.DisplayText().data() : fStorage->Text() + start;
	float baseline = lineTop + line.baseline;
	std::string scratch;
	std::vector<GlyphPiece> pieces;
	int32 at = line.start;
	while (at < line.end) {
		int32 next = line.end;
		const TextStyle* style = nullptr;
		bool preedit = layout.HasPreedit() && at >= layout.PreeditAt()
			&& at < layout.PreeditAt() + layout.PreeditLength();
		if (preedit) {
			style = &layout.PreeditStyle();
			next = std::min(next, layout.PreeditAt() + layout.PreeditLength());
		} else {
			int32 offset = start + layout.FromDisplay(at);
			int32 run = fStorage->RunIndexAt(offset);
			style = &fStorage->StyleAt(offset);
			if (run >= 0 && run + 1 < fStorage->CountRuns()) {
				int32 runEnd = fStorage->RunOffset(run + 1) - start;
				next = std::min(next, layout.ToDisplay(runEnd));
			}
			if (layout.HasPreedit() && at < layout.PreeditAt())
				next = std::min(next, layout.PreeditAt());
		}
		for (int32 edge : {selFrom, selTo}) {
			if (edge > at && edge < next)
				next = edge;
		}
		next = std::max(next, at + 1);

		float x = left + layout.XForDisplay(lineIndex, at);
		float xEnd = left + layout.XForDisplay(lineIndex, next);
		if (xEnd >= updateRect.left && x <= updateRect.right) {
			bool selected = selFrom >= 0 && at >= selFrom && at < selTo;
			SetLowColor(selected ? highlight : background);
			SetHighColor(Opaque(style->color));
			SetFont(&style->font);
			const char* piece = ParagraphLayout::Sanitized(bytes + at, next - at, &scratch);
			pieces.clear();
			if (!sDrawStrings && layout.GlyphsFor(lineIndex, at, next, &pieces)) {
				DrawGlyphs(pieces.data(), int32(pieces.size()), BPoint(left, baseline), piece,
					next - at, BPoint(x, baseline), xEnd);
			} else
				DrawString(piece, next - at, BPoint(x, baseline));
			if (preedit)
				DrawUnderline(BPoint(x, baseline + 1), xEnd - x);
		}
		at = next;
	}
	SetLowColor(background);
}
