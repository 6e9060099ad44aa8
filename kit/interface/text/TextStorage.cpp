/*
 * Holds the text as one run of UTF-8 bytes with two sorted indexes beside it: style runs, which
 * point into a table of distinct styles, and the byte offsets where paragraphs start. An edit
 * changes the bytes first, then the runs, then the paragraph starts, since the later steps read
 * the new length and text. It answers with the first paragraph affected, how many were replaced
 * and how many stand there now, the three numbers TextLayout::Apply takes. Lookups are binary
 * searches over the indexes.
 */
#include "TextStorage.h"

#include <algorithm>

namespace {

bool IsContinuation(char c)
{
	// Continuation bytes have the form 10xxxxxx: in C3 A9 the second byte masks to 0x80, the first
	// to 0xC0.
	return (uint8(c) & 0xC0) == 0x80;
}

void ApplyFont(BFont* font, const BFont& source, uint32 mask)
{
	// Every bit of B_FONT_ALL must be set for a whole copy; otherwise attributes outside the mask
	// keep the target's values.
	if ((mask & B_FONT_ALL) == B_FONT_ALL) {
		*font = source;
		return;
	}
	if (mask & B_FONT_FAMILY_AND_STYLE)
		font->SetFamilyAndStyle(source.Family(), source.Style());
	if (mask & B_FONT_SIZE)
		font->SetSize(source.Size());
	if (mask & B_FONT_FACE)
		font->SetFace(source.Face());
}

} // namespace

void TextStorage::ApplyStyle(TextStyle* target, const TextStyle& source, uint32 mask, bool setColor)
{
	ApplyFont(&target->font, source.font, mask);
	if (setColor)
		target->color = source.color;
}

// Even an empty text has one paragraph, starting at 0. It has no runs, and the null style answers
// for it.
TextStorage::TextStorage(const TextStyle& nullStyle) : fStarts{0}, fNullStyle(nullStyle)
{}

char TextStorage::ByteAt(int32 offset) const
{
	if (offset < 0 || offset >= Length())
		return '\0';
	return fText[size_t(offset)];
}

int32 TextStorage::Clamp(int32 offset) const
{
	return std::clamp(offset, int32(0), Length());
}

int32 TextStorage::Intern(const TextStyle& style)
{
	// Neighbouring runs often ask for the same style, which this finds without the linear search.
	// Entries are not removed here, so the indices held by runs stay valid.
	if (fLastStyle >= 0 && fStyles[size_t(fLastStyle)] == style)
		return fLastStyle;
	for (size_t k = 0; k < fStyles.size(); k++) {
		if (fStyles[k] == style)
			return fLastStyle = int32(k);
	}
	fStyles.push_back(style);
	return fLastStyle = int32(fStyles.size()) - 1;
}

TextStorage::Change TextStorage::Insert(
	int32 offset, const char* bytes, int32 length, const Run* runs, int32 runCount)
{
	offset = Clamp(offset);
	if (bytes == nullptr || length <= 0)
		return Change{ParagraphAt(offset), 0, 0};

	// Taken before the text and runs change: without runs of its own, inserted text continues the
	// style of the character before it.
	int32 inEffect = StyleIndexInEffect(offset);
	fText.insert(size_t(offset), bytes, size_t(length));
	InsertRuns(offset, length, runs, runCount, inEffect);
	return ReindexParagraphs(offset, 0, length);
}

