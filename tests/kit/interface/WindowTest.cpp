// BWindow: locking from other threads, pulses, showing, and the dispatch
// of host input.

#include "InterfaceTestSupport.h"

#include <AppDefs.h>
#include <Font.h>
#include <FontContext.h>
#include <OS.h>

#include <atomic>
#include <thread>

namespace {

TEST(Window, WorkerLocksTheWindowBetweenDispatchesAndLockFailsOnceItIsGone)
{
	BWindow* window = new BWindow(BRect(0, 0, 99, 99), "lock", B_TITLED_WINDOW, 0);
	auto* view = new BView(BRect(0, 0, 50, 50), "target", B_FOLLOW_NONE, 0);
	WithLock(window, [&] { window->AddChild(view); });
	ShowAndSettle(window);

	std::atomic<bool> locked{false};
	std::thread worker([&] {
		// A worker touches views only with the window locked.
		if (window->Lock()) {
			view->ResizeTo(20, 20);
			locked = true;
			window->Unlock();
		}
	});
	worker.join();
	EXPECT_TRUE(locked);
	WithLock(window, [&] { EXPECT_EQ(view->Frame(), BRect(0, 0, 20, 20)); });

	int32 token = window->Token();
	CloseWindow(window);
	EXPECT_EQ(BLooper::LockLooper(token), nullptr);
	EXPECT_FALSE(BLooper::IsAlive(window));
}

// Views that count their drawing.
class CountingView : public BView {
public:
	explicit CountingView(BRect frame) : BView(frame, "counting", B_FOLLOW_NONE, B_WILL_DRAW) {}
	void Draw(BRect) override { fDraws++; }
	std::atomic<int> fDraws{0};
};

// Two areas invalidated apart are redrawn apart: a view between them (the
// text between a list row and the status line) is not drawn again; areas
// that touch are drawn once.
TEST(Window, AreasInvalidatedApartAreRedrawnApart)
{
	BWindow* window = new BWindow(BRect(0, 0, 99, 299), "areas", B_TITLED_WINDOW, 0);
	auto* top = new CountingView(BRect(0, 0, 99, 9));
	auto* middle = new CountingView(BRect(0, 10, 99, 289));
	auto* bottom = new CountingView(BRect(0, 290, 99, 299));
	WithLock(window, [&] {
		window->AddChild(top);
		window->AddChild(middle);
		window->AddChild(bottom);
	});
	ShowAndSettle(window);
	int before[3] = {top->fDraws, middle->fDraws, bottom->fDraws};
	WithLock(window, [&] {
		top->Invalidate();
		bottom->Invalidate();
	});
	ASSERT_TRUE(Settle());
	EXPECT_EQ(top->fDraws, before[0] + 1);
	EXPECT_EQ(middle->fDraws, before[1]) << "the view between was redrawn";
	EXPECT_EQ(bottom->fDraws, before[2] + 1);

	WithLock(window, [&] {
		middle->Invalidate(BRect(0, 0, 99, 9));
		middle->Invalidate(BRect(0, 10, 99, 19));
	});
	ASSERT_TRUE(Settle());
	EXPECT_EQ(middle->fDraws, before[1] + 1) << "touching areas are drawn as one";
	CloseWindow(window);
}

// Notes the areas it is asked to draw.
class AreaView : public BView {
public:
	explicit AreaView(BRect frame) : BView(frame, "area", B_FOLLOW_NONE, B_WILL_DRAW) {}
	void Draw(BRect update) override { fAreas.push_back(update); }
	std::vector<BRect> fAreas;
};

// A line of a pane and the bar beside it, invalidated together, are drawn
// as they are: the rest of the pane between them is not drawn again.
TEST(Window, ALineAndTheBarBesideItAreNotJoinedIntoThePane)
{
	BWindow* window = new BWindow(BRect(0, 0, 99, 99), "beside", B_TITLED_WINDOW, 0);
	auto* pane = new AreaView(BRect(0, 0, 89, 99));
	auto* bar = new AreaView(BRect(90, 0, 99, 99));
	WithLock(window, [&] {
		window->AddChild(pane);
		window->AddChild(bar);
	});
	ShowAndSettle(window);
	WithLock(window, [&] {
		pane->fAreas.clear();
		bar->fAreas.clear();
		pane->Invalidate(BRect(0, 20, 89, 29));
		bar->Invalidate();
	});
	ASSERT_TRUE(Settle());
	WithLock(window, [&] {
		ASSERT_EQ(pane->fAreas.size(), 1u);
		EXPECT_EQ(pane->fAreas[0], BRect(0, 20, 89, 29));
		ASSERT_EQ(bar->fAreas.size(), 1u);
		EXPECT_EQ(bar->fAreas[0], BRect(0, 0, 9, 99));
	});
	CloseWindow(window);
}

TEST(Window, PulsesFollowTheVirtualClockAndReachOnlyViewsThatAskEvenWhenInactive)
{
	struct PulseView : BView {
		PulseView(const char* name, uint32 flags)
			: BView(BRect(0, 0, 5, 5), name, B_FOLLOW_NONE, flags)
		{}
		void Pulse() override { pulses++; }
		std::atomic<int> pulses{0};
	};
	BWindow* window = new BWindow(BRect(0, 0, 99, 99), "pulse", B_TITLED_WINDOW, 0);
	auto* wants = new PulseView("wants", B_PULSE_NEEDED);
	auto* ignores = new PulseView("ignores", 0);
	WithLock(window, [&] {
		window->AddChild(wants);
		window->AddChild(ignores);
		EXPECT_EQ(window->PulseRate(), 500000);
	});
	ShowAndSettle(window);
	BWindow* other = new BWindow(BRect(200, 0, 299, 99), "other", B_TITLED_WINDOW, 0);
	ShowAndSettle(other);
	WithLock(window, [&] { EXPECT_FALSE(window->IsActive()); });

	HeadlessHost::AdvanceClock(499999);
	ASSERT_TRUE(Settle());
	EXPECT_EQ(wants->pulses, 0);
	HeadlessHost::AdvanceClock(1);
	ASSERT_TRUE(Settle());
	EXPECT_EQ(wants->pulses, 1);
	HeadlessHost::AdvanceClock(1000000);
	ASSERT_TRUE(Settle());
	EXPECT_EQ(wants->pulses, 3);
	EXPECT_EQ(ignores->pulses, 0);
	CloseWindow(other);
	CloseWindow(window);
}

TEST(Window, ShowAndHideAreIdempotentAndShowingActivates)
{
	RecordingWindow* window = new RecordingWindow(BRect(0, 0, 99, 99), "show");
	EXPECT_TRUE(window->IsHidden());
	window->Show();
	window->Show();
	ASSERT_TRUE(Settle());
	WithLock(window, [&] {
		EXPECT_FALSE(window->IsHidden());
		EXPECT_TRUE(window->IsActive());
	});
	window->Hide();
	window->Hide();
	ASSERT_TRUE(Settle());
	WithLock(window, [&] {
		EXPECT_TRUE(window->IsHidden());
		EXPECT_FALSE(window->IsActive());
	});
	window->Show();
	ASSERT_TRUE(Settle());
	WithLock(window, [&] { EXPECT_FALSE(window->IsHidden()); });
	CloseWindow(window);
}

TEST(Window, MessagesPostedBeforeTheFirstShowAreHandledAfterIt)
{
	RecordingWindow* window = new RecordingWindow(BRect(0, 0, 99, 99), "early");
	window->PostMessage(FourCC("SWRT"));
	ASSERT_TRUE(Settle());
	EXPECT_TRUE(window->Received(FourCC("SWRT")).empty());
	ShowAndSettle(window);
	EXPECT_EQ(window->Received(FourCC("SWRT")).size(), 1u);
	CloseWindow(window);
}

// Records what DispatchMessage sees and which handler it is given.
class SpyWindow : public BWindow {
public:
	SpyWindow() : BWindow(BRect(50, 50, 149, 149), "spy", B_TITLED_WINDOW, 0) {}
	void DispatchMessage(BMessage* message, BHandler* handler) override
	{
		if (message->what == B_MOUSE_DOWN || message->what == B_KEY_DOWN) {
			std::lock_guard<std::mutex> guard(mutex);
			seen.push_back({message->what, handler, CurrentMessage() == message,
				message->GetInt32("clicks", 0)});
		}
		// Consume Tab aimed at the view named "text", as the post window does.
		if (message->what == B_KEY_DOWN && message->GetString("bytes", "")[0] == B_TAB
			&& handler == FindView("text"))
			return;
		BWindow::DispatchMessage(message, handler);
	}
	struct Seen {
		uint32 what;
		BHandler* handler;
		bool current;
		int32 clicks;
	};
	std::mutex mutex;
	std::vector<Seen> seen;
};

TEST(Window, DispatchMessageSeesInputWithItsResolvedTargetAndClickCount)
{
	struct KeyView : BView {
		KeyView() : BView(BRect(0, 0, 99, 49), "text", B_FOLLOW_NONE, B_NAVIGABLE) {}
		void KeyDown(const char* bytes, int32) override { keys += bytes; }
		std::string keys;
	};
	SpyWindow* window = new SpyWindow;
	auto* text = new KeyView;
	auto* below = new BView(BRect(0, 50, 99, 99), "below", B_FOLLOW_NONE, 0);
	WithLock(window, [&] {
		window->AddChild(text);
		window->AddChild(below);
		text->MakeFocus(true);
	});
	ShowAndSettle(window);
	HeadlessHost::Click(below, BPoint(10, 10));
	HeadlessHost::Click(below, BPoint(11, 10));
	HeadlessHost::KeyDown("a");
	HeadlessHost::KeyDown("\t");
	ASSERT_TRUE(Settle());
	std::vector<SpyWindow::Seen> seen;
	{
		std::lock_guard<std::mutex> guard(window->mutex);
		seen = window->seen;
	}
	ASSERT_EQ(seen.size(), 4u);
	EXPECT_EQ(seen[0].handler, below);
	EXPECT_EQ(seen[0].clicks, 1);
	EXPECT_EQ(seen[1].clicks, 2);
	EXPECT_TRUE(seen[0].current);
	EXPECT_EQ(seen[2].handler, text);
	EXPECT_EQ(seen[3].what, uint32(B_KEY_DOWN));
	WithLock(window, [&] {
		EXPECT_EQ(text->keys, "a");
		// The consumed Tab did not move the focus.
		EXPECT_EQ(window->CurrentFocus(), text);
	});
	CloseWindow(window);
}

TEST(Window, MouseMovesReportEnteringInsideAndExitingAndThePressHoldsTheView)
{
	struct TransitView : BView {
		TransitView(BRect frame, const char* name) : BView(frame, name, B_FOLLOW_NONE, 0) {}
		void MouseMoved(BPoint, uint32 transit, const BMessage*) override
		{
			transits.push_back(transit);
		}
		void MouseUp(BPoint) override { ups++; }
		std::vector<uint32> transits;
		int ups = 0;
	};
	BWindow* window = new BWindow(BRect(0, 0, 99, 99), "transit", B_TITLED_WINDOW, 0);
	auto* left = new TransitView(BRect(0, 0, 49, 99), "left");
	auto* right = new TransitView(BRect(50, 0, 99, 99), "right");
	WithLock(window, [&] {
		window->AddChild(left);
		window->AddChild(right);
	});
	ShowAndSettle(window);
	HeadlessHost::MouseMove(left, BPoint(10, 10));
	HeadlessHost::MouseMove(left, BPoint(11, 10));
	HeadlessHost::MouseMove(right, BPoint(10, 10));
	// Pressed in right, dragged over left, released there: right keeps it.
	HeadlessHost::MouseDown(right, BPoint(12, 10));
	HeadlessHost::MouseMove(left, BPoint(20, 10));
	HeadlessHost::MouseUp(left, BPoint(20, 10));
	ASSERT_TRUE(Settle());
	WithLock(window, [&] {
		EXPECT_EQ(
			left->transits, (std::vector<uint32>{B_ENTERED_VIEW, B_INSIDE_VIEW, B_EXITED_VIEW}));
		EXPECT_EQ(
			right->transits, (std::vector<uint32>{B_ENTERED_VIEW, B_INSIDE_VIEW, B_EXITED_VIEW}));
		EXPECT_EQ(right->ups, 1);
		EXPECT_EQ(left->ups, 0);
	});
	CloseWindow(window);
}

// An answered alert deletes itself on its own thread while a test, or the
// host's input routing, walks the shown windows: asking what a listed
// window is must not read it after its thread freed it.
TEST(Window, TheHostListsWindowsWhileTheirOwnThreadsDeleteThem)
{
	std::atomic<bool> done{false};
	std::atomic<int> listed{0};
	std::thread lister([&] {
		while (!done.load())
			listed += int(HeadlessHost::Windows().size());
	});
	for (int i = 0; i < 100; i++) {
		auto* window = new BWindow(BRect(0, 0, 49, 49), "self-deleting", B_TITLED_WINDOW, 0);
		window->Show();
		int32 token = window->Token();
		window->PostMessage(B_QUIT_REQUESTED);
		// Wait for its thread to have deleted it.
		while (BLooper* looper = BLooper::LockLooper(token)) {
			looper->Unlock();
			snooze(100);
		}
	}
	done = true;
	lister.join();
	EXPECT_GT(listed.load(), 0);
}

} // namespace

