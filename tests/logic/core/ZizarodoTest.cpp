/*
 * Drives the application object a2chViewer through its public calls, with a fake shell in place of
 * windows and alerts and a temporary home folder for its files. Start builds the application, Send
 * runs a command through its MessageReceived, and the tests then look at what FakeShell recorded
 * or drain the looper that stands for a window. Windows run on threads of their own, so their
 * messages are read through Drain, while Send and the questions work on the test's thread. The
 * settings store is also reachable through the global theSettings, so one application must be
 * stopped before the next is started.
 */
#include "Zizarodo.h"

#include <AppDefs.h>
#include "BBSHandler.h"
#include <List.h>
#include <Messenger.h>
#include <Node.h>
#include <StorageDefs.h>
#include "TSettings.h"
#include "messages.h"
#include "setting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "TestEnv.h"

namespace fs = std::filesystem;

namespace {

// Stands in for a window: a running looper that keeps what it receives.
class RecordingLooper : public BLooper {
public:
	RecordingLooper() : BLooper("recording") {}

	void MessageReceived(BMessage* message) override
	{
		// Runs on the looper's own thread while the test may be waiting in Drain, so both take
		// fMutex. The message is copied because it has to outlast this call.
		std::lock_guard<std::mutex> lock(fMutex);
		fMessages.push_back(*message);
		fArrived.notify_all();
	}

	// Every message received up to and including the next sentinel, which
	// the test posts after its commands; messages keep their order, so what
	// comes before the sentinel is all the commands caused.
	std::vector<BMessage> Drain()
	{
		PostMessage(kSentinel);
		std::unique_lock<std::mutex> lock(fMutex);
		// The wait releases the lock, so MessageReceived can go on appending. The 20 seconds only
		// bound a failure; normally the sentinel ends the wait as soon as it arrives.
		bool arrived = fArrived.wait_for(lock, std::chrono::seconds(20),
			[&] { return !fMessages.empty() && fMessages.back().what == kSentinel; });
		// EXPECT and not ASSERT, because an ASSERT returns without a value and this method has to
		// return one.
		EXPECT_TRUE(arrived) << "the looper did not answer";
		std::vector<BMessage> result;
		for (BMessage& message : fMessages) {
			if (message.what != kSentinel)
				result.push_back(message);
		}
		// Without this the next call would find the old sentinel at the back and return before its
		// own messages arrived.
		fMessages.clear();
		return result;
	}

	static constexpr uint32 kSentinel = FourCC("Tsnt");

private:
	std::mutex fMutex;
	std::condition_variable fArrived;
	std::vector<BMessage> fMessages;
};

// A looper that takes the same memory whenever that is free, as an
// allocator may: the next one made after it is deleted has its address.
class SameAddressLooper : public RecordingLooper {
public:
	static void* operator new(size_t size)
	{
		bool expected = false;
		// The exchange claims the slot for one object at a time. While it is taken, or for an
		// object larger than the 4096 bytes, memory comes from the heap, so callers that need the
		// shared address must check for it with Slot().
		if (size <= sizeof(sSlot) && sTaken.compare_exchange_strong(expected, true))
			return sSlot;
		return ::operator new(size);
	}

	// The destructor of BLooper is virtual, so a delete through a base pointer ends here too. It
	// may run on the looper's own thread, which is why sTaken is atomic.
	static void operator delete(void* memory)
	{
		if (memory == sSlot)
			sTaken.store(false);
		else
			::operator delete(memory);
	}

	static void* Slot() { return sSlot; }

private:
	alignas(std::max_align_t) static inline unsigned char sSlot[4096];
	static inline std::atomic<bool> sTaken{false};
};

// One call of FakeShell::Ask as it was made, with the null buttons left out.
struct Question {
	std::string title;
	std::string text;
	std::vector<std::string> buttons;
};

// Makes recording loopers for windows and answers questions with a preset button. Its public lists
// are the evidence the tests check, and sameAddress, missing and answer steer what it does next.
class FakeShell : public AppShell {
public:
	~FakeShell() override
	{
		// By token: a window may have quit and been deleted already.
		for (int32 token : tokens) {
			// Quit needs the looper locked, and LockLooper hands it over that way. A token whose
			// looper is gone gives null and is passed over.
			if (BLooper* looper = BLooper::LockLooper(token))
				looper->Quit();
		}
	}

