/*
 * Shows a board's threads as sortable rows and keeps their counts in step with what has been read.
 * Opening or refreshing a board leads to LoadList, which empties the list and either hands the
 * local index to StartReader or starts a fetch, whose answer comes back through IndexFetched and
 * ListFetched to StartReader. A Reader on its own thread then converts the index and adds the rows
 * under the window lock. It holds raw pointers to the view and to fCacheDir, so StopLoad has to
 * run before either is replaced or destroyed.
 */
#include "ThreadListView.h"

#include "AlertKeys.h"
#include "HtmlParser.h"
#include "SubjectParser.h"
#include "TSettings.h"
#include "Util.h"
#include "Zizarodo.h"
#include "arrows.h"
#include "StatusText.h"
#include "WorkerStop.h"
#include "messages.h"
#include "setting.h"

#include <Alert.h>
#include <Application.h>
#include <Beep.h>
#include <Bitmap.h>
#include <DataIO.h>
#include <File.h>
#include <Font.h>

#include <algorithm>
#include <Messenger.h>
#include <Window.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr char kDisplayThreadViewName[] = "Display Thread";
constexpr float kRowHeight = 16;
// Posted by the index fetch's worker when its answer is in.
constexpr uint32 kIndexFetched = FourCC("_TLf");

// Null when the running application is of another class, so callers need a path that works without
// it.
a2chViewer* Viewer()
{
	return dynamic_cast<a2chViewer*>(be_app);
}

BBitmap* MakeArrow(const uint8* bits)
{
	auto* arrow = new BBitmap(BRect(0, 0, kArrowWidth - 1, kArrowHeight - 1), B_CMAP8);
	arrow->SetBits(bits, kArrowBytes, 0, B_CMAP8);
	return arrow;
}

constexpr char kNotStoredText[] = "スレッド一覧を保存できませんでした";
constexpr char kNotStoredShowingCopyText[] =
	"スレッド一覧を保存できませんでした。保存済みの内容を表示します";

// A modal notice with an empty title and one button.
void Notice(const char* text, const char* button)
{
	auto* alert = new BAlert("", text, button);
	SetEscapeButton(alert);
	alert->Go();
}

float PlainWidth(const char* text)
{
	return be_plain_font->StringWidth(text);
}

// A missing field, or one of another type, reads as 0.
int32 IntegerOf(const BRow* row, int32 field)
{
	auto* value = dynamic_cast<BIntegerField*>(row->GetField(field));
	return value != nullptr ? value->Value() : 0;
}

// The text belongs to the row's field; a missing field reads as an empty string.
const char* StringOf(const BRow* row, int32 field)
{
	auto* value = dynamic_cast<BStringField*>(row->GetField(field));
	return value != nullptr ? value->String() : "";
}

} // namespace

// The worker's job. It owns the index file until it has converted it.
class ThreadListView::Reader {
public:
	Reader(ThreadListView* view, BWindow* window, SubjectLoader* loader, BFile* datfile,
		const char* datname, sem_id sem)
		: fView(view), fWindow(window), fLoader(loader), fDatFile(datfile), fOpenDatName(datname),
		  fStopSem(sem)
	{}

	~Reader() { delete fDatFile; }

	static int32 Run(void* data);

	// Zero timeout: the semaphore is tried, not waited for. If another worker still holds it, Run
	// gives up instead of queueing behind that one.
	bool Lock() { return acquire_sem_etc(fStopSem, 1, B_RELATIVE_TIMEOUT, 0) == B_OK; }
	void Unlock() { release_sem(fStopSem); }

private:
	void Fill(const BMallocIO& text);
	BRow* makeThreadRow(const char* title, const char* datname, int resnum, int threadposion);

	ThreadListView* fView;
	BWindow* fWindow;
	SubjectLoader* fLoader;
	BFile* fDatFile;
	BString fOpenDatName;
	sem_id fStopSem;
};

