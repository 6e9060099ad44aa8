// Stopping the board pane's worker in the middle of a fill: by switching
// the service and by closing the window.

#include "BoardPaneFixture.h"

#include <List.h>

#include <chrono>

namespace panes {
namespace {

// A reader whose parse stops at a gate after a few boards, until the test
// opens it or the pane asks it to stop.
struct Gate {
	std::mutex lock;
	std::condition_variable changed;
	bool reached = false;
	bool open = false;
	int reported = 0;
	bool stopped = false;
};

class GatedReader : public BBSHandler {
public:
	GatedReader(Gate& gate) : BBSHandler("ゲート"), fGate(gate) {}

protected:
	MenuParseEnd DrawBoardListReuested(BoardMenuSink& sink, BMallocIO&) override
	{
		if (!sink.CategoryStarted("前半"))
			return MenuParseEnd::kSinkRefused;
		for (int i = 0; i < 40; i++) {
			if (i == 3 && !WaitAtGate(sink)) {
				std::lock_guard<std::mutex> guard(fGate.lock);
				fGate.stopped = true;
				return MenuParseEnd::kStopped;
			}
			std::string name = "板" + std::to_string(i);
			std::string uri = "gate.example/b" + std::to_string(i) + "/";
			if (sink.StopRequested() || !sink.BoardFound(name.c_str(), uri.c_str()))
				return MenuParseEnd::kStopped;
			std::lock_guard<std::mutex> guard(fGate.lock);
			fGate.reported++;
		}
		return MenuParseEnd::kEndOfText;
	}

private:
	// false when the pane asked to stop while the gate was closed.
	bool WaitAtGate(BoardMenuSink& sink)
	{
		std::unique_lock<std::mutex> lock(fGate.lock);
		fGate.reached = true;
		fGate.changed.notify_all();
		while (!fGate.open) {
			if (sink.StopRequested())
				return false;
			// The stop flag is not a condition variable: look again soon.
			fGate.changed.wait_for(lock, std::chrono::milliseconds(5));
		}
		return true;
	}

	Gate& fGate;
};

class SmallReader : public BBSHandler {
public:
	SmallReader() : BBSHandler("小さい") {}

protected:
	MenuParseEnd DrawBoardListReuested(BoardMenuSink& sink, BMallocIO&) override
	{
		sink.CategoryStarted("小");
		sink.BoardFound("一", "small.example/one/");
		return MenuParseEnd::kEndOfText;
	}
};

class StoppingTest : public BoardPaneTest {
protected:
	void StartGated()
	{
		StartApp([this](BList* readers) {
			readers->AddItem(new GatedReader(fGate));
			readers->AddItem(new SmallReader);
		});
		auto* root = new BView(BRect(0, 0, 599, 399), "root", B_FOLLOW_ALL, 0);
		fPane = new BoardListView(BRect(0, 0, 249, 399));
		fThreads = new RecordingView(BRect(250, 0, 599, 399), "ThreadListView");
		root->AddChild(fPane);
		root->AddChild(fThreads);
		fWindow = OpenWindow(root);
		std::unique_lock<std::mutex> lock(fGate.lock);
		ASSERT_TRUE(
			fGate.changed.wait_for(lock, std::chrono::seconds(20), [&] { return fGate.reached; }));
	}

	Gate fGate;
};

TEST_F(StoppingTest, SwitchingServiceStopsTheFillHalfWay)
{
	StartGated();
	EXPECT_EQ(Snapshot(),
		(std::vector<Entry>{{"前半", "", 0}, {"板0", "gate.example/b0/", 1},
			{"板1", "gate.example/b1/", 1}, {"板2", "gate.example/b2/", 1}}));

	ChooseService("小さい");
	EXPECT_EQ(Snapshot(), (std::vector<Entry>{{"小", "", 0}, {"一", "small.example/one/", 1}}));
	std::lock_guard<std::mutex> guard(fGate.lock);
	EXPECT_TRUE(fGate.stopped);
	EXPECT_EQ(fGate.reported, 3);
	WithLock(fWindow, [&] { EXPECT_EQ(BoardItem::CountLive(), 2); });
}

TEST_F(StoppingTest, ClosingTheWindowStopsTheFill)
{
	StartGated();
	CloseWindow(fWindow);
	std::lock_guard<std::mutex> guard(fGate.lock);
	EXPECT_TRUE(fGate.stopped);
	EXPECT_EQ(BoardItem::CountLive(), 0);
}

} // namespace
} // namespace panes
