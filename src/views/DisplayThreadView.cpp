#include "DisplayThreadView.h"

#include "AlertKeys.h"
#include "K2chTextView.h"
#include "StatusText.h"
#include "TSettings.h"
#include "datattr.h"
#include "messages.h"
#include "setting.h"

#include <Alert.h>
#include <Application.h>
#include <File.h>
#include <Message.h>
#include <ScrollView.h>
#include <String.h>
#include <Window.h>

#include <cstdio>
#include <mutex>
#include <cstdlib>

namespace {

constexpr char kPaneName[] = "Display Thread";
constexpr char kTextViewName[] = "2ch:TextView";
constexpr float kTitleWidth = 500;

constexpr char kNoConnectionText[] = "サーバーに接続できません";
constexpr char kOfflineText[] = "オフラインでエラーが発生しました";
constexpr char kGoOnlineButton[] = "オンラインにする";
// A thread that fell: gone from the server and not in its past-log store.
constexpr char kFallenText[] = "このスレッドは落ちました（過去ログ倉庫にもありません）";
constexpr char kFallenCopyText[] =
	"このスレッドは落ちました（過去ログ倉庫にもありません）。保存済みの内容を表示します";
constexpr char kPastLogText[] = "過去ログ（終了したスレッド）";
// Posted by the fetch's worker when its answer is in.
constexpr uint32 kDatFetched = FourCC("_DTf");
constexpr char kTooLargeText[] = "スレッドが大きすぎるため取得できませんでした（上限 64MB）";
constexpr char kTooLargeRefreshText[] =
	"スレッドが大きすぎるため更新できませんでした（上限 64MB）。保存済みの内容を表示します";

void ShowAlert(const char* text, const char* button1 = nullptr)
{
	BAlert* alert = new BAlert("", text, "OK", button1);
	SetEscapeButton(alert);
	alert->Go();
}

// Where a newly opened thread starts, from the three display-mode keys
// (the first one set wins).
K2chTextView::OpenAt OpenAtSetting()
{
	if (theSettings == nullptr)
		return K2chTextView::OpenAt::kFirst;
	auto on = [](const char* key) { return std::atoi(theSettings->GetString(key, "0")) != 0; };
	if (on(DISPLAY_ALL_THREAD))
		return K2chTextView::OpenAt::kFirst;
	if (on(DISPLAY_FIRST_THREAD))
		return K2chTextView::OpenAt::kLast;
	if (on(DISPLAY_LAST_THREAD))
		return K2chTextView::OpenAt::kLastRead;
	return K2chTextView::OpenAt::kFirst;
}

} // namespace

// Held while an answer is stored into a cache file, and while a cache file
// is read to prepare a fetch: a refresh never reads a copy half-written.
namespace {
std::mutex sStoreLock;
} // namespace

struct DisplayThreadView::PendingDat {
	PendingDat(const BMessage& thread, bool isNew)
		: message(thread),
		  cache(thread.GetString(kFIELD_HOST, nullptr), thread.GetString(kFIELD_DAT, nullptr),
			  thread.GetString(kFIELD_TITLE, "")),
		  isNew(isNew)
	{}

	BMessage message;
	DatCache cache;
	bool isNew;
	bool fetched = false; // the server was asked
	std::unique_ptr<BFile> file = std::make_unique<BFile>();
	DatRequest request;
	DatAnswer answer;
	// Under sStoreLock: cleared by a cancel, so that a worker that has not
	// begun to store the answer drops it; stored once it has.
	bool live = true;
	bool stored = false;
	DatFetchResult result{-1, -1, DatOutcome::kNoAnswer};
};

DisplayThreadView::DisplayThreadView(BRect frame)
	: BView(frame, kPaneName, B_FOLLOW_ALL, B_WILL_DRAW | B_FRAME_EVENTS | B_FULL_UPDATE_ON_RESIZE),
	  fFetch(kDatFetched)
{
	SetViewColor(B_TRANSPARENT_COLOR);

	BRect textFrame = Bounds();
	textFrame.OffsetTo(0, 0);
	textFrame.InsetBy(3, 3);
	textFrame.right -= B_V_SCROLL_BAR_WIDTH;
	BRect textRect = textFrame;
	textRect.OffsetTo(0, 0);
	textRect.InsetBy(3, 3);
	fText = new K2chTextView(
		textFrame, kTextViewName, textRect, B_FOLLOW_ALL, B_WILL_DRAW | B_NAVIGABLE);
	AddChild(new BScrollView(kPaneName, fText, B_FOLLOW_ALL, 0, false, true, B_FANCY_BORDER));
}

DisplayThreadView::~DisplayThreadView()
{
	delete fCurrentMessage;
}

void DisplayThreadView::MessageReceived(BMessage* message)
{
	switch (message->what) {
	case kMSG_OPEN_THREAD:
		OpenThread(message);
		break;
	case kDatFetched:
		DatFetched(message);
		break;
	case kMENU_THREAD_REFREASH:
		// Always from the network, also when off-line.
		if (fCurrentMessage != nullptr)
			DisplayThread(false);
		break;
	case kMENU_THREAD_OPEN_WEBBROWER:
		if (be_app != nullptr)
			be_app->PostMessage(kNOT_INPLEMENTED);
		break;
	case kMEG_WRITE_BUTTON:
		ForwardWrite(message);
		break;
	case kMSG_JUMP:
		JumpToRes(message->GetInt32(kFIELD_JUMP, 0));
		break;
	case kMENU_THREAD_GO_TOP100:
	case kMENU_THREAD_GO_LAST100:
	case kMENU_THREAD_GO_PREV100:
	case kMENU_THREAD_GO_NEXT100:
	case kMENU_THREAD_SHOW_All:
	case kMENU_THREAD_GO_NEW:
	case kMSG_FIND:
		fText->MessageReceived(message);
		break;
	default:
		BView::MessageReceived(message);
		break;
	}
}

void DisplayThreadView::Draw(BRect)
{
	bool focused = fText->IsFocus() && Window() != nullptr && Window()->IsActive();
	SetHighColor(focused ? keyboard_navigation_color() : make_color(255, 255, 255));
	StrokeRect(Bounds());
}

void DisplayThreadView::WindowActivated(bool)
{
	Draw(Bounds());
}

void DisplayThreadView::OpenThread(BMessage* message)
{
	bool offline = theSettings != nullptr ? theSettings->GetBool(kSETTING_OFFLINE, true) : true;
	Load(*message, offline, true);
}

void DisplayThreadView::ForwardWrite(BMessage* message)
{
	if (fCurrentMessage == nullptr || be_app == nullptr)
		return;
	BMessage forward(*message);
	forward.AddMessage(kFIELD_SURE, fCurrentMessage);
	be_app->PostMessage(&forward);
}

DatCache DisplayThreadView::CurrentCache() const
{
	return DatCache(fCurrentMessage->GetString(kFIELD_HOST, nullptr),
		fCurrentMessage->GetString(kFIELD_DAT, nullptr),
		fCurrentMessage->GetString(kFIELD_TITLE, ""));
}

status_t DisplayThreadView::LoadLocalDat(BFile* file)
{
	if (fCurrentMessage == nullptr)
		return B_NO_INIT;
	return CurrentCache().LoadLocalDat(file);
}

DatFetchResult DisplayThreadView::LoadDatFromINet(BFile* file)
{
	if (fCurrentMessage == nullptr)
		return {-1, -1, DatOutcome::kRefused};
	return CurrentCache().LoadDatFromINet(file);
}

void DisplayThreadView::DisplayThread(bool uselocal)
{
	if (fCurrentMessage != nullptr)
		Load(BMessage(*fCurrentMessage), uselocal, false);
}