	BLooper* CreateWindow(Window which, BRect frame) override
	{
		if (which == Window::kMain)
			mainFrame = frame;
		// The null return tells the application that the window cannot be made. The main frame is
		// noted before this check.
		if (std::find(missing.begin(), missing.end(), which) != missing.end())
			return nullptr;
		// An empty optional equals no window, so ordinary loopers are made until a test sets
		// sameAddress.
		RecordingLooper* looper =
			which == sameAddress ? new SameAddressLooper : new RecordingLooper;
		looper->Run();
		created.push_back({which, looper});
		// The pointer in created dangles once the looper has quit, so the token is kept as well
		// for the destructor.
		tokens.push_back(looper->Token());
		return looper;
	}

	void ShowWindow(const BMessenger& window, Window) override
	{
		// Tokens tell two loopers apart even when the second was made at the address of the first.
		shown.push_back(window.LooperToken());
	}

	int32 Ask(const char* title, const char* text, const char* button0, const char* button1,
		const char* button2) override
	{
		Question question{title, text, {}};
		// Unused buttons come as null and are dropped, so a notice with a single button compares
		// equal to {"OK"}.
		for (const char* button : {button0, button1, button2}) {
			if (button != nullptr)
				question.buttons.push_back(button);
		}
		questions.push_back(question);
		return answer;
	}

	PlainFontMetrics PlainFont() override { return {12, 4, 2, 14}; }

	int CountCreated(Window which) const
	{
		int count = 0;
		for (const auto& entry : created)
			count += entry.first == which ? 1 : 0;
		return count;
	}

	// Searches from the newest entry back. Entries are never removed, so the result may point to a
	// looper that has already quit; it is null when none was made.
	RecordingLooper* Last(Window which) const
	{
		for (auto it = created.rbegin(); it != created.rend(); ++it) {
			if (it->first == which)
				return it->second;
		}
		return nullptr;
	}

	std::vector<std::pair<Window, RecordingLooper*>> created;
	std::vector<int32> tokens;
	// This window is made as a SameAddressLooper.
	std::optional<Window> sameAddress;
	// Windows this shell cannot make, as a program without them.
	std::vector<Window> missing;
	std::vector<int32> shown; // looper tokens
	std::vector<Question> questions;
	BRect mainFrame;
	// The value Ask returns: the index of the picked button, or -1 for no button at all.
	int32 answer = -1;
};

// A reader that notes when it is deleted and whether the store still was.
class FakeReader : public BBSHandler {
public:
	FakeReader(const char* name, std::vector<std::string>* log) : BBSHandler(name), fLog(log) {}
	~FakeReader() override
	{
		// The suffix records the order of release: "+store" means theSettings was still set when
		// this reader was deleted.
		fLog->push_back(std::string(GetName()) + (theSettings != nullptr ? "+store" : "-store"));
	}

private:
	// Belongs to the fixture and must outlive the reader, whose destructor writes to it.
	std::vector<std::string>* fLog;
};

// The order matters: tests address the readers by index, and the first is the current one after a
// start.
const char* const kReaderNames[] = {"２ちゃんねる", "PINKちゃんねる", "まちBBS"};

class ZizarodoTest : public ::testing::Test {
protected:
	// Call Stop first if an application is running: make_unique finishes building the new one
	// before the assignment destroys the old.
	void Start()
	{
		fShell = new FakeShell;
		fApp = std::make_unique<a2chViewer>(fShell, [this](BList* list) {
			for (const char* name : kReaderNames)
				list->AddItem(new FakeReader(name, &fDeleted));
		});
	}

	// Destroying the application also writes the settings file, which the tests that start again
	// depend on.
	void Stop() { fApp.reset(); }

	// Calls the handler directly instead of posting, so its effects on the shell are complete on
	// return. The message is taken by value because MessageReceived wants a pointer it may change,
	// and temporaries can then be passed. A failed lock leaves only this method, not the test.
	void Send(BMessage message)
	{
		ASSERT_TRUE(fApp->Lock());
		fApp->MessageReceived(&message);
		fApp->Unlock();
	}

	// Looked up on each call, so after a restart it gives the window of the new shell.
	RecordingLooper* Main() const { return fShell->Last(AppShell::Window::kMain); }

	// Declared in the order they must outlive each other.
	zztest::TempHome fHome;
	std::vector<std::string> fDeleted;
	FakeShell* fShell = nullptr;
	std::unique_ptr<a2chViewer> fApp;
};

} // namespace

