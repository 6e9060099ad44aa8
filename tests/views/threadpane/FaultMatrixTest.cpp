// Every server fault the simulator can stage, met by a refresh of a cached
// thread and by a first open: the pane tells the user, the cached copy and
// its attributes stay byte for byte what they were.

#include "ThreadPaneTestSupport.h"

#include "K2chTextView.h"
#include "NetUtil.h"
#include "messages.h"

#include <HeadlessHost.h>

#include <filesystem>

namespace {

constexpr char kMatrixBoard[] = "news4vip";
constexpr char kMatrixDat[] = "1150000250.dat";

constexpr char kNoConnection[] = "サーバーに接続できません";
constexpr char kFallen[] = "このスレッドは落ちました（過去ログ倉庫にもありません）";
constexpr char kFallenCopy[] =
	"このスレッドは落ちました（過去ログ倉庫にもありません）。保存済みの内容を表示します";

struct Fault {
	const char* name;
	const char* json; // the /fault parameters
	const char* withCopy; // the alert on a refresh of the cached copy
	const char* withoutCopy; // the alert on a first open
};

const Fault kFaults[] = {
	{"refuse", R"({"kind": "refuse"})", kNoConnection, kNoConnection},
	{"reset", R"({"kind": "reset"})", kNoConnection, kNoConnection},
	{"close mid-body", R"({"kind": "close_mid_body", "bytes": 40})", kNoConnection, kNoConnection},
	{"truncated gzip", R"({"kind": "truncate_gzip"})", kNoConnection, kNoConnection},
	{"wrong length", R"({"kind": "wrong_content_length", "delta": 100})", kNoConnection,
		kNoConnection},
	{"stall", R"({"kind": "stall", "seconds": 10})", kNoConnection, kNoConnection},
	// A thread file that answers 302 or 404 fell; the past-log store of the
	// simulator does not have this one.
	{"302", R"({"kind": "status", "code": 302})", kFallenCopy, kFallen},
	{"404", R"({"kind": "status", "code": 404})", kFallenCopy, kFallen},
	{"416", R"({"kind": "status", "code": 416})",
		"スレッドを更新できませんでした（サーバーの応答 416）。保存済みの内容を表示します",
		"スレッドを取得できませんでした（サーバーの応答 416）"},
	{"500", R"({"kind": "status", "code": 500})",
		"スレッドを更新できませんでした（サーバーの応答 500）。保存済みの内容を表示します",
		"スレッドを取得できませんでした（サーバーの応答 500）"},
	{"above the answer cap", R"({"kind": "wrong_content_length", "value": 70000000})",
		"スレッドが大きすぎるため更新できませんでした（上限 64MB）。保存済みの内容を表示します",
		"スレッドが大きすぎるため取得できませんでした（上限 64MB）"},
};

// The fault's parameters with a count of one request.
std::string Once(const char* json)
{
	std::string text(json);
	return text.substr(0, text.size() - 1) + ", \"count\": 1}";
}

// A short idle time-out, so that a stalled server gives up quickly.
class ShortTimeout {
public:
	ShortTimeout() : fOld(http_idle_timeout()) { set_http_idle_timeout(300000); }
	~ShortTimeout() { set_http_idle_timeout(fOld); }

private:
	bigtime_t fOld;
};

} // namespace

TEST_F(ThreadPaneTest, FaultsLeaveTheCachedCopyAlone)
{
	ShortTimeout timeout;
	OpenThread(kMatrixBoard, kMatrixDat);
	// New responses on the server, so that every refresh has a body.
	fSim->Control("/append", R"({"board": "news4vip", "key": "1150000250", "count": 3})");
	std::string cache = CachePath(kMatrixBoard, kMatrixDat);
	FileSnapshot before = Snapshot(cache);
	std::string shown = ViewText();

	for (const Fault& fault : kFaults) {
		SCOPED_TRACE(fault.name);
		HeadlessHost::ClearAlertTexts();
		fSim->Control("/fault", Once(fault.json));
		HeadlessHost::AnswerNextAlert(0);
		Command(kMENU_THREAD_REFREASH);
		fSim->ClearFaults();

		EXPECT_EQ(HeadlessHost::AlertTexts(), std::vector<std::string>{fault.withCopy});
		EXPECT_EQ(Snapshot(cache), before);
		// Shown again from the copy, or left as it was: the same text.
		EXPECT_EQ(ViewText(), shown);
	}
	// Once the server is well again the refresh goes through.
	Command(kMENU_THREAD_REFREASH);
	EXPECT_EQ(ReadWholeFile(cache), ReadWholeFile(WorldDat(kMatrixBoard, kMatrixDat)));
}

TEST_F(ThreadPaneTest, FaultsOnFirstOpenStoreNothing)
{
	ShortTimeout timeout;
	for (const Fault& fault : kFaults) {
		SCOPED_TRACE(fault.name);
		HeadlessHost::ClearAlertTexts();
		fSim->Control("/fault", Once(fault.json));
		HeadlessHost::AnswerNextAlert(0);
		OpenThread(kMatrixBoard, kMatrixDat);
		fSim->ClearFaults();

		EXPECT_EQ(HeadlessHost::AlertTexts(), std::vector<std::string>{fault.withoutCopy});
		EXPECT_FALSE(std::filesystem::exists(CachePath(kMatrixBoard, kMatrixDat)));
		EXPECT_EQ(ViewText(), "");
	}
	EXPECT_TRUE(fHome.FilesOutsideSettings().empty());
}
