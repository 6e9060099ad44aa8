#pragma once
// What the post window tests share: the running program on the simulator's
// world with a thread open in the thread pane, the post window found and
// driven the way a user does (the write button, its buttons, the alerts a
// post shows), and the simulator's record of the posts.

#include "AppTestSupport.h"

#include <string>
#include <vector>

class BAlert;
class ThreadWriteWindow;

namespace zzapp {

class PostTest : public AppTest {
protected:
	// On-line, on the simulator.
	void SetUp() override;

	// The open-thread message the thread list sends for a demo thread.
	BMessage ThreadMessage(const char* board, const char* dat, const char* title) const;
	// Opens the thread in the thread pane and waits until it is shown.
	void OpenThread(const char* board, const char* dat, const char* title);
	// Clicks the status bar's write button and waits for the post window
	// titled title.
	ThreadWriteWindow* PressWriteButton(const char* title);

	// The program's post window, shown or not; nullptr when it has none.
	ThreadWriteWindow* FindPostWindow();
	// Waits until the post window is shown with that title.
	ThreadWriteWindow* WaitForPostWindow(const char* title);
	bool WaitUntilHidden(ThreadWriteWindow* post);
	// Clicks ContentView's child index (3 書き込む, 4 取り消し).
	void ClickButton(ThreadWriteWindow* post, int32 index);
	// Presses 書き込む, answers every alert of the post with OK until the
	// window hides, and gives the alert texts in order.
	std::vector<std::string> PostAndAnswer(ThreadWriteWindow* post);
	// Answers every alert with OK until the window is hidden; false after
	// a minute.
	bool AnswerUntilHidden(ThreadWriteWindow* post);
	// Waits until the simulator has a post request.
	bool WaitForStall();

	// Every post request the simulator recorded since its last clear,
	// byte for byte.
	std::vector<std::string> PostRequests() const;
	std::string WorldFile(const char* relative) const;
};

// Clicks the alert's first button and waits until it has gone.
void ClickAlert(BAlert* alert);
// The value of "&time=" in a request's body, or "".
std::string TimeField(const std::string& request);
int CountLines(const std::string& text);

} // namespace zzapp