void TextStorage::InsertRuns(
	int32 offset, int32 length, const Run* runs, int32 runCount, int32 inEffect)
{
	// Spliced in place: appending at the end touches only the last runs,
	// however long the text already is.
	int32 oldLength = Length() - length;
	auto firstAfter = std::lower_bound(fRuns.begin(), fRuns.end(), offset,
		[](const Span& run, int32 value) { return run.offset < value; });
	size_t k = size_t(firstAfter - fRuns.begin());

	std::vector<Span> middle;
	// Fills the stretch before the first given run, or the whole insertion if none is given.
	if (runs == nullptr || runCount <= 0 || runs[0].offset > 0)
		middle.push_back(Span{offset, inEffect});
	int32 last = 0;
	for (int32 i = 0; runs != nullptr && i < runCount; i++) {
		// Offsets count from the start of the inserted bytes and may not go backwards: 0, 5, 3 is
		// read as 0, 5, 5, and the later run wins when NormalizeAround meets the equal offsets.
		int32 at = std::clamp(runs[i].offset, last, length);
		last = at;
		if (at < length)
			middle.push_back(Span{offset + at, Intern(runs[i].style)});
	}
	// What followed the insertion point keeps the style it had.
	if (offset < oldLength) {
		// With runs at 0 and 10, inserting 3 bytes at 4 adds a run at 7 with the first run's
		// style, while the run at 10 moves to 13.
		const Span& covering =
			(k < fRuns.size() && fRuns[k].offset == offset) ? fRuns[k] : fRuns[k - 1];
		middle.push_back(Span{offset + length, covering.style});
	}
	// Its style now starts at offset + length in middle, so keeping it would list it twice.
	if (k < fRuns.size() && fRuns[k].offset == offset)
		fRuns.erase(fRuns.begin() + ptrdiff_t(k));
	for (size_t j = k; j < fRuns.size(); j++)
		fRuns[j].offset += length;
	fRuns.insert(fRuns.begin() + ptrdiff_t(k), middle.begin(), middle.end());
	NormalizeAround(k, k + middle.size());
}

void TextStorage::NormalizeAround(size_t first, size_t last)
{
	// Only the runs in [first, last) changed; their neighbours may now be
	// equal to them.
	size_t from = first > 0 ? first - 1 : 0;
	// One run more on the right, as one on the left above, so that merges with both neighbours are
	// seen.
	size_t to = std::min(last + 1, fRuns.size());
	size_t out = from;
	for (size_t k = from; k < to; k++) {
		Span run = fRuns[k];
		// Runs at or past the end cover no text. This needs fText to be up to date already.
		if (run.offset >= Length())
			continue;
		// Two runs at one offset: the first covers nothing, so the later style replaces it.
		if (out > from && fRuns[out - 1].offset == run.offset) {
			fRuns[out - 1].style = run.style;
		} else {
			fRuns[out++] = run;
		}
		if (out >= 2 && fRuns[out - 2].style == fRuns[out - 1].style)
			out--;
	}
	fRuns.erase(fRuns.begin() + ptrdiff_t(out), fRuns.begin() + ptrdiff_t(to));
	// The first run has to start at 0, as InsertRuns relies on finding a run at or before any
	// offset inside the text.
	if (!fRuns.empty())
		fRuns.front().offset = 0;
}

TextStorage::Change TextStorage::Remove(int32 from, int32 to)
{
	from = Clamp(from);
	to = Clamp(to);
	if (to <= from)
		return Change{ParagraphAt(from), 0, 0};

	int32 count = to - from;
	// Runs starting inside [from, to] collapse into one at from, carrying
	// the style that covers to; later runs move back.
	auto begin = std::lower_bound(fRuns.begin(), fRuns.end(), from,
		[](const Span& run, int32 value) { return run.offset < value; });
	// A run starting exactly at to is included. Removing 4 to 9 from runs at 0, 5, 8 and 12 leaves
	// 0, 4 with the style of 8, and 7.
	auto end = std::upper_bound(
		begin, fRuns.end(), to, [](int32 value, const Span& run) { return value < run.offset; });
	size_t k = size_t(begin - fRuns.begin());
	if (begin != end) {
		Span covering{from, (end - 1)->style};
		begin = fRuns.erase(begin, end);
		begin = fRuns.insert(begin, covering);
		++begin;
	}
	for (auto it = begin; it != fRuns.end(); ++it)
		it->offset -= count;
	// Must precede NormalizeAround, which drops the collapsed run if the removal reached the end
	// of the text.
	fText.erase(size_t(from), size_t(count));
	NormalizeAround(k, k + 1);
	return ReindexParagraphs(from, count, 0);
}

