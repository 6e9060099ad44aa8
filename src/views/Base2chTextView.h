#pragma once
// Base2chTextView: the text view both the thread view and the pop-up view
// build on. It is the markup parser's and the response layout's text sink:
// pieces they append land in the view with the kit font and colour of
// their MStyle, and the clickable ranges they record go to the view's
// action list (used by the pointer actions).
//
// Appending is batched: between BeginBatch and EndBatch the pieces are
// collected with their style runs and land in the view in one Insert, so a
// response costs one layout of its own paragraphs. TextLength() counts the
// pending bytes too, so range offsets stay right inside a batch.
//
// Pointer actions: pointing at a range names its target in the status bar
// (PostStatus); releasing the button over it opens it (Invoke: a web
// address goes to the desktop's browser, an anchor asks the thread view for
// the pop-up of its response); resting the pointer for five pulses while
// the window is active does the same for an anchor, or pops up a selected
// response number (SelectionInvoke). Range names have their character
// references decoded when they are recorded, so "&amp;" in an address
// becomes the "&" the reader sees.
//
// Threading: the window's. The loader thread appends with the window locked.

#include "MActionList.h"
#include "TextSink.h"
#include <TextView.h>

#include <string>
#include <vector>

class MStyle;

class Base2chTextView
	: public BTextView
	, public TextSink {
public:
	// The view always draws, gets frame events and is redrawn whole on
	// resize (added to flags); styles are on.
	Base2chTextView(
		BRect frame, const char* name, BRect textRect, uint32 resizingMode, uint32 flags);
	~Base2chTextView() override;

	void AttachedToWindow() override;
	void FrameResized(float width, float height) override;
	// The plain view scroll, without the text view's own adjustments.
	void ScrollTo(BPoint where) override;
	using BView::ScrollTo;
	void MessageReceived(BMessage* message) override;
	void MouseDown(BPoint where) override;
	void MouseUp(BPoint where) override;
	void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
	void Pulse() override;

	// Acts on the range found by the last lookup.
	void Invoke();
	// Asks the thread view of the main window (the view "2ch:TextView" of
	// the application's first window) for the pop-up of response threadNo,
	// by message.
	void InvokeThread(int32 threadNo);
	// Pops up the selected response number: one to four ASCII digits.
	void SelectionInvoke();
	// A range name that goes to the web browser ("http://", "https://").
	static bool IsWebAddress(const char* name);
	// Starts the user's application for a MIME type with one argument.
	static status_t Launcher(const char* type, const char* param);

	// The text offset under a point for range lookups, or -1 when the point
	// is past the end of its line or outside the text.
	int32 OffsetUnder(BPoint where) const;
	// The range under a point, or null.
	action_info* ActionUnder(BPoint where);

	// A status text for the user; nothing here (the thread view sends it
	// to its window).
	virtual void PostStatus(const char* text);

	// TextSink.
	void Append(const char* bytes, int32 length, const MStyle* style) override;
	int32 TextLength() const override;
	void AddAction(int32 offset, int32 length, const char* name, int32 size) override;

	// Collects appended pieces until EndBatch, which inserts them at once.
	void BeginBatch();
	void EndBatch();

	// Appends a body through the markup parser.
	void HtmlParser(const char* text);
	// Records a range at the current text length (see the logic's SetInvoke).
	void SetInvoke(const char* name, int32 length);
	void SetInvoke(const char* name, int32 size, int32 length);
	// The byte length of the run of digits (ASCII, else full-width) at
	// offset in the view's text.
	int32 is_number(int32 offset) const;

	MActionList& Actions() { return fAction; }
	// Text offset at which each rendered response starts.
	const std::vector<int32>& ResponseStarts() const { return fThread; }

	// The kit font and colour a style is drawn in (colours always opaque),
	// in the thread text font of the settings.
	static void StyleFor(const MStyle* style, BFont* font, rgb_color* color);

protected:
	MActionList fAction;
	BPoint fMousePoint;
	BPoint fStatic_where;
	std::vector<int32> fThread;
	int32 fCountTimer = 5;
	int32 fCursorOffset = -1;

private:
	void AddRun(int32 offset, const MStyle* style);

	// The frame size the text rectangle was last made for.
	BPoint fSizedFor;
	bool fBatching = false;
	std::string fPending;
	// Styles of the pending bytes: (offset into fPending, style).
	std::vector<std::pair<int32, const MStyle*>> fPendingRuns;
};
