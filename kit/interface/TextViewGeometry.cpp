// BTextView: positions, lines, scrolling and what to redraw.

#include "TextView.h"

#include <MessageRunner.h>
#include "ScrollBar.h"
#include "Window.h"
#include "text/TextLayout.h"
#include "text/TextStorage.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

// A background step lays out paragraphs a few at a time until this much
// time has gone, then lets the window's other messages through: a long
// response or a slow machine must not make one step keep input waiting.
constexpr int32 kBackgroundChunk = 8;
constexpr auto kBackgroundSlice = std::chrono::microseconds(2000);
// Estimated paragraphs this many screens above and below the view are laid
// out at once in the background, so that scrolling meets laid-out text.
constexpr float kNearScreens = 2;
// The rest waits until the text has not changed for this long.
constexpr bigtime_t kIdleDelay = 300000;

} // namespace

float BTextView::WrapWidth() const
{
	// A text rect with no room yet (one set later) does not wrap at all,
	// rather than wrapping after every character.
	return fWordWrap && fTextRect.Width() >= 1 ? fTextRect.Width() : 0.0f;
}

template<typename Fn> void BTextView::KeepingAnchor(Fn fn) const
{
	BRect bounds = Bounds();
	float top = bounds.top - DocumentTop();
	if (top <= 0 || fLayout->IsComplete()) {
		fn();
		return;
	}
	int32 anchor = fLayout->ParagraphAtY(top);
	float within = top - fLayout->ParagraphTop(anchor);
	fn();
	float now = fLayout->ParagraphTop(anchor) + within;
	if (now != top) {
		// Settled heights above the view moved its text: follow it, so that
		// the same text stays in view. The plain view scroll, on purpose.
		const_cast<BTextView*>(this)->BView::ScrollTo(BPoint(bounds.left, now + DocumentTop()));
		const_cast<BTextView*>(this)->UpdateScrollBars();
	}
}

void BTextView::ApplyChange(int32 first, int32 removed, int32 inserted)
{
	float top = fLayout->ParagraphTop(first);
	float oldEnd = fLayout->ParagraphTop(first + removed);
	fLastChange = BMessageRunner::Now();
	fSettlingFar = false;
	// Text that lands more than a screen below what is shown (a long
	// thread being appended) is only estimated; it is laid out when it
	// comes near the view, when a query needs it, or in the background.
	// So is text a worker inserts (with the window locked): the window's
	// thread lays out what it draws, with its own Pango caches warm, and
	// the worker never builds a font map of its own.
	BRect shown = Bounds();
	bool farBelow = DocumentTop() + top > shown.bottom + shown.Height() + 1;
	bool worker = Window() != nullptr && Window()->Thread() >= 0
		&& find_thread(nullptr) != Window()->Thread();
	fLayout->Apply(first, removed, inserted, !farBelow && !worker);
	if (!fPreedit.empty())
		fLayout->SetPreedit(fSelEnd, fPreedit, fStorage->StyleInEffect(fSelEnd));
	float newEnd = fLayout->ParagraphTop(first + inserted);

	// The changed paragraphs, and everything below when they moved it.
	BRect bounds = Bounds();
	float from = DocumentTop() + top;
	float to = oldEnd == newEnd ? DocumentTop() + newEnd - 1 : bounds.bottom;
	if (from <= bounds.bottom && to >= bounds.top)
		Invalidate(BRect(
			bounds.left, std::max(from, bounds.top), bounds.right, std::min(to, bounds.bottom)));
	UpdateScrollBars();
	if (!fLayout->IsComplete())
		ScheduleBackgroundLayout();
}

void BTextView::InvalidateRange(int32 from, int32 to)
{
	if (Window() == nullptr || fLayout->CountParagraphs() == 0)
		return;
	// Whole paragraphs, at the heights known now: nothing is laid out only
	// to be redrawn (a worker that calls this would lay out on its own
	// thread), and a paragraph laid out when drawn invalidates what moved.
	int32 length = fStorage->Length();
	int32 first = fStorage->ParagraphAt(std::clamp(std::min(from, to), int32(0), length));
	int32 last = fStorage->ParagraphAt(std::clamp(std::max(from, to), int32(0), length));
	last = std::min(last, fLayout->CountParagraphs() - 1);
	float top = DocumentTop() + fLayout->ParagraphTop(first);
	float bottom =
		DocumentTop() + fLayout->ParagraphTop(last) + fLayout->ParagraphHeight(last) - 1;
	BRect bounds = Bounds();
	BRect area(bounds.left, top, bounds.right, bottom);
	Invalidate(area & bounds);
}

