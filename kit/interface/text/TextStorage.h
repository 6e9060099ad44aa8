#pragma once
// TextStorage: the bytes of a text view, their style runs and the index of
// paragraph starts. A paragraph runs up to and including a '\n'; the last
// one runs to the end of the text and may be empty, so that "a\n" has two
// paragraphs. Offsets are byte offsets into UTF-8 text.
//
// Styles are kept once each (a thread uses a handful, over thousands of
// runs), so a run is an offset and a reference, and the style references
// handed out stay valid as long as the storage. Every edit answers which
// paragraphs it replaced, so that the layout can redo exactly those;
// appending at the end costs the same however long the text is. Not thread-safe: the owner's
// window lock guards it.

#include <Font.h>
#include <GraphicsDefs.h>

#include <deque>
#include <string>
#include <vector>

struct TextStyle {
	BFont font;
	rgb_color color = make_color(0, 0, 0, 255);

	bool operator==(const TextStyle& o) const { return color == o.color && font == o.font; }
	bool operator!=(const TextStyle& o) const { return !(*this == o); }
};

// A run as the layout reads it: where it starts and its style.
struct StyleSpan {
	int32 offset;
	const TextStyle* style;
};

class TextStorage {
public:
	// A run as callers hand it in.
	struct Run {
		int32 offset;
		TextStyle style;
	};

	// Paragraphs [first, first + removed) of the old text became
	// [first, first + inserted) of the new one.
	struct Change {
		int32 first = 0;
		int32 removed = 0;
		int32 inserted = 0;
	};

	explicit TextStorage(const TextStyle& nullStyle);

	int32 Length() const { return int32(fText.size()); }
	// NUL-terminated.
	const char* Text() const { return fText.c_str(); }
	char ByteAt(int32 offset) const;

	// Inserts length bytes at offset. runs (offsets relative to the inserted
	// bytes, ascending) give their styles; without runs, or before the first
	// run's offset, the bytes take the style in effect at offset.
	Change Insert(int32 offset, const char* bytes, int32 length, const Run* runs = nullptr,
		int32 runCount = 0);
	// Removes [from, to).
	Change Remove(int32 from, int32 to);
	Change SetText(const char* bytes, int32 length, const Run* runs = nullptr, int32 runCount = 0);
	// Restyles [from, to): mask selects what of style.font to apply
	// (B_FONT_* bits), setColor whether to apply the colour.
	Change SetStyle(int32 from, int32 to, const TextStyle& style, uint32 mask, bool setColor);
	// Applies what mask names of source's font (B_FONT_* bits), and with
	// setColor its colour, to target.
	static void ApplyStyle(TextStyle* target, const TextStyle& source, uint32 mask, bool setColor);

	// The style of the byte at offset (the last one for offset >= Length()).
	const TextStyle& StyleAt(int32 offset) const;
	// What bytes inserted at offset take without runs: the style of the byte
	// before it, else of the byte at it, else the null style.
	const TextStyle& StyleInEffect(int32 offset) const;
	const TextStyle& NullStyle() const { return fNullStyle; }
	void SetNullStyle(const TextStyle& style) { fNullStyle = style; }
	// The runs that cover [from, to), their offsets relative to from.
	std::vector<StyleSpan> RunsIn(int32 from, int32 to) const;
	int32 CountRuns() const { return int32(fRuns.size()); }
	int32 RunOffset(int32 index) const { return fRuns[size_t(index)].offset; }
	const TextStyle& RunStyle(int32 index) const
	{
		return fStyles[size_t(fRuns[size_t(index)].style)];
	}
	// Index of the run that covers offset (-1 for an empty text).
	int32 RunIndexAt(int32 offset) const;

	int32 CountParagraphs() const { return int32(fStarts.size()); }
	int32 ParagraphStart(int32 paragraph) const { return fStarts[size_t(paragraph)]; }
	// The end of the paragraph's text, before its '\n'.
	int32 ParagraphEnd(int32 paragraph) const;
	// The paragraph that holds offset; an offset right after a '\n' belongs
	// to the next paragraph.
	int32 ParagraphAt(int32 offset) const;

	// UTF-8 boundaries: the start of the character before/after offset.
	int32 PreviousCharacter(int32 offset) const;
	int32 NextCharacter(int32 offset) const;
	// The character boundary at or before offset.
	int32 CharacterStart(int32 offset) const;

private:
	struct Span {
		int32 offset;
		int32 style; // index into fStyles
	};

	int32 Clamp(int32 offset) const;
	int32 Intern(const TextStyle& style);
	int32 StyleIndexInEffect(int32 offset) const;
	void InsertRuns(int32 offset, int32 length, const Run* runs, int32 runCount, int32 inEffect);
	// Merges equal neighbours and drops empty runs among fRuns[first, last)
	// and next to them.
	void NormalizeAround(size_t first, size_t last);
	Change ReindexParagraphs(int32 offset, int32 removedLength, int32 insertedLength);

	std::string fText;
	std::vector<Span> fRuns; // ascending, the first at 0; empty with the text
	std::deque<TextStyle> fStyles; // each style once, never dropped
	int32 fLastStyle = -1; // the style interned last, tried first
	std::vector<int32> fStarts; // paragraph starts; fStarts[0] == 0
	TextStyle fNullStyle;
};
