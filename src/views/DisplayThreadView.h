#pragma once
// DisplayThreadView: the thread pane. On kMSG_OPEN_THREAD it keeps a copy
// of the message (it names the current thread for every later fetch),
// brings the thread's cache file up to date (or takes the cached copy when
// off-line) and hands the file to its text view, K2chTextView, named
// "2ch:TextView". It routes the thread commands to the text view and draws
// a focus frame around it.
//
// Threading: the main window's. The network step of a fetch runs off it
// (a BackgroundFetch); the answer is stored, reported and shown back on
// the window's thread when it arrives. Opening another thread, refreshing
// or CancelFetch (Escape) forgets a fetch on its way: the cache file and
// the pane stay as they were.

#include "BackgroundFetch.h"
#include "DatCache.h"
#include <View.h>

#include <memory>

class BFile;
class BMessage;
class K2chTextView;

class DisplayThreadView : public BView {
public:
	// Named "Display Thread", following all sides; the text view inside a
	// scroll view (also named "Display Thread") with a vertical bar.
	explicit DisplayThreadView(BRect frame);
	~DisplayThreadView() override;

	void MessageReceived(BMessage* message) override;
	void Draw(BRect updateRect) override;
	void WindowActivated(bool active) override;

	// Loads the current thread (from the cache only when uselocal) and
	// shows it; a network load goes on after this returns.
	void DisplayThread(bool uselocal);
	// Forgets a fetch on its way; false when there was none.
	bool CancelFetch();
	bool IsFetching() const { return fFetch.IsPending(); }
	// Opens the current thread's cache file for reading and writing.
	status_t LoadLocalDat(BFile* file);
	// Brings the cache file up to date from the server.
	DatFetchResult LoadDatFromINet(BFile* file);
	// Scrolls the text view to response resno (1-based).
	void JumpToRes(int32 resno);

	K2chTextView* TextView() const { return fText; }
	// The last open-thread message, or null.
	const BMessage* CurrentMessage() const { return fCurrentMessage; }

private:
	struct PendingDat;

	void OpenThread(BMessage* message);
	// Shows thread (a copy is kept): from the cache when uselocal, else
	// after a fetch. isNew: another thread than the one shown.
	void Load(const BMessage& thread, bool uselocal, bool isNew);
	void StartFetch(std::shared_ptr<PendingDat> pending);
	void DatFetched(BMessage* message);
	// Takes the thread of a finished load as the current one and shows
	// the result.
	void Finish(PendingDat& pending, DatFetchResult result);
	void ForwardWrite(BMessage* message);
	void ShowFile(BFile* file, bool continuesShown = false);
	// Tells the user why nothing could be shown.
	void ReportFailure(const DatFetchResult& result);
	DatCache CurrentCache() const;

	K2chTextView* fText;
	BMessage* fCurrentMessage = nullptr;
	off_t fCurrentEOF = 0;
	BackgroundFetch fFetch;
	std::shared_ptr<PendingDat> fPending;
};