void BTextView::UpdateScrollBars()
{
	BRect bounds = Bounds();
	if (BScrollBar* bar = ScrollBar(B_VERTICAL)) {
		// The text rect's top inset is kept below the text as well.
		float content = fTextRect.top + fLayout->Height() + std::max(fTextRect.top, 0.0f);
		float visible = bounds.Height() + 1;
		bar->SetRange(0, std::max(0.0f, content - visible));
		bar->SetProportion(content > 0 ? std::min(1.0f, visible / content) : 1.0f);
		float step = fStorage->NullStyle().font.Size() * 1.3f;
		bar->SetSteps(step, std::max(visible - step, step));
	}
	if (BScrollBar* bar = ScrollBar(B_HORIZONTAL)) {
		float width = fWordWrap ? fTextRect.Width() : fLayout->MaxLineWidth();
		float content = fTextRect.left + width + std::max(fTextRect.left, 0.0f);
		float visible = bounds.Width() + 1;
		bar->SetRange(0, std::max(0.0f, content - visible));
		bar->SetProportion(content > 0 ? std::min(1.0f, visible / content) : 1.0f);
		bar->SetSteps(10, std::max(visible - 10, 10.0f));
	}
}

void BTextView::SettleLayout(const BRect* drawing) const
{
	if (fLayout->CountParagraphs() == 0)
		return;
	BRect bounds = Bounds();
	float top = bounds.top - DocumentTop();
	float bottom = bounds.bottom - DocumentTop();
	int32 count = fLayout->CountParagraphs();
	float movedFrom = -1;
	for (int32 p = fLayout->ParagraphAtY(top); p < count; p++) {
		float paragraphTop = fLayout->ParagraphTop(p);
		if (paragraphTop > bottom)
			break;
		if (fLayout->IsLaidOut(p))
			continue;
		float estimate = fLayout->ParagraphHeight(p);
		fLayout->Ensure(p, p, true);
		if (fLayout->ParagraphHeight(p) != estimate && movedFrom < 0)
			movedFrom = paragraphTop;
	}
	if (movedFrom >= 0) {
		// What was drawn below an estimate has moved.
		BTextView* self = const_cast<BTextView*>(this);
		BRect moved(bounds.left, std::max(DocumentTop() + movedFrom, bounds.top), bounds.right,
			bounds.bottom);
		if (drawing == nullptr || !drawing->Contains(moved))
			self->Invalidate(moved);
		self->UpdateScrollBars();
	}
	if (!fLayout->IsComplete())
		ScheduleBackgroundLayout();
}

void BTextView::ScheduleBackgroundLayout() const
{
	if (fBackgroundQueued || Window() == nullptr)
		return;
	fBackgroundQueued = true;
	Window()->PostMessage(kLayoutMore, const_cast<BTextView*>(this));
}

bool BTextView::LayOutNearView(int32 count)
{
	BRect bounds = Bounds();
	float reach = kNearScreens * (bounds.Height() + 1);
	float top = bounds.top - DocumentTop() - reach;
	float bottom = bounds.bottom - DocumentTop() + reach;
	int32 paragraphs = fLayout->CountParagraphs();
	for (int32 p = fLayout->ParagraphAtY(top); p < paragraphs; p++) {
		if (fLayout->ParagraphTop(p) > bottom)
			break;
		if (fLayout->IsLaidOut(p))
			continue;
		if (count-- == 0)
			return true;
		fLayout->Ensure(p, p, true);
	}
	return false;
}

void BTextView::KeepGlyphsNearView() const
{
	if (fLayout->CountParagraphs() == 0)
		return;
	BRect bounds = Bounds();
	float reach = kNearScreens * (bounds.Height() + 1);
	int32 first = fLayout->ParagraphAtY(bounds.top - DocumentTop() - reach);
	int32 last = fLayout->ParagraphAtY(bounds.bottom - DocumentTop() + reach);
	fLayout->KeepGlyphsIn(first, last);
}

void BTextView::LayOutInBackground()
{
	fBackgroundQueued = false;
	bool more = false;
	// Real time, not the message clock: the slice bounds work done now.
	const auto until = std::chrono::steady_clock::now() + kBackgroundSlice;
	KeepingAnchor([&] {
		do {
			more = LayOutNearView(kBackgroundChunk);
			// Far text only needs its heights: its lines are made again if
			// it is ever shown.
			if (!more && fSettlingFar)
				more = fLayout->EnsureSome(kBackgroundChunk, false);
		} while (more && std::chrono::steady_clock::now() < until);
	});
	UpdateScrollBars();
	if (more)
		ScheduleBackgroundLayout();
	else if (!fLayout->IsComplete())
		WaitForIdle(kIdleDelay);
}

void BTextView::WaitForIdle(bigtime_t delay)
{
	if (fIdleRunner != nullptr || Window() == nullptr)
		return;
	BMessage idle(kLayoutIdle);
	fIdleRunner = std::make_unique<BMessageRunner>(BMessenger(this), idle, delay, 1);
}

