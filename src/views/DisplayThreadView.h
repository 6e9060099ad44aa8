#pragma once
// DisplayThreadView: the thread pane. On kMSG_OPEN_THREAD it keeps a copy
// of the message (it names the current thread for every later fetch),
// brings the thread's cache file up to date (or takes the cached copy when
// off-line) and hands the file to its text view, K2chTextView, named
// "2ch:TextView". It routes the thread commands to the text view and draws
// a focus frame around it.
//
// Threading: the main window's; the network fetch is synchronous there.

#include "DatCache.h"
#include "View.h"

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
	// shows it.
	void DisplayThread(bool uselocal);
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
	void OpenThread(BMessage* message);
	void ForwardWrite(BMessage* message);
	void ShowFile(BFile* file);
	// Tells the user why nothing could be shown.
	void ReportFailure(const DatFetchResult& result);
	DatCache CurrentCache() const;

	K2chTextView* fText;
	BMessage* fCurrentMessage = nullptr;
	off_t fCurrentEOF = 0;
};
