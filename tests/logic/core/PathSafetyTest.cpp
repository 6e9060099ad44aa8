/*
 * Pins down which strings the path checks accept: board URIs, .dat names, whole locations and
 * plain file names. The tables pair a string with the expected answer; null and overlong input are
 * checked apart from them.
 */
#include "PathSafety.h"

#include <gtest/gtest.h>

#include <string>

TEST(PathSafety, BoardUris)
{
	// The literal with \x7f is split in two because a hex escape takes in all hex digits that
	// follow: in one piece, the "a" of "ard" would belong to the escape.
	const struct {
		const char* uri;
		bool safe;
	} cases[] = {
		{"pc11.2ch.net/prog/", true},
		{"www.machi.to/tawara/", true},
		{"127.0.0.1:8080/news4vip/", true},
		{"jbbs.example.net/game/12345/", true},
		{"host/board", true}, // final "/" missing: still a plain path
		{"https://pc11.2ch.net/prog/", true},
		{"http://127.0.0.1:8080/news4vip/", true},
		{"https://", false},
		{"https:///etc/", false},
		{"https://../x/", false},
		{"ftp://host/board/", false},
		{"https://https://host/board/", false},
		{"", false},
		{"/etc/", false},
		{"../x", false},
		{"host/../../x/", false},
		{"host/./board/", false},
		{"host//board/", false},
		{"host/board//", false},
		{"..", false},
		{"host\\..\\x/", false},
		{"host/bo\nard/", false},
		{"host/bo\x7f"
		 "ard/",
			false},
	};
	for (const auto& [uri, safe] : cases)
		EXPECT_EQ(IsSafeBoardUri(uri), safe) << uri;
	EXPECT_FALSE(IsSafeBoardUri(nullptr));
	// Nothing but plain letters, so no forbidden character explains the refusal.
	EXPECT_FALSE(IsSafeBoardUri(std::string(2000, 'a').c_str()));
}

// Accepted names are digits followed by .dat or .cgi, with nothing before or after.
TEST(PathSafety, DatNames)
{
	const struct {
		const char* name;
		bool safe;
	} cases[] = {
		{"1231808850.dat", true},
		{"9241205101.dat", true},
		{"1234567890.cgi", true},
		{"subject.txt", false},
		{".dat", false},
		{"1234.dat/", false},
		{"../1234.dat", false},
		{"/1234.dat", false},
		{"12 34.dat", false},
		{"1234.dat.bak", false},
		{"1234", false},
		{"", false},
	};
	for (const auto& [name, safe] : cases)
		EXPECT_EQ(IsSafeDatName(name), safe) << name;
	EXPECT_FALSE(IsSafeDatName(nullptr));
}

// A location is a board URI, optionally followed by a thread's file name. "subject.txt" is refused
// because it is no such name, although the path stays inside the board.
TEST(PathSafety, LocationsAndFileNames)
{
	EXPECT_TRUE(IsSafeLocation("pc11.2ch.net/prog/"));
	EXPECT_TRUE(IsSafeLocation("pc11.2ch.net/prog/1210150210.dat"));
	EXPECT_FALSE(IsSafeLocation("pc11.2ch.net/prog/../../../x.dat"));
	EXPECT_FALSE(IsSafeLocation("pc11.2ch.net/prog/subject.txt"));
	EXPECT_FALSE(IsSafeLocation("noslash"));
	EXPECT_FALSE(IsSafeLocation("/abs/board/"));
	EXPECT_TRUE(IsSafeLocation("https://pc11.2ch.net/prog/1210150210.dat"));
	EXPECT_FALSE(IsSafeLocation("https://pc11.2ch.net/prog/../x.dat"));
	EXPECT_FALSE(IsSafeLocation("https:///abs/board/"));

	// Bytes outside ASCII are allowed in file names; a separator or ".." is not.
	EXPECT_TRUE(IsSafeFileName("２ちゃんねる"));
	EXPECT_TRUE(IsSafeFileName("まちBBS"));
	EXPECT_FALSE(IsSafeFileName("a/b"));
	EXPECT_FALSE(IsSafeFileName(".."));
	EXPECT_FALSE(IsSafeFileName(""));
}