int32 ThreadListView::Reader::Run(void* data)
{
	Reader* job = static_cast<Reader*>(data);
	if (!job->Lock()) {
		// Deleting the job also closes the index file that was handed to it.
		delete job;
		return B_INTERRUPTED;
	}
	// The conversion needs no lock: the window stays free meanwhile.
	BMallocIO text;
	// Storing or checking the index may have left the file position elsewhere; the conversion has
	// to start at the first byte.
	job->fDatFile->Seek(0, SEEK_SET);
	cutf8(job->fDatFile, &text);
	delete job->fDatFile;
	// Cleared because the destructor deletes fDatFile as well.
	job->fDatFile = nullptr;

	// The lock is held until all rows are in. StopLoad gives it up while waiting, so this call can
	// succeed during a stop; Fill then sees the flag before it adds a row.
	if (job->fWindow->Lock()) {
		job->Fill(text);
		job->fWindow->Unlock();
	}
	job->Unlock();
	delete job;
	return B_OK;
}

BRow* ThreadListView::Reader::makeThreadRow(
	const char* title, const char* datname, int resnum, int threadposion)
{
	return fView->MakeRow(fLoader->makeThreadRow(title, datname, resnum, threadposion));
}

// Runs on the worker with the window locked. A stop leaves the rows added so far in place and
// skips the scrolling and the notice at the end.
void ThreadListView::Reader::Fill(const BMallocIO& text)
{
	SubjectParser parser(static_cast<const char*>(text.Buffer()), text.BufferLength());
	SubjectLine line;
	BRow* opened = nullptr;
	while (parser.Next(line)) {
		if (fView->StopRequested())
			return;
		std::string datName(line.datName);
		// Indexes write titles with character references; show the text.
		std::string title = DecodeCharacterReferences(line.title.data(), line.title.size());
		BRow* row = makeThreadRow(title.c_str(), datName.c_str(), line.count, line.position);
		fView->AddRow(row);
		// If a dat name is listed twice, the first row is the one opened.
		if (opened == nullptr && !fOpenDatName.IsEmpty() && datName == fOpenDatName.String()) {
			opened = row;
			// The row must be selected before ListInvoked, which builds its message from the
			// current selection.
			fView->SetFocusRow(row, true);
			fView->ListInvoked();
		}
	}
	if (fView->StopRequested())
		return;

	// No thread was asked for: show the top of the list in its current sort order, which need not
	// be the first line of the index.
	if (fOpenDatName.IsEmpty()) {
		if (fView->CountRows() > 0)
			fView->ScrollTo(fView->RowAt(0));
	} else if (opened != nullptr) {
		fView->ScrollTo(opened);
	} else {
		beep();
		Notice("指定スレがありません。", "Oh!");
	}
}

// Shared by the view and the fetch's worker. The request is filled in before the worker starts;
// the answer is written by the worker and read by the view once kIndexFetched has been accepted.
struct ThreadListView::PendingIndex {
	std::unique_ptr<BFile> file = std::make_unique<BFile>();
	SubjectRequest request;
	SubjectAnswer answer;
	BString datName;
	bool hasDatName = false;
};

// #pragma mark - ThreadListView

ThreadListView::ThreadListView(BRect frame)
	: BColumnListView(frame, "ThreadListView", B_FOLLOW_ALL,
		B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE, B_FANCY_BORDER, false),
	  fRowHeight(kRowHeight), fBlueUpArrow(MakeArrow(kBlueUpArrow)),
	  fYellowEqaulArrow(MakeArrow(kYellowEqaulArrow)), fRedDownArrow(MakeArrow(kRedDownArrow)),
	  fPastLogBox(MakeArrow(kPastLogBox)), fStopSem(create_sem(1, "ListReader_sem")),
	  fFetch(kIndexFetched)
{
	// The columns have to exist before the sort column is chosen and a saved layout is loaded.
	// RestoreState comes last so that the saved layout replaces the defaults set here.
	BuildColumns();
	SetSelectionMode(B_SINGLE_SELECTION_LIST);
	SetColor(B_COLOR_BACKGROUND, make_color(255, 255, 255));
	SetColor(B_COLOR_SELECTION, make_color(152, 152, 152));
	SetSortingEnabled(true);
	SetSortColumn(ColumnForField(COL_NO), false, true);
	RestoreState();
}

ThreadListView::~ThreadListView()
{
	// The worker adds rows to this view, so it has to end before the rows, the arrows and the
	// semaphore go.
	StopLoad();
	SaveColumnState();
	// The rows only point at the arrows: empty them first.
	Clear();
	delete fBlueUpArrow;
	delete fYellowEqaulArrow;
	delete fRedDownArrow;
	delete fPastLogBox;
	delete_sem(fStopSem);
}

// Widths follow the plain font. Columns whose greatest width equals their first one can be
// narrowed but not widened; the title may double: if "あ" is 12 pixels wide, it starts at 240 and
// can grow to 480.
void ThreadListView::BuildColumns()
{
	float no = 3 * PlainWidth("No.");
	float wide = PlainWidth("あ");
	float res = 2 * PlainWidth("新着");
	float read = 2 * PlainWidth("既得");
	float date = 2 * PlainWidth("9999/99/99");
	AddColumn(new BIntegerColumn("No.", no, 0, no, B_ALIGN_LEFT), COL_NO);
	AddColumn(new BBitmapColumn("S", 16, 16, 64, B_ALIGN_CENTER), COL_STATUS);
	AddColumn(new BStringColumn("タイトル", 20 * wide, 0, 40 * wide, B_TRUNCATE_END, B_ALIGN_LEFT),
		COL_THREADNAME);
	AddColumn(new BIntegerColumn("新着", res, 0, res, B_ALIGN_LEFT), COL_RES);
	AddColumn(new BIntegerColumn("既得", read, 0, read, B_ALIGN_LEFT), COL_READ);
	AddColumn(new BIntegerColumn("未読", read, 0, read, B_ALIGN_LEFT), COL_UNREAD);
	AddColumn(new BStringColumn("最終取得", date, 0, date, B_TRUNCATE_END, B_ALIGN_LEFT), COL_DATE);
	// Zero width keeps this column out of sight, but its field is what CurrentQuery and DoUpdate
	// use to identify a thread.
	AddColumn(new BStringColumn("", 0, 0, 0, B_TRUNCATE_END, B_ALIGN_LEFT), COL_DATNAME);
}

void ThreadListView::RestoreState()
{
	if (theSettings == nullptr)
		return;
	BMessage state;
	if (theSettings->GetMessage(kSETTING_THREADLIST, &state) == B_OK)
		LoadState(&state);
}

void ThreadListView::SaveColumnState()
{
	if (theSettings == nullptr)
		return;
	BMessage state;
	SaveState(&state);
	theSettings->SetMessage(kSETTING_THREADLIST, &state);
}

void ThreadListView::AttachedToWindow()
{
	BColumnListView::AttachedToWindow();
	SetInvocationMessage(new BMessage(kMSG_THREADLIST_INVOCATION));
	// Invocations come back to this view and reach ListInvoked through MessageReceived.
	SetTarget(this);
}

void ThreadListView::DetachedFromWindow()
{
	StopLoad();
	BColumnListView::DetachedFromWindow();
}

void ThreadListView::MessageReceived(BMessage* message)
{
	switch (message->what) {
	case kMSG_OPEN_BOARD:
		OpenBoard(message);
		break;
	case kMSG_THREADLIST_INVOCATION:
		ListInvoked();
		break;
	case kMENU_THREADLIST_REFREASH:
		Refresh();
		break;
	case kMSG_FIND:
		DoFind(message);
		break;
	case kMSG_UPDATE_THREADCOUNT:
		DoUpdate(message);
		break;
	case kIndexFetched:
		IndexFetched(message);
		break;
	default:
		BColumnListView::MessageReceived(message);
		break;
	}
}

void ThreadListView::OpenBoard(BMessage* msg)
{
	const char* uri = nullptr;
	if (msg->FindString(kFIELD_URI, &uri) != B_OK)
		return;
	// The worker reads the old board's folder: it goes first.
	StopLoad();
	fBoardUri = uri;
	fCacheDir = std::make_unique<SubjectLoader>(uri);
	const char* dat = nullptr;
	if (msg->FindString(kFIELD_DAT, &dat) != B_OK)
		dat = nullptr;
	bool offline = theSettings != nullptr && theSettings->GetBool(kSETTING_OFFLINE, false);
	LoadList(offline, dat);
}

