// Dragging a board out of the board pane: the drop target's copy request
// gets the bookmark written into the file it made, and nothing else does.

#include "BoardPaneFixture.h"

#include <File.h>
#include <StorageDefs.h>

#include <atomic>

namespace panes {
namespace {

// A folder of the "file manager": it makes the proposed file and answers
// with the copy request, as a desktop that knows the protocol does.
class DropFolder : public BView {
public:
	DropFolder(const std::filesystem::path& folder)
		: BView(BRect(0, 0, 199, 199), "folder", B_FOLLOW_ALL, 0), fFolder(folder)
	{}

	// Plays the receiving side of the drag: makes an empty file under the proposed name, then
	// replies with B_COPY_TARGET naming the folder and file. Runs in the thread of the window that
	// holds the view.
	void MessageReceived(BMessage* message) override
	{
		if (message->what != B_SIMPLE_DATA || !message->WasDropped()) {
			BView::MessageReceived(message);
			return;
		}
		drops++;
		const char* name = message->GetString("be:clip_name", "");
		// The file has to exist before the reply goes out, as the pane writes nothing into a file
		// that is not there (see "missing" in the second test).
		WriteFile(fFolder / name, "");
		entry_ref folder;
		get_ref_for_path(fFolder.c_str(), &folder);
		BMessage reply(B_COPY_TARGET);
		reply.AddString("be:types", "application/octet-stream");
		reply.AddString("be:filetypes", message->GetString("be:filetypes", ""));
		reply.AddString("name", name);
		reply.AddRef("directory", &folder);
		// The original drag travels back inside the reply. The pane refuses a request without it.
		std::string flat = message->Flatten();
		reply.AddData("_previous_", B_RAW_TYPE, flat.data(), ssize_t(flat.size()));
		message->SendReply(&reply);
	}

	// Atomic because the window thread counts while the test thread reads.
	std::atomic<int> drops{0};

private:
	std::filesystem::path fFolder;
};

std::string Attr(const std::filesystem::path& file, const char* name)
{
	BFile node(file.c_str(), B_READ_ONLY);
	BString value;
	if (node.ReadAttrString(name, &value) != B_OK)
		return "<none>";
	return value.String();
}

TEST_F(BoardPaneTest, DraggingABoardToAnotherWindowMakesABookmarkFile)
{
	StartApp();
	OpenPane();
	std::filesystem::path folder = fHome.Root() / "desk";
	std::filesystem::create_directories(folder);
	auto* target = new DropFolder(folder);
	// The frame covers x 700 to 899 and y 40 to 239, so the drop point (780, 120) used below lies
	// inside it, at (80, 80) from its corner.
	BWindow* desk = OpenWindow(target, BRect(700, 40, 899, 239), "desk");

	// Drags the row with this label onto the desk window. The row must be visible, since its frame
	// is looked up by its index among the shown rows. The ASSERT inside leaves just the lambda,
	// not the test.
	auto drag = [&](const char* label) {
		BPoint where;
		// The outline belongs to the window's thread, so its geometry is read under the lock. The
		// lock is released before the mouse events, which that thread has to handle.
		WithLock(fWindow, [&] {
			BRect frame = Outline()->ItemFrame(Outline()->IndexOf(ItemNamed(label)));
			where = BPoint(frame.left + 30, frame.top + frame.Height() / 2);
		});
		HeadlessHost::MouseDown(Outline(), where);
		HeadlessHost::MouseMove(Outline(), where + BPoint(0, 12));
		HeadlessHost::MouseMoveAt(BPoint(780, 120));
		HeadlessHost::MouseUpAt(BPoint(780, 120));
		ASSERT_TRUE(Settle());
	};

	drag("ニュース"); // a category is not dragged
	EXPECT_EQ(target->drops.load(), 0);

	drag("プログラマー");
	// The count runs over both drags: still 1 means that the category added nothing.
	EXPECT_EQ(target->drops.load(), 1);
	std::filesystem::path file = folder / "プログラマー";
	ASSERT_TRUE(std::filesystem::exists(file));
	EXPECT_EQ(Attr(file, "META:url"), BoardSim::Get().Board("prog"));
	EXPECT_EQ(Attr(file, "META:title"), "プログラマー");
	EXPECT_EQ(Attr(file, "BEOS:TYPE"), "application/x-vnd.Vavoz-Zozo-bookmark");
	EXPECT_EQ(Attr(file, "BEOS:PREF_APP"), "application/x-vnd.Vavoz-Zizarodo");
	CloseWindow(desk);
}

// Skips the mouse and sends hand-made replies straight to the outline, so that each part of the
// request can be spoiled separately.
TEST_F(BoardPaneTest, IncompleteOrUnsafeCopyRequestsWriteNothing)
{
	StartApp();
	OpenPane();
	std::filesystem::path folder = fHome.Root() / "desk";
	// The text "keep" is a marker: it shows whether a refused request touched the file.
	WriteFile(folder / "made", "keep");
	entry_ref ref;
	ASSERT_EQ(get_ref_for_path(folder.c_str(), &ref), B_OK);

	BMessage drag(B_SIMPLE_DATA);
	drag.AddString(kFIELD_URL, BoardSim::Get().Board("prog").c_str());
	drag.AddString(kFIELD_TITLE, "プログラマー");
	std::string flat = drag.Flatten();
	// Builds a copy request that is complete when both flags are true; each flag set to false
	// leaves out one field. All requests share the same flattened drag.
	auto request = [&](const char* type, const char* name, bool previous, bool directory) {
		BMessage reply(B_COPY_TARGET);
		reply.AddString("be:types", type);
		reply.AddString("be:filetypes", "application/x-vnd.Vavoz-Zozo-bookmark");
		reply.AddString("name", name);
		if (previous)
			reply.AddData("_previous_", B_RAW_TYPE, flat.data(), ssize_t(flat.size()));
		if (directory)
			reply.AddRef("directory", &ref);
		return reply;
	};
	// Each row has a single thing wrong, so a row that gets through points at one check. "../made"
	// would name a file outside the folder.
	BMessage replies[] = {
		request("text/plain", "made", true, true), // not a file
		request("application/octet-stream", "made", false, true), // no drag
		request("application/octet-stream", "made", true, false), // no folder
		request("application/octet-stream", "../made", true, true), // a path
		request("application/octet-stream", "missing", true, true), // not made
	};
	for (BMessage& reply : replies)
		SendAndSettle(Outline(), &reply);
	// Checked once after all five, so both the contents and the attributes must have survived
	// every request.
	EXPECT_EQ(ReadFile(folder / "made"), "keep");
	EXPECT_EQ(Attr(folder / "made", "META:url"), "<none>");
	EXPECT_FALSE(std::filesystem::exists(folder / "missing"));

	// The same request in full is written (upper-case type too).
	BMessage good = request("Application/Octet-Stream", "made", true, true);
	SendAndSettle(Outline(), &good);
	// An accepted request empties the file: "keep" is gone, and the bookmark lives in the
	// attributes alone.
	EXPECT_EQ(ReadFile(folder / "made"), "");
	EXPECT_EQ(Attr(folder / "made", "META:url"), BoardSim::Get().Board("prog"));
}

} // namespace
} // namespace panes
