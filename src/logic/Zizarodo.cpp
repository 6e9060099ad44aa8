#include "Zizarodo.h"

#include <AppDefs.h>
#include <AtomicFile.h>
#include "BBS2chReader.h"
#include "BBSHandler.h"
#include "BBSMachibbsReader.h"
#include "BBSPinkchReader.h"
#include "BoardMoves.h"
#include "BookmarkFile.h"
#include <Directory.h>
#include <Errors.h>
#include <List.h>
#include <Messenger.h>
#include <Node.h>
#include "PathSafety.h"
#include <StorageDefs.h>
#include "TSettings.h"
#include "Util.h"
#include "messages.h"
#include "setting.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

constexpr char kAboutText[] = "Zizarodo ver. 20060529";
constexpr char kNotImplementedTitle[] = "Not Implemented.";
constexpr char kNotImplementedText[] = " .,ｨ'^i^ﾄ,､\n"
									   "　/y'´⌒ ヽ\n"
									   " i[》《]iノﾉ）)〉　まだ未実装ですわ。\n"
									   "　|!|(i´ヮ｀ﾉ!\n"
									   "　と{Zozo}7う\n"
									   "　 /|i__i|｀ｨﾌ\n"
									   "　 `~じヽ)~";

constexpr char kDamagedSettingsText[] =
	"設定ファイルが壊れていたため、読めなかった設定を初期値に戻しました。";

// A frame from the settings file is outside input: one that no window could
// have (inverted, not finite, absurdly large) gives the default frame.
BRect SaneFrame(BRect frame)
{
	const float values[] = {frame.left, frame.top, frame.right, frame.bottom};
	for (float v : values) {
		if (!std::isfinite(v) || std::fabs(v) > 100000)
			return kDEFAULT_WINDOW_RECT;
	}
	return frame.IsValid() ? frame : kDEFAULT_WINDOW_RECT;
}

} // namespace

a2chViewer::a2chViewer(AppShell* shell, ReaderFactory readers)
	: BApplication(kAPP_SIGNATURE), fShell(shell != nullptr ? shell : new AppShell)
{
	MakeSettingDir();
	LoadReader(readers);
	fSettings = new TSettings(SettingFile().String());
	const status_t loaded = fSettings->Load();
	if (fSettings->FoundDamagedFile())
		KeepDamagedSettings();
	if (loaded != B_OK)
		MakeDefault(DefaultMode::kAll);
	else {
		// A damaged or emptied file restores only some keys; fill the rest
		// so the main window never opens with an invalid frame.
		MakeDefault(DefaultMode::kMissingOnly);
	}
	// The service of the last run (an unknown name keeps the first).
	SetCurReader(BString(fSettings->GetString(kSETTING_LAST_SERVICE, "")).String());
	BRect frame = SaneFrame(fSettings->GetRect(kSETTING_WINDOW_RECT));
	if (BLooper* window = fShell->CreateWindow(AppShell::Window::kMain, frame)) {
		fMainWindow = BMessenger(nullptr, window);
		fShell->ShowWindow(fMainWindow, AppShell::Window::kMain);
	}
}

a2chViewer::~a2chViewer()
{
	// Quitting without QuitRequested (a test, a failed start) still saves.
	ReleaseReader();
	delete fSettings;
	fSettings = nullptr;
}

void a2chViewer::KeepDamagedSettings()
{
	// The defaults are written over it at quit: the user's file is moved
	// aside first, and the user is told once, when the program is running.
	BString kept;
	if (fSettings->KeepDamagedFile(&kept) == B_OK) {
		fSettingsNotice = kDamagedSettingsText;
		fSettingsNotice << "\n壊れたファイルは次の名前で残しました。\n" << kept;
	} else {
		fSettingsNotice = kDamagedSettingsText;
		fSettingsNotice << "\n壊れたファイルを別の名前で残せなかったため、"
						   "このファイルには設定を保存しません。\n"
						<< fSettings->Path();
	}
}

void a2chViewer::ReadyToRun()
{
	if (!fSettingsNotice.IsEmpty()) {
		BString notice = fSettingsNotice;
		fSettingsNotice = "";
		fShell->Ask("", notice.String(), "OK");
	}
}

void a2chViewer::MakeSettingDir()
{
	BString folder = SettingPath();
	if (folder.IsEmpty())
		return;
	// The settings folder itself is made too, so that the settings file,
	// the bookmark folder and the caches have a home on a first run.
	create_directory(folder.String(), 0777);
	BDirectory settings(folder.String());
	if (settings.InitCheck() != B_OK)
		return;
	const char* subfolders[] = {kBBS_DIR_NAME, kCACHE_DIR_NAME, kBOOKMARK_SUBDIR_NAME};
	for (const char* name : subfolders)
		settings.CreateDirectory(name, nullptr);
	RemoveStaleTemporaries(folder);
	// Moves of boards to new hosts that a crash cut short.
	ApplyBoardMoves();
}

void a2chViewer::RemoveStaleTemporaries(const BString& folder)
{
	// Rewrites interrupted by a crash leave their temporary files behind.
	// Only those older than this process are stale: a newer one may be a
	// rewrite still under way in another instance.
	bigtime_t start = process_start_time_usecs();
	struct timespec before;
	before.tv_sec = time_t(start / 1000000);
	before.tv_nsec = long(start % 1000000) * 1000;
	// The settings file and the board menus sit directly in their folder;
	// an index or a thread in 2chCache/HOST/BOARD/.
	remove_stale_atomic_temporaries(folder.String(), before, 0);
	remove_stale_atomic_temporaries((BString(folder) << kBBS_DIR_NAME).String(), before, 0);
	remove_stale_atomic_temporaries((BString(folder) << kCACHE_DIR_NAME).String(), before, 2);
}

void a2chViewer::MakeDefault(DefaultMode mode)
{
	BMessage* store = fSettings->Settings();
	if (store == nullptr)
		return;
	auto wanted = [&](const char* name, type_code type) {
		return mode == DefaultMode::kAll || !store->HasData(name, type);
	};
	// A bar position that is not a finite number counts as missing: it is
	// outside input no splitter could show.
	auto wantedPoint = [&](const char* name) {
		BPoint point;
		return mode == DefaultMode::kAll || store->FindPoint(name, &point) != B_OK
			|| !std::isfinite(point.x) || !std::isfinite(point.y);
	};
	auto setString = [&](const char* name, const char* value) {
		if (wanted(name, B_STRING_TYPE))
			fSettings->SetString(name, value);
	};
	PlainFontMetrics font = fShell->PlainFont();
	BPoint hpos(0, 6 * (font.ascent + font.descent + font.leading + 4));
	BPoint vpos(9 * font.wideCharWidth + 12 + 14, 0);

	if (wanted(kSETTING_WINDOW_RECT, B_RECT_TYPE))
		fSettings->SetRect(kSETTING_WINDOW_RECT, kDEFAULT_WINDOW_RECT);
	setString(kSETTING_BBS_NAME, kDEFAULT_BBS_NAME);
	setString(kSETTING_BBS_SOURCE, kDEFAULT_BBS_SOURCE);
	if (wantedPoint(kSETTING_H_SPLITTER_POINT))
		fSettings->SetPoint(kSETTING_H_SPLITTER_POINT, hpos);
	if (wantedPoint(kSETTING_V_SPLITTER_POINT))
		fSettings->SetPoint(kSETTING_V_SPLITTER_POINT, vpos);
	if (wanted(kSETTING_OFFLINE, B_BOOL_TYPE))
		fSettings->SetBool(kSETTING_OFFLINE, kDEFAULT_OFFLINE);
	setString(DISPLAY_BOARD_FONT_NAME, kDEFAULT_FONT_NAME);
	setString(DISPLAY_BOARD_FONT_SIZE, kDEFAULT_BOARD_FONT_SIZE);
	setString(DISPLAY_RESLIST_FONT_NAME, kDEFAULT_FONT_NAME);
	setString(DISPLAY_RESLIST_FONT_SIZE, kDEFAULT_RESLIST_FONT_SIZE);
	setString(DISPLAY_RES_FONT_NAME, kDEFAULT_FONT_NAME);
	setString(DISPLAY_RES_FONT_SIZE, kDEFAULT_RES_FONT_SIZE);
	setString(DISPLAY_ALL_THREAD, kDEFAULT_DISP_ALL);
	setString(DISPLAY_FIRST_THREAD, kDEFAULT_DISP_FIRST);
	setString(DISPLAY_LAST_THREAD, kDEFAULT_DISP_LAST);
	setString(DISPLAY_THREAD_RANGE, kDEFAULT_THREAD_RANGE);
	setString(kSETTING_USER_AGENT, kDEFAULT_USER_AGENT);
	setString(kSETTING_POST_TIME_OFFSET, kDEFAULT_POST_TIME_OFFSET);
	fSettings->Unlock();
}

