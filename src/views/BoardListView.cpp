#include "BoardListView.h"

#include "AlertKeys.h"
#include "BBSHandler.h"
#include "BoardAddress.h"
#include "BoardItem.h"
#include "BoardMenuParser.h"
#include "BoardMoves.h"
#include "BoardOutLineListView.h"
#include "Zizarodo.h"
#include "StatusText.h"
#include "WorkerStop.h"
#include "messages.h"

#include <Alert.h>
#include <Application.h>
#include <Beep.h>
#include <Font.h>
#include <InterfaceDefs.h>
#include <List.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <PopUpMenu.h>
#include <ScrollView.h>
#include <Window.h>

#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Posted to the pane by AttachedToWindow: the first list is loaded on the
// window's own thread, with the window locked, once it runs.
constexpr uint32 kLoadFirstList = FourCC("_BLl");
// Posted by the menu fetch's worker when its answer is in.
constexpr uint32 kMenuFetched = FourCC("_BLf");
// Posted by the worker as it ends; "generation" tells which fill it was,
// "complete" whether it ran to the end of the menu.
constexpr uint32 kOutlineFilled = FourCC("_BLe");
constexpr char kFieldGeneration[] = "generation";
constexpr char kFieldComplete[] = "complete";

// Whether a reader's slice of the menu lists a board.
class UriFinder : public BoardMenuSink {
public:
	explicit UriFinder(const char* uri) : fUri(uri) {}
	bool CategoryStarted(const char*) override { return true; }
	bool BoardFound(std::string_view, std::string_view uri) override
	{
		fFound = SameBoardAddress(std::string(uri).c_str(), fUri);
		return !fFound;
	}
	bool Found() const { return fFound; }

private:
	const char* fUri;
	bool fFound = false;
};

constexpr char kNotAMenuText[] =
	"板一覧を読み込めませんでした（サーバーの応答が板一覧ではありません）";

a2chViewer* Viewer()
{
	return dynamic_cast<a2chViewer*>(be_app);
}

} // namespace

// The worker's job: empties the outline, then has the reader parse its
// menu into it. It is the parser's sink, so every item goes in under its
// own window lock and the window stays responsive while the list grows.
class BoardListView::Reader : public BoardMenuSink {
public:
	Reader(BoardListView* view, BBSHandler* handler, BWindow* window, sem_id sem, int32 generation)
		: fView(view), fOutline(view->OutLineView()), fHandler(handler), fWindow(window),
		  fStopSem(sem), fGeneration(generation)
	{}

	static int32 Run(void* data);

	bool StopRequested() override { return fView->StopRequested(); }
	bool CategoryStarted(const char* name) override;
	bool BoardFound(std::string_view name, std::string_view uri) override;

private:
	bool EmptyOutline();

	BoardListView* fView;
	BoardOutLineListView* fOutline;
	BBSHandler* fHandler;
	BWindow* fWindow;
	sem_id fStopSem;
	int32 fGeneration;
	BoardItem* fSuperItem = nullptr;
};

int32 BoardListView::Reader::Run(void* data)
{
	Reader* job = static_cast<Reader*>(data);
	if (acquire_sem_etc(job->fStopSem, 1, B_RELATIVE_TIMEOUT, 0) != B_OK) {
		delete job;
		return B_INTERRUPTED;
	}
	bool complete = false;
	if (job->EmptyOutline() && !job->StopRequested()) {
		MenuParseEnd end = job->fHandler->DrawBoardList(*job);
		complete = end == MenuParseEnd::kEndOfText || end == MenuParseEnd::kEndCategory;
		if (!job->StopRequested())
			job->fWindow->PostMessage(kMSG_BOARDLIST_SHOWN);
	}
	// Bookmarks that came early wait for this.
	BMessage filled(kOutlineFilled);
	filled.AddInt32(kFieldGeneration, job->fGeneration);
	filled.AddBool(kFieldComplete, complete);
	job->fWindow->PostMessage(&filled, job->fView);
	release_sem(job->fStopSem);
	delete job;
	return B_OK;
}

bool BoardListView::Reader::EmptyOutline()
{
	if (StopRequested() || !fWindow->Lock())
		return false;
	// One pass under one lock, so no invocation can reach an item that is
	// going; the items are deleted once the window is free again.
	std::vector<BListItem*> items = fOutline->TakeAllItems();
	fWindow->Unlock();
	for (BListItem* item : items)
		delete item;
	return true;
}

bool BoardListView::Reader::CategoryStarted(const char* name)
{
	auto* item = new (std::nothrow) BoardItem(name, nullptr, BOARD_CATEGORY, 0, true);
	if (item == nullptr)
		return true;
	if (StopRequested() || !fWindow->Lock()) {
		delete item;
		return false;
	}
	if (fOutline->AddCategory(item))
		fSuperItem = item;
	else
		delete item;
	fWindow->Unlock();
	return true;
}

bool BoardListView::Reader::BoardFound(std::string_view name, std::string_view uri)
{
	if (fSuperItem == nullptr)
		return true;
	auto* item = new (std::nothrow)
		BoardItem(std::string(name).c_str(), std::string(uri).c_str(), BOARD_NORMAL, 0, true);
	if (item == nullptr)
		return true;
	if (!fWindow->Lock()) {
		delete item;
		return false;
	}
	// Boards arrive in page order: each goes after its category's last one.
	if (!fOutline->AddBoard(item, fSuperItem))
		delete item;
	fWindow->Unlock();
	return true;
}

// #pragma mark - BoardListView

BoardListView::BoardListView(BRect frame)
	: BView(frame, "BoardList", B_FOLLOW_ALL, B_WILL_DRAW | B_FRAME_EVENTS),
	  fStopSem(create_sem(1, "BoardListReader_sem")), fFetch(kMenuFetched)
{
	SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
}

BoardListView::~BoardListView()
{
	StopDrawing();
	delete_sem(fStopSem);
}

void BoardListView::AttachedToWindow()
{
	BView::AttachedToWindow();
	if (fOutLineView != nullptr)
		return;

	auto* menu = new BPopUpMenu("BBSName", true, true, B_ITEMS_IN_COLUMN);
	BuildServiceMenu(menu);
	fMenuField =
		new BMenuField(BRect(1, 1, 250, 19), "BBSMenu", "", menu, B_FOLLOW_LEFT | B_FOLLOW_TOP);
	fMenuField->SetDivider(0);
	AddChild(fMenuField);

	if (a2chViewer* app = Viewer())
		fCureader = app->CurReader();

	BRect frame = Bounds();
	frame.left += 3;
	frame.top += 30;
	frame.right -= 17;
	frame.bottom -= 3;
	fOutLineView = new BoardOutLineListView(frame);
	if (fListFont != nullptr)
		fOutLineView->SetFont(fListFont.get());
	AddChild(new BScrollView(
		"BoardListScrollView", fOutLineView, B_FOLLOW_ALL, 0, false, true, B_FANCY_BORDER));

	Window()->PostMessage(kLoadFirstList, this);
}

void BoardListView::SetListFont(const BFont& font)
{
	fListFont = std::make_unique<BFont>(font);
	if (fOutLineView != nullptr)
		fOutLineView->SetFont(fListFont.get());
}

void BoardListView::DetachedFromWindow()
{
	StopDrawing();
	BView::DetachedFromWindow();
}

void BoardListView::BuildServiceMenu(BPopUpMenu* menu)
{
	a2chViewer* app = Viewer();
	BList* readers = app != nullptr ? app->ReaderList() : nullptr;
	if (readers == nullptr)
		return;
	for (int32 i = 0; i < readers->CountItems(); i++) {
		auto* reader = static_cast<BBSHandler*>(readers->ItemAt(i));
		auto* item = new BMenuItem(reader->GetName(), new BMessage(kBBSCHANGE));
		item->SetMarked(reader == app->CurReader());
		menu->AddItem(item);
	}
	menu->SetTargetForItems(this);
}

void BoardListView::MessageReceived(BMessage* message)
{
	switch (message->what) {
	case kMENU_BOARDLIST_COLLAPSEALL:
		fOutLineView->ExpandOrCollaspse(false);
		break;
	case kMENU_BOARDLIST_EXPANDALL:
		fOutLineView->ExpandOrCollaspse(true);
		break;
	case kMENU_BOARDLIST_REFREASH:
		SetBBS(true);
		break;
	case kMSG_FIND:
		FindBoard(message);
		break;
	case kBBSCHANGE:
		BBSChanged(message);
		break;
	case kLoadFirstList:
		// The welcome text stays: the first list is nobody's request.
		fQuietFetch = true;
		SetBBS(false);
		fQuietFetch = false;
		break;
	case kMenuFetched:
		MenuFetched(message);
		break;
	case kOutlineFilled:
		OutlineFilled(message);
		break;
	case kMSG_BOOKMARK:
		OpenBookmark(message);
		break;
	default:
		BView::MessageReceived(message);
		break;
	}
}

void BoardListView::FindBoard(BMessage* message)
{
	const char* find = nullptr;
	if (message->FindString(kFIELD_FINDTHIS, &find) != B_OK
		|| fOutLineView->FindBoardName(find) == -2)
		beep();
}

status_t BoardListView::SetBBS(bool forceNetLoad)
{
	StopDrawing();
	fFetch.Cancel();
	if (fCureader == nullptr || fOutLineView == nullptr || Window() == nullptr)
		return B_ERROR;

	if (!forceNetLoad && fCureader->LoadFromLocal() == B_OK) {
		StartReader();
		return B_OK;
	}
	auto page = std::make_shared<BMallocIO>();
	auto status = std::make_shared<status_t>(B_ERROR);
	BString uri = fCureader->MenuAddress();
	status_t started = fFetch.Start(
		this, "BoardMenuFetch",
		[page, status, uri]() { *status = BBSHandler::FetchMenuPage(uri.String(), true, *page); },
		fQuietFetch ? nullptr : uri.String());
	if (started != B_OK)
		return started;
	fFetchQuiet = fQuietFetch;
	fFetchedPage = page;
	fFetchStatus = status;
	return B_OK;
}

