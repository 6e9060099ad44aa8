#include "K2chTextView.h"

#include "GoogleURL.h"
#include "MStyle.h"
#include "ResponseLayout.h"
#include "StatusText.h"
#include "TSettings.h"
#include "datattr.h"
#include "messages.h"
#include "setting.h"

#include <Beep.h>
#include <File.h>
#include <Message.h>
#include <Roster.h>
#include <ScrollBar.h>
#include <Window.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr char kLoaderName[] = "InsertMona";
// How long the loader holds the window lock for one batch, about, and the
// most responses a batch may hold.
constexpr bigtime_t kBatchTime = 4000;
constexpr int32 kMaxBatch = 64;
constexpr char kNewMarkerText[] = "ここから新着\n";

void SendStatus(BLooper* window, const char* text)
{
	PostStatusText(window, text);
}

bool SameIgnoringAsciiCase(const char* a, const char* b, int32 length)
{
	for (int32 k = 0; k < length; k++) {
		char x = a[k];
		char y = b[k];
		if (x >= 'A' && x <= 'Z')
			x = char(x - 'A' + 'a');
		if (y >= 'A' && y <= 'Z')
			y = char(y - 'A' + 'a');
		if (x != y)
			return false;
	}
	return true;
}

} // namespace

K2chTextView::K2chTextView(
	BRect frame, const char* name, BRect textRect, uint32 resizingMode, uint32 flags)
	: Base2chTextView(frame, name, textRect, resizingMode, flags)
{}

K2chTextView::~K2chTextView()
{
	StopLoad();
	delete fFile;
	CloseSticker();
}

void K2chTextView::MessageReceived(BMessage* message)
{
	switch (message->what) {
	case kMENU_THREAD_GO_TOP100:
		GoTo(0, SEEK_SET, DISP_PARTIAL_THREAD);
		break;
	case kMENU_THREAD_GO_LAST100:
		GoTo(-fRange, SEEK_END, DISP_PARTIAL_THREAD);
		break;
	case kMENU_THREAD_GO_PREV100:
		GoTo(-fRange, SEEK_CUR, DISP_PARTIAL_THREAD);
		break;
	case kMENU_THREAD_GO_NEXT100:
		// Past the last page there is nothing to show: the page stays.
		if (fDispmode != DISP_PARTIAL_THREAD || fCurPositon + fRange >= fDat.CountItems()) {
			beep();
			break;
		}
		GoTo(fRange, SEEK_CUR, DISP_PARTIAL_THREAD);
		break;
	case kMENU_THREAD_GO_NEW:
		GoToNew();
		break;
	case kMENU_THREAD_SHOW_All:
		GoTo(0, SEEK_SET, DISP_ALL_THREAD);
		break;
	case kMSG_FIND:
		FindString(message->GetString(kFIELD_FINDTHIS, ""));
		break;
	case kMSG_THREAD_END:
		break;
	case kMSG_GOOGLE:
		Launcher(B_URL_HTTP, GoogleURL(message->GetString(kFIELD_SELECTED, "")).String());
		break;
	case kMSG_COPY_THREAD:
	case kMSG_COPY_LOCATION:
		Clipboard_To(message->GetString(kFIELD_TEXT, ""));
		break;
	case kMSG_BORN_BABY:
		Clone(message->GetInt32(kFIELD_THREAD_NO, 0));
		break;
	case kLoaderEnded:
		if (!fEndStatus.IsEmpty()) {
			PostStatus(fEndStatus.String());
			fEndStatus = "";
		}
		break;
	case kLoaderYield:
		fLoader.Resume();
		break;
	default:
		Base2chTextView::MessageReceived(message);
		break;
	}
}

void K2chTextView::MakeFocus(bool focus)
{
	bool was = IsFocus();
	Base2chTextView::MakeFocus(focus);
	// The pane draws the focus frame around its scroll view, so it is
	// redrawn when the focus changed; every load asks for the focus again,
	// and redrawing the whole pane each time cost a refresh more than its
	// new responses did.
	if (was != IsFocus() && Parent() != nullptr && Parent()->Parent() != nullptr)
		Parent()->Parent()->Invalidate();
}