TextStorage::Change TextStorage::SetText(
	const char* bytes, int32 length, const Run* runs, int32 runCount)
{
	int32 oldCount = CountParagraphs();
	fText.clear();
	fRuns.clear();
	fStarts.assign(1, 0);
	if (bytes != nullptr && length > 0) {
		fText.assign(bytes, size_t(length));
		InsertRuns(0, length, runs, runCount, Intern(fNullStyle));
		// Each '\n' opens a paragraph after it, so "a\nb\n" has starts 0, 2 and 4, the last
		// paragraph being empty.
		for (int32 i = 0; i < length; i++) {
			if (fText[size_t(i)] == '\n')
				fStarts.push_back(i + 1);
		}
	}
	return Change{0, oldCount, CountParagraphs()};
}

TextStorage::Change TextStorage::SetStyle(
	int32 from, int32 to, const TextStyle& style, uint32 mask, bool setColor)
{
	from = Clamp(from);
	to = Clamp(to);
	if (to <= from)
		return Change{ParagraphAt(from), 0, 0};

	// Split the runs at both ends, then restyle what lies between.
	std::vector<Span> result;
	result.reserve(fRuns.size() + 2);
	for (size_t k = 0; k < fRuns.size(); k++) {
		int32 start = fRuns[k].offset;
		int32 end = k + 1 < fRuns.size() ? fRuns[k + 1].offset : Length();
		int32 old = fRuns[k].style;
		if (end <= from || start >= to) {
			result.push_back(fRuns[k]);
			continue;
		}
		// Restyling 5 to 12 inside a run from 0 to 20 leaves runs at 0, 5 and 12, the outer two
		// with the old style.
		if (start < from)
			result.push_back(Span{start, old});
		// Changed as a copy, because other runs may share the table entry.
		TextStyle changed = fStyles[size_t(old)];
		ApplyStyle(&changed, style, mask, setColor);
		result.push_back(Span{std::max(start, from), Intern(changed)});
		if (end > to)
			result.push_back(Span{to, old});
	}
	fRuns.swap(result);
	NormalizeAround(0, fRuns.size());
	int32 first = ParagraphAt(from);
	int32 last = ParagraphAt(to);
	// The paragraph count stays the same, but these paragraphs are reported as replaced so that
	// they are laid out in the new style.
	return Change{first, last - first + 1, last - first + 1};
}

TextStorage::Change TextStorage::ReindexParagraphs(
	int32 offset, int32 removedLength, int32 insertedLength)
{
	// fText is already the new text; fStarts still describe the old one.
	int32 delta = insertedLength - removedLength;
	int32 first = ParagraphAt(offset);
	// Both lookups use old offsets, which is right while fStarts is still old.
	int32 last = ParagraphAt(offset + removedLength);
	bool hasFollower = size_t(last) + 1 < fStarts.size();
	int32 start = fStarts[size_t(first)];
	int32 end = hasFollower ? fStarts[size_t(last) + 1] + delta : Length();

	std::vector<int32> fresh{start};
	for (int32 i = start; i < end; i++) {
		if (fText[size_t(i)] != '\n')
			continue;
		// This '\n' ends the last replaced paragraph, and its follower is already in fStarts.
		// Inserting "x\ny" at 1 in "ab\ncd" gives fresh starts 0 and 3, and the old start 3 moves
		// to 6.
		if (hasFollower && i + 1 == end)
			break;
		fresh.push_back(i + 1);
	}
	// In place: at the end of the text only the last entries move.
	for (size_t k = size_t(last) + 1; k < fStarts.size(); k++)
		fStarts[k] += delta;
	fStarts.erase(fStarts.begin() + first, fStarts.begin() + last + 1);
	fStarts.insert(fStarts.begin() + first, fresh.begin(), fresh.end());
	return Change{first, last - first + 1, int32(fresh.size())};
}

