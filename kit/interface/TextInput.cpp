// TextInput: the one-line editor of BTextControl.

#include "TextInput.h"

#include "WindowPrivate.h"

#include <AppDefs.h>
#include <Clipboard.h>
#include "ControlLook.h"
#include "Cursor.h"
#include "DisplayHost.h"
#include <Message.h>
#include "TextControl.h"
#include "Window.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Edits and draws a single line of UTF-8 text for a BTextControl. Positions are byte offsets into
// fText: fSelStart and fSelEnd bound the selection, and fAnchor is the end that stays put while it
// is extended. XForOffset and OffsetAt translate between offsets and pixels, both relying on
// TextLeft and thus on fScroll. User edits pass through Insert or Delete to Changed, which
// scrolls, redraws, and tells the owner and the input method; SetText bypasses that path.
constexpr float kInset = 3;

// True for the second and later bytes of a UTF-8 character: in C3 A9, A9 masks to 80 but C3 masks
// to C0.
bool IsContinuation(char c)
{
	return (uint8(c) & 0xC0) == 0x80;
}

// Steps back to the lead byte of the previous character. In the bytes 61 C3 A9, offset 3 goes past
// A9 to 1. At the start it stays at 0.
int32 PrevChar(const std::string& s, int32 offset)
{
	if (offset <= 0)
		return 0;
	offset--;
	while (offset > 0 && IsContinuation(s[size_t(offset)]))
		offset--;
	return offset;
}

// Mirrors PrevChar: in 61 C3 A9, offset 1 skips A9 and returns 3. The result never exceeds the
// length.
int32 NextChar(const std::string& s, int32 offset)
{
	int32 length = int32(s.size());
	if (offset >= length)
		return length;
	offset++;
	while (offset < length && IsContinuation(s[size_t(offset)]))
		offset++;
	return offset;
}

// Bytes of multi-byte characters all count as word bytes, so accented words stay whole. The uint8
// cast matters because isalnum is undefined for negative values.
bool IsWordByte(char c)
{
	return (uint8(c) & 0x80) != 0 || std::isalnum(uint8(c)) || c == '_';
}

} // namespace

TextInput::TextInput(BRect frame, const char* name, BTextControl* owner)
	: BView(frame, name, B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP,
		B_WILL_DRAW | B_NAVIGABLE | B_FRAME_EVENTS | B_INPUT_METHOD_AWARE),
	  fOwner(owner)
{
	SetViewColor(B_TRANSPARENT_COLOR);
	SetViewCursor(B_CURSOR_I_BEAM);
}

TextInput::~TextInput() = default;

void TextInput::AttachedToWindow()
{
	// The frame may have changed while detached (no FrameResized then).
	ScrollToCaret();
}

// Gives the x of the first character, scrolling included. With a bounds width of 99, room is 94;
// text 40 wide starts at 3 + 54 = 57 when right-aligned and at 3 + 27 = 30 when centered. Text too
// wide for the room starts at the left inset whatever the alignment.
float TextInput::TextLeft() const
{
	float left = Bounds().left + kInset;
	if (fAlign != B_ALIGN_LEFT) {
		float width = StringWidth(fText.c_str());
		float room = Bounds().Width() + 1 - 2 * kInset;
		if (width < room)
			left += fAlign == B_ALIGN_CENTER ? (room - width) / 2 : room - width;
	}
	return left - fScroll;
}

float TextInput::XForOffset(int32 offset) const
{
	return TextLeft() + StringWidth(fText.c_str(), offset);
}

// Tests each character boundary, including the end of the text, and keeps the nearest. With
// characters 8 wide starting at x 3, a click at x 8 is 5 from offset 0 and 3 from offset 1, so it
// returns 1. A tie keeps the earlier offset.
int32 TextInput::OffsetAt(BPoint point) const
{
	int32 best = 0;
	float bestDistance = 1e9f;
	for (int32 offset = 0;; offset = NextChar(fText, offset)) {
		float distance = std::fabs(XForOffset(offset) - point.x);
		if (distance < bestDistance) {
			bestDistance = distance;
			best = offset;
		}
		if (offset >= TextLength())
			break;
	}
	return best;
}

