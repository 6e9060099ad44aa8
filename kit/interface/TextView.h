#pragma once
// BTextView: styled, wrapped, selectable and optionally editable text.
//
// The text is stored with its style runs (text/TextStorage) and laid out
// one paragraph at a time (text/TextLayout), never as one block: appending
// costs the layout of what was appended, a new width only marks paragraphs
// stale, and drawing lays out and paints just the paragraphs that meet the
// update rectangle. Far paragraphs may carry estimated heights for a while
// after a width change; they settle in the background (and whenever a query
// needs them) without moving what is on screen.
//
// Offsets are byte offsets into the UTF-8 text; the view keeps the caret and
// the selection on character boundaries. Points are view coordinates (the
// scrolled ones). Lines wrap at TextRect().Width(); Japanese text wraps
// between any two characters.
//
// Text without runs takes the style in effect where it lands: the style of
// the byte before it (at the end of the text, the last byte's style), or the
// view's initial font and colour for an empty text.
//
// The view asks for pulses itself (caret blinking, and subclasses that time
// things in Pulse()). Committed input-method text arrives as B_KEY_DOWN
// "bytes"; the pre-edit string arrives as B_INPUT_METHOD_EVENT ("be:string")
// and is shown underlined at the caret without being part of Text().
//
// Threading: the window's. Workers insert with the window locked.

#include "Font.h"
#include "View.h"

#include <memory>
#include <string>

class BClipboard;
class TextLayout;
class BMessageRunner;
class TextStorage;
struct TextStyle;

struct text_run {
	int32 offset; // relative to the text it styles
	BFont font;
	rgb_color color;
};

struct text_run_array {
	int32 count;
	text_run runs[1]; // count entries (AllocRunArray makes room)
};

class BTextView : public BView {
public:
	BTextView(BRect frame, const char* name, BRect textRect, uint32 resizingMode, uint32 flags);
	BTextView(BRect frame, const char* name, BRect textRect, const BFont* initialFont,
		const rgb_color* initialColor, uint32 resizingMode, uint32 flags);
	~BTextView() override;

	// Hooks.
	void AttachedToWindow() override;
	void DetachedFromWindow() override;
	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void MouseUp(BPoint where) override;
	void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
	void KeyDown(const char* bytes, int32 numBytes) override;
	void Pulse() override;
	void FrameResized(float width, float height) override;
	void MakeFocus(bool focus = true) override;
	void WindowActivated(bool active) override;
	void MessageReceived(BMessage* message) override;

	// Text.
	void SetText(const char* text, const text_run_array* runs = nullptr);
	void SetText(const char* text, int32 length, const text_run_array* runs = nullptr);
	// Without an offset: at the end of the text (an append). Positions
	// after the insertion point, the selection's included, move with it.
	void Insert(const char* text, const text_run_array* runs = nullptr);
	void Insert(const char* text, int32 length, const text_run_array* runs = nullptr);
	void Insert(int32 offset, const char* text, int32 length, const text_run_array* runs = nullptr);
	// The selection, or [start, finish).
	void Delete();
	void Delete(int32 start, int32 finish);
	const char* Text() const;
	int32 TextLength() const;
	void GetText(int32 offset, int32 length, char* buffer) const;
	char ByteAt(int32 offset) const;

	// Lines (exact; see the note at the top about estimates).
	int32 CountLines() const;
	int32 CurrentLine() const;
	void GoToLine(int32 line);
	int32 LineAt(int32 offset) const;
	int32 LineAt(BPoint point) const;
	// The top-left of the caret position of offset; *height: its line's.
	BPoint PointAt(int32 offset, float* height = nullptr) const;
	// The nearest caret position to a point.
	int32 OffsetAt(BPoint point) const;
	// The first offset of a line.
	int32 OffsetAt(int32 line) const;
	float LineWidth(int32 line = 0) const;
	float LineHeight(int32 line = 0) const;
	// The height of lines [startLine, endLine].
	float TextHeight(int32 startLine, int32 endLine) const;
	// The whole text's height with the paragraphs not laid out yet at
	// their estimates; lays nothing out.
	float EstimatedTextHeight() const;

	// Selection.
	virtual void Select(int32 start, int32 finish);
	void SelectAll();
	void GetSelection(int32* start, int32* finish) const;
	void ScrollToOffset(int32 offset);
	void ScrollToSelection();

	// Clipboard. Cut and Paste do nothing on a view that is not editable.
	virtual void Cut(BClipboard* clipboard);
	virtual void Copy(BClipboard* clipboard);
	virtual void Paste(BClipboard* clipboard);
	void Clear();
	virtual bool AcceptsPaste(BClipboard* clipboard);

	// Styles.
	// The selection (or, when it is empty, what is typed next).
	void SetFontAndColor(
		const BFont* font, uint32 mode = B_FONT_ALL, const rgb_color* color = nullptr);
	void SetFontAndColor(int32 start, int32 finish, const BFont* font, uint32 mode = B_FONT_ALL,
		const rgb_color* color = nullptr);
	void GetFontAndColor(int32 offset, BFont* font, rgb_color* color = nullptr) const;
	void SetRunArray(int32 start, int32 finish, const text_run_array* runs);
	// The runs of [start, finish), offsets relative to start; free with
	// FreeRunArray.
	text_run_array* RunArray(int32 start, int32 finish, int32* length = nullptr) const;
	static text_run_array* AllocRunArray(int32 entryCount, int32* outSize = nullptr);
	static text_run_array* CopyRunArray(const text_run_array* orig, int32 countDelta = 0);
	static void FreeRunArray(text_run_array* array);