TEST_F(ZizarodoTest, FirstStartMakesFoldersDefaultsWindowAndReaders)
{
	// The defaults are only put to the test if nothing was stored before.
	ASSERT_FALSE(fs::exists(fHome.Settings()));
	Start();
	for (const char* folder : {kBBS_DIR_NAME, kCACHE_DIR_NAME, kBOOKMARK_SUBDIR_NAME})
		EXPECT_TRUE(fs::is_directory(fHome.Settings() / folder)) << folder;

	TSettings* store = fApp->Settings();
	ASSERT_EQ(store, theSettings);
	EXPECT_EQ(store->GetRect(kSETTING_WINDOW_RECT), BRect(50, 30, 620, 400));
	// Both points are built on the numbers FakeShell::PlainFont returns: 6 * 22 = 132 here, and
	// 126 + 12 + 14 = 152 for the next one. Changing those metrics changes both expected values.
	EXPECT_EQ(store->GetPoint(kSETTING_H_SPLITTER_POINT), BPoint(0, 6 * (12 + 4 + 2 + 4)));
	EXPECT_EQ(store->GetPoint(kSETTING_V_SPLITTER_POINT), BPoint(9 * 14 + 12 + 14, 0));
	bool offline = false;
	// This gives direct access to the stored message, and the Unlock below ends it. Nothing may
	// use the pointer after that.
	BMessage* all = store->Settings();
	ASSERT_NE(all, nullptr);
	EXPECT_EQ(all->FindBool(kSETTING_OFFLINE, &offline), B_OK);
	// The sixteen keys of old and the two that name us on the wire.
	EXPECT_EQ(all->CountNames(B_ANY_TYPE), 18);
	store->Unlock();
	EXPECT_TRUE(offline);
	const struct {
		const char* key;
		const char* value;
	} strings[] = {
		{kSETTING_BBS_NAME, "2ch"},
		{kSETTING_BBS_SOURCE, kDEFAULT_BBS_SOURCE},
		{DISPLAY_BOARD_FONT_NAME, "Haru"},
		{DISPLAY_BOARD_FONT_SIZE, "10"},
		{DISPLAY_RESLIST_FONT_NAME, "Haru"},
		{DISPLAY_RESLIST_FONT_SIZE, "11"},
		{DISPLAY_RES_FONT_NAME, "Haru"},
		{DISPLAY_RES_FONT_SIZE, "12"},
		{kSETTING_USER_AGENT, "Monazilla/1.00 Zozo/20060529"},
		{kSETTING_POST_TIME_OFFSET, "100"},
		{DISPLAY_ALL_THREAD, "0"},
		{DISPLAY_FIRST_THREAD, "0"},
		{DISPLAY_LAST_THREAD, "1"},
		{DISPLAY_THREAD_RANGE, "100"},
	};
	// The fallback "<absent>" equals none of the expected values, so a key that was never stored
	// fails instead of passing.
	for (const auto& [key, value] : strings)
		EXPECT_STREQ(store->GetString(key, "<absent>"), value) << key;

	EXPECT_EQ(fShell->mainFrame, BRect(50, 30, 620, 400));
	ASSERT_EQ(fShell->shown.size(), 1u);
	EXPECT_EQ(fShell->shown[0], Main()->Token());

	BList* readers = fApp->ReaderList();
	ASSERT_EQ(readers->CountItems(), 3);
	for (int32 i = 0; i < 3; i++)
		EXPECT_STREQ(static_cast<BBSHandler*>(readers->ItemAt(i))->GetName(), kReaderNames[i]);
	EXPECT_EQ(fApp->CurReader(), readers->ItemAt(0));
}

