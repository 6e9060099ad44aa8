// Cursors: a view's own shape, else the application's, else the default.

#include "InterfaceTestSupport.h"

#include <Cursor.h>

namespace {

TEST(Cursor, AViewsShapeWinsOverTheApplicationsWhichEveryWindowShowsAtOnce)
{
	auto* window = new RecordingWindow(BRect(100, 100, 399, 299), "cursors");
	auto* other = new RecordingWindow(BRect(500, 100, 699, 299), "other");
	auto* plain = new BView(BRect(0, 0, 149, 199), "plain", B_FOLLOW_NONE, B_WILL_DRAW);
	auto* text = new BView(BRect(150, 0, 299, 199), "text", B_FOLLOW_NONE, B_WILL_DRAW);
	WithLock(window, [&] {
		window->AddChild(plain);
		window->AddChild(text);
		text->SetViewCursor(B_CURSOR_I_BEAM);
	});
	ShowAndSettle(window);
	ShowAndSettle(other);
	HeadlessHost::MouseMove(text, BPoint(10, 10));
	// Ends over the view without a shape of its own, so the check shows that the I-beam does not
	// stay behind after leaving text.
	HeadlessHost::MouseMove(plain, BPoint(10, 10));
	ASSERT_TRUE(Settle());
	EXPECT_EQ(HeadlessHost::CursorOf(window), B_CURSOR_ID_SYSTEM_DEFAULT);

	{
		BCursor grab(B_CURSOR_ID_GRAB);
		// No pointer move follows: both windows must change by themselves, including the one the
		// pointer never entered.
		be_app->SetCursor(&grab);
	} // copied: the caller's cursor may go
	ASSERT_TRUE(Settle());
	EXPECT_EQ(HeadlessHost::CursorOf(window), B_CURSOR_ID_GRAB) << "without moving the pointer";
	EXPECT_EQ(HeadlessHost::CursorOf(other), B_CURSOR_ID_GRAB);

	HeadlessHost::MouseMove(text, BPoint(20, 20));
	ASSERT_TRUE(Settle());
	// The view's own shape still wins over the application's. Leaving the view must then bring
	// back the grab shape, not the default.
	EXPECT_EQ(HeadlessHost::CursorOf(window), B_CURSOR_ID_I_BEAM);
	HeadlessHost::MouseMove(plain, BPoint(20, 20));
	ASSERT_TRUE(Settle());
	EXPECT_EQ(HeadlessHost::CursorOf(window), B_CURSOR_ID_GRAB);

	// A null cursor drops the application's shape, so views without one fall back to the system
	// default.
	be_app->SetCursor(nullptr);
	ASSERT_TRUE(Settle());
	EXPECT_EQ(HeadlessHost::CursorOf(window), B_CURSOR_ID_SYSTEM_DEFAULT);
	EXPECT_EQ(HeadlessHost::CursorOf(other), B_CURSOR_ID_SYSTEM_DEFAULT);
	CloseWindow(other);
	CloseWindow(window);
}

} // namespace