	// Settings.
	void SetTextRect(BRect rect);
	BRect TextRect() const { return fTextRect; }
	void SetStylable(bool stylable) { fStylable = stylable; }
	bool IsStylable() const { return fStylable; }
	void MakeSelectable(bool selectable = true);
	bool IsSelectable() const { return fSelectable; }
	void MakeEditable(bool editable = true);
	bool IsEditable() const { return fEditable; }
	void SetWordWrap(bool wrap);
	bool DoesWordWrap() const { return fWordWrap; }
	void SetAlignment(alignment align);
	alignment Alignment() const { return fAlignment; }
	void SetMaxBytes(int32 max) { fMaxBytes = max; }
	int32 MaxBytes() const { return fMaxBytes; }
	void SetAutoindent(bool state) { fAutoindent = state; }
	bool DoesAutoindent() const { return fAutoindent; }

	// The pre-edit string shown at the caret ("" when none).
	const char* InputMethodText() const { return fPreedit.c_str(); }

protected:
	// Every insertion and deletion goes through these.
	virtual void InsertText(
		const char* text, int32 length, int32 offset, const text_run_array* runs);
	virtual void DeleteText(int32 fromOffset, int32 toOffset);

private:
	// Posted to itself while paragraphs near the view still carry
	// estimated heights; the idle one once the text has stopped changing.
	enum : uint32 { kLayoutMore = 0x5F54564C, kLayoutIdle = 0x5F54564D }; // '_TVL', '_TVM'

	void Init(BRect textRect, const BFont* font, const rgb_color* color);

	// Drawing (TextViewDrawing.cpp).
	void DrawLine(int32 paragraph, int32 line, float lineTop, BRect updateRect);

	// Geometry (TextViewGeometry.cpp).
	float DocumentTop() const { return fTextRect.top; }
	float WrapWidth() const;
	void ApplyChange(int32 first, int32 removed, int32 inserted);
	void InvalidateRange(int32 from, int32 to);
	void UpdateScrollBars();
	// Lays out what the bounds show, then (in the background) the rest.
	// What moved is redrawn, unless it lies within drawing (the update
	// being painted right after).
	void SettleLayout(const BRect* drawing = nullptr) const;
	// Paragraphs far from the view forget their glyphs.
	void KeepGlyphsNearView() const;
	void ScheduleBackgroundLayout() const;
	void LayOutInBackground();
	// Lays out up to count estimated paragraphs within a few screens of
	// the view; answers whether any remain there.
	bool LayOutNearView(int32 count);
	void WaitForIdle(bigtime_t delay);
	void IdleArrived();
	// Keeps the paragraph at the top of the bounds in place while
	// estimated paragraphs above it are laid out by fn.
	template<typename Fn> void KeepingAnchor(Fn fn) const;
	void ScrollToCaretRect(BRect caret);
	BRect CaretRect(int32 offset) const;

	// Editing and input (TextViewInput.cpp).
	void ReplaceSelection(const char* text, int32 length);
	void MoveCaret(int32 offset, bool extend);
	int32 LineStartOf(int32 offset) const;
	int32 LineEndOf(int32 offset) const;
	int32 VerticalMove(int32 offset, int32 lines) const;
	void WordAt(int32 offset, int32* start, int32* finish) const;
	void HandleEditingKey(const char* bytes, int32 numBytes, uint32 modifiers);
	void HandleReadingKey(const char* bytes, int32 numBytes);
	void HandleInputMethod(BMessage* message);
	void SetPreedit(const std::string& text);
	void TellInputMethodArea();
	void SetCaretVisible(bool visible);
	bool CaretShouldShow() const;
	void SelectionChanged(int32 oldStart, int32 oldEnd);
	void TrackTo(BPoint where);

	std::unique_ptr<TextStorage> fStorage;
	std::unique_ptr<TextLayout> fLayout;
	BRect fTextRect;
	int32 fSelStart = 0;
	int32 fSelEnd = 0;
	int32 fAnchor = 0; // the fixed end while extending
	float fGoalX = -1; // kept across up/down moves
	bool fStylable = true;
	bool fSelectable = true;
	bool fEditable = true;
	bool fWordWrap = true;
	bool fAutoindent = false;
	alignment fAlignment = B_ALIGN_LEFT;
	int32 fMaxBytes = 0x7fffffff;
	std::unique_ptr<TextStyle> fTypingStyle; // SetFontAndColor on an empty selection
	// Mouse tracking.
	bool fTracking = false;
	int32 fTrackGranularity = 1; // clicks: characters, words, lines
	int32 fTrackStart = 0;
	int32 fTrackEnd = 0;
	// Caret blinking.
	bool fCaretOn = false;
	bool fActive = false;
	std::string fPreedit;
	mutable bool fBackgroundQueued = false;
	// Paragraphs far from the view are laid out only once the text has not
	// changed for a while: a long text being appended is not laid out
	// twice over, and what is never looked at costs nothing meanwhile.
	std::unique_ptr<BMessageRunner> fIdleRunner;
	bigtime_t fLastChange = 0;
	bool fSettlingFar = false;
};
