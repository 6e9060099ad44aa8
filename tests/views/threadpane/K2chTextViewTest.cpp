// The thread text view in its pane: paging through a thread, the mode
// switch for short threads, the status texts and the recorded count.

#include "ThreadPaneTestSupport.h"

#include "DisplayThreadView.h"
#include "K2chTextView.h"
#include "datattr.h"
#include "messages.h"

#include <Beep.h>
#include <HeadlessHost.h>
#include <ScrollBar.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <utility>
#include <vector>

namespace {

constexpr char kTextBoard[] = "news4vip";
constexpr char kDat250[] = "1150000250.dat";
constexpr char kDat80[] = "1150000080.dat";

// The first response's header as the dat gives it: "1 : name : date\n".
std::string FirstHeader(const std::string& datUtf8)
{
	std::string line = datUtf8.substr(0, datUtf8.find('\n'));
	std::vector<std::string> fields;
	for (size_t from = 0;;) {
		size_t at = line.find("<>", from);
		fields.push_back(line.substr(from, at - from));
		if (at == std::string::npos)
			break;
		from = at + 2;
	}
	return "1 : " + fields[0] + " : " + fields[2] + "\n";
}

} // namespace

TEST_F(ThreadPaneTest, FirstOpenShowsTheFirstHundred)
{
	OpenThread(kTextBoard, kDat250);
	std::string text = ViewText();
	std::string dat = ShiftJisToUtf8(ReadWholeFile(WorldDat(kTextBoard, kDat250)));
	EXPECT_EQ(text.rfind(FirstHeader(dat), 0), 0u) << text.substr(0, 200);
	EXPECT_NE(text.find("\n\n100 : "), std::string::npos);
	EXPECT_EQ(text.find("\n\n101 : "), std::string::npos);
	EXPECT_EQ(RenderedNumbers(), Range(1, 100));
}

TEST_F(ThreadPaneTest, PagingWalksThroughTheThread)
{
	OpenThread(kTextBoard, kDat250);
	struct Step {
		uint32 command;
		int32 first; // 0: nothing rendered
		int32 last;
	};
	const Step steps[] = {
		{kMENU_THREAD_GO_LAST100, 151, 250},
		{kMENU_THREAD_GO_PREV100, 51, 150},
		{kMENU_THREAD_GO_PREV100, 1, 100},
		{kMENU_THREAD_GO_PREV100, 1, 100}, // stays at the start
		{kMENU_THREAD_GO_LAST100, 151, 250},
		{kMENU_THREAD_GO_NEXT100, 151, 250}, // past the end: beeps, the page stays
		{kMENU_THREAD_GO_TOP100, 1, 100},
		{kMENU_THREAD_SHOW_All, 1, 250},
	};
	for (const auto& [command, first, last] : steps) {
		SCOPED_TRACE("after " + CodeText(command));
		std::string before = ViewText();
		bool atEnd = command == kMENU_THREAD_GO_NEXT100 && CurrentPosition() + 100 >= 250;
		reset_beep_count();
		Command(command);
		EXPECT_EQ(RenderedNumbers(), Range(first, last));
		EXPECT_EQ(CurrentPosition(), first - 1);
		EXPECT_EQ(beep_count(), atEnd ? 1 : 0);
		if (atEnd) {
			EXPECT_EQ(ViewText(), before) << "the last page stays as it was";
		}
	}
}

TEST_F(ThreadPaneTest, ThreadThatFitsSwitchesToWholeMode)
{
	OpenThread(kTextBoard, kDat80);
	EXPECT_EQ(RenderedNumbers(), Range(1, 80));
	disp_mode mode = DISP_PARTIAL_THREAD;
	WithLock([&] { mode = fWindow->Text()->Dispmode(); });
	EXPECT_EQ(mode, DISP_ALL_THREAD);

	// That was this thread's mode only: the next one starts partial.
	OpenThread(kTextBoard, kDat250);
	EXPECT_EQ(RenderedNumbers(), Range(1, 100));
	WithLock([&] { mode = fWindow->Text()->Dispmode(); });
	EXPECT_EQ(mode, DISP_PARTIAL_THREAD);
	// And whole when asked, until another thread is opened.
	Command(kMENU_THREAD_SHOW_All);
	EXPECT_EQ(RenderedNumbers(), Range(1, 250));
	OpenThread(kTextBoard, "1150001000.dat");
	EXPECT_EQ(RenderedNumbers(), Range(1, 100));
}