TEST_F(ZizarodoTest, StoredValuesComeBackAndDamagedOnesAreFilledIn)
{
	Start();
	fApp->Settings()->SetRect(kSETTING_WINDOW_RECT, BRect(10, 20, 500, 300));
	fApp->Settings()->SetString(kSETTING_BBS_NAME, "PINK");
	Stop();
	ASSERT_TRUE(fs::exists(fHome.Settings() / "settings"));
	Start();
	EXPECT_EQ(fShell->mainFrame, BRect(10, 20, 500, 300));
	EXPECT_STREQ(fApp->Settings()->GetString(kSETTING_BBS_NAME, ""), "PINK");
	Stop();

	// A file that keeps only some keys, one of them with a frame no window
	// can have: the frame falls back, the missing keys get their defaults,
	// the kept ones stay.
	BMessage partial;
	// Left 400 lies beyond right 10, and top beyond bottom, so the width would be 10 - 400 = -390.
	partial.AddRect(kSETTING_WINDOW_RECT, BRect(400, 400, 10, 10));
	partial.AddString(DISPLAY_RES_FONT_SIZE, "20");
	// Written only after Stop, since the quit saves the settings and would replace this file.
	zztest::WriteWholeFile(fHome.Settings() / "settings", partial.Flatten());
	Start();
	EXPECT_EQ(fShell->mainFrame, BRect(50, 30, 620, 400));
	EXPECT_STREQ(fApp->Settings()->GetString(DISPLAY_RES_FONT_SIZE, ""), "20");
	EXPECT_STREQ(fApp->Settings()->GetString(DISPLAY_THREAD_RANGE, ""), "100");
	// The fallback passed here is false, so true can only come from the default that was filled
	// in.
	EXPECT_TRUE(fApp->Settings()->GetBool(kSETTING_OFFLINE, false));
	Stop();

	zztest::WriteWholeFile(fHome.Settings() / "settings", "garbage that is no message");
	Start();
	EXPECT_EQ(fShell->mainFrame, BRect(50, 30, 620, 400));
	EXPECT_STREQ(fApp->Settings()->GetString(kSETTING_BBS_NAME, ""), "2ch");
}

// Each case writes a damaged file, starts twice and checks the notice, the kept copy and the quiet
// second start. The folder is removed at the end of a round, so no copy from one case is counted
// in the next.
TEST_F(ZizarodoTest, ADamagedSettingsFileIsKeptBesideItAndTheUserToldOnce)
{
	const fs::path file = fHome.Settings() / "settings";
	BMessage stored;
	stored.AddString(kSETTING_BBS_SOURCE, "127.0.0.1:8080/bbsmenu.html");
	stored.AddString(kSETTING_BBS_NAME, "PINK");
	stored.AddRect(kSETTING_WINDOW_RECT, BRect(10, 20, 500, 300));
	const std::string whole = stored.Flatten();
	const struct {
		const char* name;
		std::string bytes;
	} cases[] = {
		{"cut in the middle", whole.substr(0, whole.size() / 2)},
		{"not a message", "garbage that is no message"},
		{"empty", ""},
	};
	auto keptCopies = [&] {
		std::vector<fs::path> kept;
		for (const auto& entry : fs::directory_iterator(fHome.Settings())) {
			// The dot leaves out the live file, which is named just "settings".
			if (entry.path().filename().string().starts_with("settings."))
				kept.push_back(entry.path());
		}
		return kept;
	};
	for (const auto& [name, bytes] : cases) {
		SCOPED_TRACE(name);
		// The round before removed the folder, and the application that would create it has not
		// started yet.
		fs::create_directories(fHome.Settings());
		zztest::WriteWholeFile(file, bytes);
		Start();
		EXPECT_TRUE(fShell->questions.empty()) << "nothing is asked before the program runs";
		fApp->ReadyToRun();
		// The second call shows that the notice is not repeated; the count below stays at one.
		fApp->ReadyToRun();
		ASSERT_EQ(fShell->questions.size(), 1u) << "told once";
		const std::string& text = fShell->questions[0].text;
		EXPECT_TRUE(text.starts_with("設定ファイルが壊れていたため")) << text;
		EXPECT_EQ(fShell->questions[0].buttons, std::vector<std::string>{"OK"});

		std::vector<fs::path> kept = keptCopies();
		ASSERT_EQ(kept.size(), 1u);
		const std::string keptName = kept[0].filename().string();
		// settings.damaged-YYYYMMDD-HHMMSS
		ASSERT_EQ(keptName.size(), std::string("settings.damaged-").size() + 15) << keptName;
		EXPECT_TRUE(keptName.starts_with("settings.damaged-")) << keptName;
		EXPECT_TRUE(std::all_of(keptName.end() - 15, keptName.end(),
			[](char c) { return std::isdigit(static_cast<unsigned char>(c)) || c == '-'; }));
		EXPECT_EQ(zztest::ReadWholeFile(kept[0]), bytes)
			<< "the damaged bytes are kept as they were";
		EXPECT_NE(text.find(kept[0].string()), std::string::npos) << "the notice names the copy";
		Stop();

		// The quit wrote a new file; the copy stays, and the next start is quiet.
		{
			TSettings reread(file.string().c_str());
			EXPECT_EQ(reread.Load(), B_OK);
			EXPECT_FALSE(reread.FoundDamagedFile());
			EXPECT_STRNE(reread.GetString(kSETTING_BBS_NAME, ""), "");
			// Points the object at another path, so that anything it might still save goes there
			// and not over the file the next start reads.
			reread.SetPath((fHome.Root() / "unused").string().c_str());
		}
		Start();
		fApp->ReadyToRun();
		EXPECT_TRUE(fShell->questions.empty());
		// The same single path as before, so the second start neither added a copy nor renamed the
		// first.
		EXPECT_EQ(keptCopies(), kept);
		Stop();
		fs::remove_all(fHome.Settings());
	}
}

