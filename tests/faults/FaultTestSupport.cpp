/*
 * Stages one server fault, checks the window still takes input while the fetch meets it, and reads
 * back what the lists, the alerts and the cache hold afterwards. A test calls Meet(), which arms
 * the simulator, starts the fetch, clicks the probe, waits for the road to settle and clears the
 * fault. Picture() taken before and after shows whether a cache file or its attributes changed.
 * The lookups RowOf() and IntegerAt() take no lock themselves, so callers hold the window's lock
 * around them.
 */
#include "FaultTestSupport.h"

#include <Alert.h>
#include "BoardItem.h"
#include "BoardOutLineListView.h"
#include <ColumnTypes.h>
#include <Messenger.h>
#include "NetUtil.h"
#include <Node.h>
#include <OS.h>
#include "SubjectLoader.h"
#include "ThreadListView.h"
#include <View.h>
#include <Window.h>
#include "mainWindow.h"
#include "setting.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <thread>

namespace fs = std::filesystem;

namespace zzfaults {

namespace {

// Long enough for any sound answer of the simulator on a loaded machine,
// short against the stall.
constexpr bigtime_t kIdleTimeout = 2000000;

// Waits until condition holds, read with the window locked; gives up
// after timeout even while the window holds its lock (an alert nobody
// answers keeps it).
bool WaitWithin(
	BWindow* window, const std::function<bool()>& condition, std::chrono::microseconds timeout)
{
	auto deadline = std::chrono::steady_clock::now() + timeout;
	for (;;) {
		HeadlessHost::WaitIdle(200000);
		auto left = std::chrono::duration_cast<std::chrono::microseconds>(
			deadline - std::chrono::steady_clock::now());
		bool met = false;
		// The lock wait is capped by the time left, so a held lock cannot outlast the deadline by
		// much. The 1000 µs floor keeps the value positive once the deadline has passed, which
		// gives the condition one last try.
		if (window->LockWithTimeout(std::max<bigtime_t>(left.count(), 1000)) == B_OK) {
			met = condition();
			window->Unlock();
		}
		if (met)
			return true;
		if (std::chrono::steady_clock::now() > deadline)
			return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
}

} // namespace

// Anything but a regular file gives exists == false with no bytes, so two pictures of a missing
// file compare equal.
CacheFile Picture(const fs::path& path)
{
	CacheFile file;
	if (!fs::is_regular_file(path))
		return file;
	file.exists = true;
	file.bytes = zztest::ReadWholeFile(path);
	BNode node(path.c_str());
	char name[B_ATTR_NAME_LENGTH];
	while (node.GetNextAttrName(name) == B_OK) {
		attr_info info;
		if (node.GetAttrInfo(name, &info) != B_OK)
			continue;
		std::string value(size_t(info.size), '\0');
		node.ReadAttr(name, info.type, 0, value.data(), value.size());
		file.attributes.push_back(
			std::string(name) + "/" + std::to_string(info.type) + "=" + value);
	}
	// Equality compares the vectors in order; sorting keeps the order in which attributes are
	// enumerated from counting as a change.
	std::sort(file.attributes.begin(), file.attributes.end());
	return file;
}

void PrintTo(const CacheFile& file, std::ostream* out)
{
	if (!file.exists) {
		*out << "(no file)";
		return;
	}
	*out << file.bytes.size() << " bytes";
	for (const std::string& attribute : file.attributes) {
		*out << ", ";
		// The unsigned type matters: bytes from 0x80 up would otherwise be able to give a negative
		// index into the hex digits. A newline, 0x0a, prints as \x0a.
		for (unsigned char c : attribute) {
			if (c >= 0x20 && c < 0x7f)
				*out << c;
			else
				*out << "\\x"
					 << "0123456789abcdef"[c >> 4] << "0123456789abcdef"[c & 15];
		}
	}
}

// Counts newline bytes, so a last line without one is not counted.
int CountLines(const std::string& bytes)
{
	return int(std::count(bytes.begin(), bytes.end(), '\n'));
}

void FaultTest::SetUp()
{
	AppTest::SetUp();
	// A fatal failure in the base SetUp() only returns from that function, so it has to be checked
	// here before going on.
	if (HasFatalFailure())
		return;
	fOldTimeout = http_idle_timeout();
	set_http_idle_timeout(kIdleTimeout);
	HeadlessHost::ClearAlertTexts();
	UseSimulator(false);
	Start();
	ASSERT_NE(Window(), nullptr);
	ASSERT_TRUE(zzapp::WaitFor(Window(), [&] { return zzapp::HasBoards(Window()); }));
}

void FaultTest::TearDown()
{
	// A stall still running ends now, so the program can quit at once.
	Disarm();
	CloseStrayAlerts();
	Stop();
	set_http_idle_timeout(fOldTimeout);
}

void FaultTest::Meet(const Fault& fault, const std::string& path,
	const std::optional<std::string>& alert, const std::function<void()>& act, const Probe& probe,
	const std::function<bool()>& settled)
{
	HeadlessHost::ClearAlertTexts();
	if (alert)
		HeadlessHost::AnswerNextAlert(0);
	// Counted before act() runs, since AwaitRequest() waits for the count to rise above this
	// value; taken later, it could already include the new request.
	int before = fSim.CountRequests(path);
	Arm(fault, path);
	act();
	AwaitRequest(path, before);

	auto start = std::chrono::steady_clock::now();
	HeadlessHost::ClickAt(probe.screen);
	bool answered = WaitWithin(Window(), probe.handled, kAnswerBound);
	auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
		std::chrono::steady_clock::now() - start);
	// The wait itself may be held up by the window's lock: the time is
	// what counts.
	EXPECT_TRUE(answered && took < kAnswerBound)
		<< "the window took no input for " << took.count() << " ms";
	// An alert that was not expected holds the window: the rest of the
	// road still runs.
	if (!answered)
		CloseStrayAlerts();