// Asks the server whatever the "OffLine" setting says; StartFetch deals with that setting. No
// thread is opened afterwards.
void ThreadListView::Refresh()
{
	if (fBoardUri.IsEmpty())
		return;
	StopLoad();
	fCacheDir = std::make_unique<SubjectLoader>(fBoardUri.String());
	LoadList(false, nullptr);
}

void ThreadListView::LoadList(bool uselocal, const char* datname)
{
	StopLoad();
	// Forgetting both the fetch and its pending data keeps a late answer for the previous board
	// from being listed here.
	fFetch.Cancel();
	fPending.reset();
	Clear();

	if (uselocal) {
		auto* file = new BFile();
		if (LoadSubjectFile(file) == B_OK) {
			StartReader(file, datname);
			return;
		}
		delete file;
		a2chViewer* app = Viewer();
		// With no usable local copy the user is asked; an answer of 0 goes on to the server,
		// anything else leaves the list empty.
		if (app == nullptr || app->Alert() != 0) {
			Notice("ファイルをロードできません", "OK");
			return;
		}
	}
	StartFetch(datname);
}

void ThreadListView::StartFetch(const char* datname)
{
	// A null fCacheDir counts as refused, so the test further down never calls InitCheck through
	// it.
	bool refused = fCacheDir == nullptr;
	if (!refused) {
		if (a2chViewer* app = Viewer())
			refused = app->OffLineAlert() != 0;
		else if (theSettings != nullptr && theSettings->GetBool(kSETTING_OFFLINE, false))
			refused = true;
	}
	if (refused || fCacheDir->InitCheck() == B_BAD_VALUE) {
		Notice("サーバーに接続できません", "OK");
		return;
	}
	if (fCacheDir->InitCheck() != B_OK) {
		// No folder to keep an index in: nothing is fetched.
		auto* file = new BFile();
		ListFetched(file, fCacheDir->LoadSubectFromINet(file), datname);
		return;
	}
	// The worker's function and fPending each hold a reference. If the view drops its own after a
	// cancel, the worker still has valid memory to write its answer to.
	auto pending = std::make_shared<PendingIndex>();
	pending->request = fCacheDir->PrepareFetch(pending->file.get());
	// Kept apart from the text so that a null datname is passed on as null later. The name is
	// copied because the caller's string may be gone when the answer arrives.
	pending->hasDatName = datname != nullptr;
	if (datname != nullptr)
		pending->datName = datname;
	// The worker gets its own copy of the address, since fCacheDir may be replaced while it runs.
	BString uri(fCacheDir->BoardUri());
	status_t started = fFetch.Start(
		this, "IndexFetch",
		[pending, uri]() { SubjectLoader::Download(uri, pending->request, pending->answer); },
		uri.String());
	if (started != B_OK) {
		Notice("サーバーに接続できません", "OK");
		return;
	}
	// Setting this after Start is early enough: the answer arrives as a message to this same
	// thread, so it cannot be handled before this function returns.
	fPending = pending;
}

void ThreadListView::IndexFetched(BMessage* message)
{
	if (!fFetch.Accept(message) || fPending == nullptr || fCacheDir == nullptr)
		return;
	// Taken out of fPending, so the same answer cannot be listed twice; the local reference keeps
	// datName alive through ListFetched.
	std::shared_ptr<PendingIndex> pending = std::move(fPending);
	// The answer is stored through the file Prepare opened; the list is
	// read from it.
	BFile* file = pending->file.release();
	SubjectFetch fetched = fCacheDir->ApplyFetch(file, pending->request, pending->answer);
	ListFetched(file, fetched, pending->hasDatName ? pending->datName.String() : nullptr);
}