TEST_F(ThreadPaneTest, LoadReportsItsProgressAndTheCount)
{
	OpenThread(kTextBoard, kDat250, 7);

	std::vector<std::string> expected = {"update Attribute", "", "", "spawn_thread IntertMona.. ."};
	std::vector<std::string> texts = fWindow->StatusTexts();
	// First the fetch: what is received from where; last its outcome.
	ASSERT_FALSE(texts.empty());
	EXPECT_EQ(texts.front(), "受信中 " + fSim->Host());
	EXPECT_EQ(texts.back(), "新着 250 件");
	texts.erase(texts.begin());
	ASSERT_GE(texts.size(), expected.size() + 1);
	// The loader may post its first texts before the spawn message.
	std::vector<std::string> head(texts.begin(), texts.begin() + 3);
	EXPECT_EQ(head, std::vector<std::string>(expected.begin(), expected.begin() + 3));
	// The loader appends in batches and tells its count once a batch at
	// most: the counts grow, and the last one is the whole page.
	std::vector<int32> inserts;
	for (const std::string& text : texts)
		if (text.rfind("Insert ", 0) == 0)
			inserts.push_back(std::atoi(text.c_str() + 7));
	ASSERT_FALSE(inserts.empty());
	ASSERT_LE(inserts.size(), 100u);
	EXPECT_TRUE(std::is_sorted(inserts.begin(), inserts.end()));
	EXPECT_EQ(std::adjacent_find(inserts.begin(), inserts.end()), inserts.end());
	EXPECT_GE(inserts.front(), 1);
	EXPECT_EQ(inserts.back(), 100);
	EXPECT_NE(std::find(texts.begin(), texts.end(), expected[3]), texts.end());

	std::vector<BMessage> counts = fWindow->Received(kMSG_UPDATE_THREADCOUNT);
	ASSERT_EQ(counts.size(), 1u);
	EXPECT_STREQ(counts[0].GetString(kFIELD_DAT, ""), kDat250);
	EXPECT_EQ(counts[0].GetInt32(kFIELD_THREAD_NO, 0), 250);
	EXPECT_EQ(ReadInt32Attr(CachePath(kTextBoard, kDat250), DAT_ATTR_THREADCOUNT), 250);
	EXPECT_EQ(ReadInt32Attr(CachePath(kTextBoard, kDat250), DAT_ATTR_THREADNO), 7);
	// The loaded thread takes the keyboard focus.
	WithLock([&] { EXPECT_TRUE(fWindow->Text()->IsFocus()); });
}

TEST_F(ThreadPaneTest, PagingWhileRenderingStopsTheLoaderFirst)
{
	OpenThread(kTextBoard, "1150001000.dat");
	fWindow->ClearReceived();
	// A whole rendering starts and the paging command comes while the test
	// still holds the window lock, so the loader has not appended a single
	// response yet, however fast the machine is.
	WithLock([&] {
		BMessage all(kMENU_THREAD_SHOW_All);
		fWindow->Pane()->MessageReceived(&all);
		BMessage top(kMENU_THREAD_GO_TOP100);
		fWindow->Pane()->MessageReceived(&top);
	});
	// Only the second loader ends normally.
	ASSERT_TRUE(fWindow->WaitFor(kMSG_THREAD_END, 1));
	ASSERT_TRUE(HeadlessHost::WaitIdle());

	std::vector<std::string> texts = fWindow->StatusTexts();
	auto unlock = std::find(texts.begin(), texts.end(), "Window Unlock. thread 終了待ち");
	auto relock = std::find(texts.begin(), texts.end(), "Window Locked");
	ASSERT_NE(unlock, texts.end());
	ASSERT_NE(relock, texts.end());
	EXPECT_LT(unlock, relock);
	// The stopped loader appended nothing: the command waited for it first.
	EXPECT_EQ(std::find_if(texts.begin(), unlock,
				  [](const std::string& text) { return text.rfind("Insert ", 0) == 0; }),
		unlock);
	EXPECT_EQ(RenderedNumbers(), Range(1, 100));
	EXPECT_EQ(fWindow->Received(kMSG_THREAD_END).size(), 1u);
}