void K2chTextView::DetachedFromWindow()
{
	StopLoad();
	Base2chTextView::DetachedFromWindow();
}

void K2chTextView::PostStatus(const char* text)
{
	SendStatus(Window(), text);
}

// #pragma mark - loading

void K2chTextView::LoadFile(BFile* file, bool reloaded, bool continuesShown)
{
	StopLoad();
	int32 oldCount = fDat.CountItems();
	int32 reading = reloaded ? TopResponse() : 0;
	// A copy known to continue the one shown is read from where that one
	// ended; any other may have changed anywhere, and what is rendered can
	// stay only when the new copy starts with the old responses.
	bool extend = reloaded && continuesShown && fDat.CanExtend(file);
	std::string oldResponses;
	if (reloaded && !extend)
		oldResponses = fDat.Prefix(oldCount);
	if (file != fFile) {
		delete fFile;
		fFile = file;
	}
	if (extend)
		fDat.Extend(fFile);
	else {
		fDat.InitCheck();
		if (fFile != nullptr)
			fDat.SetTo(fFile);
	}
	if (fFile != nullptr)
		UpdateThreadNo(fFile);
	fReloaded = reloaded;
	fGrowTo = 0;
	if (reloaded) {
		// The same thread again: stay where the reader was. A reader on the
		// last page gets the new responses below it on the same page.
		fNewFrom = fDat.CountItems() > oldCount ? oldCount : -1;
		fScrollTarget = reading;
		// (A page that grew on an earlier reload is the last page too.)
		bool lastPage =
			fCurPositon + fRange >= oldCount || fCurPositon + int32(fThread.size()) >= oldCount;
		if (fNewFrom >= 0 && lastPage)
			fGrowTo = fDat.CountItems();
		Seek(fCurPositon, SEEK_SET);
		if (CanAppendAfterReload(oldCount, extend ? nullptr : &oldResponses)) {
			AppendNewResponses();
			return;
		}
	} else {
		// Another thread: from where the display settings say.
		fNewFrom = -1;
		fScrollTarget = 0;
		int32 count = fDat.CountItems();
		int32 start = 0;
		if (fOpenAt == OpenAt::kLast)
			start = count - fRange;
		else if (fOpenAt == OpenAt::kLastRead)
			start = std::min(fOpenRead, count) - 1;
		fOpenAt = OpenAt::kFirst;
		fOpenRead = 0;
		Seek(std::max(start, int32(0)), SEEK_SET);
	}
	LoadText();
}

void K2chTextView::GoToNew()
{
	if (fNewFrom < 0 || fNewFrom >= fDat.CountItems()) {
		beep();
		return;
	}
	if (fMarkerOffset >= 0 && !IsLoading()) {
		ScrollTo(BPoint(0, PointAt(fMarkerOffset).y));
		return;
	}
	// Render a window that starts a little before the first new response.
	int32 start = fDispmode == DISP_PARTIAL_THREAD ? std::max(0, fNewFrom - 1) : fCurPositon;
	StopLoad();
	Seek(start, SEEK_SET);
	fScrollTarget = -1;
	fGrowTo = 0;
	LoadText();
}

bool K2chTextView::CanAppendAfterReload(int32 oldCount, const std::string* oldResponses) const
{
	int32 renderedEnd = fCurPositon + int32(fThread.size());
	return !fThread.empty() && fDat.CountItems() >= oldCount
		&& (oldResponses == nullptr || fDat.Prefix(oldCount) == *oldResponses)
		&& renderedEnd <= WindowEnd();
}

