#pragma once
// a2chViewer: the application object. It makes the settings folders,
// registers the board-menu readers, owns the settings store, opens the main
// window and the small windows on request, and handles the commands that
// concern the whole application.
//
// Lifecycle: the constructor runs the whole start-up; QuitRequested asks
// every window to quit and only then releases the readers and the store
// (which saves the settings file), once. Windows come from an AppShell, so
// the core runs without any window; without a shell nothing is shown and
// every question answers its cancelling button.
//
// Everything runs on the application's thread, except Alert and
// OffLineAlert, which the thread list asks on the main window's thread.

#include "AppShell.h"
#include <Application.h>
#include <Messenger.h>
#include <String.h>

#include <functional>
#include <memory>

class BBSHandler;
class BList;
class TSettings;
struct entry_ref;

// The "META:url" string of a bookmark file, or "" when it is missing, not a
// string, too large, or names no safe location.
BString ReadBookmarkUrl(const entry_ref& ref);

// Values of the on-line switch.
enum { kONLINE = 0, kOFFLINE = 1 };

// Sent to the main window after a question changed "OffLine", so that the
// switch and the menu mark follow the setting instead of showing the old
// state (and a later click on the switch flipping the wrong way).
inline constexpr uint32 kMSG_ONOFF_CHANGED = FourCC("SOCH");

inline constexpr char kAPP_SIGNATURE[] = "application/x-vnd.Vavoz-Zizarodo";
inline constexpr char kBOOKMARK_URL_ATTR[] = "META:url";

// Appends the board-menu readers to the list in registration order; the
// first becomes current.
using ReaderFactory = std::function<void(BList* readers)>;
// The three services in their order: 2ch, BBSPINK, Machi BBS.
void RegisterStandardReaders(BList* readers);

class a2chViewer : public BApplication {
public:
	// shell may be null (no windows, no alerts); the application owns it.
	// Without a factory the standard readers are registered.
	explicit a2chViewer(AppShell* shell = nullptr, ReaderFactory readers = nullptr);
	~a2chViewer() override;

	void MessageReceived(BMessage* message) override;
	bool QuitRequested() override;
	void RefsReceived(BMessage* message) override;
	void AboutRequested() override;
	// Tells the user, once, that a damaged settings file was set aside.
	void ReadyToRun() override;

	BBSHandler* CurReader() const { return fCurReader; }
	// The first reader whose name equals name byte for byte; no match keeps
	// the current one.
	void SetCurReader(const char* name);
	BList* ReaderList() const { return fReaderList; }

	void OpenFindWindow();
	void OpenJumpWindow();
	void OpenPreference();
	void OpenWriteThreadWindow(BMessage* message);
	void DoFind(BMessage* message, bool findagain);

	// Questions asked by the thread list. Alert: 0 when the mode was
	// switched, -1 otherwise. OffLineAlert: 0 when work may go on on-line.
	int32 Alert();
	int32 OffLineAlert();
	void NotImplemented();

	TSettings* Settings() const { return fSettings; }
	const BMessenger& MainWindow() const { return fMainWindow; }
	AppShell* Shell() const { return fShell.get(); }

	enum class DefaultMode { kAll, kMissingOnly };
	// Writes the sixteen keys that have defaults; kMissingOnly keeps every
	// key that holds a value of the right type.
	void MakeDefault(DefaultMode mode = DefaultMode::kAll);

private:
	void MakeSettingDir();
	void KeepDamagedSettings();
	void RemoveStaleTemporaries(const BString& folder);
	void LoadReader(const ReaderFactory& factory);
	void ReleaseReader();
	void SendToMainWindow(BMessage* message);
	void SetOffLine(bool offline);
	// Answers the window, made anew when the one kept is gone; an invalid
	// messenger when the program has no such window.
	BMessenger OpenWindow(BMessenger& window, AppShell::Window which);
	void ShowDialog(BMessenger& window, AppShell::Window which);

	std::unique_ptr<AppShell> fShell;
	TSettings* fSettings = nullptr;
	// By token, never by pointer: each window deletes itself on its own
	// thread when it closes.
	BMessenger fMainWindow;
	BMessenger fFindWindow;
	BMessenger fJumpWindow;
	BMessenger fPrefWindow;
	BMessenger fWriteWindow;
	int32 fTarget = 0;
	BString fFindString;
	BString fSettingsNotice; // shown once the program runs
	BList* fReaderList = nullptr;
	BBSHandler* fCurReader = nullptr;
};