TEST_F(ThreadPaneTest, FindWrapsAndBeeps)
{
	K2chTextView* view = fWindow->Text();
	WithLock([&] {
		view->SetText("xabab");
		view->Select(0, 0);
	});
	struct Step {
		const char* find;
		int32 start;
		int32 finish;
		int32 beeps;
	};
	const Step steps[] = {
		{"ab", 1, 3, 0},
		{"ab", 3, 5, 0},
		{"AB", 1, 3, 0}, // wrapped; ASCII case does not count
		{"zz", 1, 3, 1}, // not there: a beep, the selection stays
		{"", 1, 3, 0},
	};
	for (const auto& [find, start, finish, beeps] : steps) {
		SCOPED_TRACE(find);
		reset_beep_count();
		BMessage message(kMSG_FIND);
		message.AddString(kFIELD_FINDTHIS, find);
		PostAndSettle(message);
		int32 from = -1, to = -1;
		WithLock([&] { view->GetSelection(&from, &to); });
		EXPECT_EQ(from, start);
		EXPECT_EQ(to, finish);
		EXPECT_EQ(beep_count(), beeps);
	}
}

TEST_F(ThreadPaneTest, JumpShowsTheResponseAtTheTop)
{
	OpenThread(kTextBoard, kDat250);
	K2chTextView* view = fWindow->Text();
	// The response whose text is at the top of the view.
	auto topResponse = [&] {
		int32 number = 0;
		WithLock([&] {
			int32 offset = view->OffsetAt(BPoint(10, view->Bounds().top + 8));
			const std::vector<int32>& starts = view->ResponseStarts();
			for (size_t k = 0; k < starts.size() && starts[k] <= offset; k++)
				number = view->CurrentPosition() + int32(k) + 1;
		});
		return number;
	};
	auto jump = [&](int32 number) {
		BMessage message(kMSG_JUMP);
		message.AddInt32(kFIELD_JUMP, number);
		Open(message);
	};
	EXPECT_EQ(topResponse(), 1);
	jump(50);
	EXPECT_EQ(topResponse(), 50);
	EXPECT_EQ(RenderedNumbers(), Range(1, 100)) << "a rendered response is only scrolled to";
	// Outside the rendered window: a window starting with it is rendered.
	jump(150);
	EXPECT_EQ(RenderedNumbers(), Range(150, 249));
	EXPECT_EQ(topResponse(), 150);
	jump(1);
	EXPECT_EQ(RenderedNumbers(), Range(1, 100));
	EXPECT_EQ(topResponse(), 1);
	float top = -1;
	WithLock([&] { top = view->Bounds().top; });
	EXPECT_EQ(top, 0);
	// Past the end: the last response.
	jump(9999);
	EXPECT_EQ(RenderedNumbers(), Range(250, 250));
}

TEST_F(ThreadPaneTest, JumpFarIntoALongThreadShowsThatResponse)
{
	OpenThread(kTextBoard, "1150001000.dat");
	ASSERT_EQ(RenderedNumbers(), Range(1, 100));
	BMessage message(kMSG_JUMP);
	message.AddInt32(kFIELD_JUMP, 950);
	Open(message);
	EXPECT_EQ(RenderedNumbers(), Range(950, 1000));
	EXPECT_EQ(CurrentPosition(), 949);
	EXPECT_NE(ViewText().rfind("950 : ", 0), std::string::npos) << ViewText().substr(0, 80);
	// Paging goes on from there.
	Command(kMENU_THREAD_GO_PREV100);
	EXPECT_EQ(RenderedNumbers(), Range(850, 949));
}