// Takes ownership of file: each path either passes it to StartReader or deletes it.
void ThreadListView::ListFetched(BFile* file, const SubjectFetch& fetched, const char* datname)
{
	if (fetched.outcome == SubjectOutcome::kWriteFailed) {
		// The server answered, but its index could not be kept: a full or
		// read-only cache is no reason to hide the copy it holds.
		if (LoadSubjectFile(file) == B_OK) {
			Notice(kNotStoredShowingCopyText, "OK");
			StartReader(file, datname);
			return;
		}
		PostStatusText(Window(), kNotStoredText);
		Notice(kNotStoredText, "OK");
		delete file;
		return;
	}
	if (fetched.status == -1) {
		const char* text = fetched.outcome == SubjectOutcome::kTooLarge
			? "スレッド一覧が大きすぎるため取得できませんでした（上限 64MB）"
			: "サーバーに接続できません";
		PostStatusText(Window(), text);
		Notice(text, "OK");
		delete file;
		return;
	}
	PostStatusText(Window(), fetched.outcome == SubjectOutcome::kNotModified ? "更新なし" : "");
	StartReader(file, datname);
}

// Takes ownership of file through the job, so deleting the job on a failure also closes the file.
void ThreadListView::StartReader(BFile* file, const char* datname)
{
	auto* job = new Reader(this, Window(), fCacheDir.get(), file, datname, fStopSem);
	if (Window() == nullptr) {
		delete job;
		return;
	}
	thread_id thread = spawn_thread(Reader::Run, "ListReader", B_NORMAL_PRIORITY, job);
	if (thread < 0) {
		delete job;
		return;
	}
	// The thread is created suspended. Recording its id before it is resumed means StopLoad can
	// find it from its first instruction on.
	fThread = thread;
	resume_thread(thread);
}

status_t ThreadListView::LoadSubjectFile(BFile* file)
{
	if (fCacheDir == nullptr)
		return B_NO_INIT;
	return fCacheDir->LoadSubjectFile(file);
}

void ThreadListView::StopLoad()
{
	StopWorker(Window(), fStopLoading, fStopSem, fThread);
}

const BBitmap* ThreadListView::ArrowFor(PositionArrow arrow) const
{
	switch (arrow) {
	case PositionArrow::kUp:
		return fBlueUpArrow;
	case PositionArrow::kEqual:
		return fYellowEqaulArrow;
	case PositionArrow::kDown:
		return fRedDownArrow;
	case PositionArrow::kNone:
		break;
	}
	return nullptr;
}

const BBitmap* ThreadListView::GetPositinArrow(int32 newposition, int32 oldposion) const
{
	// The leading :: is needed: without it the name would find this member instead of the free
	// function.
	return ArrowFor(::GetPositinArrow(newposition, oldposion));
}

void ThreadListView::SetListFont(const BFont& font)
{
	// Never below 16 pixels: a line height of 11 gives 15 and is raised to 16, while 14 gives 18.
	// The value is stored because MakeRow uses it for later rows.
	fRowHeight = std::max(kRowHeight, font.LineHeight() + 4);
	SetRowFont(font, fRowHeight);
}

// Fills all eight columns, which the casts in DoUpdate rely on. The past-log mark takes precedence
// over the position arrow. The bitmap fields point at the view's own pictures.
BRow* ThreadListView::MakeRow(const ThreadRowData& data) const
{
	auto* row = new BRow(fRowHeight);
	row->SetField(new BIntegerField(data.no), COL_NO);
	row->SetField(new BBitmapField(data.pastLog ? fPastLogBox : ArrowFor(data.status)), COL_STATUS);
	row->SetField(new BStringField(data.title.String()), COL_THREADNAME);
	row->SetField(new BIntegerField(data.res), COL_RES);
	row->SetField(new BIntegerField(data.read), COL_READ);
	// 120 posts with 100 read leave 20; if more were read than the index counts, the result is 0,
	// not negative.
	row->SetField(new BIntegerField(std::max<int32>(0, data.res - data.read)), COL_UNREAD);
	row->SetField(new BStringField(data.date.String()), COL_DATE);
	row->SetField(new BStringField(data.datName.String()), COL_DATNAME);
	return row;
}