void BTextView::IdleArrived()
{
	fIdleRunner.reset();
	if (fLayout->IsComplete())
		return;
	bigtime_t quiet = BMessageRunner::Now() - fLastChange;
	if (quiet < kIdleDelay) {
		// The text changed since the wait began: wait out the rest.
		WaitForIdle(kIdleDelay - quiet);
		return;
	}
	fSettlingFar = true;
	ScheduleBackgroundLayout();
}

void BTextView::FrameResized(float width, float height)
{
	BView::FrameResized(width, height);
	UpdateScrollBars();
	SettleLayout();
}

// #pragma mark - queries

int32 BTextView::CountLines() const
{
	int32 count = 0;
	KeepingAnchor([&] { count = fLayout->CountLines(); });
	return count;
}

int32 BTextView::CurrentLine() const
{
	return LineAt(fSelStart);
}

void BTextView::GoToLine(int32 line)
{
	int32 offset = OffsetAt(line);
	Select(offset, offset);
	ScrollToSelection();
}

int32 BTextView::LineAt(int32 offset) const
{
	int32 line = 0;
	KeepingAnchor([&] { line = fLayout->LineAt(offset); });
	return line;
}

int32 BTextView::LineAt(BPoint point) const
{
	return LineAt(OffsetAt(point));
}

BPoint BTextView::PointAt(int32 offset, float* height) const
{
	float x = 0, y = 0, lineHeight = 0;
	KeepingAnchor([&] { fLayout->PointAt(offset, &x, &y, &lineHeight); });
	if (height != nullptr)
		*height = lineHeight;
	return BPoint(fTextRect.left + x, fTextRect.top + y);
}

int32 BTextView::OffsetAt(BPoint point) const
{
	int32 offset = 0;
	KeepingAnchor(
		[&] { offset = fLayout->OffsetAt(point.x - fTextRect.left, point.y - fTextRect.top); });
	return offset;
}

int32 BTextView::OffsetAt(int32 line) const
{
	int32 offset = 0;
	KeepingAnchor([&] {
		TextLayout::LineRef ref = fLayout->LineByNumber(line);
		offset = fStorage->ParagraphStart(ref.paragraph)
			+ fLayout->Paragraph(ref.paragraph).LineStart(ref.line);
		// Past the last line: the end of the text.
		if (fLayout->LineAt(offset) < line)
			offset = fStorage->Length();
	});
	return offset;
}

float BTextView::LineWidth(int32 line) const
{
	float width = 0;
	KeepingAnchor([&] { width = fLayout->Line(fLayout->LineByNumber(line)).width; });
	return width;
}

float BTextView::LineHeight(int32 line) const
{
	float height = 0;
	KeepingAnchor([&] { height = fLayout->Line(fLayout->LineByNumber(line)).height; });
	return height;
}

float BTextView::TextHeight(int32 startLine, int32 endLine) const
{
	float height = 0;
	KeepingAnchor([&] {
		int32 last = fLayout->CountLines() - 1;
		int32 from = std::clamp(startLine, int32(0), last);
		int32 to = std::clamp(endLine, int32(0), last);
		if (to < from)
			return;
		TextLayout::LineRef first = fLayout->LineByNumber(from);
		TextLayout::LineRef end = fLayout->LineByNumber(to);
		height = fLayout->LineTop(end) + fLayout->Line(end).height - fLayout->LineTop(first);
	});
	return height;
}

float BTextView::EstimatedTextHeight() const
{
	return fLayout->Height();
}

BRect BTextView::CaretRect(int32 offset) const
{
	float height = 0;
	BPoint point = PointAt(offset, &height);
	return BRect(point.x, point.y, point.x + 1, point.y + height - 1);
}

void BTextView::ScrollToCaretRect(BRect caret)
{
	BRect bounds = Bounds();
	BPoint to = bounds.LeftTop();
	if (caret.top < bounds.top)
		to.y = std::max(0.0f, caret.top - fTextRect.top);
	else if (caret.bottom > bounds.bottom)
		to.y = caret.bottom + std::max(fTextRect.top, 0.0f) - bounds.Height();
	if (!fWordWrap) {
		if (caret.left < bounds.left)
			to.x = std::max(0.0f, caret.left - bounds.Width() / 2);
		else if (caret.right > bounds.right)
			to.x = caret.right - bounds.Width() / 2;
	}
	if (to != bounds.LeftTop())
		ScrollTo(to);
}

void BTextView::ScrollToOffset(int32 offset)
{
	ScrollToCaretRect(CaretRect(offset));
}

void BTextView::ScrollToSelection()
{
	BRect bounds = Bounds();
	BRect start = CaretRect(fSelStart);
	BRect end = CaretRect(fSelEnd);
	// A selection taller than the view shows its start.
	if (end.bottom - start.top > bounds.Height())
		ScrollToCaretRect(start);
	else {
		ScrollToCaretRect(end);
		ScrollToCaretRect(start);
	}
}
