/*
 * Treats the clipboard as a transaction: the data can be reached only under the lock, Commit
 * publishes the edits, and Revert or an unlock without a commit returns to the last committed
 * state. The second test adds hooks that bring text in from a desktop clipboard and send commits
 * out to it.
 */
#include <Clipboard.h>

#include <SupportDefs.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string Text(const BMessage* data)
{
	const void* bytes;
	ssize_t size;
	// No message and no text entry both give "(none)"; the null check has to come first.
	if (data == nullptr || data->FindData("text/plain", B_MIME_TYPE, &bytes, &size) != B_OK)
		return "(none)";
	// Built from the stored size, as the tests add their bytes without a terminating NUL.
	return std::string(static_cast<const char*>(bytes), size_t(size));
}

} // namespace

TEST(ClipboardTest, CommittedDataIsWhatTheNextHolderSees)
{
	BClipboard clipboard("test");
	EXPECT_EQ(clipboard.Data(), nullptr); // only while locked
	EXPECT_EQ(clipboard.Clear(), B_NOT_ALLOWED);

	ASSERT_TRUE(clipboard.Lock());
	clipboard.Clear();
	clipboard.Data()->AddData("text/plain", B_MIME_TYPE, "コピー", ssize_t(std::strlen("コピー")));
	EXPECT_EQ(clipboard.Commit(), B_OK);
	clipboard.Unlock();
	// One commit gives a count of 1; the Clear refused without the lock added nothing.
	EXPECT_EQ(clipboard.SystemCount(), 1u);

	ASSERT_TRUE(clipboard.Lock());
	EXPECT_EQ(Text(clipboard.Data()), "コピー");
	clipboard.Clear();
	EXPECT_EQ(Text(clipboard.Data()), "(none)");
	clipboard.Revert(); // uncommitted edits go away
	EXPECT_EQ(Text(clipboard.Data()), "コピー");
	// Cleared but not committed, so the next holder still finds the old text.
	clipboard.Clear();
	clipboard.Unlock();

	ASSERT_TRUE(clipboard.Lock());
	EXPECT_EQ(Text(clipboard.Data()), "コピー");
	clipboard.Unlock();
}

TEST(ClipboardTest, HooksConnectTheDesktopClipboard)
{
	BClipboard clipboard("hooked");
	std::string pushed;
	std::string desktop = "from the desktop";
	clipboard.SetHooks({
		[&](const BMessage& data) { pushed = Text(&data); },
		[&](BMessage* into) {
			into->AddData("text/plain", B_MIME_TYPE, desktop.data(), ssize_t(desktop.size()));
			return true;
		},
	});
	ASSERT_TRUE(clipboard.Lock());
	EXPECT_EQ(Text(clipboard.Data()), "from the desktop");
	// Drops the text the desktop supplied, so that only "ours" is committed and pushed.
	clipboard.Clear();
	clipboard.Data()->AddData("text/plain", B_MIME_TYPE, "ours", 4);
	clipboard.Commit();
	clipboard.Unlock();
	EXPECT_EQ(pushed, "ours");
	EXPECT_NE(be_clipboard, nullptr);
}