TEST_F(ThreadPaneTest, HostileCacheFileRendersWhatItCan)
{
	SetOffline(true);
	std::string cache = CachePath(kTextBoard, "1150009999.dat");
	std::filesystem::create_directories(std::filesystem::path(cache).parent_path());
	// Shift_JIS, as the boards write it: 名前, 本文, 題.
	std::string bytes = "\x96\xbc\x91\x4f<>sage<>2006/06/11<>\x96\x7b\x95\xb6<>\x91\xe8\n";
	bytes += "no separators at all\n";
	const char hostile[] = "\x81\x00\xff<>\x82<>\x00<>&#99999999;&#55296;<a href=\"x\n";
	bytes += std::string(hostile, sizeof(hostile) - 1);
	bytes += "long<><>date<>" + std::string(20000, 'z') + "<>\n";
	bytes += "<font<>mail<>date<>ttp://example.com/<b></b><>a<>b<>c<>d\n";
	bytes += "tail without its line feed<><><>";
	WriteWholeFile(cache, bytes);

	OpenThread(kTextBoard, "1150009999.dat");
	std::string text = ViewText();
	EXPECT_EQ(ReadInt32Attr(cache, DAT_ATTR_THREADCOUNT), 5);
	std::vector<int32> numbers = RenderedNumbers();
	// The line without a separator shows nothing, so its start is the next one's.
	EXPECT_EQ(numbers, (std::vector<int32>{1, 3, 3, 4, 5}));
	EXPECT_EQ(text.rfind("1 : 名前 : 2006/06/11\n本文\n\n", 0), 0u) << text.substr(0, 80);
	EXPECT_NE(text.find("http://example.com/"), std::string::npos);
	EXPECT_EQ(text.find("tail without"), std::string::npos);
	EXPECT_EQ(HeadlessHost::AlertTexts().size(), 0u);
}

TEST_F(ThreadPaneTest, ClosingTheWindowWhileRenderingStopsTheLoader)
{
	OpenThread(kTextBoard, kDat80); // the mode becomes "all"
	fWindow->ClearReceived();
	BMessage open = OpenMessage(kTextBoard, "1150001000.dat");
	ASSERT_EQ(fWindow->PostMessage(&open, fWindow->Pane()), B_OK);
	ASSERT_TRUE(fWindow->WaitForStatus("Insert 1"));
	// The text view's destructor stops the loader, which may be waiting for
	// the lock the closing thread holds.
	ASSERT_TRUE(fWindow->Lock());
	fWindow->Quit();
	fWindow = nullptr;
	EXPECT_TRUE(HeadlessHost::WaitIdle());
}