void RegisterStandardReaders(BList* readers)
{
	readers->AddItem(new BBS2chReader);
	readers->AddItem(new BBSPinkchReader);
	readers->AddItem(new BBSMachibbsReader);
}

void a2chViewer::LoadReader(const ReaderFactory& factory)
{
	fReaderList = new BList;
	if (factory)
		factory(fReaderList);
	else
		RegisterStandardReaders(fReaderList);
	fCurReader = static_cast<BBSHandler*>(fReaderList->FirstItem());
}

void a2chViewer::ReleaseReader()
{
	if (fReaderList == nullptr)
		return;
	for (int32 i = 0; i < fReaderList->CountItems(); i++)
		delete static_cast<BBSHandler*>(fReaderList->ItemAt(i));
	delete fReaderList;
	fReaderList = nullptr;
	fCurReader = nullptr;
}

void a2chViewer::SetCurReader(const char* name)
{
	if (name == nullptr || fReaderList == nullptr)
		return;
	for (int32 i = 0; i < fReaderList->CountItems(); i++) {
		BBSHandler* reader = static_cast<BBSHandler*>(fReaderList->ItemAt(i));
		const char* readerName = reader->GetName();
		if (readerName != nullptr && strcmp(readerName, name) == 0) {
			fCurReader = reader;
			return;
		}
	}
}

BMessenger a2chViewer::OpenWindow(BMessenger& window, AppShell::Window which)
{
	// A window that went away without telling us is made again. Its token
	// tells it from a new looper that may have its old address.
	if (!window.IsValid()) {
		window = BMessenger();
		if (BLooper* made = fShell->CreateWindow(which, BRect()))
			window = BMessenger(nullptr, made);
	}
	// A command whose window the program does not have yet says so rather
	// than doing nothing.
	if (!window.IsValid())
		NotImplemented();
	return window;
}

void a2chViewer::ShowDialog(BMessenger& window, AppShell::Window which)
{
	BMessenger target = OpenWindow(window, which);
	if (target.IsValid())
		fShell->ShowWindow(target, which);
}

void a2chViewer::OpenFindWindow()
{
	ShowDialog(fFindWindow, AppShell::Window::kFind);
}

void a2chViewer::OpenJumpWindow()
{
	ShowDialog(fJumpWindow, AppShell::Window::kJump);
}

void a2chViewer::OpenPreference()
{
	ShowDialog(fPrefWindow, AppShell::Window::kPreferences);
}

void a2chViewer::OpenWriteThreadWindow(BMessage* message)
{
	BMessenger window = OpenWindow(fWriteWindow, AppShell::Window::kWrite);
	if (!window.IsValid())
		return;
	if (message != nullptr)
		window.SendMessage(message);
	fShell->ShowWindow(window, AppShell::Window::kWrite);
}

