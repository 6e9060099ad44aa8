/*
 * Launches URLs through be_roster with a recording opener in place of the real one, then compares
 * what the opener wrote down with what was sent. The fixture sets the opener for each test and
 * clears it afterwards, since the setting is static and would outlast the test. Launches are
 * asynchronous, so the record is read only after WaitForLaunched().
 */
#include <Roster.h>

#include "KitTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>

namespace {

class RosterTest : public testing::Test {
protected:
	void SetUp() override
	{
		fRecord = fDir / "record";
		BRoster::SetOpener(WriteRecordingOpener(fDir, fRecord).c_str());
	}
	void TearDown() override { BRoster::SetOpener(nullptr); }

	TempDir fDir;
	std::string fRecord;
};

} // namespace

TEST_F(RosterTest, UrlsReachTheOpenerUnchangedAsOneArgument)
{
	const std::string marker = fDir / "marker";
	// Spaces, quotes, a leading dash and a newline would each be changed or split by careless
	// passing; the two with touch would create the marker file if a shell read them.
	const std::string urls[] = {
		"http://pc.2ch.net/test/read.cgi/board/1234567890/",
		"http://example.com/a b  c",
		"http://example.com/?q='single'&r=\"double\"",
		"http://example.com/; touch " + marker,
		"http://example.com/$(touch " + marker + ")`touch " + marker + "`",
		"http://例え.jp/検索?q=日本語&x=1#frag",
		"-not-an-option",
		"line\nbreak\ttab\\backslash",
	};
	for (const std::string& url : urls) {
		const char* argv[] = {url.c_str()};
		ASSERT_EQ(be_roster->Launch(B_URL_HTTP, 1, argv), B_OK) << url;
	}
	ASSERT_TRUE(BRoster::WaitForLaunched(20000000));

	// The openers run side by side: compare without order.
	std::vector<std::string> arrived;
	for (const auto& run : RecordedRuns(fRecord)) {
		ASSERT_EQ(run.size(), 1u);
		arrived.push_back(run[0]);
	}
	std::vector<std::string> sent(std::begin(urls), std::end(urls));
	std::sort(arrived.begin(), arrived.end());
	std::sort(sent.begin(), sent.end());
	EXPECT_EQ(arrived, sent);
	EXPECT_NE(access(marker.c_str(), F_OK), 0) << "a shell ran";
}

TEST_F(RosterTest, FailuresAnswerAnErrorAndLaunchNothing)
{
	const char* argv[] = {"http://example.com/"};
	EXPECT_EQ(be_roster->Launch("text/plain", 1, argv), B_UNKNOWN_MIME_TYPE);
	EXPECT_EQ(be_roster->Launch(B_URL_HTTP, 0, argv), B_BAD_VALUE);
	// Replaces the fixture's opener with a path where nothing exists, so the type and count are
	// fine and only the start itself can fail.
	BRoster::SetOpener((fDir / "no-such-opener").c_str());
	EXPECT_EQ(be_roster->Launch(B_URL_HTTP, 1, argv), B_LAUNCH_FAILED);
	ASSERT_TRUE(BRoster::WaitForLaunched(20000000));
	EXPECT_TRUE(RecordedRuns(fRecord).empty());
}