void K2chTextView::AppendNewResponses()
{
	const int32 markerLength = int32(sizeof(kNewMarkerText) - 1);
	if (fMarkerOffset >= 0 && fMarkerOffset + markerLength <= TextLength()
		&& strncmp(Text() + fMarkerOffset, kNewMarkerText, size_t(markerLength)) == 0) {
		// The last refresh's marker goes; the responses after it move up.
		Delete(fMarkerOffset, fMarkerOffset + markerLength);
		fAction.RemoveText(fMarkerOffset, markerLength);
		for (int32& start : fThread) {
			if (start > fMarkerOffset)
				start -= markerLength;
		}
	}
	fMarkerOffset = -1;
	// The reader stays where they are: nothing above them changes.
	fScrollTarget = 0;
	fAppendFrom = fCurPositon + int32(fThread.size());
	StartLoader();
}

int32 K2chTextView::WindowEnd() const
{
	int32 count = fDat.CountItems();
	int32 last = fDispmode == DISP_PARTIAL_THREAD ? fCurPositon + fRange : count;
	return std::min(std::max(last, fGrowTo), count);
}

void K2chTextView::LoadText()
{
	StopLoad();
	ClearText();
	fAppendFrom = -1;
	StartLoader();
}

void K2chTextView::StartLoader()
{
	BLooper* window = Window();
	if (window == nullptr) {
		// Not in a window: nobody else can touch the view, so render here.
		InsertMona(nullptr, nullptr);
		return;
	}
	fLoaderWindow = window;
	if (fAppendFrom < 0)
		HoldUpdates();
	status_t status =
		fLoader.Start(kLoaderName, B_NORMAL_PRIORITY, [this, window](const ThreadLoader& loader) {
			InsertMona(&loader, window);
			if (!loader.StopRequested()) {
				window->PostMessage(kLoaderEnded, this);
				BMessage end(kMSG_THREAD_END);
				window->PostMessage(&end, nullptr, this);
			}
		});
	if (status != B_OK) {
		// No thread to be had: render here, under the lock we hold.
		ReleaseUpdates();
		InsertMona(nullptr, nullptr);
		return;
	}
	PostStatus("spawn_thread IntertMona.. .");
}

void K2chTextView::HoldUpdates()
{
	if (fHeldWindow != nullptr || Window() == nullptr)
		return;
	fHeldWindow = Window();
	fHeldWindow->DisableUpdates();
}

void K2chTextView::ReleaseUpdates()
{
	if (fHeldWindow == nullptr)
		return;
	fHeldWindow->EnableUpdates();
	fHeldWindow = nullptr;
}

void K2chTextView::StopLoad()
{
	if (!fLoader.IsRunning()) {
		// Its body is over (or there is none): only reap the thread.
		fLoader.WaitFor(nullptr);
		return;
	}
	BLooper* window = fLoaderWindow;
	fLoader.RequestStop();
	fLoader.WaitFor(window, [window](bool released) {
		SendStatus(window, released ? "Window Unlock. thread 終了待ち" : "Window Locked");
	});
}

void K2chTextView::ClearText()
{
	fThread.clear();
	fAction.Clear();
	fMarkerOffset = -1;
	SetText("");
	PostStatus("");
}

void K2chTextView::Seek(int32 offset, uint32 seekMode)
{
	int32 count = fDat.CountItems();
	int64 base = 0;
	if (seekMode == SEEK_CUR)
		base = fCurPositon;
	else if (seekMode == SEEK_END)
		base = count;
	fCurPositon = int32(std::clamp<int64>(base + offset, 0, count));
}

void K2chTextView::GoTo(int32 offset, uint32 seekMode, disp_mode mode)
{
	StopLoad();
	Seek(offset, seekMode);
	fDispmode = mode;
	fScrollTarget = 0;
	fGrowTo = 0;
	LoadText();
}

