// Boards that moved to another host: which menu changes count as a move,
// the cache folder following the board (whole, once, safely when the new
// folder exists already or the rename fails) and old addresses reaching
// the board at its new host.

#include "BoardMoves.h"

#include "BBS2chReader.h"
#include "BBSPinkchReader.h"
#include "BoardTestSupport.h"

#include <AttributeStore.h>
#include <DataIO.h>
#include <Node.h>
#include <setting.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A move needs the same directory under a different host, with one candidate in each list.
// "a.example/news/" is in both lists, so it stays; "prog/" has one old and one new host, so it
// moves. A change of scheme or of letter case in the host is no new place, and two old or two new
// hosts for one directory are too ambiguous to follow.
TEST(FindBoardMovesTest, OnlyAnUnambiguousDirectoryUnderANewHostMoves)
{
	struct Case {
		const char* what;
		std::vector<std::string> before, after;
		std::vector<BoardMove> moves;
	} cases[] = {
		{"moved", {"a.example/news/", "a.example/prog/"}, {"a.example/news/", "b.example/prog/"},
			{{"a.example/prog/", "b.example/prog/"}}},
		{"host case only", {"A.example/prog/"}, {"a.example/prog/"}, {}},
		{"scheme only", {"a.example/prog/"}, {"https://a.example/prog/"}, {}},
		{"moved to https", {"http://a.example/prog/"}, {"https://b.example/prog/"},
			{{"http://a.example/prog/", "https://b.example/prog/"}}},
		{"gone, not moved", {"a.example/prog/"}, {"a.example/news/"}, {}},
		{"listed twice now", {"a.example/prog/"}, {"b.example/prog/", "c.example/prog/"}, {}},
		{"listed twice before", {"a.example/prog/", "c.example/prog/"}, {"b.example/prog/"}, {}},
		{"deeper directory", {"a.example/bbs/tokyo/"}, {"b.example/bbs/tokyo/"},
			{{"a.example/bbs/tokyo/", "b.example/bbs/tokyo/"}}},
		{"unsafe new place", {"a.example/prog/"}, {"../prog/"}, {}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		EXPECT_EQ(FindBoardMoves(c.before, c.after), c.moves);
	}
}

// Works in a private settings folder: MakeBoard fills a cache folder, Menu and Page build what a
// reader adopts, and Board takes the state to compare before and after.
class BoardMovesTest : public testing::Test {
protected:
	std::string Cache(const std::string& uri) const
	{
		return fHome.SettingsFolder() + kCACHE_DIR_NAME + "/" + uri;
	}

	// A board folder with an index and a thread file with attributes.
	void MakeBoard(const std::string& uri, const std::string& tag)
	{
		fs::create_directories(Cache(uri));
		WriteWholeFile(Cache(uri) + "subject.txt", "1160000010.dat<>" + tag + " (3)\n");
		WriteWholeFile(Cache(uri) + "1160000010.dat", tag + "<><><>one<>\n");
		// The file must exist before the node is opened on it.
		BNode node((Cache(uri) + "1160000010.dat").c_str());
		const int32 count = 3;
		node.WriteAttr("ThreadNum", B_INT32_TYPE, 0, &count, sizeof(count));
		// The length includes the closing NUL.
		node.WriteAttr("Title", B_STRING_TYPE, 0, tag.c_str(), tag.size() + 1);
	}

	// A missing file gives a snapshot with exists false instead of an error. Index 0 is the board
	// index and index 1 the thread file, whose attributes take part in comparisons.
	std::vector<FileSnapshot> Board(const std::string& uri) const
	{
		return {Snapshot(Cache(uri) + "subject.txt"), Snapshot(Cache(uri) + "1160000010.dat")};
	}

	// Puts prog in the first category and pinkProg under 大人の時間, where the PINK range starts. The
	// closing まちＢＢＳ header is needed because boards after the last header are not reported.
	static std::string Menu(const std::string& prog, const std::string& pinkProg)
	{
		return "<BR><BR><B>ＰＣ等</B><BR><A HREF=http://" + prog
			+ ">プログラマー</A><br>\n"
			  "<BR><BR><B>大人の時間</B><BR><A HREF=http://"
			+ pinkProg
			+ ">ぴんく</A><br>\n"
			  "<BR><BR><B>まちＢＢＳ</B><BR>\n";
	}

	static BMallocIO Page(const std::string& text)
	{
		BMallocIO page;
		page.Write(text.data(), text.size());
		return page;
	}

	ConfigHomeGuard fHome;
};

// The attributes travel with the files in either store.
class BoardMovesStoreTest
	: public BoardMovesTest
	, public testing::WithParamInterface<attribute_store_mode> {
protected:
	void SetUp() override { set_attribute_store_for_testing(GetParam()); }
	// The store mode outlives a test, so it is put back for those that follow.
	void TearDown() override { set_attribute_store_for_testing(B_ATTRIBUTE_STORE_AUTO); }
};

// Each TEST_P of this fixture runs once per store.
INSTANTIATE_TEST_SUITE_P(Stores, BoardMovesStoreTest,
	testing::Values(B_ATTRIBUTE_STORE_AUTO, B_ATTRIBUTE_STORE_SIDECAR),
	[](const testing::TestParamInfo<attribute_store_mode>& info) {
		return std::string(info.param == B_ATTRIBUTE_STORE_AUTO ? "Xattr" : "Sidecar");
	});

TEST_P(BoardMovesStoreTest, NewerMenuMovesTheCacheFolderWhole)
{
	MakeBoard("a.example/prog/", "old");
	const auto before = Board("a.example/prog/");
	// Without these checks, two empty snapshots would compare equal and the test would prove
	// nothing.
	ASSERT_TRUE(before[1].exists);
	ASSERT_EQ(before[1].attributes.size(), 2u);
	BBS2chReader reader;
	// The first menu gives the reader its list to compare with; the move is found when the second
	// one is adopted.
	reader.AdoptMenu(Page(Menu("a.example/prog/", "p.example/x/")));
	reader.AdoptMenu(Page(Menu("b.example/prog/", "p.example/x/")));

	EXPECT_EQ(Board("b.example/prog/"), before);
	EXPECT_FALSE(fs::exists(Cache("a.example/prog/")));
	EXPECT_EQ(
		ResolveMovedLocation("a.example/prog/1160000010.dat"), "b.example/prog/1160000010.dat");
	EXPECT_EQ(ResolveMovedLocation("a.example/news/"), "a.example/news/");

	// The same menu again moves and records nothing more.
	const std::string journal = ReadWholeFile(fHome.SettingsFolder() + "BoardMoves");
	reader.AdoptMenu(Page(Menu("b.example/prog/", "p.example/x/")));
	EXPECT_EQ(ReadWholeFile(fHome.SettingsFolder() + "BoardMoves"), journal);
	EXPECT_EQ(Board("b.example/prog/"), before);
}

TEST_F(BoardMovesTest, TheCachedMenuIsTheOldOneAfterARestart)
{
	MakeBoard("a.example/prog/", "old");
	const auto before = Board("a.example/prog/");
	fs::create_directories(fHome.SettingsFolder() + kBBS_DIR_NAME);
	WriteWholeFile(fHome.SettingsFolder() + kBBS_DIR_NAME + "/２ちゃんねる",
		Menu("a.example/prog/", "p.example/x/"));
	// A new reader has adopted no menu yet, so the list from before the move has to come from the
	// file.
	BBS2chReader reader;
	reader.AdoptMenu(Page(Menu("b.example/prog/", "p.example/x/")));
	EXPECT_EQ(Board("b.example/prog/"), before);
}

TEST_F(BoardMovesTest, SameDirectoryOnAnotherServiceIsAnotherBoard)
{
	MakeBoard("a.example/prog/", "2ch");
	const auto before = Board("a.example/prog/");
	// The 2ch board is gone from the new menu, and the PINK service lists
	// a board of the same directory elsewhere.
	BBS2chReader twoch;
	BBSPinkchReader pink;
	for (BBSHandler* reader : {static_cast<BBSHandler*>(&twoch), static_cast<BBSHandler*>(&pink)}) {
		reader->AdoptMenu(Page(Menu("a.example/prog/", "p.example/x/")));
		// For the 2ch reader, prog/ disappears from its own range while p.example/prog/ turns up
		// in the PINK one. Comparing whole pages would take that for a move; comparing within one
		// service does not.
		reader->AdoptMenu(Page(Menu("a.example/news/", "p.example/prog/")));
	}
	EXPECT_EQ(Board("a.example/prog/"), before);
	EXPECT_FALSE(fs::exists(Cache("p.example/prog/")));
	EXPECT_TRUE(ReadBoardMoves().empty());
}

TEST_P(BoardMovesStoreTest, FailedRenameKeepsTheOldFolderAndTheNextStartRetries)
{
	MakeBoard("a.example/prog/", "old");
	const auto before = Board("a.example/prog/");
	// The move is written down before the folder is touched, which is what lets the later
	// ApplyBoardMoves() call find it again.
	ASSERT_EQ(RecordBoardMoves({{"a.example/prog/", "b.example/prog/"}}), B_OK);
	int calls = 0;
	EXPECT_NE(ApplyBoardMoves([&](const char*, const char*) {
		calls++;
		return B_IO_ERROR;
	}),
		B_OK);
	// One call means the folder is renamed as a unit and a failure is not followed by file-by-file
	// attempts.
	EXPECT_EQ(calls, 1);
	EXPECT_EQ(Board("a.example/prog/"), before);
	EXPECT_FALSE(fs::exists(Cache("b.example/prog/subject.txt")));

	EXPECT_EQ(ApplyBoardMoves(), B_OK);
	EXPECT_EQ(Board("b.example/prog/"), before);
	EXPECT_FALSE(fs::exists(Cache("a.example/prog/")));
	// The old server's folder went with its last board.
	EXPECT_FALSE(fs::exists(Cache("a.example")));
	// Done once: nothing is left to move.
	EXPECT_EQ(ApplyBoardMoves([](const char*, const char*) { return B_IO_ERROR; }), B_OK);
}

TEST_P(BoardMovesStoreTest, AnExistingNewFolderKeepsItsFilesAndTheOldOnesStay)
{
	MakeBoard("a.example/prog/", "old");
	// Held by the old folder alone, so it is the one file that should cross over; subject.txt and
	// 1160000010.dat exist on both sides.
	WriteWholeFile(Cache("a.example/prog/") + "1160000020.dat", "only old<><><>x<>\n");
	const auto old = Board("a.example/prog/");
	const FileSnapshot onlyOld = Snapshot(Cache("a.example/prog/") + "1160000020.dat");
	MakeBoard("b.example/prog/", "new");
	const auto fresh = Board("b.example/prog/");

	ASSERT_EQ(RecordBoardMoves({{"a.example/prog/", "b.example/prog/"}}), B_OK);
	EXPECT_EQ(ApplyBoardMoves(), B_OK);
	EXPECT_EQ(Board("b.example/prog/"), fresh);
	EXPECT_EQ(Snapshot(Cache("b.example/prog/") + "1160000020.dat"), onlyOld);
	// What both held stays in the old folder, unmerged.
	EXPECT_EQ(Board("a.example/prog/"), old);
	EXPECT_FALSE(fs::exists(Cache("a.example/prog/") + "1160000020.dat"));
}

TEST_F(BoardMovesTest, JournalFollowsChainsAndSkipsHostileLines)
{
	fs::create_directories(fHome.SettingsFolder());
	// Each valid line holds an old and a new address separated by a blank. An address with ".." or
	// a leading '/' could lead out of the cache folder, and a line without two addresses is no
	// move; these are skipped and the lines after them are still read.
	WriteWholeFile(fHome.SettingsFolder() + "BoardMoves",
		"a.example/prog/ b.example/prog/\n"
		"../../etc/ a.example/prog/\n"
		"b.example/prog/ /tmp/prog/\n"
		"garbage\n"
		"b.example/prog/ c.example/prog/\n");
	EXPECT_EQ(ReadBoardMoves(),
		(std::vector<BoardMove>{
			{"a.example/prog/", "b.example/prog/"}, {"b.example/prog/", "c.example/prog/"}}));
	EXPECT_EQ(ResolveMovedLocation("a.example/prog/1.dat"), "c.example/prog/1.dat");
	EXPECT_EQ(ResolveMovedLocation("https://a.example/prog/1.dat"), "c.example/prog/1.dat");
	// A board that moved back is where it is now.
	ASSERT_EQ(RecordBoardMoves({{"c.example/prog/", "a.example/prog/"}}), B_OK);
	// The records now form a loop, a to b to c to a. Resolution must still end, at the target of
	// the newest record: b goes to c and then to a.
	EXPECT_EQ(ResolveMovedLocation("a.example/prog/"), "a.example/prog/");
	EXPECT_EQ(ResolveMovedLocation("b.example/prog/"), "a.example/prog/");
}

} // namespace
