// BTextView: text, styles, settings and the clipboard. Geometry lives in
// TextViewGeometry.cpp, drawing in TextViewDrawing.cpp, input in
// TextViewInput.cpp.

#include "TextView.h"

#include <AppDefs.h>
#include <Clipboard.h>
#include "Cursor.h"
#include <Message.h>
#include <MessageRunner.h>
#include "text/TextLayout.h"
#include "text/TextStorage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Copies offsets, fonts and colours as they stand, without sorting or clamping. A null or empty
// array gives an empty vector, which callers hand on as zero runs, so the text takes the style in
// effect where it lands.
std::vector<TextStorage::Run> RunsOf(const text_run_array* runs)
{
	std::vector<TextStorage::Run> result;
	if (runs == nullptr || runs->count <= 0)
		return result;
	result.reserve(size_t(runs->count));
	for (int32 k = 0; k < runs->count; k++) {
		const text_run& run = runs->runs[k];
		result.push_back(TextStorage::Run{run.offset, TextStyle{run.font, run.color}});
	}
	return result;
}

} // namespace

BTextView::BTextView(
	BRect frame, const char* name, BRect textRect, uint32 resizingMode, uint32 flags)
	: BView(frame, name, resizingMode, flags)
{
	Init(textRect, nullptr, nullptr);
}

BTextView::BTextView(BRect frame, const char* name, BRect textRect, const BFont* initialFont,
	const rgb_color* initialColor, uint32 resizingMode, uint32 flags)
	: BView(frame, name, resizingMode, flags)
{
	Init(textRect, initialFont, initialColor);
}

// Both constructors end here. The storage is made before the layout, which is given a raw pointer
// to it; the members are declared in the same order, so on destruction the layout goes first.
void BTextView::Init(BRect textRect, const BFont* font, const rgb_color* color)
{
	TextStyle style;
	if (font != nullptr)
		style.font = *font;
	if (color != nullptr)
		style.color = *color;
	fStorage = std::make_unique<TextStorage>(style);
	fLayout = std::make_unique<TextLayout>(fStorage.get());
	fTextRect = textRect;
	fLayout->SetWidth(WrapWidth());
	// Pulses blink the caret; subclasses may time other things with them.
	SetFlags(Flags() | B_PULSE_NEEDED | B_INPUT_METHOD_AWARE);
	SetViewColor(ui_color(B_DOCUMENT_BACKGROUND_COLOR));
	SetLowColor(ui_color(B_DOCUMENT_BACKGROUND_COLOR));
	SetViewCursor(B_CURSOR_I_BEAM);
}

// Defined here because the header only forward-declares the types held by unique_ptr, and deleting
// them needs the complete types.
BTextView::~BTextView() = default;

// #pragma mark - text

void BTextView::SetText(const char* text, const text_run_array* runs)
{
	SetText(text, text != nullptr ? int32(strlen(text)) : 0, runs);
}

void BTextView::SetText(const char* text, int32 length, const text_run_array* runs)
{
	// Null text counts as empty whatever length says, so SetText(nullptr) clears the view.
	if (text == nullptr)
		length = 0;
	length = std::clamp(length, int32(0), fMaxBytes);
	std::vector<TextStorage::Run> converted =
		fStylable ? RunsOf(runs) : std::vector<TextStorage::Run>();
	// The typing style, pre-edit, selection and goal column all refer to the old text, so each is
	// dropped along with it.
	fTypingStyle.reset();
	fPreedit.clear();
	fLayout->SetPreedit(-1, std::string(), fStorage->NullStyle());
	// The text is replaced directly in the storage. InsertText() and DeleteText() are not called,
	// so a subclass that overrides them does not see this change.
	fStorage->SetText(text, length, converted.data(), int32(converted.size()));
	fLayout->Reset();
	fSelStart = fSelEnd = fAnchor = 0;
	fGoalX = -1;
	// The qualified call runs BView's own version even if a subclass overrides ScrollTo().
	BView::ScrollTo(BPoint(0, 0));
	Invalidate();
	UpdateScrollBars();
	SettleLayout();
}

void BTextView::Insert(const char* text, const text_run_array* runs)
{
	Insert(TextLength(), text, text != nullptr ? int32(strlen(text)) : 0, runs);
}

void BTextView::Insert(const char* text, int32 length, const text_run_array* runs)
{
	Insert(TextLength(), text, length, runs);
}