TEST_F(ZizarodoTest, SettingsThatCannotBeSavedAreReportedAtQuit)
{
	// A folder stands where the settings file belongs: nothing can be saved,
	// and the folder is never moved or replaced.
	const fs::path file = fHome.Settings() / "settings";
	// The inner folder makes the one named "settings" non-empty, and finding it again at the end
	// shows that nothing was moved or replaced.
	fs::create_directories(file / "someone's");
	Start();
	fApp->ReadyToRun();
	EXPECT_TRUE(fShell->questions.empty()) << "a folder is not a damaged file";
	ASSERT_TRUE(fApp->Lock());
	// True although saving failed: the user is told, but the quit is not held up.
	EXPECT_TRUE(fApp->QuitRequested());
	fApp->Unlock();
	ASSERT_EQ(fShell->questions.size(), 1u);
	const std::string& text = fShell->questions[0].text;
	EXPECT_TRUE(text.starts_with("設定を保存できませんでした。\n" + file.string())) << text;
	EXPECT_EQ(fShell->questions[0].buttons, std::vector<std::string>{"OK"});
	Stop();
	EXPECT_TRUE(fs::is_directory(file / "someone's"));
}

TEST_F(ZizarodoTest, SetCurReaderMatchesNamesExactly)
{
	Start();
	BList* readers = fApp->ReaderList();
	const struct {
		const char* name;
		int32 expected; // index of the current reader afterwards
	} steps[] = {
		{"まちBBS", 2},
		{"まちＢＢＳ", 2}, // full-width letters: no reader has that name
		{"PINKちゃんねる", 1},
		{"pinkちゃんねる", 1},
		{"", 1},
		{nullptr, 1},
		{"２ちゃんねる", 0},
	};
	// The steps build on each other, because a name that matches no reader leaves the current one
	// in place. After "PINKちゃんねる" selects 1, the lower-case name, the empty one and null all stay
	// at 1.
	for (const auto& [name, expected] : steps) {
		fApp->SetCurReader(name);
		EXPECT_EQ(fApp->CurReader(), readers->ItemAt(expected)) << (name ? name : "null");
	}
}

TEST_F(ZizarodoTest, FindAgainRepeatsTheLastSearch)
{
	Start();
	Send(BMessage(kMENU_EDIT_FINDAGAIN));
	EXPECT_TRUE(Main()->Drain().empty()) << "find again before any search";

	BMessage find(kMSG_FIND);
	find.AddString(kFIELD_FINDTHIS, "スレ");
	find.AddInt32(kFIELD_TARGETVIEW, FIND_IN_THREADLIST);
	Send(find);
	Send(BMessage(kMENU_EDIT_FINDAGAIN));
	std::vector<BMessage> sent = Main()->Drain();
	// One message is the search itself and the other its repeat; the loop expects the same text
	// and target in both.
	ASSERT_EQ(sent.size(), 2u);
	for (const BMessage& message : sent) {
		EXPECT_EQ(message.what, kMSG_FIND);
		EXPECT_STREQ(message.GetString(kFIELD_FINDTHIS, ""), "スレ");
		EXPECT_EQ(message.GetInt32(kFIELD_TARGETVIEW, -1), FIND_IN_THREADLIST);
	}
}

