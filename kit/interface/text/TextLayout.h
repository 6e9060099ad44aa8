#pragma once
// TextLayout: the text of a TextStorage laid out one paragraph at a time,
// with prefix sums of paragraph heights and line counts. Never one layout
// for the whole text: an edit redoes only the paragraphs it touched, and a
// new wrap width only marks every paragraph stale.
//
// A paragraph that is not laid out (new text arrived in bulk, or the width
// changed) carries an estimated height. Positions (document coordinates:
// x from the wrap edge, y from the top of the first paragraph) are always
// computed from the current heights, estimates included, so hit tests and
// drawing agree with each other; whoever shows the text lays out what
// becomes visible and keeps its scroll anchor when heights above it settle.
// Line numbers, by contrast, are exact: asking for one lays out every
// paragraph before it.
//
// Paragraphs that are drawn (or about to be) keep the glyphs their layout
// placed, so drawing shapes nothing; the owner says which paragraphs are
// near the view, and the others drop their glyphs.
//
// Not thread-safe: the owner's window lock guards it. Layout runs on the
// calling thread's Pango context and keeps no Pango object (the glyphs'
// fonts are Cairo's, usable from any thread).

#include "ParagraphLayout.h"

#include <type_traits>
#include <vector>

class TextStorage;

class TextLayout {
public:
	// At most this many paragraphs of one edit are laid out at once; larger
	// edits are estimated and laid out as they are needed.
	static constexpr int32 kEagerParagraphs = 256;

	explicit TextLayout(const TextStorage* storage);

	// Wrap width in pixels; <= 0 turns wrapping off.
	void SetWidth(float width);
	float Width() const { return fWidth; }
	void SetAlignment(alignment align);
	// Shows an input method's pre-edit at a text offset (empty: none).
	void SetPreedit(int32 offset, const std::string& text, const TextStyle& style);
	bool HasPreedit() const { return fPreedit.at >= 0; }
	// Follows an edit of the storage: the paragraphs it made are laid out
	// (up to kEagerParagraphs of them, with their glyphs: they are in
	// sight), except the last of the text, which appends keep changing; it
	// is laid out when it is asked for. With layOut false (the edit is out
	// of sight) they all get estimates.
	void Apply(int32 first, int32 removed, int32 inserted, bool layOut = true);
	// Forgets everything and follows the whole storage again.
	void Reset();

	int32 CountParagraphs() const { return int32(fParagraphs.size()); }
	// Whether the paragraph's height is exact (its lines may have been
	// dropped since; Paragraph makes them again).
	bool IsLaidOut(int32 paragraph) const { return fParagraphs[size_t(paragraph)].laidOut; }
	// Lays out the paragraphs in [first, last] that carry estimates; with
	// glyphs, for drawing.
	void Ensure(int32 first, int32 last, bool glyphs = false);
	// Lays out up to count estimated paragraphs, from the first one on;
	// answers whether any remain. With keep false only their heights and
	// line counts stay: text far from the view costs no memory for lines
	// nobody looks at.
	bool EnsureSome(int32 count, bool keep = true);
	// How many times a paragraph was shaped, for tests of what an edit
	// lays out.
	int64 CountShapes() const { return fShapes; }
	bool IsComplete() const { return fEstimated == 0; }
	const ParagraphLayout& Paragraph(int32 paragraph);
	// The paragraph with its glyphs, for drawing.
	const ParagraphLayout& Drawn(int32 paragraph);
	// Paragraphs outside [first, last] drop their glyphs.
	void KeepGlyphsIn(int32 first, int32 last);
	// How many paragraphs hold glyphs.
	int32 CountWithGlyphs();

	float Height();
	float ParagraphTop(int32 paragraph);
	float ParagraphHeight(int32 paragraph) const { return fParagraphs[size_t(paragraph)].height; }
	// The paragraph at document y, clamped to the first and last.
	int32 ParagraphAtY(float y);
	// The widest line laid out so far.
	float MaxLineWidth() const;

	// Offsets and points (document coordinates). Both lay out the paragraph
	// they land in.
	int32 OffsetAt(float x, float y);
	// The caret position of offset: x, the line's top and its height.
	void PointAt(int32 offset, float* x, float* y, float* height);

	// Exact line numbers.
	int32 CountLines();
	int32 LineAt(int32 offset);
	struct LineRef {
		int32 paragraph;
		int32 line;
	};
	// number is clamped to the lines that exist.
	LineRef LineByNumber(int32 number);
	float LineTop(LineRef ref);
	const LineBox& Line(LineRef ref);

private:
	struct Entry {
		ParagraphLayout layout;
		bool laidOut = false; // height and lines are exact
		bool kept = false; // layout holds the lines
		float height = 0;
		int32 lines = 0;
		// What the last layout measured, for estimates at another width.
		float naturalWidth = -1;
		float lineHeight = 0;
		float width = 0; // the widest line, once laid out
	};
	// Growing the list moves entries, never copies them.
	static_assert(std::is_nothrow_move_constructible_v<Entry>);

	void LayOut(int32 paragraph, bool keep = true, bool glyphs = false);
	void Estimate(int32 paragraph);
	// Gives the paragraph its height and line count, keeping the totals.
	void Measure(int32 paragraph, float height, int32 lines);
	void Touch(int32 paragraph);
	// Makes the prefix entries [0, upTo] right.
	void ExtendPrefix(size_t upTo);
	int32 PreeditParagraph() const;

	const TextStorage* fStorage;
	float fWidth = 0;
	alignment fAlignment = B_ALIGN_LEFT;
	ParagraphLayout::Preedit fPreedit;
	std::vector<Entry> fParagraphs;
	// fTops[k] / fLineStarts[k]: top and first line number of paragraph k,
	// plus one entry for the end; right up to index fPrefixValid. They are
	// brought up to date only as far as a question needs, so appending at
	// the end stays cheap.
	std::vector<float> fTops;
	std::vector<int32> fLineStarts;
	size_t fPrefixValid = 0;
	// Sums over every paragraph, kept as heights change (heights are whole
	// pixels, so the sums are exact), so that the text's height does not
	// need the prefix up to the end.
	double fTotalHeight = 0;
	int64 fTotalLines = 0;
	int32 fEstimated = 0;
	// No paragraph before this one carries an estimate.
	int32 fFirstEstimated = 0;
	int64 fShapes = 0;
	// Paragraphs that were given glyphs since the last KeepGlyphsIn (some
	// may have lost them since, some may be listed twice).
	std::vector<int32> fWithGlyphs;
};