// Notes the Pango context its window's thread measures with; shows a
// window of its own when asked.
class FontsWindow : public BWindow {
public:
	explicit FontsWindow(const char* name)
		: BWindow(BRect(0, 0, 99, 99), name, B_TITLED_WINDOW, 0)
	{}
	void MessageReceived(BMessage* message) override
	{
		if (message->what == FourCC("CTXT")) {
			fContext = FontContext::Context();
			return;
		}
		if (message->what == FourCC("OPEN")) {
			be_plain_font->StringWidth("あ");
			fOwnBefore = FontContext::Context();
			fOpened = new FontsWindow("opened");
			fOpened->Show();
			fOwnAfter = FontContext::Context();
			return;
		}
		BWindow::MessageReceived(message);
	}
	PangoContext* Noted()
	{
		PostMessage(FourCC("CTXT"));
		EXPECT_TRUE(Settle());
		return fContext.load();
	}
	std::atomic<PangoContext*> fContext{nullptr};
	PangoContext* fOwnBefore = nullptr;
	PangoContext* fOwnAfter = nullptr;
	FontsWindow* fOpened = nullptr;
};

// The thread that built a window without a looper of its own passes its
// fonts to the window's thread (the views' layouts keep their font map) and
// gets new ones; a window's thread that shows another window keeps its own,
// since its views go on drawing with them.
TEST(Window, TheBuildingThreadPassesItsFontsOnButAWindowThreadKeepsItsOwn)
{
	be_plain_font->StringWidth("あ");
	PangoContext* builder = FontContext::Context();
	auto* window = new FontsWindow("built");
	ShowAndSettle(window);
	EXPECT_EQ(window->Noted(), builder);
	EXPECT_NE(FontContext::Context(), builder);
	EXPECT_GT(be_plain_font->StringWidth("あ"), 0);

	window->PostMessage(FourCC("OPEN"));
	ASSERT_TRUE(Settle());
	FontsWindow* opened = nullptr;
	WithLock(window, [&] {
		opened = window->fOpened;
		EXPECT_EQ(window->fOwnAfter, window->fOwnBefore);
	});
	ASSERT_NE(opened, nullptr);
	EXPECT_EQ(window->Noted(), builder);
	EXPECT_NE(opened->Noted(), builder);
	CloseWindow(opened);
	CloseWindow(window);
}
