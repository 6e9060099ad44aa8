#pragma once
// ThreadListView: the thread list pane, one row per thread of the open
// board in eight columns (No., S, タイトル, 新着, 既得, 未読, 最終取得 and
// the hidden dat name; 未読 is 新着 less 既得). Opening a board loads its
// index (from the cache or, conditionally, from the server) and a worker,
// "ListReader", adds the rows; a double click or Enter opens the thread in the view named
// "Display Thread". The column layout is kept in the settings under
// "ThreadList": read at construction, written at destruction.
//
// Threads: everything runs on the window thread except the worker, which
// holds the semaphore "ListReader_sem" for its whole life and the window
// lock for the whole parse, so the list appears at once. StopLoad (window
// thread, window locked) sets the stop flag and releases the window lock
// while it waits, so a worker waiting for the lock can see the flag. The
// index itself is fetched off the window's thread (a BackgroundFetch) and
// stored and listed when it arrives; opening another board or refreshing
// cancels a fetch on its way, and a cancelled one changes no file.

#include <ColumnListView.h>
#include <OS.h>
#include <String.h>

#include <atomic>
#include <memory>

#include "BackgroundFetch.h"
#include "SubjectLoader.h"

class BBitmap;
class BFile;

class ThreadListView : public BColumnListView {
public:
	explicit ThreadListView(BRect frame);
	// Stops the worker and saves the column state.
	~ThreadListView() override;

	void MessageReceived(BMessage* message) override;
	void AttachedToWindow() override;
	// The worker needs the window: it is stopped before the pane leaves it.
	void DetachedFromWindow() override;

	// Opens the board named by "uri"; a "dat" is opened once listed.
	void OpenBoard(BMessage* msg);
	// Whether a row is selected and a board is open; adds "no", "read",
	// "title", "dat", "host" and "url" when msg is given.
	bool CurrentQuery(BMessage* msg);
	// Sends kMSG_OPEN_THREAD for the selected row to "Display Thread".
	void ListInvoked();
	// The first row after the selection (wrapping, the selected row last)
	// whose string field fieldNo contains label; nullptr when none does.
	BRow* FindRowStringField(const char* label, int32 fieldNo);
	void DoFind(BMessage* msg);
	void DoUpdate(BMessage* msg);

	// Replaces the rows with the board's index: the local copy when
	// uselocal, else the server's (conditionally). datname may be null.
	void LoadList(bool uselocal, const char* datname);
	status_t LoadSubjectFile(BFile* file);
	void StopLoad();
	// Forgets an index fetch on its way.
	void CancelFetch() { fFetch.Cancel(); }
	bool IsFetching() const { return fFetch.IsPending(); }
	// The view's arrow for a row, or nullptr.
	const BBitmap* GetPositinArrow(int32 newposition, int32 oldposion) const;
	const BBitmap* ArrowFor(PositionArrow arrow) const;
	// The status column's mark of a thread kept from the past-log store.
	const BBitmap* PastLogMark() const { return fPastLogBox; }

	const char* BoardUri() const { return fBoardUri.String(); }
	bool StopRequested() const { return fStopLoading.load(std::memory_order_acquire); }
	thread_id ReaderThread() const { return fThread; }

	// Makes the row that SubjectLoader describes.
	BRow* MakeRow(const ThreadRowData& data) const;
	// The rows' font; every row takes the height it needs.
	void SetListFont(const BFont& font);

private:
	class Reader;

	void BuildColumns();
	void RestoreState();
	void SaveColumnState();
	void Refresh();
	void StartReader(BFile* file, const char* datname);
	void StartFetch(const char* datname);
	void IndexFetched(BMessage* message);
	// Lists file or tells the user why not, after a fetch ended.
	void ListFetched(BFile* file, const SubjectFetch& fetched, const char* datname);

	std::unique_ptr<SubjectLoader> fCacheDir; // the open board's cache folder
	BString fBoardUri;
	float fRowHeight;
	BBitmap* fBlueUpArrow;
	BBitmap* fYellowEqaulArrow;
	BBitmap* fRedDownArrow;
	BBitmap* fPastLogBox;
	sem_id fStopSem;
	std::atomic<bool> fStopLoading{false};
	thread_id fThread = 0;
	BackgroundFetch fFetch;
	// The fetch in flight: what it asked and what its worker fills.
	struct PendingIndex;
	std::shared_ptr<PendingIndex> fPending;
};