// Refreshes that only add responses append them to what is rendered: after
// two of them the text, the response starts and the clickable ranges are
// those a fresh render of the same page gives (one marker, above the
// newest), and the reader has not moved. A copy whose old responses
// changed is rendered anew.
TEST_F(ThreadPaneTest, RefreshesAppendWhatAFreshRenderShows)
{
	OpenThread(kTextBoard, kDat250);
	Command(kMENU_THREAD_GO_LAST100);
	K2chTextView* view = fWindow->Text();
	BMessage jump(kMSG_JUMP);
	jump.AddInt32(kFIELD_JUMP, 230);
	PostAndSettle(jump);
	struct Rendered {
		std::string text;
		std::vector<int32> starts;
		std::vector<std::string> actions;
		int32 marker;
	};
	auto capture = [&] {
		Rendered rendered;
		rendered.text = ViewText();
		WithLock([&] {
			rendered.starts = view->ResponseStarts();
			rendered.marker = view->MarkerOffset();
			MActionList& actions = view->Actions();
			for (int32 k = 0; k < actions.CountItems(); k++) {
				action_info* action = actions.ItemAt(k);
				rendered.actions.push_back(std::to_string(action->offset) + "+"
					+ std::to_string(action->length) + " " + action->name);
			}
		});
		return rendered;
	};
	auto refreshWith = [&](int count) {
		fSim->Control("/append",
			std::string("{\"board\": \"") + kTextBoard
				+ "\", \"key\": \"1150000250\", \"count\": " + std::to_string(count) + "}");
		Command(kMENU_THREAD_REFREASH);
	};
	auto offsetAtTop = [&] { return view->OffsetAt(view->Bounds().LeftTop() + BPoint(8, 2)); };
	refreshWith(5);
	int32 reading = -1;
	WithLock([&] { reading = offsetAtTop(); });
	refreshWith(7);
	Rendered appended = capture();
	WithLock([&] {
		// The first marker stood below the reader, so the text above them
		// did not change.
		EXPECT_EQ(offsetAtTop(), reading) << "the reader stays where they were";
		EXPECT_EQ(view->FirstNewResponse(), 256);
	});
	EXPECT_EQ(RenderedNumbers(), Range(151, 262));
	const std::string markerText = "ここから新着\n";
	ASSERT_GE(appended.marker, 0);
	EXPECT_EQ(appended.text.find(markerText), size_t(appended.marker)) << "one marker only";
	EXPECT_EQ(appended.text.find(markerText, size_t(appended.marker) + 1), std::string::npos);
	EXPECT_EQ(appended.starts[256 - 151], appended.marker + int32(markerText.size()));
	EXPECT_FALSE(appended.actions.empty());

	size_t ends = fWindow->Received(kMSG_THREAD_END).size();
	WithLock([&] { view->Rerender(); });
	ASSERT_TRUE(fWindow->WaitFor(kMSG_THREAD_END, ends + 1, 20000000));
	ASSERT_TRUE(Settle());
	Rendered fresh = capture();
	EXPECT_EQ(appended.text, fresh.text);
	EXPECT_EQ(appended.starts, fresh.starts);
	EXPECT_EQ(appended.actions, fresh.actions);
	EXPECT_EQ(appended.marker, fresh.marker);

	// An old response rewritten: the page is rendered from the new copy.
	fSim->Control("/rewrite",
		std::string("{\"board\": \"") + kTextBoard + "\", \"key\": \"1150000250\", \"res\": 160}");
	refreshWith(1);
	Rendered rewritten = capture();
	EXPECT_EQ(RenderedNumbers(), Range(151, 263));
	EXPECT_NE(rewritten.text.substr(size_t(rewritten.starts[160 - 151]),
				  size_t(rewritten.starts[161 - 151] - rewritten.starts[160 - 151])),
		fresh.text.substr(size_t(fresh.starts[160 - 151]),
			size_t(fresh.starts[161 - 151] - fresh.starts[160 - 151])));
}

TEST_F(ThreadPaneTest, RefreshKeepsThePlaceAndMarksTheNewResponses)
{
	OpenThread(kTextBoard, kDat250);
	Command(kMENU_THREAD_GO_LAST100);
	K2chTextView* view = fWindow->Text();
	BMessage jump(kMSG_JUMP);
	jump.AddInt32(kFIELD_JUMP, 200);
	PostAndSettle(jump);
	int32 top = 0;
	WithLock([&] { top = view->TopResponse(); });
	ASSERT_EQ(top, 200);

	fSim->Control("/append",
		std::string("{\"board\": \"") + kTextBoard + "\", \"key\": \"1150000250\", \"count\": 20}");
	fWindow->ClearReceived();
	Command(kMENU_THREAD_REFREASH);

	// The last page grew by the new responses; the reader is where they were.
	EXPECT_EQ(RenderedNumbers(), Range(151, 270));
	std::vector<std::string> texts = fWindow->StatusTexts();
	ASSERT_FALSE(texts.empty());
	EXPECT_EQ(texts.back(), "新着 20 件");
	int32 marker = -1;
	int32 newStart = -1;
	float markerY = 0;
	float maxScroll = 0;
	WithLock([&] {
		top = view->TopResponse();
		marker = view->MarkerOffset();
		EXPECT_EQ(view->FirstNewResponse(), 251);
		newStart = view->ResponseStarts()[251 - 151];
	});
	EXPECT_EQ(top, 200);
	ASSERT_GE(marker, 0);
	const std::string markerText = "ここから新着\n";
	EXPECT_EQ(ViewText().substr(size_t(marker), markerText.size()), markerText);
	EXPECT_EQ(newStart, marker + int32(markerText.size())) << "the marker stands right above 251";

	// The jump command scrolls to the marker. Where it stands is read
	// after the jump: text far from the view may still have estimated
	// heights before it, and coming into view settles them.
	Command(kMENU_THREAD_GO_NEW);
	float scrolled = 0;
	WithLock([&] {
		scrolled = view->Bounds().top;
		markerY = view->PointAt(marker).y;
		float minimum;
		view->ScrollBar(B_VERTICAL)->GetRange(&minimum, &maxScroll);
	});
	EXPECT_FLOAT_EQ(scrolled, std::min(markerY, maxScroll));

	// From another page it brings the marker's page back.
	Command(kMENU_THREAD_GO_TOP100);
	EXPECT_EQ(RenderedNumbers(), Range(1, 100));
	WithLock([&] { EXPECT_LT(view->MarkerOffset(), 0); });
	Command(kMENU_THREAD_GO_NEW);
	WithLock([&] {
		EXPECT_GE(view->MarkerOffset(), 0);
		EXPECT_EQ(view->TopResponse(), 250) << "the marker is at the top, below response 250";
	});

	// A refresh with nothing new says so, and there is nothing to jump to.
	fWindow->ClearReceived();
	Command(kMENU_THREAD_REFREASH);
	EXPECT_EQ(fWindow->StatusTexts().back(), "更新なし");
	reset_beep_count();
	Command(kMENU_THREAD_GO_NEW);
	EXPECT_EQ(beep_count(), 1);
}

