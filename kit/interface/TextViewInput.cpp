// BTextView: selection, the mouse, the keyboard, the input method, the
// caret and focus.

#include "TextView.h"

#include "WindowPrivate.h"

#include <Clipboard.h>

#include "DisplayHost.h"
#include <Message.h>
#include "Window.h"
#include "text/TextLayout.h"
#include "text/TextStorage.h"

#include <algorithm>
#include <cmath>

namespace {

// Reads the UTF-8 character whose first byte is at offset, or returns 0 at or past the end. The
// first byte's high bits give the length, and the later bytes add six bits each: E3 81 82 gives 3
// << 12 | 1 << 6 | 2 = 0x3042, a hiragana. The offset must be the start of a character, which
// WordAt gets from CharacterStart, PreviousCharacter and NextCharacter.
uint32 DecodeAt(const char* text, int32 length, int32 offset)
{
	const uint8* p = reinterpret_cast<const uint8*>(text) + offset;
	int32 left = length - offset;
	if (left <= 0)
		return 0;
	if (p[0] < 0x80 || left < 2)
		return p[0];
	if ((p[0] & 0xE0) == 0xC0)
		return (uint32(p[0] & 0x1F) << 6) | (p[1] & 0x3F);
	if ((p[0] & 0xF0) == 0xE0 && left >= 3)
		return (uint32(p[0] & 0x0F) << 12) | (uint32(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
	if ((p[0] & 0xF8) == 0xF0 && left >= 4) {
		return (uint32(p[0] & 0x07) << 18) | (uint32(p[1] & 0x3F) << 12)
			| (uint32(p[2] & 0x3F) << 6) | (p[3] & 0x3F);
	}
	// A sequence cut short by the end of the text comes back as its first byte, so nothing past
	// length is read.
	return p[0];
}

// What a double click groups: letters and digits (Latin, full width, Greek,
// Cyrillic), hiragana, katakana and kanji each make words of their own, so
// that a number next to Japanese text is selected alone. Spaces group;
// every other sign stands alone.
enum CharClass { kSpace, kWord, kHiragana, kKatakana, kKanji, kNewline, kOther };

// The tests run in order and the first match wins. WordAt compares these classes to find where a
// run of like characters ends.
CharClass ClassOf(uint32 c)
{
	if (c == '\n')
		return kNewline;
	if (c == ' ' || c == '\t' || c == '\r' || c == 0x3000)
		return kSpace;
	// 0xD7 and 0xF7 are the multiplication and division signs, which sit among the accented Latin
	// letters but are not letters.
	if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'
		|| (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) || (c >= 0x370 && c <= 0x4FF)
		|| (c >= 0xFF10 && c <= 0xFF19) || (c >= 0xFF21 && c <= 0xFF3A)
		|| (c >= 0xFF41 && c <= 0xFF5A))
		return kWord;
	if (c >= 0x3041 && c <= 0x309F)
		return kHiragana;
	if ((c >= 0x30A0 && c <= 0x30FF) || (c >= 0xFF66 && c <= 0xFF9F) || c == 0x31F0)
		return kKatakana;
	// Everything from 0x20000 up counts as kanji. An emoji such as 0x1F600 lies below that and
	// falls through to kOther, so it is selected alone.
	if ((c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0xF900 && c <= 0xFAFF)
		|| c == 0x3005 || c == 0x3006 || c >= 0x20000)
		return kKanji;
	return kOther;
}

} // namespace

// #pragma mark - selection

void BTextView::Select(int32 start, int32 finish)
{
	// Offsets may be out of range, inside a character or in reverse order: they are clamped, moved
	// back to a character start and swapped if needed.
	start = fStorage->CharacterStart(std::clamp(start, int32(0), TextLength()));
	finish = fStorage->CharacterStart(std::clamp(finish, int32(0), TextLength()));
	if (finish < start)
		std::swap(start, finish);
	// Set before the early return, so even an unchanged selection gets its anchor back at the
	// lower end. Callers that extend a selection backwards must put their own fAnchor back after
	// this call.
	fAnchor = start;
	if (start == fSelStart && finish == fSelEnd)
		return;
	int32 oldStart = fSelStart;
	int32 oldEnd = fSelEnd;
	fSelStart = start;
	fSelEnd = finish;
	SelectionChanged(oldStart, oldEnd);
}

// Drops what belonged to the old caret position. Code that wants to keep the typing style or the
// goal column across a Select has to save it and set it again, as ReplaceSelection and
// HandleEditingKey do.
void BTextView::SelectionChanged(int32 oldStart, int32 oldEnd)
{
	fTypingStyle.reset();
	fGoalX = -1;
	// The composition is shown at the end of the selection, so it has to move along with it.
	if (!fPreedit.empty())
		fLayout->SetPreedit(fSelEnd, fPreedit, fStorage->StyleInEffect(fSelEnd));
	if (Window() == nullptr)
		return;
	// Redraw only what changed state: the old and the new selection.
	InvalidateRange(oldStart, oldEnd);
	InvalidateRange(fSelStart, fSelEnd);
	// A caret that has just moved starts in its visible phase, so it can be followed while keys
	// repeat.
	fCaretOn = true;
	TellInputMethodArea();
}

void BTextView::SelectAll()
{
	Select(0, TextLength());
}

void BTextView::GetSelection(int32* start, int32* finish) const
{
	if (start != nullptr)
		*start = fSelStart;
	if (finish != nullptr)
		*finish = fSelEnd;
}

// Finds the run of one class around offset, as a range whose finish is exclusive. In "abc 12"
// offset 6 is the end of the text, so it steps back to 5 and gives 4 to 6, the "12".
void BTextView::WordAt(int32 offset, int32* start, int32* finish) const
{
	const char* text = Text();
	int32 length = TextLength();
	offset = fStorage->CharacterStart(offset);
	// At a line end, the word is the one before the caret.
	if ((offset >= length || text[offset] == '\n') && offset > 0 && text[offset - 1] != '\n')
		offset = fStorage->PreviousCharacter(offset);
	// Reached when the text is empty or when the caret is behind a final newline: there is no
	// word, so the range is empty.
	if (offset >= length) {
		*start = *finish = length;
		return;
	}
	CharClass kind = ClassOf(DecodeAt(text, length, offset));
	int32 from = offset;
	int32 to = fStorage->NextCharacter(offset);
	// Signs and newlines keep their one-character range. The other classes grow both ways, and
	// since a newline has its own class the run cannot leave its paragraph.
	if (kind != kOther && kind != kNewline) {
		while (from > 0) {
			int32 previous = fStorage->PreviousCharacter(from);
			if (ClassOf(DecodeAt(text, length, previous)) != kind)
				break;
			from = previous;
		}
		while (to < length && ClassOf(DecodeAt(text, length, to)) == kind)
			to = fStorage->NextCharacter(to);
	}
	*start = from;
	*finish = to;
}

// #pragma mark - mouse

void BTextView::MouseDown(BPoint where)
{
	// Text that cannot be selected but can be edited still takes the focus from a click.
	if (!fSelectable) {
		if (fEditable && !IsFocus())
			MakeFocus(true);
		return;
	}
	if (!IsFocus())
		MakeFocus(true);
	BMessage* message = Window() != nullptr ? Window()->CurrentMessage() : nullptr;
	int32 clicks = message != nullptr ? message->GetInt32("clicks", 1) : 1;
	int32 buttons = message != nullptr ? message->GetInt32("buttons", B_PRIMARY_MOUSE_BUTTON)
									   : B_PRIMARY_MOUSE_BUTTON;
	uint32 mods = message != nullptr ? uint32(message->GetInt32("modifiers", 0)) : 0;
	if (!(buttons & B_PRIMARY_MOUSE_BUTTON))
		return;

	int32 offset = OffsetAt(where);
	// One click works by character, two by word, three or more by paragraph; a fourth click stays
	// with paragraphs.
	fTrackGranularity = std::clamp(clicks, int32(1), int32(3));
	if (fTrackGranularity == 1) {
		if (mods & B_SHIFT_KEY) {
			// Select moves fAnchor to the lower end, so the anchor is kept here and restored.
			// Otherwise a shift-click before the anchor would turn the selection around.
			int32 anchor = fAnchor;
			Select(std::min(anchor, offset), std::max(anchor, offset));
			fAnchor = anchor;
			fTrackStart = fTrackEnd = anchor;
		} else {
			Select(offset, offset);
			fTrackStart = fTrackEnd = offset;
		}
	} else if (fTrackGranularity == 2) {
		WordAt(offset, &fTrackStart, &fTrackEnd);
		Select(fTrackStart, fTrackEnd);
	} else {
		int32 paragraph = fStorage->ParagraphAt(offset);
		fTrackStart = fStorage->ParagraphStart(paragraph);
		// One past the paragraph's end takes in its newline; the limit is for the last paragraph,
		// which has none.
		fTrackEnd = std::min(fStorage->ParagraphEnd(paragraph) + 1, TextLength());
		Select(fTrackStart, fTrackEnd);
	}
	fTracking = true;
	// Pointer events now come here even when the pointer leaves the view, so the drag and its
	// release are not lost.
	SetMouseEventMask(B_POINTER_EVENTS);
}

// With the word 4 to 7 pressed by a double click, moving over the word 10 to 13 selects 4 to 13,
// and moving back over 0 to 3 selects 0 to 7 with the anchor at 7. The pressed unit stays selected
// throughout.
void BTextView::TrackTo(BPoint where)
{
	// The selection spans the press (a character, word or line) and what
	// the pointer is over now, in the same units.
	int32 offset = OffsetAt(where);
	int32 from = std::min(fTrackStart, offset);
	int32 to = std::max(fTrackEnd, offset);
	if (fTrackGranularity == 2) {
		int32 wordStart, wordEnd;
		WordAt(offset, &wordStart, &wordEnd);
		from = std::min(fTrackStart, wordStart);
		to = std::max(fTrackEnd, wordEnd);
	} else if (fTrackGranularity == 3) {
		int32 paragraph = fStorage->ParagraphAt(offset);
		from = std::min(fTrackStart, fStorage->ParagraphStart(paragraph));
		to = std::max(fTrackEnd, std::min(fStorage->ParagraphEnd(paragraph) + 1, TextLength()));
	}
	Select(from, to);
	// The end being dragged is the moving one for a later shift-click.
	fAnchor = offset < fTrackStart ? to : from;
	ScrollToOffset(offset);
}

void BTextView::MouseMoved(BPoint where, uint32, const BMessage*)
{
	if (fTracking)
		TrackTo(where);
}

void BTextView::MouseUp(BPoint where)
{
	if (fTracking) {
		// The release point counts too, even when no move was reported there.
		TrackTo(where);
		// What the pointer selected is the desktop's selection.
		if (fSelStart != fSelEnd)
			Copy(be_selection);
	}
	fTracking = false;
}

// #pragma mark - keyboard

void BTextView::KeyDown(const char* bytes, int32 numBytes)
{
	if (numBytes < 1) {
		BView::KeyDown(bytes, numBytes);
		return;
	}
	BMessage* message = Window() != nullptr ? Window()->CurrentMessage() : nullptr;
	// The message holds the modifiers that belong to this key. The live state stands in when there
	// is no message.
	uint32 mods = message != nullptr ? uint32(message->GetInt32("modifiers", 0)) : modifiers();
	if (fEditable)
		HandleEditingKey(bytes, numBytes, mods);
	else
		HandleReadingKey(bytes, numBytes);
}

// Without editing there is no caret to move, so the keys scroll the view. Keys not handled here go
// on to BView, which hands them to the parent.
void BTextView::HandleReadingKey(const char* bytes, int32 numBytes)
{
	BRect bounds = Bounds();
	float line = std::ceil(fStorage->NullStyle().font.Size() * 1.3f);
	// The same limit UpdateScrollBars gives the vertical bar when the top inset is not negative.
	// With an inset of 4, text 500 high and bounds 199 high it is 8 + 500 - 199 - 1 = 308.
	float bottom = std::max(0.0f, fTextRect.top * 2 + fLayout->Height() - bounds.Height() - 1);
	float y = bounds.top;
	switch (uint8(bytes[0])) {
	case B_UP_ARROW:
		y -= line;
		break;
	case B_DOWN_ARROW:
		y += line;
		break;
	case B_PAGE_UP:
		// A page is one line less than the view, so that a line of the old page stays in sight.
		y -= bounds.Height() - line;
		break;
	case B_PAGE_DOWN:
		y += bounds.Height() - line;
		break;
	case B_HOME:
		y = 0;
		break;
	case B_END:
		y = bottom;
		break;
	default:
		BView::KeyDown(bytes, numBytes);
		return;
	}
	y = std::clamp(y, 0.0f, bottom);
	if (y != bounds.top)
		ScrollTo(BPoint(bounds.left, y));
}

// The paragraph layout counts from its own start, so the offset is made relative and the result
// absolute again. In a paragraph starting at 100, offset 130 is looked up as 30; a line start of
// 20 gives 120.
int32 BTextView::LineStartOf(int32 offset) const
{
	int32 paragraph = fStorage->ParagraphAt(offset);
	const ParagraphLayout& layout = fLayout->Paragraph(paragraph);
	int32 start = fStorage->ParagraphStart(paragraph);
	return start + layout.LineStart(layout.LineForOffset(offset - start));
}

// If "hello world" wraps after the space, the first line ends at 6 and the result is 5.
int32 BTextView::LineEndOf(int32 offset) const
{
	int32 paragraph = fStorage->ParagraphAt(offset);
	const ParagraphLayout& layout = fLayout->Paragraph(paragraph);
	int32 start = fStorage->ParagraphStart(paragraph);
	int32 line = layout.LineForOffset(offset - start);
	int32 end = start + layout.LineEnd(line);
	// A wrapped line ends where the next begins; stop before the space the
	// line broke at, so the caret stays on this line.
	if (line + 1 < layout.CountLines() && end > start && ByteAt(end - 1) == ' ')
		end--;
	return end;
}

// Moves by geometry, as lines may differ in height: from the middle of the current line it steps
// just past that line's edge and looks up what is there. A line at y 20 with height 16 starts at
// 28, and one step down goes to 37. Going above the text gives offset 0.
int32 BTextView::VerticalMove(int32 offset, int32 lines) const
{
	float height = 0;
	BPoint point = PointAt(offset, &height);
	float x = fGoalX >= 0 ? fGoalX : point.x;
	float y = point.y + height / 2;
	for (int32 k = 0; k < std::abs(lines); k++) {
		BPoint at = PointAt(OffsetAt(BPoint(x, y)), &height);
		y = lines > 0 ? at.y + height + 1 : at.y - 1;
	}
	if (y < fTextRect.top)
		return 0;
	return OffsetAt(BPoint(x, y));
}

// Extending from anchor 10 to offset 4 selects 4 to 10, after which Select has left the anchor at
// 4; it is set back to 10 so that the next key moves the same end.
void BTextView::MoveCaret(int32 offset, bool extend)
{
	if (extend) {
		int32 anchor = fAnchor;
		Select(std::min(anchor, offset), std::max(anchor, offset));
		fAnchor = anchor;
	} else {
		Select(offset, offset);
	}
	ScrollToOffset(offset);
}

void BTextView::ReplaceSelection(const char* text, int32 length)
{
	if (!fEditable)
		return;
	// Taken out first, because the selection changes below reset fTypingStyle.
	std::unique_ptr<TextStyle> typing = std::move(fTypingStyle);
	if (fSelStart != fSelEnd)
		Delete(fSelStart, fSelEnd);
	int32 at = fSelStart;
	int32 before = TextLength();
	if (typing) {
		// A single run from offset 0 covers all of the inserted text.
		text_run_array* runs = AllocRunArray(1);
		runs->runs[0] = text_run{0, typing->font, typing->color};
		InsertText(text, length, at, runs);
		FreeRunArray(runs);
	} else {
		InsertText(text, length, at, nullptr);
	}
	// Measured from the text itself, so the caret lands behind the insertion even if InsertText
	// adds a different number of bytes than length.
	int32 inserted = TextLength() - before;
	Select(at + inserted, at + inserted);
	// Has to follow Select, which clears it. The next typed character then keeps the chosen style.
	if (typing)
		fTypingStyle = std::move(typing);
	ScrollToSelection();
}

void BTextView::HandleEditingKey(const char* bytes, int32 numBytes, uint32 mods)
{
	bool extend = (mods & B_SHIFT_KEY) != 0;
	bool byWord = (mods & (B_COMMAND_KEY | B_OPTION_KEY)) != 0;
	// The end opposite the anchor is the one the keys move. With anchor 4 and selection 4 to 9
	// that is 9; with no selection both ends are equal.
	int32 moving = fAnchor == fSelStart ? fSelEnd : fSelStart;
	bool hasSelection = fSelStart != fSelEnd;

	// Key codes are single bytes. Longer input, such as a kanji, goes straight to the insertion at
	// the end.
	if (numBytes == 1) {
		switch (uint8(bytes[0])) {
		case B_BACKSPACE:
			if (hasSelection)
				Delete();
			else if (fSelStart > 0)
				Delete(fStorage->PreviousCharacter(fSelStart), fSelStart);
			ScrollToSelection();
			return;
		case B_DELETE:
			if (hasSelection)
				Delete();
			else if (fSelEnd < TextLength())
				Delete(fSelEnd, fStorage->NextCharacter(fSelEnd));
			ScrollToSelection();
			return;
		case B_LEFT_ARROW: {
			int32 to = moving;
			if (hasSelection && !extend)
				to = fSelStart;
			else if (byWord) {
				int32 start, finish;
				// Spaces are a run of their own: in "foo bar" a word step left from 4 stops at 3,
				// before the space.
				WordAt(fStorage->PreviousCharacter(moving), &start, &finish);
				to = start;
			} else
				to = fStorage->PreviousCharacter(moving);
			MoveCaret(to, extend);
			return;
		}
		case B_RIGHT_ARROW: {
			int32 to = moving;
			if (hasSelection && !extend)
				to = fSelEnd;
			else if (byWord) {
				int32 start, finish;
				WordAt(moving, &start, &finish);
				// At a line end WordAt gives the word before the caret, whose finish is where the
				// caret already is. In "ab\ncd" from 2 that would stay at 2, so the next character
				// start, 3, is used instead.
				to = std::max(finish, fStorage->NextCharacter(moving));
			} else
				to = fStorage->NextCharacter(moving);
			MoveCaret(to, extend);
			return;
		}
		case B_UP_ARROW:
		case B_DOWN_ARROW:
		case B_PAGE_UP:
		case B_PAGE_DOWN: {
			uint8 key = uint8(bytes[0]);
			// Read before the move, because MoveCaret resets fGoalX, and set again after it.
			// Repeated moves through a short line thus return to the original column.
			float goal = fGoalX >= 0 ? fGoalX : PointAt(moving).x;
			int32 lines = key == B_UP_ARROW ? -1 : key == B_DOWN_ARROW ? 1 : 0;
			if (lines == 0) {
				// The first line's height stands for all lines, and one line is taken off as
				// overlap: bounds 199 high with lines of 20 give 8.95, so 8 lines. It is at least
				// one.
				float page = std::max(Bounds().Height() / std::max(LineHeight(0), 1.0f) - 1, 1.0f);
				lines = int32(page) * (key == B_PAGE_UP ? -1 : 1);
			}
			int32 to = VerticalMove(moving, lines);
			// A downward move that finds no further line goes to the end of the text.
			if (lines > 0 && to == moving)
				to = TextLength();
			MoveCaret(to, extend);
			fGoalX = goal;
			return;
		}
		case B_HOME:
			MoveCaret(byWord ? 0 : LineStartOf(moving), extend);
			return;
		case B_END:
			MoveCaret(byWord ? TextLength() : LineEndOf(moving), extend);
			return;
		case B_ENTER: {
			std::string text("\n");
			if (fAutoindent) {
				int32 start = fStorage->ParagraphStart(fStorage->ParagraphAt(fSelStart));
				// Copies the paragraph's leading spaces and tabs, but just those before the caret:
				// with two tabs and the caret between them, the new line gets one.
				for (int32 k = start; k < fSelStart && (ByteAt(k) == ' ' || ByteAt(k) == '\t'); k++)
					text += ByteAt(k);
			}
			ReplaceSelection(text.data(), int32(text.size()));
			return;
		}
		case B_TAB:
			if (!(mods & (B_COMMAND_KEY | B_CONTROL_KEY | B_OPTION_KEY)))
				ReplaceSelection("\t", 1);
			else
				BView::KeyDown(bytes, numBytes);
			return;
		case B_ESCAPE:
		case B_INSERT:
		case B_FUNCTION_KEY:
			BView::KeyDown(bytes, numBytes);
			return;
		default:
			break;
		}
		// Remaining control characters and command or control shortcuts are not text; the parent
		// gets them. The option key alone does not stop a character from being inserted.
		if (uint8(bytes[0]) < 0x20 || (mods & (B_COMMAND_KEY | B_CONTROL_KEY))) {
			BView::KeyDown(bytes, numBytes);
			return;
		}
	}
	// Typed or committed text.
	if (!fPreedit.empty())
		SetPreedit(std::string());
	// Any composition has been cleared by now, so committed text does not appear next to its own
	// preview.
	ReplaceSelection(bytes, numBytes);
}

// #pragma mark - input method

void BTextView::HandleInputMethod(BMessage* message)
{
	if (!fEditable)
		return;
	// A message without the string counts as an empty one, which ends the composition.
	std::string text = message->GetString("be:string", "");
	// A composition replaces the selection, as typing would.
	if (fPreedit.empty() && !text.empty() && fSelStart != fSelEnd)
		Delete();
	SetPreedit(text);
}

// The composition lives in the layout and not in the storage, so text offsets and TextLength do
// not change while it is shown.
void BTextView::SetPreedit(const std::string& text)
{
	if (text == fPreedit)
		return;
	int32 paragraph = fStorage->ParagraphAt(fSelEnd);
	// Taken before the layout changes. If the paragraph ends where it did, redrawing it is enough;
	// if not, everything below has moved and is redrawn down to the view's bottom.
	float oldEnd = fLayout->ParagraphTop(paragraph + 1);
	fPreedit = text;
	TextStyle style = fTypingStyle ? *fTypingStyle : fStorage->StyleInEffect(fSelEnd);
	fLayout->SetPreedit(fSelEnd, fPreedit, style);
	if (Window() != nullptr) {
		BRect bounds = Bounds();
		float top = DocumentTop() + fLayout->ParagraphTop(paragraph);
		float bottom =
			fLayout->ParagraphTop(paragraph + 1) == oldEnd ? DocumentTop() + oldEnd : bounds.bottom;
		Invalidate(BRect(bounds.left, top, bounds.right, bottom) & bounds);
		UpdateScrollBars();
	}
	TellInputMethodArea();
}

// Gives the input method the caret's place in window coordinates, so that its own window can open
// there. A view without focus must not report, or it would overwrite the place of the one being
// typed in.
void BTextView::TellInputMethodArea()
{
	if (Window() == nullptr || !IsFocus() || !fEditable)
		return;
	BRect caret = CaretRect(fSelEnd);
	DisplayHost::Current()->SetInputMethodArea(
		BWindow::Private::Peer(Window()), ConvertToWindow(caret));
}

// #pragma mark - caret and focus

bool BTextView::CaretShouldShow() const
{
	return fEditable && fActive && IsFocus();
}

// Redraws the caret's rect, one pixel wider on both sides. With a range selected the state changes
// but nothing is redrawn.
void BTextView::SetCaretVisible(bool visible)
{
	if (visible == fCaretOn)
		return;
	fCaretOn = visible;
	if (Window() != nullptr && fSelStart == fSelEnd)
		Invalidate(CaretRect(fSelEnd).InsetByCopy(-1, 0));
}

// Each pulse flips the caret, which makes it blink. During a drag it is left alone.
void BTextView::Pulse()
{
	if (CaretShouldShow() && fSelStart == fSelEnd && !fTracking)
		SetCaretVisible(!fCaretOn);
}

void BTextView::MakeFocus(bool focus)
{
	bool was = IsFocus();
	BView::MakeFocus(focus);
	if (was == focus)
		return;
	// Losing the focus discards an unfinished composition; it is not inserted.
	if (!focus && !fPreedit.empty())
		SetPreedit(std::string());
	fCaretOn = focus;
	InvalidateRange(fSelStart, fSelEnd);
	if (focus)
		TellInputMethodArea();
}

void BTextView::WindowActivated(bool active)
{
	BView::WindowActivated(active);
	fActive = active;
	fCaretOn = active;
	InvalidateRange(fSelStart, fSelEnd);
}

void BTextView::AttachedToWindow()
{
	BView::AttachedToWindow();
	// The window may have been active long before this view joined it, so the state is read here
	// and not awaited from WindowActivated.
	fActive = Window()->IsActive();
	UpdateScrollBars();
	SettleLayout();
}

void BTextView::DetachedFromWindow()
{
	fTracking = false;
	// A step posted to the old window may not arrive any more. Left set, the flag would make
	// ScheduleBackgroundLayout return early after the view is attached again.
	fBackgroundQueued = false;
	BView::DetachedFromWindow();
}