// The loader's body. Holds the window lock only while it appends one
// batch of responses, so input and drawing go on between two of them; the
// batch grows or shrinks so that the lock is held about kBatchTime, and
// the progress text goes at most once a time slice. Without a window (the
// view is not shown) it runs on the caller's thread.
void K2chTextView::InsertMona(const ThreadLoader* loader, BLooper* window)
{
	auto stopped = [loader] { return loader != nullptr && loader->StopRequested(); };
	auto lock = [window] { return window == nullptr || window->Lock(); };
	auto unlock = [window] {
		if (window != nullptr)
			window->Unlock();
	};

	if (!lock())
		return;
	int32 count = fDat.CountItems();
	int32 start = fCurPositon;
	int32 last = WindowEnd();
	bool appending = fAppendFrom >= 0;
	int32 from = appending ? std::max(fAppendFrom, start) : start;
	fAppendFrom = -1;
	// A thread that fits in one window counts as shown whole (this thread
	// only: the next one starts partial again).
	if (start == 0 && last == count)
		fDispmode = DISP_ALL_THREAD;
	int32 newFrom = fNewFrom;
	MakeSelectable(false);
	unlock();

	auto layout = std::make_unique<ResponseLayout>(fDat);
	char status[32];
	int32 batch = 1;
	bigtime_t lastStatus = 0;
	// The first screen is drawn as soon as its text is in, not a time
	// slice later (a whole thread may take less than one). Estimates are
	// rough: the screen counts as drawn once the window was asked to draw
	// it and the heights it laid out then fill it. Until that request the
	// window draws nothing (HoldUpdates).
	bool screenDrawn = from != start;
	bool screenAsked = false;
	auto fillsScreen = [this](float times) {
		return TextRect().top + EstimatedTextHeight() > times * (Bounds().Height() + 1);
	};
	for (int32 i = from; i < last && !stopped();) {
		if (!lock())
			break;
		bigtime_t began = system_time();
		if (!screenDrawn && screenAsked)
			screenDrawn = fillsScreen(1);
		int32 end = std::min(last, i + batch);
		BeginBatch();
		for (; i < end && !stopped(); i++) {
			if (i == newFrom) {
				fMarkerOffset = TextLength();
				Append(kNewMarkerText, int32(sizeof(kNewMarkerText) - 1), MStyle::NEWMARK());
			}
			fThread.push_back(TextLength());
			layout->InsertThread(i, *this);
		}
		EndBatch();
		// (A hidden window would not draw; its loader must not wait on it.)
		bool drawScreen = !screenDrawn && loader != nullptr && !Window()->IsHidden() && fillsScreen(2);
		if (drawScreen) {
			screenAsked = true;
			ReleaseUpdates();
		}
		unlock();
		bigtime_t now = system_time();
		if (now - began < kBatchTime / 2 && batch < kMaxBatch)
			batch *= 2;
		else if (now - began > kBatchTime && batch > 1)
			batch /= 2;
		if (i >= last || now - lastStatus >= ThreadLoader::kSlice) {
			snprintf(status, sizeof(status), "Insert %ld", long(i));
			SendStatus(window, status);
			lastStatus = now;
		}
		// Input, drawing and the status text go first.
		if (loader != nullptr)
			loader->Yield(window, this, kLoaderYield, drawScreen);
	}

	if (!lock())
		return;
	ReleaseUpdates();
	if (fScrollTarget > 0)
		ScrollToRes(fScrollTarget);
	else if (!appending) {
		// (Appending leaves the reader be: the text above did not change.)
		if (fScrollTarget < 0 && fMarkerOffset >= 0)
			ScrollTo(BPoint(0, PointAt(fMarkerOffset).y));
		else
			ScrollToRes(start + 1);
	}
	fScrollTarget = 0;
	MakeSelectable(true);
	unlock();
}

void K2chTextView::InsertThread(int32 i, Base2chTextView* outView)
{
	if (outView == nullptr)
		return;
	auto layout = std::make_unique<ResponseLayout>(fDat);
	outView->BeginBatch();
	layout->InsertThread(i, *outView);
	outView->EndBatch();
}

// #pragma mark - moving around

void K2chTextView::ScrollToRes(int32 threadNo)
{
	int64 k = int64(threadNo) - fCurPositon - 1;
	if (k < 0 || k >= int64(fThread.size()))
		return;
	int32 offset = fThread[size_t(k)];
	if (offset == 0)
		return;
	float y = PointAt(offset).y;
	// The plain scroll does not clamp: keep within what the bar can show.
	if (BScrollBar* bar = ScrollBar(B_VERTICAL)) {
		float minimum, maximum;
		bar->GetRange(&minimum, &maximum);
		y = std::clamp(y, minimum, maximum);
	}
	ScrollTo(BPoint(0, y));
}

void K2chTextView::ShowRes(int32 threadNo)
{
	int32 count = fDat.CountItems();
	if (threadNo < 1 || count == 0)
		return;
	threadNo = std::min(threadNo, count);
	int32 index = threadNo - 1;
	int64 renderedEnd = int64(fCurPositon) + int64(fThread.size());
	if (index >= fCurPositon && index < renderedEnd) {
		ScrollToRes(threadNo);
		return;
	}
	bool inWindow = index >= fCurPositon
		&& (fDispmode == DISP_ALL_THREAD || int64(index) < int64(fCurPositon) + fRange);
	if (inWindow && IsLoading()) {
		// The running loader renders it; it scrolls there when it ends.
		fScrollTarget = threadNo;
		return;
	}
	GoTo(index, SEEK_SET, fDispmode);
}

void K2chTextView::SetOpenAt(OpenAt where, int32 readCount)
{
	fOpenAt = where;
	fOpenRead = std::max(readCount, int32(0));
}

int32 K2chTextView::TopResponse() const
{
	if (fThread.empty())
		return 0;
	int32 offset = OffsetAt(BPoint(10, Bounds().top + 8));
	int32 number = 0;
	for (size_t k = 0; k < fThread.size() && fThread[k] <= offset; k++)
		number = fCurPositon + int32(k) + 1;
	return number > 0 ? number : fCurPositon + 1;
}

void K2chTextView::Rerender()
{
	if (fDat.CountItems() == 0)
		return;
	int32 top = TopResponse();
	LoadText();
	if (IsLoading())
		fScrollTarget = top;
	else
		ScrollToRes(top);
}

void K2chTextView::SetRange(int32 range)
{
	fRange = std::max<int32>(range, 1);
}

void K2chTextView::FindString(const char* find)
{
	int32 n = find != nullptr ? int32(strlen(find)) : 0;
	if (n == 0)
		return;
	int32 start, finish;
	GetSelection(&start, &finish);
	const char* text = Text();
	int32 length = BTextView::TextLength();
	auto search = [&](int32 from, int32 to) {
		for (int32 offset = from; offset < to && offset + n <= length; offset++) {
			if (SameIgnoringAsciiCase(text + offset, find, n))
				return offset;
		}
		return int32(-1);
	};
	int32 found = search(finish, length);
	if (found < 0)
		found = search(0, start);
	if (found < 0) {
		beep();
		return;
	}
	Select(found, found + n);
	ScrollToSelection();
}

void K2chTextView::UpdateThreadNo(BFile* file)
{
	int32 count = fDat.CountItems();
	PostStatus("update Attribute");
	MakeFocus(true);

	// The dat name as the thread list keys its rows: at most 15 bytes.
	char dat[16] = {};
	ssize_t got = file->ReadAttr(DAT_ATTR_DATNAME, B_STRING_TYPE, 0, dat, sizeof(dat));
	if (got < 0)
		got = 0;
	dat[std::min<ssize_t>(got, ssize_t(sizeof(dat)) - 1)] = '\0';

	if (BWindow* window = Window()) {
		BMessage update(kMSG_UPDATE_THREADCOUNT);
		update.AddString(kFIELD_DAT, dat);
		update.AddInt32(kFIELD_THREAD_NO, count);
		int32 pastLog = 0;
		update.AddBool(kFIELD_PAST_LOG,
			file->ReadAttr(DAT_ATTR_PASTLOG, B_INT32_TYPE, 0, &pastLog, sizeof(pastLog))
					== ssize_t(sizeof(pastLog))
				&& pastLog == 1);
		window->PostMessage(&update);
	}
	file->WriteAttr(DAT_ATTR_THREADCOUNT, B_INT32_TYPE, 0, &count, sizeof(count));
	PostStatus("");
}
