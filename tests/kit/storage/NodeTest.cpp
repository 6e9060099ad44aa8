// BNode attributes, run against both stores: the xattrs (where the
// temporary folder's file system takes them) and the sidecar.

#include <Node.h>

#include <Directory.h>
#include <Entry.h>
#include <File.h>
#include "StorageTestSupport.h"
#include <String.h>

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <unistd.h>

using namespace storage_test;

namespace {

// Every test here runs once per store mode named in the instantiation below. Each run gets a new
// fixture, so attributes written by one test cannot reach another.
class NodeAttrTest : public testing::TestWithParam<attribute_store_mode> {
protected:
	void SetUp() override
	{
		ASSERT_FALSE(fFolder.path.empty());
		ASSERT_TRUE(WriteFile(fFolder / "file", "body"));
	}

	std::string Path(const char* name = "file") const { return fFolder / name; }

	// Members are built in this order and destroyed in reverse: the mode is forced before the
	// folder is made, and the old mode comes back only after the folder object is gone.
	StoreGuard fStore{GetParam()};
	TempFolder fFolder;
};

// The suffix of the test names in the output. Any mode but the sidecar reads as "Xattr", so the
// automatic mode has that name whatever store it ends up using. gtest requires suffixes to be
// unique and made of letters, digits or underscores.
std::string NodeStoreName(const testing::TestParamInfo<attribute_store_mode>& info)
{
	return info.param == B_ATTRIBUTE_STORE_SIDECAR ? "Sidecar" : "Xattr";
}

} // namespace

TEST_P(NodeAttrTest, ValuesKeepTypeAndBytesAndAreReplacedWhole)
{
	BNode node(Path().c_str());
	ASSERT_EQ(node.InitCheck(), B_OK);

	const char url[] = "http://example.com/board/1150000000.dat";
	// sizeof counts the terminating NUL, so 39 characters are stored as 40 bytes. A raw write
	// stores just the bytes it is given.
	ASSERT_EQ(node.WriteAttr("META:url", B_STRING_TYPE, 0, url, sizeof(url)), ssize_t(sizeof(url)));
	int32 number = 1234;
	ASSERT_EQ(node.WriteAttr("ThreadNO", B_INT32_TYPE, 0, &number, sizeof(number)), 4);

	attr_info info;
	ASSERT_EQ(node.GetAttrInfo("META:url", &info), B_OK);
	EXPECT_EQ(info.type, B_STRING_TYPE);
	EXPECT_EQ(info.size, off_t(sizeof(url)));
	ASSERT_EQ(node.GetAttrInfo("ThreadNO", &info), B_OK);
	EXPECT_EQ(info.type, B_INT32_TYPE);
	EXPECT_EQ(info.size, 4);

	// A short buffer gets the first bytes of a longer value.
	char head[16];
	ASSERT_EQ(node.ReadAttr("META:url", B_STRING_TYPE, 0, head, sizeof(head)), 16);
	EXPECT_EQ(std::string(head, 16), std::string(url, 16));
	// An offset reads from inside the value; past its end there is nothing.
	char tail[8];
	ASSERT_EQ(node.ReadAttr("META:url", B_STRING_TYPE, 7, tail, 7), 7);
	EXPECT_EQ(std::string(tail, 7), "example");
	// Reading past the end is not an error: it answers 0 bytes, while a missing attribute answers
	// B_ENTRY_NOT_FOUND.
	EXPECT_EQ(node.ReadAttr("META:url", B_STRING_TYPE, 1000, tail, 7), 0);

	int32 readBack = 0;
	ASSERT_EQ(node.ReadAttr("ThreadNO", B_INT32_TYPE, 0, &readBack, sizeof(readBack)), 4);
	EXPECT_EQ(readBack, 1234);

	// A shorter value replaces the whole old one.
	ASSERT_EQ(node.WriteAttr("META:url", B_STRING_TYPE, 0, "ab", 3), 3);
	char buffer[64];
	// The buffer has room for all 40 old bytes, so an answer of 3 shows that none of them stayed
	// behind the new value.
	ASSERT_EQ(node.ReadAttr("META:url", B_STRING_TYPE, 0, buffer, sizeof(buffer)), 3);
	EXPECT_STREQ(buffer, "ab");

	// Another object on the same file sees the same values.
	BNode other(Path().c_str());
	// The first node is still open here, so the new value has to reach the store with the write
	// and not when the object goes away.
	ASSERT_EQ(other.GetAttrInfo("META:url", &info), B_OK);
	EXPECT_EQ(info.size, 3);
}