const TextStyle& TextStorage::StyleAt(int32 offset) const
{
	if (fRuns.empty())
		return fNullStyle;
	// An offset at or past the end gets the last run's style.
	return fStyles[size_t(fRuns[size_t(RunIndexAt(offset))].style)];
}

int32 TextStorage::StyleIndexInEffect(int32 offset) const
{
	// Only the style table can grow here; text and runs stay as they are.
	if (fRuns.empty())
		return const_cast<TextStorage*>(this)->Intern(fNullStyle);
	offset = Clamp(offset);
	return fRuns[size_t(RunIndexAt(offset > 0 ? offset - 1 : 0))].style;
}

const TextStyle& TextStorage::StyleInEffect(int32 offset) const
{
	if (fRuns.empty())
		return fNullStyle;
	offset = Clamp(offset);
	return StyleAt(offset > 0 ? offset - 1 : 0);
}

int32 TextStorage::RunIndexAt(int32 offset) const
{
	if (fRuns.empty())
		return -1;
	// The run that covers offset is the one before the first run starting after it.
	auto it = std::upper_bound(fRuns.begin(), fRuns.end(), offset,
		[](int32 value, const Span& run) { return value < run.offset; });
	if (it == fRuns.begin())
		return 0;
	return int32(it - fRuns.begin()) - 1;
}

std::vector<StyleSpan> TextStorage::RunsIn(int32 from, int32 to) const
{
	std::vector<StyleSpan> result;
	from = Clamp(from);
	to = Clamp(to);
	if (to <= from || fRuns.empty())
		return result;
	// Offsets in the result count from from, so a run that began earlier is listed at 0. The
	// styles are pointers into fStyles, not copies.
	for (size_t k = size_t(RunIndexAt(from)); k < fRuns.size() && fRuns[k].offset < to; k++)
		result.push_back(
			StyleSpan{std::max(fRuns[k].offset, from) - from, &fStyles[size_t(fRuns[k].style)]});
	return result;
}

int32 TextStorage::ParagraphEnd(int32 paragraph) const
{
	// The '\n' is left out of the paragraph it ends.
	if (size_t(paragraph) + 1 < fStarts.size())
		return fStarts[size_t(paragraph) + 1] - 1;
	return Length();
}

int32 TextStorage::ParagraphAt(int32 offset) const
{
	// With starts 0 and 3, offset 2 (the '\n') belongs to paragraph 0 and offset 3 to paragraph 1.
	auto it = std::upper_bound(fStarts.begin(), fStarts.end(), offset);
	if (it == fStarts.begin())
		return 0;
	return int32(it - fStarts.begin()) - 1;
}

int32 TextStorage::PreviousCharacter(int32 offset) const
{
	offset = Clamp(offset);
	if (offset == 0)
		return 0;
	// Steps back at least one byte, so an offset inside a character goes to that character's
	// start.
	offset--;
	while (offset > 0 && IsContinuation(fText[size_t(offset)]))
		offset--;
	return offset;
}

int32 TextStorage::NextCharacter(int32 offset) const
{
	offset = Clamp(offset);
	if (offset >= Length())
		return Length();
	offset++;
	while (offset < Length() && IsContinuation(fText[size_t(offset)]))
		offset++;
	return offset;
}

int32 TextStorage::CharacterStart(int32 offset) const
{
	offset = Clamp(offset);
	// A UTF-8 character has at most three continuation bytes; beyond that the
	// bytes are not UTF-8 and every byte counts on its own.
	for (int32 back = 0; back < 4 && offset - back > 0; back++) {
		// For a three-byte character at 6 to 8, offset 8 steps back twice and answers 6.
		if (!IsContinuation(fText[size_t(offset - back)]))
			return offset - back;
	}
	return offset;
}