bool DisplayThreadView::CancelFetch()
{
	if (!fFetch.IsPending())
		return false;
	fFetch.Cancel();
	if (fPending != nullptr) {
		// Waits for a store on its way: the answer was whole by then, and
		// is kept; an answer not yet being stored is dropped unwritten.
		std::lock_guard<std::mutex> guard(sStoreLock);
		fPending->live = false;
	}
	fPending.reset();
	return true;
}

void DisplayThreadView::Load(const BMessage& thread, bool uselocal, bool isNew)
{
	CancelFetch();
	auto pending = std::make_shared<PendingDat>(thread, isNew);
	std::unique_lock<std::mutex> reading(sStoreLock);
	if (uselocal) {
		if (pending->cache.LoadLocalDat(pending->file.get()) == B_OK) {
			reading.unlock();
			Finish(*pending, {0, 0, DatOutcome::kNotModified});
			return;
		}
		// Either button goes on on-line once; the switch stays off-line.
		reading.unlock();
		ShowAlert(kOfflineText, kGoOnlineButton);
		reading.lock();
	}
	pending->request = pending->cache.Prepare(pending->file.get());
	reading.unlock();
	if (pending->cache.InitCheck() != B_OK) {
		Finish(
			*pending, pending->cache.Apply(pending->file.get(), pending->request, pending->answer));
		return;
	}
	StartFetch(std::move(pending));
}

void DisplayThreadView::StartFetch(std::shared_ptr<PendingDat> pending)
{
	PendingDat* job = pending.get();
	// The worker keeps its own reference: a cancelled fetch's memory goes
	// when its call returns.
	// The worker also stores the answer (its file writes and syncs take
	// long), unless the fetch was cancelled first; the pane shows it.
	status_t started = fFetch.Start(
		this, "DatFetch",
		[pending]() {
			pending->cache.Download(pending->request, pending->answer);
			std::lock_guard<std::mutex> guard(sStoreLock);
			if (!pending->live)
				return;
			pending->result =
				pending->cache.Apply(pending->file.get(), pending->request, pending->answer);
			pending->stored = true;
		},
		job->message.GetString(kFIELD_HOST, ""));
	if (started != B_OK) {
		Finish(*job, {-1, -1, DatOutcome::kNoAnswer});
		return;
	}
	fPending = std::move(pending);
}

void DisplayThreadView::DatFetched(BMessage* message)
{
	if (!fFetch.Accept(message) || fPending == nullptr)
		return;
	std::shared_ptr<PendingDat> pending = std::move(fPending);
	DatFetchResult result = pending->result;
	if (!pending->stored) {
		std::lock_guard<std::mutex> guard(sStoreLock);
		result = pending->cache.Apply(pending->file.get(), pending->request, pending->answer);
	}
	pending->fetched = true;
	Finish(*pending, result);
}

