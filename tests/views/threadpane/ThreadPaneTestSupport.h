#pragma once
// Shared fixture of the thread pane tests: the headless host and one
// application for the program, a window that holds a DisplayThreadView and
// records what the pane sends it, a private settings folder and a board
// simulator per test.

#include "BoardTestSupport.h"
#include "TSettings.h"

#include <Message.h>
#include <Window.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class DisplayThreadView;
class K2chTextView;

// The window the pane lives in, standing in for the main window: it keeps
// every status text, thread count and end-of-load message.
class PaneWindow : public BWindow {
public:
	explicit PaneWindow(BRect frame);
	// With a pane made at paneFrame and resized to the window before it is
	// added, as the main window's splitters treat it.
	PaneWindow(BRect frame, BRect paneFrame);

	void MessageReceived(BMessage* message) override;

	DisplayThreadView* Pane() const { return fPane; }
	K2chTextView* Text() const;

	// Messages with that code received so far.
	std::vector<BMessage> Received(uint32 what);
	void ClearReceived();
	// The "message" fields of every status text, in order.
	std::vector<std::string> StatusTexts();
	// Waits until count messages with that code have arrived.
	bool WaitFor(uint32 what, size_t count, bigtime_t timeout = 60000000);
	// Waits until a status text has arrived.
	bool WaitForStatus(const std::string& text, bigtime_t timeout = 60000000);

private:
	DisplayThreadView* fPane;
	std::mutex fMutex;
	std::condition_variable fArrived;
	std::vector<BMessage> fReceived;
};

class ThreadPaneTest : public ::testing::Test {
protected:
	void SetUp() override;
	void TearDown() override;

	// The open-thread message for a thread of the demo world.
	BMessage OpenMessage(const std::string& board, const std::string& dat,
		const std::string& title = "スレッド", int32 no = 1) const;
	// Posts the message to the pane and waits until the load has ended:
	// the loader finished, or the pane answered without loading.
	void Open(const BMessage& open);
	void OpenThread(const std::string& board, const std::string& dat, int32 no = 1);
	// Posts a command to the pane and waits for the new rendering.
	void Command(uint32 what);
	// Posts a message and waits until the window is idle again.
	void PostAndSettle(BMessage message);
	// Waits until every looper is idle (10 s at most). An alert left open
	// for want of an answer is a failure: it is named and closed, since
	// it would hold the window thread for good.
	bool Settle();

	void SetOffline(bool offline);
	std::string CachePath(const std::string& board, const std::string& dat) const;
	std::string WorldDat(const std::string& board, const std::string& dat) const;

	// What the text view shows, read with the window locked.
	std::string ViewText();
	// The numbers of the rendered responses, read at the recorded starts.
	std::vector<int32> RenderedNumbers();
	int32 CurrentPosition();
	void WithLock(const std::function<void()>& fn);

	ConfigHomeGuard fHome;
	std::unique_ptr<TSettings> fSettings;
	std::unique_ptr<BoardSim> fSim;
	PaneWindow* fWindow = nullptr;
};

// A message code as its four characters.
std::string CodeText(uint32 what);
// [first, first + 1, ..., last].
std::vector<int32> Range(int32 first, int32 last);
// Reads an int32 attribute; fallback when it is missing.
int32 ReadInt32Attr(const std::string& path, const char* name, int32 fallback = -1);
