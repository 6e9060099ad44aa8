// A negotiated drag between two of our windows: the drop target answers
// B_COPY_TARGET and the reply reaches the dragging view.

#include "InterfaceTestSupport.h"

#include <AppDefs.h>
#include <Entry.h>

namespace {

constexpr const char* kBookmarkType = "application/x-vnd.Vavoz-Zozo-bookmark";

// Starts the drag on mouse down and keeps the answers. The target's reply comes back to this view
// as an ordinary message whose what is B_COPY_TARGET.
class DragSource : public BView {
public:
	DragSource() : BView(BRect(0, 0, 99, 99), "source", B_FOLLOW_NONE, 0) {}
	void MouseDown(BPoint where) override
	{
		BMessage drag(B_SIMPLE_DATA);
		drag.AddString("be:types", kBookmarkType);
		drag.AddString("be:types", "application/octet-stream");
		drag.AddString("be:filetypes", kBookmarkType);
		drag.AddInt32("be:actions", B_COPY_TARGET);
		drag.AddString("be:clip_name", "ニュース速報");
		drag.AddString("url", "http://news.example/news/");
		// The rectangle is in view coordinates, 20 by 10 with its top left corner under the
		// pointer.
		DragMessage(&drag, BRect(where, where + BPoint(20, 10)));
	}
	void MessageReceived(BMessage* message) override
	{
		if (message->what == B_COPY_TARGET) {
			// Stored as a copy, because the looper frees the message once it has been handled.
			replies.push_back(*message);
			return;
		}
		BView::MessageReceived(message);
	}
	std::vector<BMessage> replies;
};

class DropTarget : public BView {
public:
	DropTarget() : BView(BRect(0, 0, 99, 99), "target", B_FOLLOW_NONE, 0) {}
	void MessageReceived(BMessage* message) override
	{
		// WasDropped() keeps a plainly posted B_SIMPLE_DATA from counting as a drop.
		if (message->what == B_SIMPLE_DATA && message->WasDropped()) {
			dropPoint = message->DropPoint();
			int32 actions = message->GetInt32("be:actions", 0);
			// be:actions is tested as a bit mask; with the default 0, a drag that offers no action
			// is counted but not answered.
			if (actions & B_COPY_TARGET) {
				BMessage reply(B_COPY_TARGET);
				reply.AddString("be:types", "application/octet-stream");
				reply.AddString("be:filetypes", message->GetString("be:filetypes", ""));
				reply.AddString("name", message->GetString("be:clip_name", ""));
				// The whole drag goes back inside the reply, so the source can rebuild what it
				// offered. Flattened bytes may hold zeros, hence data with a size and not a
				// string.
				std::string flat = message->Flatten();
				reply.AddData("_previous_", B_RAW_TYPE, flat.data(), ssize_t(flat.size()));
				replyStatus = message->SendReply(&reply);
			}
			drops++;
			return;
		}
		BView::MessageReceived(message);
	}
	int drops = 0;
	BPoint dropPoint;
	// Starts as an error, so that B_OK can only come from SendReply().
	status_t replyStatus = B_ERROR;
};

TEST(DragDrop, CopyTargetNegotiationBetweenTwoWindows)
{
	BWindow* from = new BWindow(BRect(100, 100, 199, 199), "from", B_TITLED_WINDOW, 0);
	BWindow* to = new BWindow(BRect(300, 100, 399, 199), "to", B_TITLED_WINDOW, 0);
	auto* source = new DragSource;
	auto* target = new DropTarget;
	WithLock(from, [&] { from->AddChild(source); });
	WithLock(to, [&] { to->AddChild(target); });
	ShowAndSettle(from);
	ShowAndSettle(to);

	HeadlessHost::MouseDown(source, BPoint(10, 10));
	HeadlessHost::MouseMoveAt(BPoint(320, 130));
	// A screen point, which is (30, 40) inside the window at (300, 100). DropPoint() must answer
	// it in screen coordinates.
	HeadlessHost::MouseUpAt(BPoint(330, 140));
	ASSERT_TRUE(Settle());

	WithLock(to, [&] {
		EXPECT_EQ(target->drops, 1);
		EXPECT_EQ(target->dropPoint, BPoint(330, 140));
		EXPECT_EQ(target->replyStatus, B_OK);
	});
	WithLock(from, [&] {
		ASSERT_EQ(source->replies.size(), 1u);
		const BMessage& reply = source->replies[0];
		EXPECT_TRUE(reply.IsReply());
		EXPECT_STREQ(reply.GetString("name", ""), "ニュース速報");
		const void* data;
		ssize_t size;
		ASSERT_EQ(reply.FindData("_previous_", B_RAW_TYPE, &data, &size), B_OK);
		BMessage previous;
		// Rebuilding the message proves the round trip: url was never copied into the reply
		// itself.
		ASSERT_EQ(previous.Unflatten(static_cast<const char*>(data), size_t(size)), B_OK);
		EXPECT_EQ(previous.what, uint32(B_SIMPLE_DATA));
		EXPECT_STREQ(previous.GetString("url", ""), "http://news.example/news/");
	});
	CloseWindow(to);
	CloseWindow(from);
}

TEST(DragDrop, DroppedFilesPassDispatchMessageWithTheViewUnderTheDropPoint)
{
	struct DropWindow : BWindow {
		DropWindow() : BWindow(BRect(100, 100, 299, 199), "drops", B_TITLED_WINDOW, 0) {}
		// Sees a message before its handler does. handler is the view the drop was aimed at.
		// Messages other than file drops must go on to BWindow, or the window would stop working.
		void DispatchMessage(BMessage* message, BHandler* handler) override
		{
			if (message->what == B_SIMPLE_DATA && message->HasData("refs", B_REF_TYPE)) {
				// As the main window does: the drop goes no further.
				entry_ref ref;
				message->FindRef("refs", &ref);
				// The name may be null, and a std::string cannot be built from a null pointer.
				seen.push_back({handler, message->WasDropped(), ref.name ? ref.name : ""});
				return;
			}
			BWindow::DispatchMessage(message, handler);
		}
		struct Seen {
			BHandler* handler;
			bool dropped;
			std::string name;
		};
		std::vector<Seen> seen;
	};
	auto* window = new DropWindow;
	auto* left = new BView(BRect(0, 0, 99, 99), "left", B_FOLLOW_NONE, 0);
	auto* right = new BView(BRect(100, 0, 199, 99), "right", B_FOLLOW_NONE, 0);
	WithLock(window, [&] {
		window->AddChild(left);
		window->AddChild(right);
	});
	ShowAndSettle(window);
	BMessage files(B_SIMPLE_DATA);
	entry_ref ref;
	ASSERT_EQ(BEntry("/tmp").GetRef(&ref), B_OK);
	files.AddRef("refs", &ref);
	HeadlessHost::DropMessage(right, BPoint(5, 5), files);
	ASSERT_TRUE(Settle());
	WithLock(window, [&] {
		ASSERT_EQ(window->seen.size(), 1u);
		EXPECT_EQ(window->seen[0].handler, right);
		EXPECT_TRUE(window->seen[0].dropped);
		// GetRef() splits the path, so the ref's name is only the last part.
		EXPECT_EQ(window->seen[0].name, "tmp");
	});
	CloseWindow(window);
}

} // namespace