	EXPECT_TRUE(WaitWithin(Window(), settled, std::chrono::seconds(20)));
	zzapp::Settle();
	// Compares the whole list, so a missing alert, a second one or a different wording each fails.
	EXPECT_EQ(HeadlessHost::AlertTexts(),
		alert ? std::vector<std::string>{*alert} : std::vector<std::string>{});
	Disarm();
}

void FaultTest::Arm(const Fault& fault, const std::string& path)
{
	// The scope is a query value: its own '?', '&' and '=' are escaped.
	std::string scope;
	for (char c : path) {
		if (c == '?' || c == '&' || c == '=' || c == '%') {
			char escaped[4];
			// One byte becomes three characters plus the terminator, which fills the four-byte
			// buffer: '?' gives %3F. Escaping '%' as well keeps an escape already in the path from
			// being decoded.
			std::snprintf(escaped, sizeof(escaped), "%%%02X", (unsigned char)c);
			scope += escaped;
		} else {
			scope += c;
		}
	}
	std::string answer =
		fSim.Control(std::string("/fault?") + fault.params + "&count=1&path=" + scope);
	ASSERT_NE(answer.find("\"fault\""), std::string::npos) << answer;
}

void FaultTest::Disarm()
{
	fSim.Control("/faults/clear");
}

void FaultTest::AwaitRequest(const std::string& path, int before)
{
	auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
	while (fSim.CountRequests(path) <= before) {
		ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no request for " << path;
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
}

BPoint ScreenPoint(BView* view, BPoint where)
{
	BPoint screen;
	zzapp::WithLock(view->Window(), [&] { screen = view->ConvertToScreen(where); });
	return screen;
}

void FaultTest::CloseStrayAlerts()
{
	for (BWindow* window : HeadlessHost::Windows()) {
		if (dynamic_cast<BAlert*>(window) != nullptr)
			BMessenger(window).SendMessage(B_QUIT_REQUESTED);
	}
	zzapp::Settle();
}

int32 VisibleIndex(BoardOutLineListView* outline, const char* name)
{
	for (int32 i = 0; i < outline->CountItems(); i++) {
		if (std::strcmp(static_cast<BoardItem*>(outline->ItemAt(i))->Text(), name) == 0)
			return i;
	}
	return -1;
}

BRow* RowOf(ThreadListView* list, const char* dat)
{
	for (int32 i = 0; i < list->CountRows(); i++) {
		auto* field = dynamic_cast<BStringField*>(list->RowAt(i)->GetField(COL_DATNAME));
		if (field != nullptr && std::strcmp(field->String(), dat) == 0)
			return list->RowAt(i);
	}
	return nullptr;
}

// Accepts the null that RowOf() returns for an unlisted thread, so the two calls can be nested; a
// missing row or a field that is no integer gives -1.
int32 IntegerAt(BRow* row, int32 field)
{
	auto* value = row != nullptr ? dynamic_cast<BIntegerField*>(row->GetField(field)) : nullptr;
	return value != nullptr ? value->Value() : -1;
}

bool ListIdle(mainWindow* window)
{
	thread_info info;
	thread_id worker = window->ThreadListPane()->ReaderThread();
	// get_thread_info() fails for a thread that no longer exists, which is how an ended worker is
	// recognised.
	return worker <= 0 || get_thread_info(worker, &info) != B_OK;
}

fs::path FaultTest::CachePath(const char* board, const char* file) const
{
	return fHome.Settings() / kCACHE_DIR_NAME / fSim.BoardUri(board) / file;
}

} // namespace zzfaults