void TextInput::Draw(BRect)
{
	BRect bounds = Bounds();
	bool enabled = fOwner == nullptr || fOwner->IsEnabled();
	bool focused = IsFocus() && Window() != nullptr && Window()->IsActive();
	uint32 flags = (enabled ? 0 : uint32(BControlLook::B_DISABLED))
		| (focused ? uint32(BControlLook::B_FOCUSED) : 0);
	be_control_look->DrawTextFieldFrame(this, bounds, flags);

	PushState();
	font_height fh;
	GetFontHeight(&fh);
	float baseline =
		std::floor(bounds.top + (bounds.Height() + 1 - (fh.ascent + fh.descent)) / 2 + fh.ascent);
	if (fSelStart != fSelEnd && IsFocus()) {
		SetHighColor(focused ? make_color(180, 200, 240) : make_color(200, 200, 200));
		BRect selection(XForOffset(fSelStart), baseline - std::ceil(fh.ascent),
			XForOffset(fSelEnd) - 1, baseline + std::ceil(fh.descent) - 1);
		// Clipped to the inside of the frame, since a scrolled selection can extend past the
		// field.
		FillRect(selection & bounds.InsetByCopy(1, 1));
	}
	SetDrawingMode(B_OP_OVER);
	SetHighColor(be_control_look->TextColor(flags));
	// The pre-edit of an input method sits at the caret, underlined.
	std::string shown = fText;
	// Just this copy receives the pre-edit; fText and the offsets into it do not change until text
	// is committed.
	shown.insert(size_t(fSelEnd), fPreedit);
	DrawString(shown.c_str(), BPoint(TextLeft(), baseline));
	if (!fPreedit.empty()) {
		float from = XForOffset(fSelEnd);
		DrawUnderline(BPoint(from, baseline + 1), StringWidth(fPreedit.c_str()));
	}
	if (focused && fSelStart == fSelEnd) {
		float x = std::floor(XForOffset(fSelEnd) + StringWidth(fPreedit.c_str()));
		SetHighColor(0, 0, 0);
		StrokeLine(BPoint(x, baseline - std::ceil(fh.ascent)),
			BPoint(x, baseline + std::ceil(fh.descent) - 1));
	}
	PopState();
}

// Keeps the caret visible, with 8 pixels of context. With room 94 and text 200 wide, a caret at
// 150 scrolls to 150 - 94 + 8 = 64. A caret at 200 would give 114, capped at 200 - 94 + 2 = 108.
// Going back from scroll 64 to a caret at 60 gives 52. It does not redraw.
void TextInput::ScrollToCaret()
{
	float room = Bounds().Width() + 1 - 2 * kInset;
	float caret = StringWidth(fText.c_str(), fSelEnd);
	float width = StringWidth(fText.c_str());
	if (width <= room) {
		fScroll = 0;
		return;
	}
	if (caret - fScroll > room)
		fScroll = caret - room + 8;
	if (caret - fScroll < 0)
		fScroll = std::max(0.0f, caret - 8);
	fScroll = std::min(fScroll, width - room + 2);
}

void TextInput::Changed()
{
	// Scrolling comes first because TellInputMethod derives the caret's position from fScroll.
	ScrollToCaret();
	Invalidate();
	if (fOwner != nullptr)
		fOwner->_Modified();
	TellInputMethod();
}

void TextInput::MouseDown(BPoint where)
{
	if (fOwner != nullptr && !fOwner->IsEnabled())
		return;
	if (!IsFocus())
		MakeFocus(true);
	int32 clicks = 1;
	if (Window() != nullptr && Window()->CurrentMessage() != nullptr)
		clicks = Window()->CurrentMessage()->GetInt32("clicks", 1);
	int32 offset = OffsetAt(where);
	if (clicks == 2) {
		int32 start = offset, end = offset;
		// Grows both ways to the word's edges: in "foo bar", a double click at offset 5 selects 4
		// to 7. Looking at the lead byte before start keeps the offset on a character boundary.
		while (start > 0 && IsWordByte(fText[size_t(PrevChar(fText, start))]))
			start = PrevChar(fText, start);
		while (end < TextLength() && IsWordByte(fText[size_t(end)]))
			end = NextChar(fText, end);
		Select(start, end);
		return;
	}
	if (clicks >= 3) {
		SelectAll();
		return;
	}
	uint32 mods = Window() && Window()->CurrentMessage()
		? uint32(Window()->CurrentMessage()->GetInt32("modifiers", 0))
		: 0;
	// Shift keeps the anchor: with the anchor at 5, a click at 2 selects 2 to 5, and one at 8 then
	// selects 5 to 8. Dragging in MouseMoved works the same way.
	if (mods & B_SHIFT_KEY)
		Select(std::min(fAnchor, offset), std::max(fAnchor, offset));
	else {
		fAnchor = offset;
		Select(offset, offset);
	}
	fSelecting = true;
	// Keeps pointer events coming while the drag is outside the view.
	SetMouseEventMask(B_POINTER_EVENTS);
}

void TextInput::MouseMoved(BPoint where, uint32, const BMessage*)
{
	if (!fSelecting)
		return;
	int32 offset = OffsetAt(where);
	Select(std::min(fAnchor, offset), std::max(fAnchor, offset));
}