void BoardListView::MenuFetched(BMessage* message)
{
	if (!fFetch.Accept(message))
		return;
	std::shared_ptr<BMallocIO> page = std::move(fFetchedPage);
	std::shared_ptr<status_t> status = std::move(fFetchStatus);
	// The server answered, but not with a menu: the outline and the
	// reader's menu (and so its cache file) stay as they were.
	if (status != nullptr && *status == B_BAD_DATA) {
		PostStatusText(Window(), kNotAMenuText);
		auto* alert = new BAlert("", kNotAMenuText, "OK");
		SetEscapeButton(alert);
		alert->Go();
	}
	if (fCureader == nullptr || page == nullptr || status == nullptr || *status != B_OK) {
		if (status == nullptr || *status != B_BAD_DATA)
			PostStatusText(Window(), "サーバーに接続できません");
		return;
	}
	if (!fFetchQuiet)
		PostStatusText(Window(), "");
	StopDrawing();
	fCureader->AdoptMenu(*page);
	StartReader();
}

void BoardListView::StartReader()
{
	auto* job = new Reader(this, fCureader, Window(), fStopSem, ++fGeneration);
	thread_id thread = spawn_thread(Reader::Run, "BoardListReader", B_NORMAL_PRIORITY, job);
	if (thread < 0) {
		delete job;
		return;
	}
	fThread = thread;
	fFilling = true;
	resume_thread(thread);
}

void BoardListView::StopDrawing()
{
	StopWorker(Window(), fStopLoading, fStopSem, fThread);
}

void BoardListView::BBSChanged(BMessage* message)
{
	a2chViewer* app = Viewer();
	BMenuItem* source = nullptr;
	if (app == nullptr
		|| message->FindPointer(kFIELD_SOURCE, reinterpret_cast<void**>(&source)) != B_OK
		|| source == nullptr)
		return;
	app->SetCurReader(source->Label());
	if (app->CurReader() == fCureader)
		return;
	fCureader = app->CurReader();
	SetBBS(false);
}

void BoardListView::OpenBookmark(BMessage* message)
{
	if (message == nullptr || fOutLineView == nullptr)
		return;
	// Until the first fill has ended there is nothing to look in: the
	// bookmark (a file opened with the program at start, say) waits.
	if (fFilling || !fFilled) {
		fPending = std::make_unique<BMessage>(*message);
		return;
	}
	// A board that moved since the bookmark was made is opened where it
	// is now.
	BString url = ResolveMovedLocation(message->GetString(kFIELD_URL, ""));
	if (url != message->GetString(kFIELD_URL, ""))
		message->ReplaceString(kFIELD_URL, url.String());
	if (fOutLineView->OpenBookmark(message))
		return;
	BBSHandler* reader = ReaderListing(url.String());
	if (reader == nullptr || reader == fCureader)
		return;
	// Another service lists the board: show that one and open the board
	// once its outline is there.
	if (a2chViewer* app = Viewer())
		app->SetCurReader(reader->GetName());
	fCureader = reader;
	MarkService(reader->GetName());
	fPending = std::make_unique<BMessage>(*message);
	if (SetBBS(false) != B_OK)
		fPending.reset();
}

void BoardListView::OutlineFilled(BMessage* message)
{
	if (message->GetInt32(kFieldGeneration, -1) != fGeneration)
		return;
	fFilling = false;
	fFilled = true;
	if (!fPending)
		return;
	std::unique_ptr<BMessage> pending = std::move(fPending);
	// Only a whole outline may say that a board is missing from it (and
	// send the bookmark on to another service).
	if (message->GetBool(kFieldComplete, false))
		OpenBookmark(pending.get());
}

BBSHandler* BoardListView::ReaderListing(const char* url)
{
	const char* slash = url != nullptr ? strrchr(url, '/') : nullptr;
	a2chViewer* app = Viewer();
	BList* readers = app != nullptr ? app->ReaderList() : nullptr;
	if (slash == nullptr || readers == nullptr)
		return nullptr;
	BString board(url, int32(slash - url) + 1);
	for (int32 i = 0; i < readers->CountItems(); i++) {
		auto* reader = static_cast<BBSHandler*>(readers->ItemAt(i));
		// The shown reader's buffer may be in use by the worker; it was
		// searched through the outline anyway.
		if (reader == fCureader)
			continue;
		// Every service reads the same menu page: without a copy of its
		// own, a reader looks in the one the shown service holds (the
		// worker only reads it), so nothing is fetched here.
		if (reader->Buffer().BufferLength() == 0 && reader->LoadFromLocal() != B_OK) {
			if (fCureader == nullptr || fCureader->Buffer().BufferLength() == 0)
				continue;
			reader->AdoptMenu(fCureader->Buffer());
		}
		UriFinder finder(board.String());
		reader->DrawBoardList(finder);
		if (finder.Found())
			return reader;
	}
	return nullptr;
}

void BoardListView::MarkService(const char* name)
{
	BMenu* menu = fMenuField != nullptr ? fMenuField->Menu() : nullptr;
	if (menu == nullptr)
		return;
	if (BMenuItem* item = menu->FindItem(name))
		item->SetMarked(true);
}
