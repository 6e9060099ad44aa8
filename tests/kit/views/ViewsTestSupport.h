#pragma once
// Shared fixtures of the view tests: the headless host and one
// BApplication for the whole program, a window that records what reaches
// it, and helpers to show windows and wait for the loopers to settle.

#include <Application.h>
#include <HeadlessHost.h>
#include <Message.h>
#include <View.h>
#include <Window.h>

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <vector>

class ViewsWindow : public BWindow {
public:
	explicit ViewsWindow(BRect frame = BRect(100, 100, 499, 399), const char* title = "views")
		: BWindow(frame, title, B_TITLED_WINDOW, 0)
	{}

	void MessageReceived(BMessage* message) override;
	// Copies of what reached MessageReceived, of one kind (0: all).
	std::vector<BMessage> Received(uint32 what = 0);

private:
	std::mutex fMutex;
	std::vector<BMessage> fReceived;
};

// Shows the window, makes it the active one and waits until it has drawn.
void ShowAndSettle(BWindow* window);
void CloseWindow(BWindow* window);
void WithLock(BWindow* window, const std::function<void()>& fn);
bool Settle();

inline bool SameColor(rgb_color a, rgb_color b)
{
	return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// Pixels of a window rect (window coordinates) that differ from colour.
int32 CountPixelsNot(BWindow* window, BRect rect, rgb_color color);
int32 CountPixelsOf(BWindow* window, BRect rect, rgb_color color);