void a2chViewer::DoFind(BMessage* message, bool findagain)
{
	if (!findagain) {
		const char* text = nullptr;
		fFindString =
			(message != nullptr && message->FindString(kFIELD_FINDTHIS, &text) == B_OK) ? text : "";
		int32 target = FIND_IN_THREAD;
		if (message != nullptr)
			message->FindInt32(kFIELD_TARGETVIEW, &target);
		fTarget = target;
	} else if (fFindString.IsEmpty()) {
		return;
	}
	BMessage find(kMSG_FIND);
	find.AddString(kFIELD_FINDTHIS, fFindString);
	find.AddInt32(kFIELD_TARGETVIEW, fTarget);
	SendToMainWindow(&find);
}

void a2chViewer::SendToMainWindow(BMessage* message)
{
	fMainWindow.SendMessage(message);
}

int32 a2chViewer::Alert()
{
	if (fSettings == nullptr)
		return -1;
	bool offline = fSettings->GetBool(kSETTING_OFFLINE);
	const char* text =
		offline ? "オフラインでエラーが発生しました。" : "オンラインでエラーが発生しました";
	const char* flip = offline ? "オンラインにする" : "オフラインにする";
	if (fShell->Ask("", text, flip, "キャンセル") != 0)
		return -1;
	SetOffLine(!offline);
	return 0;
}

int32 a2chViewer::OffLineAlert()
{
	if (fSettings == nullptr)
		return -1;
	if (!fSettings->GetBool(kSETTING_OFFLINE))
		return 0;
	if (fShell->Ask("", "オフラインです。", "オンラインにする", "OK") != 0)
		return -1;
	SetOffLine(false);
	return 0;
}

void a2chViewer::SetOffLine(bool offline)
{
	fSettings->SetBool(kSETTING_OFFLINE, offline);
	BMessage changed(kMSG_ONOFF_CHANGED);
	SendToMainWindow(&changed);
}

void a2chViewer::NotImplemented()
{
	fShell->Ask(kNotImplementedTitle, kNotImplementedText, "OK");
}

void a2chViewer::AboutRequested()
{
	fShell->Ask("", kAboutText, "OK");
}

void a2chViewer::RefsReceived(BMessage* message)
{
	entry_ref ref;
	if (message == nullptr || message->FindRef(kFIELD_REFS, &ref) != B_OK)
		return;
	BMessage bookmark(kMSG_BOOKMARK);
	bookmark.AddString(kFIELD_URL, ReadBookmarkUrl(ref));
	SendToMainWindow(&bookmark);
}

void a2chViewer::MessageReceived(BMessage* message)
{
	switch (message->what) {
	case kMSG_CLOSE_WRITE_WINDOW:
		fWriteWindow = BMessenger();
		break;
	case kMENU_EDIT_FIND:
		OpenFindWindow();
		break;
	case kMENU_EDIT_FINDAGAIN:
		DoFind(message, true);
		break;
	case kMENU_EDIT_OPENPREFERNCE:
		OpenPreference();
		break;
	case kMENU_THREAD_JUMP:
		OpenJumpWindow();
		break;
	case kNOT_INPLEMENTED:
		NotImplemented();
		break;
	case kMENU_THREAD_REFREASH:
	case kMSG_JUMP:
	case B_SILENT_RELAUNCH:
	// The preferences window's changes: the main window applies them.
	case kUPDATEPREFS:
		SendToMainWindow(message);
		break;
	case kMEG_WRITE_BUTTON:
		OpenWriteThreadWindow(message);
		break;
	case kMSG_FIND:
		DoFind(message, false);
		break;
	default:
		BApplication::MessageReceived(message);
		break;
	}
}

bool a2chViewer::QuitRequested()
{
	// Windows first: each writes its geometry into the store while closing.
	if (!BApplication::QuitRequested())
		return false;
	ReleaseReader();
	const status_t saved = fSettings->Close();
	if (saved != B_OK) {
		BString text("設定を保存できませんでした。\n");
		text << fSettings->Path() << "\n(" << strerror_status(saved) << ")";
		fShell->Ask("", text.String(), "OK");
	}
	delete fSettings;
	fSettings = nullptr;
	fMainWindow = fFindWindow = fJumpWindow = fPrefWindow = fWriteWindow = BMessenger();
	return true;
}