void TextInput::MouseUp(BPoint)
{
	fSelecting = false;
}

void TextInput::KeyDown(const char* bytes, int32 numBytes)
{
	if (numBytes <= 0)
		return;
	uint32 mods = Window() && Window()->CurrentMessage()
		? uint32(Window()->CurrentMessage()->GetInt32("modifiers", 0))
		: 0;
	bool shift = (mods & B_SHIFT_KEY) != 0;
	// The end of the selection that moves; the other one is the anchor.
	int32 moving = fAnchor == fSelStart ? fSelEnd : fSelStart;
	// With Shift, just the moving end changes: for a selection of 2 to 5 anchored at 2, Shift and
	// Left move 5 to 4; anchored at 5, they move 2 to 1. Without Shift, anchor and caret land
	// together on the new offset.
	auto moveTo = [&](int32 offset) {
		if (shift) {
			int32 other = fAnchor;
			Select(std::min(other, offset), std::max(other, offset));
		} else {
			fAnchor = offset;
			Select(offset, offset);
		}
		ScrollToCaret();
		Invalidate();
	};
	if (numBytes == 1) {
		switch (uint8(bytes[0])) {
		// _Confirm sends the message even if nothing changed since the last one.
		case B_ENTER:
			if (fOwner != nullptr)
				fOwner->_Confirm();
			return;
		case B_TAB:
		case B_ESCAPE:
			BView::KeyDown(bytes, numBytes);
			return;
		case B_BACKSPACE:
			if (!fEditable)
				return;
			// With no selection, the previous character is selected and then deleted. At offset 0
			// the selection stays empty, so Delete() returns without reporting a change.
			if (fSelStart == fSelEnd)
				fSelStart = PrevChar(fText, fSelStart);
			Delete();
			return;
		case B_DELETE:
			if (!fEditable)
				return;
			if (fSelStart == fSelEnd)
				fSelEnd = NextChar(fText, fSelEnd);
			Delete();
			return;
		case B_LEFT_ARROW:
			// Without Shift, a selection collapses to its left end instead of moving by a
			// character; the right arrow does the same toward the right end.
			moveTo(!shift && fSelStart != fSelEnd ? fSelStart
												  : PrevChar(fText, shift ? moving : fSelStart));
			return;
		case B_RIGHT_ARROW:
			moveTo(!shift && fSelStart != fSelEnd ? fSelEnd
												  : NextChar(fText, shift ? moving : fSelEnd));
			return;
		case B_HOME:
		case B_UP_ARROW:
			moveTo(0);
			return;
		case B_END:
		case B_DOWN_ARROW:
			moveTo(TextLength());
			return;
		default:
			if (uint8(bytes[0]) < 0x20) {
				BView::KeyDown(bytes, numBytes);
				return;
			}
			break;
		}
	}
	// Checked after the movement keys, so read-only text can still be navigated and selected.
	if (!fEditable)
		return;
	// Committed text replaces the pre-edit, which must not be drawn alongside it.
	fPreedit.clear();
	Insert(std::string(bytes, size_t(numBytes)).c_str());
}

void TextInput::MessageReceived(BMessage* message)
{
	switch (message->what) {
	case B_CUT:
		// Copying has to come before Delete(), which empties the selection. In read-only text a
		// cut acts as a copy.
		Copy();
		if (fEditable)
			Delete();
		return;
	case B_COPY:
		Copy();
		return;
	case B_PASTE:
		if (fEditable)
			Paste();
		return;
	case B_SELECT_ALL:
		SelectAll();
		return;
	case B_INPUT_METHOD_EVENT: {
		// "be:string" is the pre-edit; an empty one ends it. Committed
		// text arrives as key-downs.
		const char* text = message->GetString("be:string", "");
		fPreedit = text;
		Invalidate();
		return;
	}
	default:
		BView::MessageReceived(message);
	}
}

void TextInput::MakeFocus(bool focus)
{
	bool was = IsFocus();
	BView::MakeFocus(focus);
	// Without a real change the owner is not told, so a repeated call cannot trigger another
	// confirmation.
	if (was == focus)
		return;
	// The base call has already run, so IsFocus() lets TellInputMethod proceed. On losing the
	// focus, an uncommitted pre-edit is dropped.
	if (focus)
		TellInputMethod();
	else
		fPreedit.clear();
	Invalidate();
	if (fOwner != nullptr) {
		fOwner->Invalidate();
		fOwner->_EditorFocusChanged(focus);
	}
}

void TextInput::WindowActivated(bool)
{
	Invalidate();
}

void TextInput::FrameResized(float, float)
{
	ScrollToCaret();
	Invalidate();
}

