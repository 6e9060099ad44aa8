#pragma once
// ParagraphLayout: one paragraph laid out into lines, kept as plain
// numbers. The Pango layout that produced it is gone by the time anyone
// reads it, so a paragraph laid out on one thread can be hit-tested and
// drawn on another (under the owner's lock) without sharing Pango objects.
// When asked, it also keeps the glyphs the layout placed (with references
// to their Cairo fonts, which any thread may use), so that drawing the
// paragraph shapes nothing again.
//
// Offsets are relative to the paragraph start; y is relative to the
// paragraph top, x to the text rectangle's left edge.
//
// An input method's pre-edit string can be laid out inside the paragraph
// without being part of the text. The lines and stops then count in
// display offsets (the pre-edit included); the methods that take or answer
// an offset count in text offsets and convert.
//
// A thread holds thousands of paragraphs and at most one pre-edit: what
// the pre-edit needs (its style with a font, the spliced text) lives out of
// line, so a paragraph is a few vectors and numbers, moved without
// throwing or copying when the paragraph list grows.

#include <GlyphRun.h>
#include <InterfaceDefs.h>
#include "TextStorage.h"

#include <memory>
#include <string>
#include <vector>

// A place the caret can stand: a cluster start or a line end.
struct CaretStop {
	int32 offset;
	float x;
};

struct LineBox {
	int32 start = 0; // first byte (display offset)
	int32 end = 0; // one past the last one, wrap whitespace included
	float top = 0;
	float height = 0;
	float baseline = 0; // from the line top
	float width = 0;
	int32 firstStop = 0; // stops of this line, ascending offsets
	int32 stopCount = 0;
};

class ParagraphLayout {
public:
	struct Preedit {
		int32 at = -1; // text offset; -1: none
		std::string text;
		TextStyle style;
	};

	ParagraphLayout();
	~ParagraphLayout();
	ParagraphLayout(ParagraphLayout&&) noexcept;
	ParagraphLayout& operator=(ParagraphLayout&&) noexcept;
	ParagraphLayout(const ParagraphLayout&) = delete;
	ParagraphLayout& operator=(const ParagraphLayout&) = delete;

	// Lays out length bytes of text with runs (offsets relative to text) at
	// the given wrap width (<= 0: no wrapping; alignment needs a width).
	// emptyFont sizes an empty paragraph. Uses the calling thread's Pango
	// context. With keepGlyphs the placed glyphs stay for drawing.
	void Shape(const char* text, int32 length, const std::vector<StyleSpan>& runs,
		const BFont& emptyFont, float width, alignment align = B_ALIGN_LEFT,
		const Preedit* preedit = nullptr, bool keepGlyphs = false);

	// Bad UTF-8 bytes and NULs replaced by '?', one for one (or text itself
	// when it is clean).
	static const char* Sanitized(const char* text, int32 length, std::string* scratch);

	bool IsEmpty() const { return fLines.empty(); }
	float Height() const { return fHeight; }
	float Width() const { return fWidth; }
	// Sum of the line widths: with the height, a guess at the height for
	// another wrap width.
	float TotalLineWidth() const { return fTotalLineWidth; }
	int32 CountLines() const { return int32(fLines.size()); }
	const LineBox& LineAt(int32 index) const { return fLines[size_t(index)]; }
	const CaretStop* StopsOf(const LineBox& line) const { return fStops.data() + line.firstStop; }

	// The pre-edit, when there is one here.
	bool HasPreedit() const { return fPreedit != nullptr; }
	int32 PreeditAt() const { return fPreedit != nullptr ? fPreedit->at : -1; }
	int32 PreeditLength() const { return fPreedit != nullptr ? fPreedit->length : 0; }
	// Only while there is one.
	const TextStyle& PreeditStyle() const { return fPreedit->style; }
	// The laid-out bytes with the pre-edit (only while there is one).
	const std::string& DisplayText() const { return fPreedit->display; }
	int32 ToDisplay(int32 offset) const;
	int32 FromDisplay(int32 display) const;
	// A line's first and end text offsets.
	int32 LineStart(int32 line) const { return FromDisplay(fLines[size_t(line)].start); }
	int32 LineEnd(int32 line) const { return FromDisplay(fLines[size_t(line)].end); }

	// The line that holds offset; an offset where a wrapped line ends
	// belongs to the next line.
	int32 LineForOffset(int32 offset) const;
	// The line at y, clamped to the first and last.
	int32 LineForY(float y) const;
	float XForOffset(int32 line, int32 offset) const;
	float XForDisplay(int32 line, int32 display) const;
	// The stop nearest to x on that line.
	int32 OffsetForX(int32 line, float x) const;

	// Whether the glyphs were kept (an empty paragraph keeps none and still
	// has them).
	bool HasGlyphs() const { return fHasGlyphs; }
	// Forgets the glyphs; the lines stay.
	void DropGlyphs();
	// Appends the glyphs of a line that show the display bytes [from, to),
	// a piece per font, x from the text rectangle's left edge and y from
	// the line's baseline. False when the glyphs are not kept or the line
	// holds a glyph no font has (Pango draws those from the text).
	bool GlyphsFor(int32 line, int32 from, int32 to, std::vector<GlyphPiece>* pieces) const;

	void Clear();

	// What drawing needs of the glyphs: the runs of one font, line by
	// line, each a stretch of the paragraph's glyphs.
	struct GlyphRun {
		GlyphFont font;
		int32 first = 0;
		int32 count = 0;
	};
	struct Glyphs {
		std::vector<PlacedGlyph> glyphs;
		std::vector<GlyphRun> runs;
		std::vector<int32> lineRuns; // first run of each line, and the end
		std::vector<bool> lineDrawable; // no glyph missing on the line
	};

private:
	void ShapeText(const char* text, int32 length, const std::vector<StyleSpan>& runs,
		const BFont& emptyFont, float width, alignment align, const Preedit* preedit,
		bool keepGlyphs);
	bool SplicePreedit(const char* clean, int32 length, const std::vector<StyleSpan>& textRuns,
		const Preedit* preedit, std::vector<StyleSpan>* spliced);
	void PlaceStops(std::vector<std::vector<CaretStop>>& perLine);

	std::vector<LineBox> fLines;
	std::vector<CaretStop> fStops;
	float fHeight = 0;
	float fWidth = 0;
	float fTotalLineWidth = 0;
	struct SplicedPreedit {
		int32 at = -1; // text offset
		int32 length = 0;
		TextStyle style;
		std::string display; // the text with the pre-edit spliced in
	};
	std::unique_ptr<SplicedPreedit> fPreedit;
	std::unique_ptr<Glyphs> fGlyphs; // none for an empty paragraph
	bool fHasGlyphs = false;
};
