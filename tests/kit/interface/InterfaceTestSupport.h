#pragma once
// Shared fixtures of the interface tests: the headless host and one
// BApplication for the whole program, windows that record what they get,
// and helpers that wait for the loopers to settle.

#include <Application.h>
#include <HeadlessHost.h>
#include <Message.h>
#include <View.h>
#include <Window.h>

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

// A window that records the messages that reach its MessageReceived.
class RecordingWindow : public BWindow {
public:
	explicit RecordingWindow(BRect frame, const char* title = "test",
		window_type type = B_TITLED_WINDOW, uint32 flags = 0)
		: BWindow(frame, title, type, flags)
	{}

	void MessageReceived(BMessage* message) override
	{
		{
			std::lock_guard<std::mutex> guard(fMutex);
			fReceived.push_back(*message);
		}
		BWindow::MessageReceived(message);
	}

	std::vector<BMessage> Received(uint32 what = 0)
	{
		std::lock_guard<std::mutex> guard(fMutex);
		std::vector<BMessage> result;
		for (const BMessage& message : fReceived)
			if (what == 0 || message.what == what)
				result.push_back(message);
		return result;
	}

private:
	std::mutex fMutex;
	std::vector<BMessage> fReceived;
};

// A view that draws through a callback.
class PaintView : public BView {
public:
	PaintView(BRect frame, const char* name, std::function<void(BView*)> paint,
		uint32 flags = B_WILL_DRAW)
		: BView(frame, name, B_FOLLOW_NONE, flags), fPaint(std::move(paint))
	{}
	void Draw(BRect) override
	{
		if (fPaint)
			fPaint(this);
	}

private:
	std::function<void(BView*)> fPaint;
};

// Shows the window and waits until it has drawn.
void ShowAndSettle(BWindow* window);
// Quits a window from the test thread and waits for its thread to end.
void CloseWindow(BWindow* window);
// Runs fn with the window locked.
void WithLock(BWindow* window, const std::function<void()>& fn);
bool Settle();
// The centre of a view's bounds.
BPoint CenterOf(BView* view);

inline bool SameColor(rgb_color a, rgb_color b)
{
	return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

inline std::string ColorText(rgb_color c)
{
	return "(" + std::to_string(c.red) + "," + std::to_string(c.green) + ","
		+ std::to_string(c.blue) + ")";
}