void BTextView::Insert(int32 offset, const char* text, int32 length, const text_run_array* runs)
{
	if (text == nullptr || length <= 0)
		return;
	// Stops at a NUL, so a length longer than the string is cut to the string.
	length = int32(strnlen(text, size_t(length)));
	// Clamped into the text, then moved back to the start of its character, so an insertion never
	// splits one.
	offset = fStorage->CharacterStart(std::clamp(offset, int32(0), TextLength()));
	InsertText(text, length, offset, runs);
}

void BTextView::InsertText(const char* text, int32 length, int32 offset, const text_run_array* runs)
{
	// fMaxBytes limits the whole text, not one insertion. What does not fit is dropped from the
	// end of the new text.
	int32 room = fMaxBytes - TextLength();
	if (length > room) {
		// Cut at a character boundary.
		length = std::max(room, int32(0));
		// text[length] is the first byte left out; a continuation byte there means the cut falls
		// inside a character. With room for 2 bytes and "aé" (61 C3 A9), text[2] is A9, so length
		// drops to 1 and only "a" goes in.
		while (length > 0 && (uint8(text[length]) & 0xC0) == 0x80)
			length--;
	}
	if (length <= 0)
		return;
	std::vector<TextStorage::Run> converted =
		fStylable ? RunsOf(runs) : std::vector<TextStorage::Run>();
	TextStorage::Change change =
		fStorage->Insert(offset, text, length, converted.data(), int32(converted.size()));
	// Positions after the insertion point move with the text behind them.
	auto shift = [&](int32& position) {
		// Strictly greater: a caret exactly at the insertion point stays in front of the new text.
		// Inserting 3 bytes at 5 moves position 6 to 9 but leaves 5 alone, so an append does not
		// pull along a caret at the end.
		if (position > offset)
			position += length;
	};
	shift(fSelStart);
	shift(fSelEnd);
	shift(fAnchor);
	// Comes after the shifts, so the selection already matches the new text when the layout is
	// updated.
	ApplyChange(change.first, change.removed, change.inserted);
}

void BTextView::Delete()
{
	Delete(fSelStart, fSelEnd);
}

void BTextView::Delete(int32 start, int32 finish)
{
	// Both ends round down to a character start. In "aé", Delete(0, 2) becomes Delete(0, 1) and
	// removes only the "a". A reversed range does nothing.
	start = fStorage->CharacterStart(std::clamp(start, int32(0), TextLength()));
	finish = fStorage->CharacterStart(std::clamp(finish, int32(0), TextLength()));
	if (finish <= start)
		return;
	DeleteText(start, finish);
}

void BTextView::DeleteText(int32 fromOffset, int32 toOffset)
{
	TextStorage::Change change = fStorage->Remove(fromOffset, toOffset);
	int32 count = toOffset - fromOffset;
	auto shift = [&](int32& position) {
		// Positions behind the range move back by its size, and those inside it collapse to its
		// start. Removing 4 to 7 turns 9 into 6, and 5 and 7 into 4.
		if (position >= toOffset)
			position -= count;
		else if (position > fromOffset)
			position = fromOffset;
	};
	shift(fSelStart);
	shift(fSelEnd);
	shift(fAnchor);
	ApplyChange(change.first, change.removed, change.inserted);
}

const char* BTextView::Text() const
{
	return fStorage->Text();
}

int32 BTextView::TextLength() const
{
	return fStorage->Length();
}

void BTextView::GetText(int32 offset, int32 length, char* buffer) const
{
	if (buffer == nullptr)
		return;
	offset = std::clamp(offset, int32(0), TextLength());
	// Cut to what follows offset. The buffer needs one byte more than the length copied, for the
	// closing NUL.
	length = std::clamp(length, int32(0), TextLength() - offset);
	memcpy(buffer, Text() + offset, size_t(length));
	buffer[length] = '\0';
}

char BTextView::ByteAt(int32 offset) const
{
	return fStorage->ByteAt(offset);
}

// #pragma mark - styles

void BTextView::SetFontAndColor(const BFont* font, uint32 mode, const rgb_color* color)
{
	// A view that is not stylable has one style for everything, so the selection is ignored.
	if (!fStylable) {
		SetFontAndColor(0, TextLength(), font, mode, color);
		return;
	}
	if (fSelStart == fSelEnd) {
		// Applies to what is typed next.
		TextStyle style = fTypingStyle ? *fTypingStyle : fStorage->StyleInEffect(fSelStart);
		// Starts from the pending typing style if there is one, so setting a font and then a
		// colour keeps both. Without a font the mask is 0 and only the colour applies.
		TextStyle source{
			font != nullptr ? *font : style.font, color != nullptr ? *color : style.color};
		TextStorage::ApplyStyle(&style, source, font != nullptr ? mode : 0, color != nullptr);
		fTypingStyle = std::make_unique<TextStyle>(style);
		return;
	}
	SetFontAndColor(fSelStart, fSelEnd, font, mode, color);
}

