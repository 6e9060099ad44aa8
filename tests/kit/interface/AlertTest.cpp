// BAlert: Go() blocks only its caller and answers the pressed button.

#include "InterfaceTestSupport.h"

#include <Alert.h>
#include <Button.h>

#include <atomic>
#include <thread>

namespace {

// Shows an alert from its own thread when it gets FourCC("ALRT").
class AskingWindow : public RecordingWindow {
public:
	AskingWindow() : RecordingWindow(BRect(100, 100, 299, 199), "asking") {}
	void MessageReceived(BMessage* message) override
	{
		if (message->what == FourCC("ALRT")) {
			auto* alert = new BAlert("", "オフラインでエラーが発生しました", "オンラインにする",
				"キャンセル", "OK", B_WIDTH_AS_USUAL, B_WARNING_ALERT);
			// Go() runs on this window's own thread, so the looper handles no other message until
			// a button is pressed.
			answer = alert->Go();
			return;
		}
		RecordingWindow::MessageReceived(message);
	}
	// Written by the window thread and read by the test thread, hence atomic. -2 stands for "not
	// answered yet", since the answers compared here are button indexes from 0 up.
	std::atomic<int32> answer{-2};
};

TEST(Alert, GoFromAWindowThreadAnswersTheClickedButtonWhileOtherWindowsRun)
{
	auto* asking = new AskingWindow;
	auto* other = new RecordingWindow(BRect(400, 100, 599, 199), "other");
	ShowAndSettle(asking);
	ShowAndSettle(other);
	HeadlessHost::ClearAlertTexts();
	asking->PostMessage(FourCC("ALRT"));
	BAlert* alert = HeadlessHost::WaitForAlert();
	ASSERT_NE(alert, nullptr);
	EXPECT_EQ(
		HeadlessHost::AlertTexts(), std::vector<std::string>{"オフラインでエラーが発生しました"});
	// The asking window is blocked in Go(); another window keeps working.
	other->PostMessage(FourCC("PING"));
	// The wait has to fail here, so Settle() cannot be used. It also gives the other window time
	// to handle PING before the count below.
	EXPECT_FALSE(HeadlessHost::WaitIdle(200000)) << "the asking window is busy in Go()";
	EXPECT_EQ(other->Received(FourCC("PING")).size(), 1u);
	EXPECT_EQ(asking->answer, -2);

	BButton* cancel = nullptr;
	WithLock(alert, [&] {
		EXPECT_EQ(alert->CountButtons(), 3);
		// Buttons count from 0, so the cancel label is index 1, the value Go() must answer below.
		cancel = alert->ButtonAt(1);
		EXPECT_STREQ(cancel->Label(), "キャンセル");
		EXPECT_TRUE(alert->ButtonAt(2)->IsDefault());
	});
	HeadlessHost::Click(cancel, CenterOf(cancel));
	ASSERT_TRUE(Settle());
	EXPECT_EQ(asking->answer, 1);
	EXPECT_EQ(HeadlessHost::WaitForAlert(0), nullptr) << "Go() deleted the alert";
	CloseWindow(other);
	CloseWindow(asking);
}

TEST(Alert, QueuedAnswersAndEnterPressTheButtons)
{
	// Queued before the worker asks, so the first alert is answered without a click.
	HeadlessHost::AnswerNextAlert(0);
	std::atomic<int32> first{-2};
	// A worker (not a looper) may ask too.
	std::thread worker(
		[&] { first = (new BAlert("", "指定スレがありません。", "OK", "Oh!"))->Go(); });
	worker.join();
	EXPECT_EQ(first, 0);

	std::atomic<int32> second{-2};
	std::thread enter(
		[&] { second = (new BAlert("Not Implemented.", "未実装です", "いいえ", "はい"))->Go(); });
	BAlert* alert = HeadlessHost::WaitForAlert();
	ASSERT_NE(alert, nullptr);
	// Settling works although Go() is still waiting, because the asker is a plain thread and no
	// looper is busy.
	ASSERT_TRUE(Settle());
	HeadlessHost::KeyDown("\n");
	enter.join();
	EXPECT_EQ(second, 1) << "Enter presses the last (default) button";
}

} // namespace