TEST_F(ZizarodoTest, ThreadCommandsGoOnToTheMainWindowUnchanged)
{
	Start();
	BMessage jump(kMSG_JUMP);
	jump.AddInt32(kFIELD_JUMP, 12);
	Send(jump);
	// A command without fields is passed on as well, and it must arrive after the jump that was
	// sent first.
	Send(BMessage(kMENU_THREAD_REFREASH));
	std::vector<BMessage> sent = Main()->Drain();
	ASSERT_EQ(sent.size(), 2u);
	EXPECT_EQ(sent[0].what, kMSG_JUMP);
	EXPECT_EQ(sent[0].GetInt32(kFIELD_JUMP, 0), 12);
	EXPECT_EQ(sent[1].what, kMENU_THREAD_REFREASH);
}

TEST_F(ZizarodoTest, SmallWindowsAreMadeOnceAndShownEveryTime)
{
	Start();
	const struct {
		uint32 command;
		AppShell::Window window;
	} cases[] = {
		{kMENU_EDIT_FIND, AppShell::Window::kFind},
		{kMENU_THREAD_JUMP, AppShell::Window::kJump},
		{kMENU_EDIT_OPENPREFERNCE, AppShell::Window::kPreferences},
	};
	for (const auto& [command, window] : cases) {
		// The list keeps growing over the cases, so only the difference counts. In the first case
		// it goes from 1, the main window, to 3.
		size_t shownBefore = fShell->shown.size();
		Send(BMessage(command));
		Send(BMessage(command));
		EXPECT_EQ(fShell->CountCreated(window), 1);
		ASSERT_EQ(fShell->shown.size(), shownBefore + 2);
		EXPECT_EQ(fShell->shown.back(), fShell->Last(window)->Token());
	}
}

TEST_F(ZizarodoTest, ADialogThatClosedItselfIsMadeAnewThoughItsAddressIsTaken)
{
	Start();
	fShell->sameAddress = AppShell::Window::kFind;
	Send(BMessage(kMENU_EDIT_FIND));
	RecordingLooper* closed = fShell->Last(AppShell::Window::kFind);
	// If the looper had come from the heap, the address would not be reused and the rest would
	// prove nothing.
	ASSERT_EQ(static_cast<void*>(closed), SameAddressLooper::Slot());
	// Quit() from here returns once the looper's own thread deleted it.
	ASSERT_TRUE(closed->Lock());
	closed->Quit();
	// A looper that is none of the program's windows takes its memory.
	auto* stranger = new SameAddressLooper;
	ASSERT_EQ(static_cast<void*>(stranger), SameAddressLooper::Slot());
	// It has to run so that a message sent to it by mistake would be recorded and show up in
	// Drain.
	stranger->Run();

	// The old address now belongs to the stranger, so going by the pointer would show the wrong
	// looper. The slot is taken, so the new dialog comes from the heap, and its token must be the
	// one shown.
	Send(BMessage(kMENU_EDIT_FIND));
	EXPECT_EQ(fShell->CountCreated(AppShell::Window::kFind), 2);
	ASSERT_FALSE(fShell->shown.empty());
	EXPECT_EQ(fShell->shown.back(), fShell->Last(AppShell::Window::kFind)->Token());
	EXPECT_NE(fShell->shown.back(), stranger->Token());
	EXPECT_TRUE(stranger->Drain().empty());
	// The shell never recorded this looper, so its destructor would not end it; the test has to.
	ASSERT_TRUE(stranger->Lock());
	stranger->Quit();
}

TEST_F(ZizarodoTest, AWindowTheProgramLacksShowsTheNotice)
{
	Start();
	fShell->missing = {AppShell::Window::kFind, AppShell::Window::kJump,
		AppShell::Window::kPreferences, AppShell::Window::kWrite};
	BMessage write(kMEG_WRITE_BUTTON);
	for (const BMessage& command : {BMessage(kMENU_EDIT_FIND), BMessage(kMENU_THREAD_JUMP),
			 BMessage(kMENU_EDIT_OPENPREFERNCE), write}) {
		SCOPED_TRACE(command.what);
		// Emptied for each command, so that the count of one belongs to this command alone.
		fShell->questions.clear();
		size_t shownBefore = fShell->shown.size();
		Send(command);
		ASSERT_EQ(fShell->questions.size(), 1u);
		EXPECT_EQ(fShell->questions[0].title, "Not Implemented.");
		EXPECT_EQ(fShell->shown.size(), shownBefore) << "nothing to show";
	}
}