TEST_F(ThreadPaneTest, WholeRenderTellsItsCountOnceASliceAtMost)
{
	OpenThread(kTextBoard, "1150001000.dat");
	fWindow->ClearReceived();
	bigtime_t start = system_time();
	Command(kMENU_THREAD_SHOW_All);
	bigtime_t took = system_time() - start;
	EXPECT_EQ(RenderedNumbers(), Range(1, 1000));

	std::vector<std::string> inserts;
	for (const std::string& text : fWindow->StatusTexts())
		if (text.rfind("Insert ", 0) == 0)
			inserts.push_back(text);
	ASSERT_FALSE(inserts.empty());
	EXPECT_EQ(inserts.back(), "Insert 1000");
	// The first batch and the last tell theirs at once.
	EXPECT_LE(int64(inserts.size()), took / ThreadLoader::kSlice + 2);
	EXPECT_LT(inserts.size(), 1000u);
}

// However fast the loader is, the window draws the first screen of a
// thread shown whole while the rest is still being appended, not once it
// is all in; and the first frame it shows after the command is that
// screen, not the emptied text or a screen half filled.
TEST_F(ThreadPaneTest, WholeRenderDrawsTheFirstScreenFirstAndBeforeTheRest)
{
	OpenThread(kTextBoard, "1150001000.dat");
	K2chTextView* view = fWindow->Text();
	float viewHeight = 0;
	WithLock([&] { viewHeight = view->Bounds().Height(); });
	std::mutex mutex;
	std::vector<std::pair<int32, float>> frames; // text length, laid-out height
	HeadlessHost::ObserveFrames([&](BWindow* window) {
		std::lock_guard<std::mutex> guard(mutex);
		if (window == fWindow)
			frames.emplace_back(view->TextLength(), view->EstimatedTextHeight());
	});
	Command(kMENU_THREAD_SHOW_All);
	HeadlessHost::ObserveFrames(nullptr);
	EXPECT_EQ(RenderedNumbers(), Range(1, 1000));
	int32 whole = 0;
	WithLock([&] { whole = view->TextLength(); });
	std::lock_guard<std::mutex> guard(mutex);
	bool screenBeforeTheEnd = std::any_of(frames.begin(), frames.end(),
		[&](const auto& frame) { return frame.first < whole && frame.second > viewHeight; });
	EXPECT_TRUE(screenBeforeTheEnd) << frames.size() << " frames";
	ASSERT_FALSE(frames.empty());
	EXPECT_GT(frames.front().second, viewHeight)
		<< "first frame: " << frames.front().first << " bytes of text";
}