// Passes a one-pixel-wide caret area in window coordinates, from which the input method can place
// its own windows. Does nothing without a window or the focus.
void TextInput::TellInputMethod()
{
	if (Window() == nullptr || !IsFocus())
		return;
	font_height fh;
	GetFontHeight(&fh);
	float x = XForOffset(fSelEnd);
	BRect caret(x, Bounds().top, x + 1, Bounds().bottom);
	DisplayHost::Current()->SetInputMethodArea(
		BWindow::Private::Peer(Window()), ConvertToWindow(caret));
}

void TextInput::SetText(const char* text)
{
	fText = text ? text : "";
	if (int32(fText.size()) > fMaxBytes)
		fText.resize(size_t(fMaxBytes));
	// The caret goes to the end. Changed() is not called, so the owner sends no modification
	// message for text set this way.
	fSelStart = fSelEnd = fAnchor = TextLength();
	fScroll = 0;
	ScrollToCaret();
	Invalidate();
}

void TextInput::Insert(const char* text)
{
	std::string piece = text ? text : "";
	// The selection goes first, so the bytes it frees count toward the room for the new text.
	fText.erase(size_t(fSelStart), size_t(fSelEnd - fSelStart));
	int32 room = fMaxBytes - TextLength();
	if (int32(piece.size()) > room) {
		// Cuts on a character boundary: with room for 4 bytes, the 5 bytes of "abc" plus C3 A9
		// would be split at A9, so cut drops to 3 and "abc" is inserted. With no room, nothing is.
		int32 cut = std::max(0, room);
		while (cut > 0 && IsContinuation(piece[size_t(cut)]))
			cut--;
		piece.resize(size_t(cut));
	}
	fText.insert(size_t(fSelStart), piece);
	fSelStart += int32(piece.size());
	fSelEnd = fAnchor = fSelStart;
	Changed();
}

void TextInput::Delete()
{
	if (fSelStart == fSelEnd)
		return;
	fText.erase(size_t(fSelStart), size_t(fSelEnd - fSelStart));
	fSelEnd = fAnchor = fSelStart;
	Changed();
}

// Clamps both ends, with finish never below start, then widens to whole characters: in 61 C3 A9,
// Select(2, 2) gives 1 to 3. The anchor is left alone, so callers that need it moved set it
// themselves.
void TextInput::Select(int32 start, int32 finish)
{
	start = std::clamp(start, 0, TextLength());
	finish = std::clamp(finish, start, TextLength());
	while (start > 0 && IsContinuation(fText[size_t(start)]))
		start--;
	while (finish < TextLength() && IsContinuation(fText[size_t(finish)]))
		finish++;
	if (start == fSelStart && finish == fSelEnd)
		return;
	fSelStart = start;
	fSelEnd = finish;
	Invalidate();
}

void TextInput::SelectAll()
{
	// Anchoring at the start makes a later Shift movement change the right end.
	fAnchor = 0;
	Select(0, TextLength());
}

void TextInput::GetSelection(int32* start, int32* finish) const
{
	if (start)
		*start = fSelStart;
	if (finish)
		*finish = fSelEnd;
}

void TextInput::SetAlignment(alignment align)
{
	fAlign = align;
	Invalidate();
}

void TextInput::Copy()
{
	// An empty selection leaves the clipboard's contents as they were.
	if (fSelStart == fSelEnd || be_clipboard == nullptr || !be_clipboard->Lock())
		return;
	be_clipboard->Clear();
	be_clipboard->Data()->AddData(
		"text/plain", B_MIME_TYPE, fText.data() + fSelStart, fSelEnd - fSelStart);
	be_clipboard->Commit();
	be_clipboard->Unlock();
}

void TextInput::Paste()
{
	if (be_clipboard == nullptr || !be_clipboard->Lock())
		return;
	const void* data = nullptr;
	ssize_t size = 0;
	std::string text;
	// The data still belongs to the clipboard, so it is copied before Unlock().
	if (be_clipboard->Data()->FindData("text/plain", B_MIME_TYPE, &data, &size) == B_OK)
		text.assign(static_cast<const char*>(data), size_t(size));
	be_clipboard->Unlock();
	// One line: a pasted line break ends the text.
	size_t newline = text.find_first_of("\r\n");
	if (newline != std::string::npos)
		text.resize(newline);
	// If nothing precedes the first line break, Insert() is skipped and the current selection
	// survives. "ab\ncd" pastes "ab".
	if (!text.empty())
		Insert(text.c_str());
}

bool TextInput::_IsNavigationTarget() const
{
	// Keyboard navigation passes over the editor while its control is disabled.
	return (fOwner == nullptr || fOwner->IsEnabled()) && BView::_IsNavigationTarget();
}