TEST_F(ZizarodoTest, PostWindowGetsTheMessageAndIsMadeAnewAfterClosing)
{
	Start();
	BMessage thread(kMSG_OPEN_THREAD);
	thread.AddString(kFIELD_DAT, "1210150210.dat");
	BMessage write(kMEG_WRITE_BUTTON);
	write.AddMessage(kFIELD_SURE, &thread);

	Send(write);
	// The second command must reuse the open window: one window is made, and it receives both
	// messages.
	Send(write);
	RecordingLooper* first = fShell->Last(AppShell::Window::kWrite);
	ASSERT_NE(first, nullptr);
	EXPECT_EQ(fShell->CountCreated(AppShell::Window::kWrite), 1);
	std::vector<BMessage> got = first->Drain();
	ASSERT_EQ(got.size(), 2u);
	BMessage sure;
	ASSERT_EQ(got[0].FindMessage(kFIELD_SURE, &sure), B_OK);
	EXPECT_STREQ(sure.GetString(kFIELD_DAT, ""), "1210150210.dat");

	// After this the first window may be gone, so its pointer is compared below but not followed.
	Send(BMessage(kMSG_CLOSE_WRITE_WINDOW));
	Send(write);
	EXPECT_EQ(fShell->CountCreated(AppShell::Window::kWrite), 2);
	EXPECT_NE(fShell->Last(AppShell::Window::kWrite), first);
	// Only the message sent after the closing; the two earlier ones went to the first window.
	EXPECT_EQ(fShell->Last(AppShell::Window::kWrite)->Drain().size(), 1u);
}

TEST_F(ZizarodoTest, OnlineQuestions)
{
	Start();
	TSettings* store = fApp->Settings();
	// In the first row Alert is called while offline and button 0 is picked: the result is 0 and
	// the setting turns to online. Button 1 gives -1 and changes nothing. In the last row
	// OffLineAlert finds the program online and returns 0 without asking.
	const struct {
		bool offline;
		bool offlineAlert; // which question: OffLineAlert or Alert
		int32 answer; // button the user picks
		int32 result;
		bool offlineAfter;
		const char* text; // nullptr: no question is shown
	} cases[] = {
		{true, false, 0, 0, false, "オフラインでエラーが発生しました。"},
		{true, false, 1, -1, true, "オフラインでエラーが発生しました。"},
		{false, false, 0, 0, true, "オンラインでエラーが発生しました"},
		{false, false, 1, -1, false, "オンラインでエラーが発生しました"},
		{true, true, 0, 0, false, "オフラインです。"},
		{true, true, 1, -1, true, "オフラインです。"},
		{true, true, -1, -1, true, "オフラインです。"}, // no alert could be shown
		{false, true, 1, 0, false, nullptr},
	};
	for (const auto& [offline, offlineAlert, answer, result, offlineAfter, text] : cases) {
		// Set anew for every row, because picking button 0 in an earlier row has flipped it.
		store->SetBool(kSETTING_OFFLINE, offline);
		fShell->questions.clear();
		fShell->answer = answer;
		int32 got = offlineAlert ? fApp->OffLineAlert() : fApp->Alert();
		SCOPED_TRACE(text ? text : "no question");
		EXPECT_EQ(got, result);
		EXPECT_EQ(store->GetBool(kSETTING_OFFLINE), offlineAfter);
		if (text == nullptr) {
			EXPECT_TRUE(fShell->questions.empty());
			continue;
		}
		ASSERT_EQ(fShell->questions.size(), 1u);
		EXPECT_EQ(fShell->questions[0].title, "");
		EXPECT_EQ(fShell->questions[0].text, text);
		ASSERT_EQ(fShell->questions[0].buttons.size(), 2u);
		if (offlineAlert)
			EXPECT_EQ(fShell->questions[0].buttons[1], "OK");
		else
			EXPECT_EQ(fShell->questions[0].buttons[1], "キャンセル");
		// The first button names the mode it switches to, so it depends on the state before the
		// question.
		EXPECT_EQ(
			fShell->questions[0].buttons[0], offline ? "オンラインにする" : "オフラインにする");
	}
}

