#pragma once
// The fault tests: the real program on the headless host, on-line against
// the board simulator, with one server fault staged while a board or a
// thread is fetched. Shared here: the faults and what the user must be
// told of each on every road, a byte-for-byte picture of a cache file and
// its attributes, and the probe that proves the main window takes input
// again once the fetch has given up.

#include "AppTestSupport.h"

#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

class BRow;
class BoardOutLineListView;
class ThreadListView;
class mainWindow;

namespace zzfaults {

inline constexpr char kNoConnection[] = "サーバーに接続できません";

// What a road tells the user of a fault.
enum class Told {
	kNoConnection, // the transfer broke: "サーバーに接続できません"
	kStatus, // the server's answer, naming its status
	kNothing, // the answer is still a whole document and is taken
	kFallen, // the thread fell and is not in the past-log store either
};

struct Fault {
	const char* name; // the test's name
	const char* params; // the /fault query, without scope and count
	int status; // the status staged, 0 for the other kinds
	Told board; // subject.txt: whole, gzip asked for
	Told thread; // a 2ch dat: whole and plain, or a plain byte range
	Told machi; // a Machi BBS page: whole and plain
};

extern const std::vector<Fault> kFaults;

inline void PrintTo(const Fault& fault, std::ostream* out)
{
	*out << fault.name;
}

// The alert for told, with statusText (a printf format taking the status)
// as the wording of kStatus; none for kNothing.
std::optional<std::string> AlertFor(const Fault& fault, Told told, const char* statusText);

// A file's bytes and every attribute (name, type and value).
struct CacheFile {
	bool exists = false;
	std::string bytes;
	std::vector<std::string> attributes;
	bool operator==(const CacheFile&) const = default;
};
CacheFile Picture(const std::filesystem::path& path);
void PrintTo(const CacheFile& file, std::ostream* out);
int CountLines(const std::string& bytes);

// A stalled server (30 s in the table) must not keep the window longer
// than the idle time-out: the probe has to be handled well before.
inline constexpr std::chrono::seconds kAnswerBound{12};

// A click the window must handle while, or soon after, it fetches. The
// point is taken before the fetch begins.
struct Probe {
	BPoint screen;
	std::function<bool()> handled; // read with the window locked
};

class FaultTest : public zzapp::AppTest {
protected:
	void SetUp() override;
	void TearDown() override;

	// Stages fault for the next request whose target starts with path,
	// runs act (which starts that fetch), waits until the simulator has
	// read the request (it is recorded before it is answered), clicks the
	// probe and expects it handled within kAnswerBound; then waits until
	// settled() and expects exactly alert to have been shown.
	void Meet(const Fault& fault, const std::string& path, const std::optional<std::string>& alert,
		const std::function<void()>& act, const Probe& probe, const std::function<bool()>& settled);
	void Disarm();

	std::filesystem::path CachePath(const char* board, const char* file) const;

private:
	void Arm(const Fault& fault, const std::string& path);
	void AwaitRequest(const std::string& path, int before);
	// Answers an alert left open by a road that should not have shown one.
	void CloseStrayAlerts();

	bigtime_t fOldTimeout = 0;
};

// Where a point of view is on the screen (locks the window).
BPoint ScreenPoint(BView* view, BPoint where);
// Read with the window locked. The index of a shown item by its label,
// or -1.
int32 VisibleIndex(BoardOutLineListView* outline, const char* name);
BRow* RowOf(ThreadListView* list, const char* dat);
int32 IntegerAt(BRow* row, int32 field);
// The thread list's worker has ended (or none was started).
bool ListIdle(mainWindow* window);

} // namespace zzfaults
