// The size received so far in the status bar while a thread's body
// arrives piece by piece: the texts grow in order, stop before the outcome,
// and come at most once a progress interval however many pieces arrive.

#include "ThreadPaneTestSupport.h"

#include "BackgroundFetch.h"

#include <OS.h>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr char kProgressBoard[] = "news4vip";
constexpr char kProgressDat[] = "1150000250.dat";

// Sets the progress interval for one test.
class ProgressInterval {
public:
	explicit ProgressInterval(bigtime_t interval) : fOld(BackgroundFetch::ProgressInterval())
	{
		BackgroundFetch::SetProgressInterval(interval);
	}
	~ProgressInterval() { BackgroundFetch::SetProgressInterval(fOld); }

private:
	bigtime_t fOld;
};

// The KB figures of the "受信中 HOST N KB" texts, and where the first text
// that is not one of them (after the first) stands.
struct Progress {
	std::vector<int64> kilobytes;
	size_t lastAt = 0; // index of the last KB text
};

Progress KilobytesIn(const std::vector<std::string>& texts, const std::string& host)
{
	Progress progress;
	const std::string prefix = "受信中 " + host + " ";
	for (size_t k = 0; k < texts.size(); k++) {
		const std::string& text = texts[k];
		if (text.rfind(prefix, 0) != 0 || text.size() < prefix.size() + 4
			|| text.compare(text.size() - 3, 3, " KB") != 0) {
			continue;
		}
		progress.kilobytes.push_back(std::atoll(text.c_str() + prefix.size()));
		progress.lastAt = k;
	}
	return progress;
}

} // namespace

TEST_F(ThreadPaneTest, ProgressCountsTheKilobytesAsTheBodyArrives)
{
	ProgressInterval every(0);
	const off_t size = off_t(ReadWholeFile(WorldDat(kProgressBoard, kProgressDat)).size());
	fSim->Control("/fault",
		R"({"kind": "drip", "interval": 0.002, "bytes": 4096, "count": 1,)"
		R"( "path": "/news4vip/dat/"})");
	OpenThread(kProgressBoard, kProgressDat);

	std::vector<std::string> texts = fWindow->StatusTexts();
	ASSERT_FALSE(texts.empty());
	EXPECT_EQ(texts.front(), "受信中 " + fSim->Host());
	Progress progress = KilobytesIn(texts, fSim->Host());
	ASSERT_GE(progress.kilobytes.size(), 3u);
	EXPECT_TRUE(std::is_sorted(progress.kilobytes.begin(), progress.kilobytes.end()));
	EXPECT_LT(progress.kilobytes.front(), progress.kilobytes.back());
	// The whole answer: the body and its head, rounded up to the next KB.
	EXPECT_GE(progress.kilobytes.back(), (size + 1023) / 1024);
	EXPECT_LE(progress.kilobytes.back(), (size + 1023) / 1024 + 1);
	// Every KB text comes before what the pane does with the answer.
	auto outcome = std::find(texts.begin(), texts.end(), "新着 250 件");
	ASSERT_NE(outcome, texts.end());
	EXPECT_LT(progress.lastAt, size_t(outcome - texts.begin()));
	auto render = std::find(texts.begin(), texts.end(), "spawn_thread IntertMona.. .");
	EXPECT_LT(progress.lastAt, size_t(render - texts.begin()));
}

TEST_F(ThreadPaneTest, ProgressTextsComeAtMostOnceAnInterval)
{
	constexpr bigtime_t kInterval = 100000;
	ProgressInterval paced(kInterval);
	// About 60 pieces, 5 ms apart: several intervals, many more pieces.
	const size_t size = ReadWholeFile(WorldDat(kProgressBoard, kProgressDat)).size();
	const size_t piece = size / 60 + 1;
	fSim->Control("/fault",
		R"({"kind": "drip", "interval": 0.005, "bytes": )" + std::to_string(piece)
			+ R"(, "count": 1, "path": "/news4vip/dat/"})");
	bigtime_t start = system_time();
	OpenThread(kProgressBoard, kProgressDat);
	bigtime_t took = system_time() - start;

	Progress progress = KilobytesIn(fWindow->StatusTexts(), fSim->Host());
	// The server's pauses alone make the body take three intervals.
	EXPECT_GE(progress.kilobytes.size(), 1u);
	EXPECT_LE(int64(progress.kilobytes.size()), took / kInterval + 1);
	EXPECT_LT(progress.kilobytes.size(), 60u);
	EXPECT_TRUE(std::is_sorted(progress.kilobytes.begin(), progress.kilobytes.end()));
}