TEST_F(ZizarodoTest, NoticesAndAboutBox)
{
	Start();
	Send(BMessage(kNOT_INPLEMENTED));
	fApp->AboutRequested();
	ASSERT_EQ(fShell->questions.size(), 2u);
	EXPECT_EQ(fShell->questions[0].title, "Not Implemented.");
	EXPECT_NE(fShell->questions[0].text.find("まだ未実装ですわ。"), std::string::npos);
	EXPECT_EQ(
		std::count(fShell->questions[0].text.begin(), fShell->questions[0].text.end(), '\n'), 6);
	EXPECT_EQ(fShell->questions[0].buttons, std::vector<std::string>{"OK"});
	EXPECT_EQ(fShell->questions[1].text, "Zizarodo ver. 20060529");
	EXPECT_EQ(fShell->questions[1].buttons, std::vector<std::string>{"OK"});
}

TEST_F(ZizarodoTest, BookmarkFilesOpenTheirSafeAddressOnly)
{
	Start();
	fs::path folder = fHome.Settings() / kBOOKMARK_SUBDIR_NAME;
	// Makes a bookmark file and the message that opens it. The address lives in an attribute and
	// the file itself is empty; with a null url no attribute is written.
	auto bookmark = [&](const char* name, const std::string* url) {
		fs::path path = folder / name;
		zztest::WriteWholeFile(path, "");
		if (url != nullptr) {
			BNode node(path.string().c_str());
			// The size counts the terminating zero, which belongs to a string attribute.
			node.WriteAttr(kBOOKMARK_URL_ATTR, B_STRING_TYPE, 0, url->c_str(), url->size() + 1);
		}
		entry_ref ref;
		EXPECT_EQ(get_ref_for_path(path.string().c_str(), &ref), B_OK);
		BMessage refs(B_REFS_RECEIVED);
		refs.AddRef(kFIELD_REFS, &ref);
		return refs;
	};
	const std::string thread = "pc11.2ch.net/prog/1210150210.dat";
	const std::string escape = "pc11.2ch.net/../../../etc/";
	const struct {
		const char* file;
		const std::string* url;
		const char* expected;
	} cases[] = {
		{"thread", &thread, "pc11.2ch.net/prog/1210150210.dat"},
		{"no attribute", nullptr, ""},
		{"escape", &escape, ""},
	};
	for (const auto& [file, url, expected] : cases) {
		BMessage refs = bookmark(file, url);
		ASSERT_TRUE(fApp->Lock());
		fApp->RefsReceived(&refs);
		fApp->Unlock();
		std::vector<BMessage> sent = Main()->Drain();
		// A refused or missing address still sends one message, with an empty URL. The "<absent>"
		// fallback tells that apart from a message without the field.
		ASSERT_EQ(sent.size(), 1u) << file;
		EXPECT_EQ(sent[0].what, kMSG_BOOKMARK);
		EXPECT_STREQ(sent[0].GetString(kFIELD_URL, "<absent>"), expected) << file;
	}
	// Without any file in the message nothing is sent, not even an empty address.
	BMessage empty(B_REFS_RECEIVED);
	fApp->RefsReceived(&empty);
	EXPECT_TRUE(Main()->Drain().empty());
}

TEST_F(ZizarodoTest, QuitReleasesReadersThenTheStoreOnce)
{
	Start();
	// Any value that is not a default will do; it is read back from the file at the end.
	fApp->Settings()->SetPoint(kFIND_WINDOW_TITLE, BPoint(5, 6));
	ASSERT_TRUE(fApp->Lock());
	EXPECT_TRUE(fApp->QuitRequested());
	fApp->Unlock();
	// The readers go in list order, and each still finds the store, so a reader may use the
	// settings in its destructor.
	EXPECT_EQ(fDeleted,
		(std::vector<std::string>{"２ちゃんねる+store", "PINKちゃんねる+store", "まちBBS+store"}));
	EXPECT_EQ(theSettings, nullptr);
	EXPECT_EQ(fApp->Settings(), nullptr);
	EXPECT_EQ(fApp->CurReader(), nullptr);
	Stop();
	// Still three: destroying the application after QuitRequested must not release the readers a
	// second time.
	EXPECT_EQ(fDeleted.size(), 3u);

	// A separate store reads the file, so the value has to come from the disk.
	TSettings stored((fHome.Settings() / "settings").string().c_str());
	ASSERT_EQ(stored.Load(), B_OK);
	EXPECT_EQ(stored.GetPoint(kFIND_WINDOW_TITLE), BPoint(5, 6));
}