void BTextView::SetFontAndColor(
	int32 start, int32 finish, const BFont* font, uint32 mode, const rgb_color* color)
{
	if (!fStylable) {
		start = 0;
		finish = TextLength();
	}
	TextStyle style;
	if (font != nullptr)
		style.font = *font;
	if (color != nullptr)
		style.color = *color;
	uint32 fontMask = font != nullptr ? mode : 0;
	if (!fStylable || TextLength() == 0) {
		// The null style follows, so an empty or single-style view keeps it.
		TextStyle null = fStorage->NullStyle();
		TextStorage::ApplyStyle(&null, style, fontMask, color != nullptr);
		fStorage->SetNullStyle(null);
	}
	TextStorage::Change change =
		fStorage->SetStyle(start, finish, style, fontMask, color != nullptr);
	if (change.removed > 0)
		ApplyChange(change.first, change.removed, change.inserted);
}

void BTextView::GetFontAndColor(int32 offset, BFont* font, rgb_color* color) const
{
	const TextStyle& style = fStorage->StyleAt(offset);
	if (font != nullptr)
		*font = style.font;
	if (color != nullptr)
		*color = style.color;
}

void BTextView::SetRunArray(int32 start, int32 finish, const text_run_array* runs)
{
	if (runs == nullptr || !fStylable)
		return;
	start = std::clamp(start, int32(0), TextLength());
	finish = std::clamp(finish, start, TextLength());
	for (int32 k = 0; k < runs->count; k++) {
		int32 from = start + runs->runs[k].offset;
		// A run reaches to the next run's offset, the last one to finish. With start 10, finish 30
		// and offsets 0 and 5, the ranges are 10 to 15 and 15 to 30.
		int32 to = k + 1 < runs->count ? start + runs->runs[k + 1].offset : finish;
		from = std::clamp(from, start, finish);
		// The lower bound is from, so offsets out of order give an empty range, not a reversed
		// one.
		to = std::clamp(to, from, finish);
		SetFontAndColor(from, to, &runs->runs[k].font, B_FONT_ALL, &runs->runs[k].color);
	}
}

text_run_array* BTextView::RunArray(int32 start, int32 finish, int32* length) const
{
	std::vector<StyleSpan> runs = fStorage->RunsIn(start, finish);
	// An empty range still yields one run, carrying the style in effect at start.
	if (runs.empty())
		runs.push_back(StyleSpan{0, &fStorage->StyleInEffect(start)});
	// length receives the size of the array in bytes, not the number of runs.
	text_run_array* array = AllocRunArray(int32(runs.size()), length);
	if (array == nullptr)
		return nullptr;
	for (size_t k = 0; k < runs.size(); k++) {
		array->runs[k].offset = runs[k].offset;
		array->runs[k].font = runs[k].style->font;
		array->runs[k].color = runs[k].style->color;
	}
	return array;
}

text_run_array* BTextView::AllocRunArray(int32 entryCount, int32* outSize)
{
	if (entryCount < 1)
		entryCount = 1;
	// The struct already holds one run, so only entryCount - 1 more are added.
	size_t size = sizeof(text_run_array) + sizeof(text_run) * size_t(entryCount - 1);
	void* memory = std::malloc(size);
	if (memory == nullptr)
		return nullptr;
	text_run_array* array = static_cast<text_run_array*>(memory);
	array->count = entryCount;
	// malloc gives raw memory, so each run is constructed before anything assigns to its font.
	for (int32 k = 0; k < entryCount; k++)
		new (&array->runs[k]) text_run{0, BFont(), make_color(0, 0, 0)};
	if (outSize != nullptr)
		*outSize = int32(size);
	return array;
}

text_run_array* BTextView::CopyRunArray(const text_run_array* orig, int32 countDelta)
{
	if (orig == nullptr)
		return nullptr;
	// At least one entry remains: 3 runs with a delta of -5 give 1. Entries added by a positive
	// delta keep AllocRunArray()'s defaults.
	int32 count = std::max(orig->count + countDelta, int32(1));
	text_run_array* copy = AllocRunArray(count);
	if (copy == nullptr)
		return nullptr;
	for (int32 k = 0; k < std::min(count, orig->count); k++)
		copy->runs[k] = orig->runs[k];
	return copy;
}

