// Base2chTextView: the pointer actions over clickable ranges.

#include "Base2chTextView.h"

#include "messages.h"

#include <Application.h>
#include <Message.h>
#include <Messenger.h>
#include <Roster.h>
#include <Window.h>

#include <cmath>
#include <cstring>

namespace {

constexpr char kThreadViewName[] = "2ch:TextView";
constexpr int32 kHoverPulses = 5;
constexpr float kClickSlop = 2;

bool StartsWith(const char* text, const char* prefix)
{
	return text != nullptr && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The decimal number at the start of text (ASCII digits only; 0 for none).
int32 LeadingNumber(const char* text, int32 length = -1)
{
	int64 value = 0;
	for (int32 k = 0; (length < 0 || k < length) && text[k] >= '0' && text[k] <= '9'; k++) {
		value = value * 10 + (text[k] - '0');
		if (value > INT32_MAX)
			return INT32_MAX;
	}
	return int32(value);
}

} // namespace

bool Base2chTextView::IsWebAddress(const char* name)
{
	return StartsWith(name, "http://") || StartsWith(name, "https://");
}

int32 Base2chTextView::OffsetUnder(BPoint where) const
{
	int32 offset = OffsetAt(where);
	float height = 0;
	BPoint caret = PointAt(offset, &height);
	// Below the last line, or right of the end of a line (where the
	// nearest caret position is the line's end): over no character.
	if (where.y < caret.y || where.y >= caret.y + height)
		return -1;
	if (where.x >= caret.x && (offset >= BTextView::TextLength() || ByteAt(offset) == '\n'))
		return -1;
	return offset;
}

action_info* Base2chTextView::ActionUnder(BPoint where)
{
	int32 offset = OffsetUnder(where);
	return offset >= 0 ? fAction.ItemTo(offset) : nullptr;
}

void Base2chTextView::MouseDown(BPoint where)
{
	BTextView::MouseDown(where);
	action_info* action = ActionUnder(where);
	fCursorOffset = action != nullptr ? action->offset : -1;
	fMousePoint = where;
}

void Base2chTextView::MouseUp(BPoint where)
{
	if (action_info* action = ActionUnder(where)) {
		fCursorOffset = action->offset;
		fCountTimer = kHoverPulses;
		Invoke();
	} else {
		fCursorOffset = -1;
	}
	// A click rather than a drag may have left a response number selected.
	if (std::fabs(where.x - fMousePoint.x) <= kClickSlop
		&& std::fabs(where.y - fMousePoint.y) <= kClickSlop)
		SelectionInvoke();
	BTextView::MouseUp(where);
}

void Base2chTextView::MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage)
{
	BTextView::MouseMoved(where, transit, dragMessage);
	int32 previous = fCursorOffset;
	action_info* action = nullptr;
	if (transit == B_INSIDE_VIEW || transit == B_ENTERED_VIEW) {
		action = ActionUnder(where);
		fCursorOffset = action != nullptr ? action->offset : -1;
		if (where != fStatic_where) {
			fCountTimer = kHoverPulses;
			fStatic_where = where;
		}
	} else {
		// Gone from the view: a range left behind must neither stay named
		// in the status bar nor pop up from the rest countdown.
		fCursorOffset = -1;
	}
	if (fCursorOffset != previous)
		PostStatus(action != nullptr ? action->name : "");
}

void Base2chTextView::Pulse()
{
	if (Window() == nullptr || !Window()->IsActive())
		return;
	BTextView::Pulse();
	if (fCountTimer-- != 1)
		return;
	action_info* action = fCursorOffset >= 0 ? fAction.ItemTo(fCursorOffset) : nullptr;
	if (action != nullptr && StartsWith(action->name, "../"))
		Invoke();
	else
		SelectionInvoke();
	fCountTimer = kHoverPulses;
}

void Base2chTextView::Invoke()
{
	action_info* action = fAction.Current();
	if (action == nullptr)
		return;
	if (IsWebAddress(action->name)) {
		Launcher(B_URL_HTTP, action->name);
	} else if (StartsWith(action->name, "../")) {
		const char* last = std::strrchr(action->name, '/');
		InvokeThread(LeadingNumber(last + 1));
	}
	// Any other name (a poster's mail text) leads nowhere.
}

void Base2chTextView::InvokeThread(int32 threadNo)
{
	BWindow* main = be_app != nullptr ? be_app->WindowAt(0) : nullptr;
	if (main == nullptr)
		return;
	// The lookup needs the main window's lock; the request goes by message,
	// so a pop-up's thread never touches the thread view itself.
	BMessenger window(main);
	if (!window.LockTarget())
		return;
	BView* view = main->FindView(kThreadViewName);
	BMessenger target = view != nullptr ? BMessenger(view) : BMessenger();
	main->Unlock();
	if (!target.IsValid())
		return;
	BMessage request(kMSG_BORN_BABY);
	request.AddInt32(kFIELD_THREAD_NO, threadNo);
	target.SendMessage(&request);
}

void Base2chTextView::SelectionInvoke()
{
	int32 start, finish;
	GetSelection(&start, &finish);
	if (start >= finish)
		return;
	int32 n = is_number(start);
	if (n != finish - start || n > 4)
		return;
	// A full-width digit gives 0, which pops nothing up.
	InvokeThread(LeadingNumber(Text() + start, n));
}

status_t Base2chTextView::Launcher(const char* type, const char* param)
{
	if (param == nullptr)
		return B_BAD_VALUE;
	return be_roster->Launch(type, 1, &param);
}
