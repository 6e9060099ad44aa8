#pragma once
// TextInput: the one-line editor inside a BTextControl. UTF-8 text with a
// caret and a selection (byte offsets, always on character boundaries);
// the usual editing keys, mouse selection, a double click selects a word,
// B_CUT/B_COPY/B_PASTE/B_SELECT_ALL through be_clipboard, and input-method
// text: committed text arrives as B_KEY_DOWN "bytes", the pre-edit as
// B_INPUT_METHOD_EVENT ("be:string"), shown underlined at the caret.
// Enter confirms the edit (BTextControl sends its message).

#include "View.h"

#include <string>

class BTextControl;

class TextInput : public BView {
public:
	TextInput(BRect frame, const char* name, BTextControl* owner);
	~TextInput() override;

	void AttachedToWindow() override;
	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void MouseUp(BPoint where) override;
	void MouseMoved(BPoint where, uint32 transit, const BMessage* drag) override;
	void KeyDown(const char* bytes, int32 numBytes) override;
	void MakeFocus(bool focus = true) override;
	void MessageReceived(BMessage* message) override;
	void WindowActivated(bool active) override;
	void FrameResized(float width, float height) override;

	void SetText(const char* text);
	const char* Text() const { return fText.c_str(); }
	int32 TextLength() const { return int32(fText.size()); }
	void Insert(const char* text);
	void Delete();
	void Select(int32 start, int32 finish);
	void SelectAll();
	void GetSelection(int32* start, int32* finish) const;
	void SetAlignment(alignment align);
	alignment Alignment() const { return fAlign; }
	void MakeEditable(bool editable) { fEditable = editable; }
	bool IsEditable() const { return fEditable; }
	void SetMaxBytes(int32 max) { fMaxBytes = max; }
	const char* PreeditText() const { return fPreedit.c_str(); }
	// The byte offset nearest to a point (view coordinates).
	int32 OffsetAt(BPoint point) const;

protected:
	bool _IsNavigationTarget() const override;

private:
	float XForOffset(int32 offset) const;
	float TextLeft() const;
	void ScrollToCaret();
	void Changed();
	void Copy();
	void Paste();
	void TellInputMethod();

	BTextControl* fOwner;
	std::string fText;
	std::string fPreedit;
	int32 fSelStart = 0;
	int32 fSelEnd = 0;
	int32 fAnchor = 0;
	float fScroll = 0;
	alignment fAlign = B_ALIGN_LEFT;
	bool fEditable = true;
	bool fSelecting = false;
	int32 fMaxBytes = 0x7fffffff;
};
