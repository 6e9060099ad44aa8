#pragma once
// K2chTextView: the thread text. It takes a thread's cache file, converts
// and indexes it (MonaList), and renders a window of responses (100 at a
// time, or all) on a loader thread named "InsertMona", one response per
// hold of the window lock, so the user can read and scroll while it runs.
//
// Lifecycle: at most one loader exists. Every path that changes the dat,
// the window start or the mode stops the running loader first (StopLoad),
// which releases the window lock while it waits, because the loader may be
// waiting for it. The view owns the file handed to LoadFile.
//
// Threading: everything but the loader body runs on the window thread with
// the window locked; the loader touches the view only with the lock held.
//
// A reload of the same thread keeps the reader's place: the window start
// and mode stay, the view returns to the response that was at the top, and
// a marker line, "ここから新着", stands above the first new response
// (GoToNew scrolls to it). Where another thread starts is the pane's
// choice (SetOpenAt, SetDispmode).

#include "Base2chTextView.h"
#include "MonaList.h"
#include "ThreadLoader.h"

#include <Messenger.h>
#include <String.h>

#include <string>

class BFile;
class BPopUpMenu;
class MSticker;

class K2chTextView : public Base2chTextView {
public:
	K2chTextView(BRect frame, const char* name, BRect textRect, uint32 resizingMode, uint32 flags);
	~K2chTextView() override;

	void MessageReceived(BMessage* message) override;
	// The secondary button opens the context menu "Zozo Poper"; everything
	// else is the pointer handling of the base.
	void MouseDown(BPoint where) override;
	// The release of the press that opened the menu opens nothing.
	void MouseUp(BPoint where) override;
	void MakeFocus(bool focus = true) override;
	void DetachedFromWindow() override;
	// Sends kMSG_STATUS_MESSAGE to the window.
	void PostStatus(const char* text) override;

	// Shows the thread in file; the view owns file from now on. With
	// continuesShown the caller knows file to be the copy shown before with
	// responses appended (or none): only the new bytes are read.
	void LoadFile(BFile* file, bool reloaded, bool continuesShown = false);
	// Renders the current window anew on a fresh loader.
	void LoadText();
	// Stops the running loader and waits for it (window locked).
	void StopLoad();
	void ClearText();
	// Moves the window start (SEEK_SET, SEEK_CUR, SEEK_END), clamped to
	// [0, number of responses].
	void Seek(int32 offset, uint32 seekMode);
	void SetDispmode(disp_mode mode) { fDispmode = mode; }
	// Posted when the loader has ended normally: the outcome of the fetch
	// that brought this text ("新着 12 件", "更新なし"); empty for none.
	void SetEndStatus(const char* text) { fEndStatus = text; }
	// Scrolls to the new-responses marker, moving the window when it is
	// not rendered; beeps when there is no new response.
	void GoToNew();
	// The first new response of the last reload, 1-based (0: none), and
	// the marker's text offset while it is rendered (-1 otherwise).
	int32 FirstNewResponse() const { return fNewFrom + 1; }
	int32 MarkerOffset() const { return fMarkerOffset; }
	disp_mode Dispmode() const { return fDispmode; }

	// Appends response i to outView (this view or a pop-up view).
	void InsertThread(int32 i, Base2chTextView* outView);
	// Scrolls to the response numbered threadNo, when it is rendered.
	void ScrollToRes(int32 threadNo);
	// Shows the response numbered threadNo (past the last: the last one):
	// scrolls to it when it is rendered, or renders a window starting
	// with it.
	void ShowRes(int32 threadNo);
	// Renders the window again (after a font change), keeping the
	// response at the top of the view there.
	void Rerender();
	// The number of the rendered response at the top of the view; 0 when
	// none is rendered.
	int32 TopResponse() const;
	// Where the next thread opened (LoadFile, not reloaded) starts.
	enum class OpenAt { kFirst, kLast, kLastRead };
	void SetOpenAt(OpenAt where, int32 readCount);
	// How many responses a partial window shows (at least 1).
	void SetRange(int32 range);
	int32 Range() const { return fRange; }
	// Selects the next occurrence of find (ASCII case ignored), wrapping
	// once; beeps when there is none.
	void FindString(const char* find);
	// Records the response count: "ThreadNum" and kMSG_UPDATE_THREADCOUNT.
	void UpdateThreadNo(BFile* file);