TEST_P(NodeAttrTest, StringsCarryTheirNulAndJapaneseText)
{
	BNode node(Path().c_str());
	BString title("スレッドのタイトル Last");
	ASSERT_EQ(node.WriteAttrString("Last Modified", &title), B_OK);

	attr_info info;
	ASSERT_EQ(node.GetAttrInfo("Last Modified", &info), B_OK);
	EXPECT_EQ(info.type, B_STRING_TYPE);
	// The length is in bytes, not characters: nine kana at 3 UTF-8 bytes each and " Last" make 32,
	// and the NUL brings the size to 33.
	EXPECT_EQ(info.size, off_t(title.Length() + 1));

	BString readBack;
	ASSERT_EQ(node.ReadAttrString("Last Modified", &readBack), B_OK);
	EXPECT_EQ(readBack, title);

	BString empty;
	// An empty string is still an attribute, not a removal. The old text in readBack shows that
	// the read really clears the target.
	ASSERT_EQ(node.WriteAttrString("Title", &empty), B_OK);
	readBack = "stale";
	ASSERT_EQ(node.ReadAttrString("Title", &readBack), B_OK);
	EXPECT_EQ(readBack, "");
}

TEST_P(NodeAttrTest, MissingAttributesAnswerNotFound)
{
	BNode node(Path().c_str());
	char buffer[8];
	attr_info info;
	// Filled beforehand to show that a failed read leaves the caller's string alone.
	BString text("unchanged");
	EXPECT_EQ(node.ReadAttr("dat", B_STRING_TYPE, 0, buffer, sizeof(buffer)), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(node.GetAttrInfo("dat", &info), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(node.ReadAttrString("dat", &text), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(text, "unchanged");
	EXPECT_EQ(node.RemoveAttr("dat"), B_ENTRY_NOT_FOUND);

	// Once removed, an attribute must answer just like one that was never written.
	ASSERT_EQ(node.WriteAttr("dat", B_STRING_TYPE, 0, "x", 2), 2);
	ASSERT_EQ(node.RemoveAttr("dat"), B_OK);
	EXPECT_EQ(node.ReadAttr("dat", B_STRING_TYPE, 0, buffer, sizeof(buffer)), B_ENTRY_NOT_FOUND);

	// Two different failures: an object never set to a file answers B_NO_INIT, one set to a path
	// that does not exist keeps B_ENTRY_NOT_FOUND.
	BNode unset;
	EXPECT_EQ(unset.ReadAttr("dat", B_STRING_TYPE, 0, buffer, sizeof(buffer)), B_NO_INIT);
	EXPECT_EQ(BNode((fFolder / "missing").c_str()).InitCheck(), B_ENTRY_NOT_FOUND);
}

TEST_P(NodeAttrTest, AttributeNamesAreListedOnceAndRewound)
{
	BNode node(Path().c_str());
	const std::set<std::string> written = {"BEOS:TYPE", "BEOS:PREF_APP", "META:title", "META:url"};
	for (const std::string& name : written)
		ASSERT_EQ(node.WriteAttr(name.c_str(), B_STRING_TYPE, 0, "v", 2), 2);

	// The second pass gives the same names only if RewindAttrs really starts the listing over.
	for (int pass = 0; pass < 2; pass++) {
		// A multiset keeps duplicates. With one name listed twice the set comparison would still
		// pass, but the size would be 5 instead of 4.
		std::multiset<std::string> listed;
		// GetNextAttrName takes no buffer size, so the caller has to provide B_ATTR_NAME_LENGTH
		// bytes.
		char name[B_ATTR_NAME_LENGTH];
		while (node.GetNextAttrName(name) == B_OK)
			listed.insert(name);
		EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), written);
		EXPECT_EQ(listed.size(), written.size());
		// The end is lasting: asking again without a rewind does not wrap around to the first
		// name.
		EXPECT_EQ(node.GetNextAttrName(name), B_ENTRY_NOT_FOUND);
		ASSERT_EQ(node.RewindAttrs(), B_OK);
	}
}

TEST_P(NodeAttrTest, FoldersHaveAttributesToo)
{
	ASSERT_EQ(create_directory((fFolder / "sub").c_str(), 0777), B_OK);
	BDirectory dir((fFolder / "sub").c_str());
	ASSERT_EQ(dir.InitCheck(), B_OK);
	// Written as a text and its NUL, the value can be read with ReadAttrString, which drops the
	// NUL again.
	ASSERT_EQ(dir.WriteAttr("META:url", B_STRING_TYPE, 0, "u", 2), 2);
	BNode again((fFolder / "sub").c_str());
	BString value;
	ASSERT_EQ(again.ReadAttrString("META:url", &value), B_OK);
	EXPECT_EQ(value, "u");
}

TEST_P(NodeAttrTest, ALinkHasNoAttributesButLeadsToItsTarget)
{
	BNode target(Path().c_str());
	ASSERT_EQ(target.WriteAttr("dat", B_STRING_TYPE, 0, "123.dat", 8), 8);
	ASSERT_EQ(symlink(Path().c_str(), (fFolder / "link").c_str()), 0);

	// The false keeps the entry on the link itself. A node made from this entry is the link, while
	// one made from the path is the target.
	BEntry linkEntry((fFolder / "link").c_str(), false);
	BNode link(&linkEntry);
	ASSERT_EQ(link.InitCheck(), B_OK);
	char buffer[16];
	EXPECT_EQ(link.ReadAttr("dat", B_STRING_TYPE, 0, buffer, sizeof(buffer)), B_ENTRY_NOT_FOUND);
	// Reading from a link finds nothing, but writing is refused outright, so that a value is not
	// silently lost or put on the target.
	EXPECT_EQ(link.WriteAttr("dat", B_STRING_TYPE, 0, "x", 2), B_NOT_ALLOWED);
	char name[B_ATTR_NAME_LENGTH];
	EXPECT_EQ(link.GetNextAttrName(name), B_ENTRY_NOT_FOUND);

	// By path the link is followed to the file's attributes, also from
	// another folder.
	BNode followed((fFolder / "link").c_str());
	EXPECT_EQ(followed.ReadAttr("dat", B_STRING_TYPE, 0, buffer, sizeof(buffer)), 8);
	ASSERT_EQ(create_directory((fFolder / "elsewhere").c_str(), 0777), B_OK);
	// The sidecar lies in the folder of the file it describes. The link must be resolved before
	// that folder is chosen, or the record would land in "elsewhere" and the target would not see
	// it.
	ASSERT_EQ(symlink(Path().c_str(), (fFolder / "elsewhere/link").c_str()), 0);
	BFile throughLink((fFolder / "elsewhere/link").c_str(), B_READ_WRITE);
	ASSERT_EQ(throughLink.WriteAttr("Title", B_STRING_TYPE, 0, "t", 2), 2);
	BString title;
	EXPECT_EQ(target.ReadAttrString("Title", &title), B_OK);
	EXPECT_EQ(title, "t");
}

TEST_P(NodeAttrTest, AttributesFollowRenamesAndMovesAndGoWithRemoval)
{
	{
		BNode node(Path().c_str());
		BString url("host/board/");
		ASSERT_EQ(node.WriteAttrString("META:url", &url), B_OK);
	}
	// Through the kit, and behind its back.
	BEntry entry(Path().c_str());
	ASSERT_EQ(entry.Rename("renamed"), B_OK);
	// Plain rename() tells the kit nothing. The sidecar copes because its records are named by
	// inode number, which a rename does not change.
	ASSERT_EQ(rename((fFolder / "renamed").c_str(), (fFolder / "renamed2").c_str()), 0);
	ASSERT_EQ(create_directory((fFolder / "sub").c_str(), 0777), B_OK);
	// The entry still has the name from before the plain rename, so it must be set again before it
	// can move the file.
	ASSERT_EQ(entry.SetTo((fFolder / "renamed2").c_str()), B_OK);
	BDirectory sub((fFolder / "sub").c_str());
	// Each folder has its own sidecar, so moving to another folder has to take the record along.
	ASSERT_EQ(entry.MoveTo(&sub), B_OK);

	BString value;
	ASSERT_EQ(BNode((fFolder / "sub/renamed2").c_str()).ReadAttrString("META:url", &value), B_OK);
	EXPECT_EQ(value, "host/board/");

	// The entry follows its own move: this removes sub/renamed2, without which the folder could
	// not go below.
	ASSERT_EQ(entry.Remove(), B_OK);
	// Nothing of ours is left that would keep the folder from going.
	BEntry subEntry((fFolder / "sub").c_str());
	EXPECT_EQ(subEntry.Remove(), B_OK);
	EXPECT_FALSE(Exists(fFolder / "sub"));
}

TEST_P(NodeAttrTest, TheStoreIsInvisibleToListings)
{
	for (const char* name : {"a", "b"}) {
		ASSERT_TRUE(WriteFile(fFolder / name, ""));
		BNode node((fFolder / name).c_str());
		ASSERT_EQ(node.WriteAttr("META:url", B_STRING_TYPE, 0, "u", 2), 2);
	}
	BDirectory dir(fFolder.path.c_str());
	// The folder gets an attribute of its own too, which must not show up among its entries
	// either.
	ASSERT_EQ(dir.WriteAttr("META:title", B_STRING_TYPE, 0, "t", 2), 2);
	std::set<std::string> listed;
	entry_ref ref;
	while (dir.GetNextRef(&ref) == B_OK)
		listed.insert(ref.name);
	EXPECT_EQ(listed, (std::set<std::string>{"a", "b", "file"}));
	EXPECT_EQ(dir.CountEntries(), 3);
	// Hiding the name in listings is not enough: asking for it directly must also answer no.
	EXPECT_FALSE(dir.Contains(".zkit-attributes"));
}

// The automatic mode comes first, then the sidecar is forced, so it is tested even where xattrs
// work.
INSTANTIATE_TEST_SUITE_P(Stores, NodeAttrTest,
	testing::Values(B_ATTRIBUTE_STORE_AUTO, B_ATTRIBUTE_STORE_SIDECAR), NodeStoreName);

TEST(NodeXattrTest, OnDiskLayoutIsTypeCodeThenBytes)
{
	TempFolder folder;
	// Must come first: where xattrs are refused, the automatic mode would not use them and the raw
	// reads below would find nothing.
	if (!TakesUserXattrs(folder.path))
		GTEST_SKIP() << "the temporary folder's file system refuses user xattrs";
	StoreGuard store(B_ATTRIBUTE_STORE_AUTO);
	std::string path = folder / "file";
	ASSERT_TRUE(WriteFile(path, ""));
	BNode node(path.c_str());
	int32 number = 7;
	ASSERT_EQ(node.WriteAttr("ThreadNum", B_INT32_TYPE, 0, &number, 4), 4);
	ASSERT_EQ(node.WriteAttr("Last Modified", B_STRING_TYPE, 0, "x", 2), 2);

	char raw[16];
	// Four bytes of type code and four of int32 make 8.
	ASSERT_EQ(getxattr(path.c_str(), "user.ThreadNum", raw, sizeof(raw)), 8);
	EXPECT_EQ(std::string(raw, 4), "LONG");
	int32 stored;
	// Copied, because a char buffer at offset 4 need not be aligned for an int32.
	memcpy(&stored, raw + 4, 4);
	EXPECT_EQ(stored, 7);
	ASSERT_EQ(getxattr(path.c_str(), "user.Last Modified", raw, sizeof(raw)), 6);
	// The explicit length keeps the NUL: 4 bytes of code, "x" and NUL make 6.
	EXPECT_EQ(std::string(raw, 6), std::string("CSTRx\0", 6));
	// Nothing went to the sidecar.
	EXPECT_FALSE(Exists(folder / ".zkit-attributes"));

	// A short value another program wrote reads as raw bytes.
	ASSERT_EQ(setxattr(path.c_str(), "user.other", "ab", 2, 0), 0);
	attr_info info;
	// Two bytes cannot hold the four-byte type code, so nothing is cut off and the size stays 2.
	ASSERT_EQ(node.GetAttrInfo("other", &info), B_OK);
	EXPECT_EQ(info.type, B_RAW_TYPE);
	EXPECT_EQ(info.size, 2);
}

TEST(NodeSidecarTest, DamagedRecordsReadAsNoAttributes)
{
	TempFolder folder;
	StoreGuard store(B_ATTRIBUTE_STORE_SIDECAR);
	std::string path = folder / "file";
	ASSERT_TRUE(WriteFile(path, ""));
	BNode node(path.c_str());
	ASSERT_EQ(node.WriteAttr("META:url", B_STRING_TYPE, 0, "http://x/", 10), 10);
	struct stat st;
	ASSERT_EQ(stat(path.c_str(), &st), 0);
	// The record's file name is the inode number of the file it belongs to.
	std::string record = folder / (".zkit-attributes/" + std::to_string(st.st_ino));
	std::string good = ReadFile(record);
	ASSERT_FALSE(good.empty());

	// Every truncation and a length field pointing past the end.
	std::vector<std::string> damaged;
	// Runs from the empty record up to one byte short. The whole record is left out, as it would
	// read correctly.
	for (size_t size = 0; size < good.size(); size++)
		damaged.push_back(good.substr(0, size));
	std::string huge = good;
	// Low byte first, these four bytes make 0x7fffffff, the largest int32. Added to an offset in
	// 32 bits it would overflow, so the bounds check has to withstand that. The indexes depend on
	// the record format and must change with it.
	huge[20] = char(0xff);
	huge[21] = char(0xff);
	huge[22] = char(0xff);
	huge[23] = char(0x7f);
	damaged.push_back(huge);
	for (const std::string& bytes : damaged) {
		// The node stays open while its record changes underneath, so these checks hold only if it
		// reads the record from disk again.
		ASSERT_TRUE(WriteFile(record, bytes));
		char buffer[16];
		EXPECT_EQ(
			node.ReadAttr("META:url", B_STRING_TYPE, 0, buffer, sizeof(buffer)), B_ENTRY_NOT_FOUND)
			<< bytes.size() << " bytes";
		char name[B_ATTR_NAME_LENGTH];
		// Without this the listing could answer "not found" merely because the previous round had
		// reached its end.
		node.RewindAttrs();
		EXPECT_EQ(node.GetNextAttrName(name), B_ENTRY_NOT_FOUND);
	}
	// A write over a damaged record starts a new one.
	ASSERT_EQ(node.WriteAttr("dat", B_STRING_TYPE, 0, "1.dat", 6), 6);
	BString value;
	EXPECT_EQ(node.ReadAttrString("dat", &value), B_OK);
	EXPECT_EQ(value, "1.dat");
}
