#pragma once
// BoardListView: the board pane. A service pop-up menu at the top picks
// the board-menu reader; below it the outline lists that service's
// categories and boards.
//
// The outline is filled by a worker thread, "BoardListReader", which
// empties it and then lets the reader parse its menu, inserting one item
// per window lock. The worker holds the semaphore "BoardListReader_sem"
// for its whole life; StopDrawing (window thread, window locked) sets the
// stop flag, releases the window lock so the worker can take it, see the
// flag and end, and waits for it. The pane stops its worker before it
// loads a menu and before it goes away, so a reader's buffer is never
// replaced or freed while it is parsed.
//
// A menu from the network is fetched off the window's thread (a
// BackgroundFetch); the page is handed to the reader and the worker
// started once it arrives, unless another load or a service change came
// first.

#include "BackgroundFetch.h"

#include <DataIO.h>
#include <OS.h>
#include <Message.h>
#include <View.h>

#include <atomic>
#include <memory>

class BBSHandler;
class BFont;
class BMenuField;
class BPopUpMenu;
class BoardOutLineListView;

class BoardListView : public BView {
public:
	explicit BoardListView(BRect frame);
	// Stops the worker, then deletes the semaphore.
	~BoardListView() override;

	void MessageReceived(BMessage* message) override;
	// Builds the menu field and the outline. The first list is loaded as
	// soon as the window thread runs: the worker then never meets a window
	// that is still being built without its lock.
	void AttachedToWindow() override;
	// The worker needs the window: it is stopped before the pane leaves it.
	void DetachedFromWindow() override;

	// Loads the current reader's menu (from its cache file unless
	// forceNetLoad or there is none, else from the network) and starts the
	// worker. A failed load answers its status and leaves the outline. A
	// network load answers B_OK once started; it goes on in the background.
	status_t SetBBS(bool forceNetLoad);
	// Forgets a menu fetch still on its way.
	void CancelFetch() { fFetch.Cancel(); }
	bool IsFetching() const { return fFetch.IsPending(); }
	// Stops a running worker and waits for it (window locked).
	void StopDrawing();
	// Switches to the service of the menu item in "source".
	void BBSChanged(BMessage* message);
	// Opens the board (and thread) of a bookmark's "url". A bookmark that
	// comes before the outline is filled waits for it; one whose board
	// another service lists switches to that service first.
	void OpenBookmark(BMessage* message);

	BoardOutLineListView* OutLineView() const { return fOutLineView; }
	// The outline's font, now and for the outline built later.
	void SetListFont(const BFont& font);
	BBSHandler* CurrentReader() const { return fCureader; }
	BMenuField* ServiceField() const { return fMenuField; }
	bool StopRequested() const { return fStopLoading.load(std::memory_order_acquire); }
	// The worker's id, 0 when none was started since the last stop.
	thread_id ReaderThread() const { return fThread; }

private:
	class Reader;

	void BuildServiceMenu(BPopUpMenu* menu);
	// Finds "findthis" in the outline; beeps when nothing matches.
	void FindBoard(BMessage* message);
	void StartReader();
	void MenuFetched(BMessage* message);
	// A worker ended; carries out a waiting bookmark.
	void OutlineFilled(BMessage* message);
	// The reader (not the shown one) whose menu lists the board of url.
	BBSHandler* ReaderListing(const char* url);
	void MarkService(const char* name);

	BoardOutLineListView* fOutLineView = nullptr;
	std::unique_ptr<BFont> fListFont;
	BMenuField* fMenuField = nullptr;
	BBSHandler* fCureader = nullptr;
	sem_id fStopSem;
	std::atomic<bool> fStopLoading{false};
	thread_id fThread = 0;
	BackgroundFetch fFetch;
	// The page the fetch in flight fills; only its worker writes it.
	std::shared_ptr<BMallocIO> fFetchedPage;
	std::shared_ptr<status_t> fFetchStatus;
	// A load that shows no progress (the first list), and whether the
	// fetch in flight is one.
	bool fQuietFetch = false;
	bool fFetchQuiet = false;
	// Fills started; a worker's end names the one it was.
	int32 fGeneration = 0;
	bool fFilling = false;
	bool fFilled = false;
	std::unique_ptr<BMessage> fPending;
};