	// The context menu's items for a press at where (view coordinates).
	void AddMenuItems(BPopUpMenu* menu, BPoint where);
	// The text range [start, end) of the rendered response under where;
	// start == end when there is none.
	void ThreadSelection(BPoint where, int32& start, int32& end) const;
	// Puts data on the clipboard as "text/plain"; nothing when it cannot be
	// locked.
	void Clipboard_To(const char* data);
	// Shows the pop-up of response threadNo (1-based, any response of the
	// dat, rendered or not) next to the pointer, in place of the current one.
	void Clone(int32 threadNo);
	// The current pop-up window, or null.
	MSticker* TipSticker() const { return fTipStiker; }

	int32 CurrentPosition() const { return fCurPositon; }
	int32 CountResponses() const { return fDat.CountItems(); }
	bool IsLoading() const { return fLoader.IsRunning(); }
	bool WasReloaded() const { return fReloaded; }
	const MonaList& Dat() const { return fDat; }

private:
	// The loader lets the window dispatch its queue with this.
	enum : uint32 { kLoaderYield = 0x5F4B4C59, kLoaderEnded = 0x5F4B4C45 }; // '_KLY', '_KLE'

	void GoTo(int32 offset, uint32 seekMode, disp_mode mode);
	void ShowContextMenu(BPoint where);
	// Asks the current pop-up window to quit and forgets it.
	void CloseSticker();
	// Starts the loader on what fAppendFrom says (the view must be ready).
	void StartLoader();
	// A refresh that only added responses: the loader appends those past
	// the rendered ones, and the last refresh's marker goes. oldResponses
	// is null when the old ones are known to be unchanged.
	bool CanAppendAfterReload(int32 oldCount, const std::string* oldResponses) const;
	void AppendNewResponses();
	// One past the last response the window shows.
	int32 WindowEnd() const;
	// The loader's body; loader and window are null when it runs on the
	// caller's thread.
	void InsertMona(const ThreadLoader* loader, BLooper* window);
	// While a loader renders a window anew, the window draws nothing until
	// the first screen of the new text is in: no frame of the empty text,
	// none of a screen half filled. Under the window lock.
	void HoldUpdates();
	void ReleaseUpdates();

	bool fReloaded = false;
	ThreadLoader fLoader;
	// The window the loader locks; set while one may run.
	BLooper* fLoaderWindow = nullptr;
	// The window whose updates HoldUpdates holds, if any.
	BWindow* fHeldWindow = nullptr;
	BFile* fFile = nullptr;
	// The pop-up window runs its own thread: it is reached by message only.
	MSticker* fTipStiker = nullptr;
	BMessenger fTipMessenger;
	bool fMenuPress = false;
	MonaList fDat;
	int32 fCurPositon = 0;
	int32 fRange = DISPLAYTHREADRANGE;
	OpenAt fOpenAt = OpenAt::kFirst;
	int32 fOpenRead = 0;
	disp_mode fDispmode = DISP_PARTIAL_THREAD;
	// 0-based first new response of the last reload, -1 for none.
	int32 fNewFrom = -1;
	int32 fMarkerOffset = -1;
	// Where the running loader leaves the view when it ends: this response
	// (1-based), the marker (-1), or the window's first (0).
	int32 fScrollTarget = 0;
	// A partial window reaches at least this far (the reload of a last
	// page), 0 for the plain window.
	int32 fGrowTo = 0;
	// The first response the next loader renders, appending to the text;
	// -1: the loader renders the window anew.
	int32 fAppendFrom = -1;
	BString fEndStatus;
};
