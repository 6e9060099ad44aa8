// The server answers, but the cache cannot take what it sent: the folder
// is full (a file size limit stands in for the full disk) or read-only.
// The user is told that saving failed, not that the server could not be
// reached, and the thread list and the thread keep showing what the
// cache holds, which stays byte for byte as it was.

#include "FaultTestSupport.h"

#include "DisplayThreadView.h"
#include "K2chTextView.h"
#include "SubjectLoader.h"
#include "ThreadListView.h"
#include "mainWindow.h"
#include "setting.h"

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace zzfaults;

namespace {

constexpr char kCacheBoard[] = "ニュー速VIP";
constexpr char kCacheDat[] = "1150000250.dat";
constexpr char kListNotStored[] = "スレッド一覧を保存できませんでした。保存済みの内容を表示します";
constexpr char kThreadNotStored[] = "スレッドを保存できませんでした。保存済みの内容を表示します";

enum class Unwritable { kFull, kReadOnly };

// Makes the cache unwritable for its lifetime.
class UnwritableCache {
public:
	UnwritableCache(Unwritable how, const fs::path& home, const fs::path& cache)
		: fHow(how), fCache(cache)
	{
		if (how == Unwritable::kFull) {
			// Any file growing past a few bytes now fails as on a full disk.
			fOldHandler = std::signal(SIGXFSZ, SIG_IGN);
			getrlimit(RLIMIT_FSIZE, &fOldLimit);
			rlimit tiny = fOldLimit;
			tiny.rlim_cur = 64;
			setrlimit(RLIMIT_FSIZE, &tiny);
			return;
		}
		// Permissions do not bind root: drop to another user that owns the
		// test's home, so that the modes below are obeyed.
		if (geteuid() == 0) {
			for (const auto& entry : fs::recursive_directory_iterator(home))
				lchown(entry.path().c_str(), kNobody, kNobody);
			lchown(home.c_str(), kNobody, kNobody);
			fDropped = seteuid(kNobody) == 0;
		}
		SetModes(0555, 0444);
	}

	~UnwritableCache()
	{
		if (fHow == Unwritable::kFull) {
			setrlimit(RLIMIT_FSIZE, &fOldLimit);
			std::signal(SIGXFSZ, fOldHandler);
			return;
		}
		SetModes(0755, 0644);
		if (fDropped)
			seteuid(0);
	}

	// Whether writing is really refused now.
	bool Holds() const
	{
		fs::path probe = fCache / "probe";
		FILE* file = fopen(probe.c_str(), "w");
		bool refused = file == nullptr || fwrite("0123456789", 1, 10, file) != 10
			|| fwrite(std::string(100, 'x').data(), 1, 100, file) != 100 || fflush(file) != 0;
		if (file != nullptr)
			fclose(file);
		unlink(probe.c_str());
		return refused;
	}

private:
	static constexpr uid_t kNobody = 65534;

	void SetModes(fs::perms folders, fs::perms files)
	{
		for (const auto& entry : fs::recursive_directory_iterator(fCache)) {
			if (!entry.is_symlink())
				fs::permissions(entry.path(), entry.is_directory() ? folders : files);
		}
		fs::permissions(fCache, folders);
	}
	void SetModes(int folders, int files) { SetModes(fs::perms(folders), fs::perms(files)); }

	Unwritable fHow;
	fs::path fCache;
	rlimit fOldLimit{};
	void (*fOldHandler)(int) = SIG_DFL;
	bool fDropped = false;
};

struct Case {
	const char* name;
	Unwritable how;
};

void PrintTo(const Case& c, std::ostream* out)
{
	*out << c.name;
}

const Case kCases[] = {
	{"Full", Unwritable::kFull},
	{"ReadOnly", Unwritable::kReadOnly},
};

class CacheWrite
	: public FaultTest
	, public ::testing::WithParamInterface<Case> {
protected:
	void DoubleClickRow(const char* dat)
	{
		BView* rows = Window()->ThreadListPane()->RowAreaView();
		BRect rect;
		zzapp::WithLock(Window(), [&] {
			ThreadListView* list = Window()->ThreadListPane();
			list->GetRowRect(RowOf(list, dat), &rect);
		});
		BPoint where(rect.left + 60, rect.top + rect.Height() / 2);
		HeadlessHost::Click(rows, where);
		HeadlessHost::Click(rows, where);
	}

	// The count of kCacheDat the list shows (from the index) and the text shown.
	std::pair<int32, std::string> Shown()
	{
		std::pair<int32, std::string> shown;
		zzapp::WithLock(Window(), [&] {
			shown = {IntegerAt(RowOf(Window()->ThreadListPane(), kCacheDat), COL_RES),
				Window()->ThreadPane()->TextView()->Text()};
		});
		return shown;
	}

	bool Idle() { return ListIdle(Window()) && !Window()->ThreadPane()->TextView()->IsLoading(); }

	// Chooses a refresh and expects exactly the notice text.
	void RefreshExpecting(const char* menu, const char* text)
	{
		HeadlessHost::ClearAlertTexts();
		HeadlessHost::AnswerNextAlert(0);
		zzapp::ChooseMenuItem(Window(), menu, "再読込");
		EXPECT_TRUE(zzapp::WaitFor(
			Window(), [&] { return !HeadlessHost::AlertTexts().empty() && Idle(); }));
		zzapp::Settle();
		EXPECT_EQ(HeadlessHost::AlertTexts(), std::vector<std::string>{text});
	}
};

} // namespace

TEST_P(CacheWrite, WhatIsCachedStaysShown)
{
	zzapp::ShowBoard(Window(), kCacheBoard);
	DoubleClickRow(kCacheDat);
	ASSERT_TRUE(zzapp::WaitFor(Window(), [&] {
		return Idle() && IntegerAt(RowOf(Window()->ThreadListPane(), kCacheDat), COL_READ) == 250;
	}));
	const std::pair<int32, std::string> before = Shown();
	ASSERT_EQ(before.first, 250);
	ASSERT_FALSE(before.second.empty());
	const CacheFile index = Picture(CachePath("news4vip", kSUBJECT_FILE_NAME));
	const CacheFile thread = Picture(CachePath("news4vip", kCacheDat));
	ASSERT_TRUE(index.exists && thread.exists);

	// The server moves on: both the index and the thread have news.
	fSim.Control("/append?board=news4vip&key=1150000250&count=3");
	{
		UnwritableCache unwritable(GetParam().how, fHome.Root(), CachePath("news4vip", ""));
		ASSERT_TRUE(unwritable.Holds()) << "the cache could not be made unwritable";
		RefreshExpecting("スレ一覧", kListNotStored);
		EXPECT_EQ(Shown().first, 250) << "the cached index is listed";
		RefreshExpecting("スレ", kThreadNotStored);
		EXPECT_EQ(Shown(), before) << "the cached thread is still shown";
	}
	EXPECT_EQ(Picture(CachePath("news4vip", kSUBJECT_FILE_NAME)), index);
	EXPECT_EQ(Picture(CachePath("news4vip", kCacheDat)), thread);
}

INSTANTIATE_TEST_SUITE_P(Cache, CacheWrite, ::testing::ValuesIn(kCases),
	[](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });
