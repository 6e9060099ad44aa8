// BPath arithmetic, and refs turned into paths and back.

#include <Path.h>

#include <Directory.h>
#include <Entry.h>
#include "StorageTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace storage_test;

TEST(PathTest, SetToTidiesAndJoins)
{
	// A null expected path marks a case that must fail.
	struct Case {
		const char* path;
		const char* leaf;
		status_t status;
		const char* expected;
		const char* expectedLeaf;
	} cases[] = {
		{"/home/user/.config", "Zizarodo/Bookmarks", B_OK, "/home/user/.config/Zizarodo/Bookmarks",
			"Bookmarks"},
		{"/a//b/./c/", nullptr, B_OK, "/a/b/c", "c"},
		{"/a/b/../c", nullptr, B_OK, "/a/c", "c"},
		{"/../..", nullptr, B_OK, "/", ""},
		{"/", nullptr, B_OK, "/", ""},
		{"/a", "/etc", B_BAD_VALUE, nullptr, nullptr},
		{"", nullptr, B_BAD_VALUE, nullptr, nullptr},
		{nullptr, nullptr, B_BAD_VALUE, nullptr, nullptr},
	};
	// The paths need not exist: ".." is resolved in the text alone, so "/a/b/../c" gives "/a/c",
	// and "/../.." stops at the root. A leaf must be relative, which is why "/etc" is refused.
	for (const auto& [path, leaf, status, expected, expectedLeaf] : cases) {
		SCOPED_TRACE(path != nullptr ? path : "(null)");
		BPath result(path, leaf);
		EXPECT_EQ(result.InitCheck(), status);
		if (expected == nullptr) {
			// A failed path has no text at all, not a partial one.
			EXPECT_EQ(result.Path(), nullptr);
			continue;
		}
		EXPECT_STREQ(result.Path(), expected);
		EXPECT_STREQ(result.Leaf(), expectedLeaf);
	}

	char cwd[4096];
	ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
	// A relative path is made absolute with the current folder.
	EXPECT_EQ(std::string(BPath("relative/x").Path()), std::string(cwd) + "/relative/x");
}

TEST(PathTest, AppendParentAndComparison)
{
	BPath path("/home/user/.config");
	ASSERT_EQ(path.Append("Zizarodo/Bookmarks"), B_OK);
	EXPECT_STREQ(path.Path(), "/home/user/.config/Zizarodo/Bookmarks");
	// A refused Append must leave the old path whole.
	EXPECT_EQ(path.Append("/abs"), B_BAD_VALUE);
	EXPECT_STREQ(path.Path(), "/home/user/.config/Zizarodo/Bookmarks");

	BPath parent;
	ASSERT_EQ(path.GetParent(&parent), B_OK);
	EXPECT_EQ(parent, "/home/user/.config/Zizarodo");
	EXPECT_EQ(BPath("/").GetParent(&parent), B_ENTRY_NOT_FOUND);

	// Setting a path from its own text.
	path.SetTo(path.Path(), "sub");
	// The argument pointed into the very buffer being replaced, so the new text must be complete
	// before the old one is freed.
	EXPECT_STREQ(path.Path(), "/home/user/.config/Zizarodo/Bookmarks/sub");
	EXPECT_NE(path, parent);
	BPath unset;
	EXPECT_EQ(unset.Append("x"), B_NO_INIT);
}

TEST(PathTest, RefsResolveThroughKnownFolders)
{
	TempFolder folder;
	ASSERT_EQ(create_directory((folder / "Bookmarks").c_str(), 0777), B_OK);
	entry_ref ref;
	// The last name need not exist, only its folder. With the folder missing, the same call fails
	// at the end of this test.
	ASSERT_EQ(get_ref_for_path((folder / "Bookmarks/not yet").c_str(), &ref), B_OK);
	EXPECT_STREQ(BPath(&ref).Path(), (folder / "Bookmarks/not yet").c_str());

	// A folder's own ref named "." stands for the folder.
	entry_ref self(ref.device, ref.directory, ".");
	EXPECT_STREQ(BPath(&self).Path(), (folder / "Bookmarks").c_str());

	char buffer[8];
	// A path that does not fit is refused, not cut short.
	EXPECT_EQ(get_path_for_ref(&ref, buffer, sizeof(buffer)), B_NAME_TOO_LONG);
	char full[B_PATH_NAME_LENGTH];
	ASSERT_EQ(get_path_for_ref(&ref, full, sizeof(full)), B_OK);
	EXPECT_EQ(std::string(full), folder / "Bookmarks/not yet");

	// Refs the kit cannot vouch for.
	entry_ref unknown(ref.device, 1, "x");
	EXPECT_EQ(BPath(&unknown).InitCheck(), B_ENTRY_NOT_FOUND);
	// A ref's name is a single entry. With a slash let through, this one would climb out of its
	// folder.
	entry_ref escaping(ref.device, ref.directory, "../x");
	EXPECT_EQ(BPath(&escaping).InitCheck(), B_BAD_VALUE);
	EXPECT_EQ(get_ref_for_path((folder / "missing/x").c_str(), &ref), B_ENTRY_NOT_FOUND);

	entry_ref copy = ref;
	EXPECT_EQ(copy, ref);
	// The copy owns its name: if both shared it, they would still be equal after this.
	copy.set_name("other");
	EXPECT_NE(copy, ref);
}