void BTextView::FreeRunArray(text_run_array* array)
{
	if (array == nullptr)
		return;
	// Undoes AllocRunArray(): destructors by hand, then free(). The count must still be the
	// allocated one.
	for (int32 k = 0; k < array->count; k++)
		array->runs[k].~text_run();
	std::free(array);
}

// #pragma mark - settings

void BTextView::SetTextRect(BRect rect)
{
	if (rect == fTextRect)
		return;
	fTextRect = rect;
	fLayout->SetWidth(WrapWidth());
	Invalidate();
	UpdateScrollBars();
	SettleLayout();
}

void BTextView::MakeSelectable(bool selectable)
{
	if (selectable == fSelectable)
		return;
	fSelectable = selectable;
	if (!selectable)
		fTracking = false;
	SetViewCursor(selectable ? B_CURSOR_I_BEAM : B_CURSOR_SYSTEM_DEFAULT);
	// The highlight is drawn only while selectable. The selection itself is kept, so its range is
	// redrawn to show or hide it.
	InvalidateRange(fSelStart, fSelEnd);
}

void BTextView::MakeEditable(bool editable)
{
	if (editable == fEditable)
		return;
	fEditable = editable;
	// A pre-edit cannot be committed into a read-only view, so it is taken down before the caret
	// is worked out again.
	if (!editable && !fPreedit.empty())
		SetPreedit(std::string());
	SetCaretVisible(CaretShouldShow());
}

void BTextView::SetWordWrap(bool wrap)
{
	if (wrap == fWordWrap)
		return;
	fWordWrap = wrap;
	fLayout->SetWidth(WrapWidth());
	Invalidate();
	UpdateScrollBars();
	SettleLayout();
}

void BTextView::SetAlignment(alignment align)
{
	if (align == fAlignment)
		return;
	fAlignment = align;
	fLayout->SetAlignment(align);
	Invalidate();
	SettleLayout();
}

// #pragma mark - clipboard

void BTextView::Copy(BClipboard* clipboard)
{
	// Lock() is tried last, so an empty selection neither locks the clipboard nor clears what it
	// holds.
	if (clipboard == nullptr || fSelStart == fSelEnd || !clipboard->Lock())
		return;
	clipboard->Clear();
	clipboard->Data()->AddData(
		"text/plain", B_MIME_TYPE, Text() + fSelStart, ssize_t(fSelEnd - fSelStart));
	clipboard->Commit();
	clipboard->Unlock();
}

void BTextView::Cut(BClipboard* clipboard)
{
	if (!fEditable || fSelStart == fSelEnd)
		return;
	// Copied first, because Delete() collapses the selection.
	Copy(clipboard);
	Delete();
	ScrollToSelection();
}

bool BTextView::AcceptsPaste(BClipboard* clipboard)
{
	if (!fEditable || clipboard == nullptr || !clipboard->Lock())
		return false;
	const void* data = nullptr;
	ssize_t size = 0;
	bool accepts = clipboard->Data()->FindData("text/plain", B_MIME_TYPE, &data, &size) == B_OK;
	clipboard->Unlock();
	return accepts;
}

void BTextView::Paste(BClipboard* clipboard)
{
	if (!fEditable || clipboard == nullptr || !clipboard->Lock())
		return;
	const void* data = nullptr;
	ssize_t size = 0;
	std::string text;
	// Copied into a string of our own while locked, as data points into the clipboard's message.
	if (clipboard->Data()->FindData("text/plain", B_MIME_TYPE, &data, &size) == B_OK && size > 0)
		text.assign(static_cast<const char*>(data), size_t(size));
	clipboard->Unlock();
	if (text.empty())
		return;
	// Whatever came from outside: no NULs inside the text.
	text.resize(strnlen(text.c_str(), text.size()));
	ReplaceSelection(text.data(), int32(text.size()));
}

void BTextView::Clear()
{
	// Delete() does not check fEditable itself, so program code can delete from a read-only view
	// but Clear() cannot.
	if (fEditable)
		Delete();
}

void BTextView::MessageReceived(BMessage* message)
{
	switch (message->what) {
	// Cut(), Copy() and Paste() are virtual, so a subclass's versions also serve these messages.
	case B_CUT:
		Cut(be_clipboard);
		break;
	case B_COPY:
		Copy(be_clipboard);
		break;
	case B_PASTE:
		Paste(be_clipboard);
		break;
	case B_SELECT_ALL:
		SelectAll();
		break;
	case B_INPUT_METHOD_EVENT:
		HandleInputMethod(message);
		break;
	case kLayoutMore:
		LayOutInBackground();
		break;
	case kLayoutIdle:
		IdleArrived();
		break;
	default:
		BView::MessageReceived(message);
		break;
	}
}