// With a null msg this is a plain test that changes nothing.
bool ThreadListView::CurrentQuery(BMessage* msg)
{
	BRow* row = CurrentSelection();
	if (row == nullptr || fBoardUri.IsEmpty())
		return false;
	if (msg != nullptr) {
		const char* dat = StringOf(row, COL_DATNAME);
		msg->AddInt32(kFIELD_NO, IntegerOf(row, COL_NO));
		msg->AddInt32(kFIELD_READ, IntegerOf(row, COL_READ));
		msg->AddString(kFIELD_TITLE, StringOf(row, COL_THREADNAME));
		msg->AddString(kFIELD_DAT, dat);
		msg->AddString(kFIELD_HOST, fBoardUri);
		BString url(fBoardUri);
		// The dat name is appended directly, with no separator added after the board address.
		url << dat;
		msg->AddString(kFIELD_URL, url);
	}
	return true;
}

// Also called by the worker from Fill while it holds the window lock. Without a selected row, an
// open board or the target view, nothing is sent.
void ThreadListView::ListInvoked()
{
	BMessage open(kMSG_OPEN_THREAD);
	if (!CurrentQuery(&open) || Window() == nullptr)
		return;
	if (BView* thread = Window()->FindView(kDisplayThreadViewName))
		BMessenger(thread).SendMessage(&open);
}

// The match is case-sensitive, and an empty label matches the first row visited.
BRow* ThreadListView::FindRowStringField(const char* label, int32 fieldNo)
{
	if (label == nullptr)
		return nullptr;
	int32 count = CountRows();
	BRow* selected = CurrentSelection();
	int32 start = selected != nullptr ? IndexOf(selected) + 1 : 0;
	// From the row after the selection to the end, then from the top up to
	// and including the selected row.
	for (int32 n = 0; n < count; n++) {
		// With five rows and row 3 selected, start is 4 and the order is 4, 0, 1, 2, 3. If the
		// last row is selected, start equals count and wraps to 0. An empty list never gets here,
		// so count is not 0.
		BRow* row = RowAt((start + n) % count);
		auto* field = dynamic_cast<BStringField*>(row->GetField(fieldNo));
		if (field != nullptr && strstr(field->String(), label) != nullptr)
			return row;
	}
	return nullptr;
}

void ThreadListView::DoFind(BMessage* msg)
{
	const char* find = nullptr;
	BRow* row = nullptr;
	if (msg->FindString(kFIELD_FINDTHIS, &find) == B_OK)
		row = FindRowStringField(find, COL_THREADNAME);
	if (row == nullptr) {
		beep();
		return;
	}
	// Moving the selection makes the next search continue after this row. The thread itself is not
	// opened.
	SetFocusRow(row, true);
	ScrollTo(row);
}

// Takes the number of posts now held for a thread and brings its row up to date; a message without
// both fields, or for a thread not listed, is ignored.
void ThreadListView::DoUpdate(BMessage* msg)
{
	const char* dat = nullptr;
	int32 count = 0;
	if (msg->FindString(kFIELD_DAT, &dat) != B_OK
		|| msg->FindInt32(kFIELD_THREAD_NO, &count) != B_OK)
		return;
	// The thread's own row: a dat name that merely contains another one
	// (say "1.dat" in "11.dat") is another thread.
	BRow* row = nullptr;
	for (int32 i = 0; i < CountRows() && row == nullptr; i++) {
		if (strcmp(StringOf(RowAt(i), COL_DATNAME), dat) == 0)
			row = RowAt(i);
	}
	if (row == nullptr)
		return;
	static_cast<BIntegerField*>(row->GetField(COL_READ))->SetValue(count);
	auto* res = static_cast<BIntegerField*>(row->GetField(COL_RES));
	// The total is raised to the count but never lowered: with a total of 100, a count of 120
	// makes it 120 and leaves 0 unread; a count of 80 keeps 100 and leaves 20.
	if (res->Value() < count)
		res->SetValue(count);
	if (auto* unread = dynamic_cast<BIntegerField*>(row->GetField(COL_UNREAD)))
		unread->SetValue(std::max<int32>(0, res->Value() - count));
	static_cast<BBitmapField*>(row->GetField(COL_STATUS))
		->SetBitmap(msg->GetBool(kFIELD_PAST_LOG, false) ? fPastLogBox : fYellowEqaulArrow);
	// The fields were changed in place, so the list has to be told about the row.
	UpdateRow(row);
	Invalidate();
}