void DisplayThreadView::Finish(PendingDat& pending, DatFetchResult result)
{
	// New are the responses past what was read before: the row's count
	// for a thread opened from the list, what is shown for a refresh.
	int32 before =
		pending.isNew ? pending.message.GetInt32(kFIELD_READ, 0) : fText->CountResponses();
	delete fCurrentMessage;
	fCurrentMessage = new BMessage(pending.message);
	if (pending.isNew) {
		fCurrentEOF = 0;
		fText->SetOpenAt(OpenAtSetting(), pending.message.GetInt32(kFIELD_READ, 0));
		// Each thread starts in partial mode: a short one shown whole
		// before does not make the next one whole.
		fText->SetDispmode(DISP_PARTIAL_THREAD);
	}
	if (!result.ShowsFile()) {
		ReportFailure(result);
		return;
	}
	// The copy is shown, but it could not be brought up to date: say so
	// rather than pass the old text off as current.
	if (result.outcome == DatOutcome::kServerError) {
		char text[160];
		snprintf(text, sizeof(text),
			"スレッドを更新できませんでした（サーバーの応答 %d）。保存済みの内容を表示します",
			result.httpStatus);
		PostStatusText(Window(), text);
		ShowAlert(text);
	} else if (result.outcome == DatOutcome::kWriteFailed) {
		const char* text = "スレッドを保存できませんでした。保存済みの内容を表示します";
		PostStatusText(Window(), text);
		ShowAlert(text);
	} else if (result.outcome == DatOutcome::kTooLarge) {
		PostStatusText(Window(), kTooLargeRefreshText);
		ShowAlert(kTooLargeRefreshText);
	} else if (result.outcome == DatOutcome::kFallen) {
		const char* text = kFallenCopyText;
		PostStatusText(Window(), text);
		ShowAlert(text);
	}
	// The outcome follows the renderer's own texts once it is done.
	BString outcome;
	if (result.outcome == DatOutcome::kPastLog || result.outcome == DatOutcome::kFinished)
		outcome = kPastLogText;
	else if (pending.fetched && result.outcome != DatOutcome::kServerError
		&& result.outcome != DatOutcome::kWriteFailed && result.outcome != DatOutcome::kTooLarge
		&& result.outcome != DatOutcome::kFallen) {
		outcome = "更新なし";
	}
	fText->SetEndStatus("");
	// A refresh that only appended to the copy shown (or found nothing
	// new) leaves its old bytes as the view read them: the view reads on
	// from there.
	bool continuesShown = !pending.isNew && pending.fetched && pending.request.haveCopy
		&& pending.request.size == fCurrentEOF
		&& (result.outcome == DatOutcome::kAppended || result.outcome == DatOutcome::kNotModified);
	ShowFile(pending.file.release(), continuesShown);
	int32 added = fText->CountResponses() - before;
	if (outcome == "更新なし" && added > 0) {
		outcome = "新着 ";
		outcome << added << " 件";
	}
	fText->SetEndStatus(outcome.String());
}

void DisplayThreadView::ReportFailure(const DatFetchResult& result)
{
	// The alert's text also stays in the status bar.
	auto ShowAlert = [this](const char* text) {
		PostStatusText(Window(), text);
		::ShowAlert(text);
	};
	char text[160];
	switch (result.outcome) {
	case DatOutcome::kServerError:
		snprintf(text, sizeof(text), "スレッドを取得できませんでした（サーバーの応答 %d）",
			result.httpStatus);
		ShowAlert(text);
		break;
	case DatOutcome::kRefused:
		ShowAlert("スレッドの場所が正しくありません");
		break;
	case DatOutcome::kFallen:
		ShowAlert(kFallenText);
		break;
	case DatOutcome::kWriteFailed:
		ShowAlert("スレッドを保存できませんでした");
		break;
	case DatOutcome::kTooLarge:
		ShowAlert(kTooLargeText);
		break;
	default:
		ShowAlert(kNoConnectionText);
		break;
	}
}

void DisplayThreadView::ShowFile(BFile* file, bool continuesShown)
{
	int32 no;
	if (fCurrentMessage->FindInt32(kFIELD_NO, &no) == B_OK)
		file->WriteAttr(DAT_ATTR_THREADNO, B_INT32_TYPE, 0, &no, sizeof(no));
	off_t size = 0;
	if (file->GetSize(&size) != B_OK)
		size = 0;
	fText->LoadFile(file, fCurrentEOF != 0, continuesShown);
	fCurrentEOF = size;

	BString title(fCurrentMessage->GetString(kFIELD_TITLE, ""));
	TruncateString(&title, B_TRUNCATE_MIDDLE, kTitleWidth);
	if (Window() != nullptr)
		Window()->SetTitle(title.String());
}

void DisplayThreadView::JumpToRes(int32 resno)
{
	// The text view leaves the first rendered response alone (it is where
	// a load ends); a jump there brings the view to the top.
	if (resno == fText->CurrentPosition() + 1 && !fText->ResponseStarts().empty())
		fText->ScrollTo(BPoint(0, 0));
	else
		fText->ShowRes(resno);
}
