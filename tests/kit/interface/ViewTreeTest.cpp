// The view tree: name lookup order, resizing modes, conversions, hooks.

#include "InterfaceTestSupport.h"

namespace {

// Small trees of views are built and checked for what a parent, a window or a host position does
// to them. Views handed to a window are attached and queried inside WithLock, and CloseWindow then
// ends the window; the resizing test needs no window at all. Expected rectangles and points are
// worked out by hand from the frames given at construction, so changing a frame means changing the
// numbers checked further down.
TEST(ViewTree, FindViewFindsTheParentBeforeAChildOfTheSameName)
{
	BWindow* window = new BWindow(BRect(0, 0, 99, 99), "tree", B_TITLED_WINDOW, 0);
	auto* pane = new BView(BRect(0, 0, 99, 99), "Display Thread", B_FOLLOW_ALL, 0);
	auto* inner = new BView(BRect(0, 0, 50, 50), "Display Thread", B_FOLLOW_ALL, 0);
	auto* deep = new BView(BRect(0, 0, 10, 10), "2ch:TextView", B_FOLLOW_ALL, 0);
	WithLock(window, [&] {
		inner->AddChild(deep);
		pane->AddChild(inner);
		window->AddChild(pane);
		EXPECT_EQ(window->FindView("Display Thread"), pane);
		// The search begins with the view it is called on, so inner finds itself although its
		// parent has the same name.
		EXPECT_EQ(inner->FindView("Display Thread"), inner);
		EXPECT_EQ(window->FindView("2ch:TextView"), deep);
		EXPECT_EQ(window->FindView("nothing"), nullptr);
		EXPECT_EQ(pane->ChildAt(0), inner);
		EXPECT_EQ(deep->Parent(), inner);
		EXPECT_EQ(deep->Window(), window);
	});
	CloseWindow(window);
}

TEST(ViewTree, ResizingModesFollowTheParent)
{
	struct Case {
		uint32 mode;
		BRect expected;
	};
	// Parent grows by (20, 10) from 100x50; the child starts at (10,10,29,19).
	const Case cases[] = {
		{B_FOLLOW_NONE, BRect(10, 10, 29, 19)},
		{B_FOLLOW_LEFT | B_FOLLOW_TOP, BRect(10, 10, 29, 19)},
		{B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM, BRect(30, 20, 49, 29)},
		{B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, BRect(10, 10, 49, 19)},
		{B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM, BRect(10, 20, 49, 29)},
		{B_FOLLOW_LEFT | B_FOLLOW_BOTTOM, BRect(10, 20, 29, 29)},
		{B_FOLLOW_ALL, BRect(10, 10, 49, 29)},
		{B_FOLLOW_H_CENTER | B_FOLLOW_V_CENTER, BRect(20, 15, 39, 24)},
	};
	for (const auto& [mode, expected] : cases) {
		// A fresh parent for each mode keeps the growth of one case out of the next.
		BView parent(BRect(0, 0, 100, 50), "parent", B_FOLLOW_NONE, 0);
		auto* child = new BView(BRect(10, 10, 29, 19), "child", mode, 0);
		parent.AddChild(child);
		parent.ResizeBy(20, 10);
		EXPECT_EQ(child->Frame(), expected) << "mode " << mode;
	}
}

TEST(ViewTree, ConversionsAccountForFramesScrollingAndTheWindow)
{
	BWindow* window = new BWindow(BRect(200, 100, 399, 299), "convert", B_TITLED_WINDOW, 0);
	auto* outer = new BView(BRect(10, 20, 150, 150), "outer", B_FOLLOW_NONE, 0);
	auto* inner = new BView(BRect(5, 5, 60, 60), "inner", B_FOLLOW_NONE, 0);
	WithLock(window, [&] {
		outer->AddChild(inner);
		window->AddChild(outer);
		EXPECT_EQ(inner->ConvertToParent(BPoint(1, 2)), BPoint(6, 7));
		// Frame origins add up on the way to the screen: 200 + 10 + 5 = 215 and 100 + 20 + 5 =
		// 125.
		EXPECT_EQ(inner->ConvertToScreen(BPoint(0, 0)), BPoint(215, 125));
		// Scrolling moves the bounds, not the frame: outer stays 140 by 130 with its top now at
		// 30, and inner appears 30 higher, at 125 - 30 = 95.
		outer->ScrollTo(BPoint(0, 30));
		EXPECT_EQ(outer->Bounds(), BRect(0, 30, 140, 160));
		EXPECT_EQ(inner->ConvertToScreen(BPoint(0, 0)), BPoint(215, 95));
		EXPECT_EQ(inner->ConvertFromScreen(BPoint(215, 95)), BPoint(0, 0));
		window->MoveTo(BPoint(300, 100));
		EXPECT_EQ(window->Frame(), BRect(300, 100, 499, 299));
		EXPECT_EQ(inner->ConvertToScreen(BPoint(0, 0)), BPoint(315, 95));
	});
	CloseWindow(window);
}

TEST(ViewTree, AttachAndDetachHooksRunParentFirstAndFrameEventsReport)
{
	std::vector<std::string> log;
	struct HookView : BView {
		HookView(const char* name, std::vector<std::string>& log, uint32 flags = 0)
			: BView(BRect(0, 0, 10, 10), name, B_FOLLOW_ALL, flags), fLog(log)
		{}
		void AttachedToWindow() override { fLog.push_back(std::string("attached ") + Name()); }
		void AllAttached() override { fLog.push_back(std::string("all ") + Name()); }
		void DetachedFromWindow() override { fLog.push_back(std::string("detached ") + Name()); }
		void FrameResized(float w, float h) override
		{
			fLog.push_back("resized " + std::to_string(int(w)) + "x" + std::to_string(int(h)));
		}
		// A reference to the test's own log, which must outlive the views.
		std::vector<std::string>& fLog;
	};
	BWindow* window = new BWindow(BRect(0, 0, 99, 99), "hooks", B_TITLED_WINDOW, 0);
	auto* parent = new HookView("parent", log, B_FRAME_EVENTS);
	// The child joins before the parent has a window, so one AddChild below attaches both. It
	// follows the parent's resize too, but without B_FRAME_EVENTS it logs nothing.
	parent->AddChild(new HookView("child", log));
	WithLock(window, [&] {
		window->AddChild(parent);
		parent->ResizeTo(30, 20);
		window->RemoveChild(parent);
	});
	// Attaching and detaching go from parent to child, while AllAttached goes from child to
	// parent.
	EXPECT_EQ(log,
		(std::vector<std::string>{"attached parent", "attached child", "all child", "all parent",
			"resized 30x20", "detached parent", "detached child"}));
	// RemoveChild gave the view back to the caller, so closing the window would not free it.
	delete parent;
	CloseWindow(window);
}

} // namespace
