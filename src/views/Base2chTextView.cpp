#include "Base2chTextView.h"

#include "DisplayFonts.h"
#include "HtmlParser.h"
#include "MStyle.h"

#include <cstring>

Base2chTextView::Base2chTextView(
	BRect frame, const char* name, BRect textRect, uint32 resizingMode, uint32 flags)
	: BTextView(frame, name, textRect, resizingMode,
		flags | B_WILL_DRAW | B_FRAME_EVENTS | B_FULL_UPDATE_ON_RESIZE)
{
	SetStylable(true);
	fSizedFor = BPoint(frame.Width(), frame.Height());
}

Base2chTextView::~Base2chTextView() = default;

void Base2chTextView::AttachedToWindow()
{
	BTextView::AttachedToWindow();
	MakeEditable(false);
	MakeSelectable(true);
	// Views are resized without frame events until they are in a window
	// (the splitters size the panes before that): catch up on the text
	// rectangle, or lines would wrap at the old width.
	BRect bounds = Bounds();
	if (bounds.Width() != fSizedFor.x || bounds.Height() != fSizedFor.y)
		FrameResized(bounds.Width(), bounds.Height());
}

void Base2chTextView::FrameResized(float width, float height)
{
	fSizedFor = BPoint(width, height);
	SetTextRect(BRect(3, 3, width - 6, height - 6));
	BTextView::FrameResized(width, height);
}

void Base2chTextView::ScrollTo(BPoint where)
{
	BView::ScrollTo(where);
}

void Base2chTextView::MessageReceived(BMessage* message)
{
	BTextView::MessageReceived(message);
}

void Base2chTextView::PostStatus(const char*)
{}

// #pragma mark - the sink

void Base2chTextView::StyleFor(const MStyle* style, BFont* font, rgb_color* color)
{
	*font = ThreadTextFont(style->font == MStyle::FontRole::kBold);
	if (style->size > 0)
		font->SetSize(style->size);
	// The styles carry alpha 0; text is always drawn opaque.
	*color = make_color(style->color.red, style->color.green, style->color.blue, 255);
}

void Base2chTextView::Append(const char* bytes, int32 length, const MStyle* style)
{
	if (bytes == nullptr || length <= 0)
		return;
	if (fBatching) {
		if (style != nullptr)
			AddRun(int32(fPending.size()), style);
		fPending.append(bytes, size_t(length));
		return;
	}
	if (style == nullptr) {
		Insert(BTextView::TextLength(), bytes, length, nullptr);
		return;
	}
	text_run_array runs;
	runs.count = 1;
	runs.runs[0].offset = 0;
	StyleFor(style, &runs.runs[0].font, &runs.runs[0].color);
	Insert(BTextView::TextLength(), bytes, length, &runs);
}

int32 Base2chTextView::TextLength() const
{
	return BTextView::TextLength() + int32(fPending.size());
}

void Base2chTextView::AddAction(int32 offset, int32 length, const char* name, int32 size)
{
	// Names arrive with their character references already decoded.
	fAction.AddAction(new action_info(offset, length, name, size));
}

void Base2chTextView::AddRun(int32 offset, const MStyle* style)
{
	// Two styles at one offset: the later one wins.
	if (!fPendingRuns.empty() && fPendingRuns.back().first == offset) {
		fPendingRuns.back().second = style;
		return;
	}
	if (!fPendingRuns.empty() && fPendingRuns.back().second == style)
		return;
	fPendingRuns.emplace_back(offset, style);
}

void Base2chTextView::BeginBatch()
{
	fBatching = true;
}

void Base2chTextView::EndBatch()
{
	fBatching = false;
	if (fPending.empty()) {
		fPendingRuns.clear();
		return;
	}
	// Bytes before the first run continue the style at the end of the text.
	text_run_array* runs = nullptr;
	if (!fPendingRuns.empty()) {
		runs = AllocRunArray(int32(fPendingRuns.size()));
		if (runs != nullptr) {
			for (size_t k = 0; k < fPendingRuns.size(); k++) {
				text_run& run = runs->runs[k];
				run.offset = fPendingRuns[k].first;
				StyleFor(fPendingRuns[k].second, &run.font, &run.color);
			}
		}
	}
	Insert(BTextView::TextLength(), fPending.data(), int32(fPending.size()), runs);
	FreeRunArray(runs);
	fPending.clear();
	fPendingRuns.clear();
}

// #pragma mark - parsing

void Base2chTextView::HtmlParser(const char* text)
{
	if (text != nullptr)
		::HtmlParser(*this, text);
}

void Base2chTextView::SetInvoke(const char* name, int32 length)
{
	::SetInvoke(*this, name, length);
}

void Base2chTextView::SetInvoke(const char* name, int32 size, int32 length)
{
	::SetInvoke(*this, name, size, length);
}

int32 Base2chTextView::is_number(int32 offset) const
{
	int32 length = BTextView::TextLength();
	if (offset < 0 || offset >= length)
		return 0;
	return ::is_number(Text() + offset, length - offset);
}
