/*
 * Exercises TSettings, a store of typed values held in a BMessage and saved to one file. Most
 * tests fill a store, let it go, and read the file back through a second one. The order matters:
 * theSettings points at the live store and a second one stops the program, so inner blocks end the
 * first store's life before the next is made. A store also saves itself when destroyed, which is
 * why some tests redirect its path first. Settings() returns the live message with the store
 * locked and needs a matching Unlock().
 */
#include "TSettings.h"

#include "setting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "TestEnv.h"

namespace fs = std::filesystem;

namespace {

class TSettingsTest : public ::testing::Test {
protected:
	std::string File() const { return (fHome.Root() / "settings").string(); }
	// Only constructs the store; the file is not read until the test calls Load. The previous
	// store has to be gone by then.
	std::unique_ptr<TSettings> Store() { return std::make_unique<TSettings>(File().c_str()); }

	zztest::TempHome fHome;
};

// One value of every field type the store offers.
void FillEveryType(TSettings& store)
{
	// A message nested in the settings: both its what code and its fields have to survive.
	BMessage columns(FourCC("clst"));
	columns.AddInt32("width", 120);
	columns.AddString("name", "スレタイ");
	// Stored as false on purpose: a missing value reads as true, so a lost field would show.
	store.SetBool(kSETTING_OFFLINE, false);
	store.SetInt32("int", -42);
	store.SetFloat("float", 2.5f);
	store.SetPoint(kSETTING_H_SPLITTER_POINT, BPoint(0, 102));
	store.SetRect(kSETTING_WINDOW_RECT, BRect(1, 2, 300, 400));
	store.SetString(DISPLAY_RES_FONT_NAME, "IPAゴシック");
	store.SetMessage(kSETTING_THREADLIST, &columns);
}

// The fallbacks passed here differ from the stored values, so a getter that falls back fails the
// check.
void ExpectEveryType(TSettings& store)
{
	EXPECT_FALSE(store.GetBool(kSETTING_OFFLINE));
	EXPECT_EQ(store.GetInt32("int", 0), -42);
	// Comparing floats exactly is fine here, since 2.5 has an exact binary form.
	EXPECT_EQ(store.GetFloat("float", 0), 2.5f);
	EXPECT_EQ(store.GetPoint(kSETTING_H_SPLITTER_POINT), BPoint(0, 102));
	EXPECT_EQ(store.GetRect(kSETTING_WINDOW_RECT), BRect(1, 2, 300, 400));
	EXPECT_STREQ(store.GetString(DISPLAY_RES_FONT_NAME, ""), "IPAゴシック");
	BMessage columns;
	ASSERT_EQ(store.GetMessage(kSETTING_THREADLIST, &columns), B_OK);
	EXPECT_EQ(columns.what, FourCC("clst"));
	EXPECT_EQ(columns.GetInt32("width", 0), 120);
	EXPECT_STREQ(columns.GetString("name", ""), "スレタイ");
}

} // namespace

TEST_F(TSettingsTest, EveryTypeSurvivesSaveAndLoad)
{
	{
		auto store = Store();
		FillEveryType(*store);
		// Setting a key again replaces it: one value per name.
		store->SetString(DISPLAY_RES_FONT_NAME, "IPAゴシック");
		ASSERT_EQ(store->Save(), B_OK);
	}
	auto loaded = Store();
	ASSERT_EQ(loaded->Load(), B_OK);
	ExpectEveryType(*loaded);
	BMessage* all = loaded->Settings();
	ASSERT_NE(all, nullptr);
	type_code type;
	int32 count = 0;
	EXPECT_EQ(all->GetInfo(DISPLAY_RES_FONT_NAME, &type, &count), B_OK);
	EXPECT_EQ(count, 1);
	// Gives back the lock that Settings() took.
	loaded->Unlock();
}

// Nothing calls Save here: the value reaches the file through the destructor alone, which also
// resets the global pointer.
TEST_F(TSettingsTest, DestructorSavesAndGlobalFollowsTheStore)
{
	{
		auto store = Store();
		EXPECT_EQ(theSettings, store.get());
		store->SetString(kSETTING_BBS_NAME, "2ch");
	}
	EXPECT_EQ(theSettings, nullptr);
	auto loaded = Store();
	ASSERT_EQ(loaded->Load(), B_OK);
	EXPECT_STREQ(loaded->GetString(kSETTING_BBS_NAME, "none"), "2ch");
}

TEST_F(TSettingsTest, AbsentKeysFallBack)
{
	auto store = Store();
	// A missing file is an error, unlike a damaged one, for which Load still answers B_OK.
	EXPECT_EQ(store->Load(), B_ERROR); // no file yet
	EXPECT_EQ(store->GetRect(kSETTING_WINDOW_RECT), BRect(0, 0, -1, -1));
	EXPECT_EQ(store->GetPoint("Find"), BPoint(0, 0));
	// This form reports the failure and leaves the caller's point as it was, so a caller can
	// preset its default.
	BPoint untouched(7, 8);
	EXPECT_NE(store->GetPoint("Find", &untouched), B_OK);
	EXPECT_EQ(untouched, BPoint(7, 8));
	EXPECT_EQ(store->GetInt32("int", 5), 5);
	EXPECT_EQ(store->GetFloat("float", 1.5f), 1.5f);
	EXPECT_STREQ(store->GetString(GENERAL_PROXY, "dflt"), "dflt");
	BMessage message;
	EXPECT_NE(store->GetMessage(kSETTING_THREADLIST, &message), B_OK);
	// Without a value the store answers off-line: no surprise network access.
	EXPECT_TRUE(store->GetBool(kSETTING_OFFLINE));
	// Other absent booleans read as false; the off-line key is the exception.
	EXPECT_FALSE(store->GetBool("other bool"));
}

// Stores a string where a bool is read, an integer where a rectangle is read, and a bool where a
// string is read, and sends them through the file. Getters must treat such fields as absent.
TEST_F(TSettingsTest, FieldOfAnotherTypeFallsBackAndIsReplacedBySet)
{
	BMessage odd;
	odd.AddString(kSETTING_OFFLINE, "yes");
	odd.AddInt32(kSETTING_WINDOW_RECT, 5);
	odd.AddBool(DISPLAY_RES_FONT_SIZE, true);
	{
		auto store = Store();
		store->SetTo(odd);
		ASSERT_EQ(store->Save(), B_OK);
	}
	auto store = Store();
	ASSERT_EQ(store->Load(), B_OK);
	EXPECT_TRUE(store->GetBool(kSETTING_OFFLINE));
	EXPECT_EQ(store->GetRect(kSETTING_WINDOW_RECT), BRect(0, 0, -1, -1));
	EXPECT_STREQ(store->GetString(DISPLAY_RES_FONT_SIZE, "12"), "12");

	// Setting has to remove the field of the wrong type, and the getters must then find the new
	// value.
	EXPECT_EQ(store->SetBool(kSETTING_OFFLINE, false), B_OK);
	EXPECT_EQ(store->SetRect(kSETTING_WINDOW_RECT, BRect(1, 1, 9, 9)), B_OK);
	EXPECT_EQ(store->SetString(DISPLAY_RES_FONT_SIZE, "14"), B_OK);
	EXPECT_FALSE(store->GetBool(kSETTING_OFFLINE));
	EXPECT_EQ(store->GetRect(kSETTING_WINDOW_RECT), BRect(1, 1, 9, 9));
	EXPECT_STREQ(store->GetString(DISPLAY_RES_FONT_SIZE, ""), "14");
}

TEST_F(TSettingsTest, ClearThenSetToLeavesExactlyTheGivenFields)
{
	auto store = Store();
	FillEveryType(*store);
	BMessage given;
	given.AddString(kSETTING_BBS_NAME, "PINK");
	given.AddBool(kSETTING_OFFLINE, true);
	store->Clear();
	BMessage* all = store->Settings();
	ASSERT_NE(all, nullptr);
	EXPECT_TRUE(all->IsEmpty());
	store->Unlock();

	store->SetTo(given);
	all = store->Settings();
	ASSERT_NE(all, nullptr);
	// Counts names of all types: two were given, so nothing from FillEveryType is left.
	EXPECT_EQ(all->CountNames(B_ANY_TYPE), 2);
	store->Unlock();
	EXPECT_STREQ(store->GetString(kSETTING_BBS_NAME, ""), "PINK");
	EXPECT_EQ(store->GetInt32("int", 0), 0);
}

// The full store is saved first, then cleared and destroyed. The destructor must overwrite the
// file with an empty message, and loading that is no error.
TEST_F(TSettingsTest, ClearedStoreSavesAnEmptyMessage)
{
	{
		auto store = Store();
		FillEveryType(*store);
		ASSERT_EQ(store->Save(), B_OK);
		store->Clear();
	}
	auto loaded = Store();
	ASSERT_EQ(loaded->Load(), B_OK);
	BMessage* all = loaded->Settings();
	ASSERT_NE(all, nullptr);
	EXPECT_TRUE(all->IsEmpty());
	loaded->Unlock();
}

TEST_F(TSettingsTest, MakeCopyIsIndependent)
{
	auto store = Store();
	store->SetString(kSETTING_BBS_NAME, "2ch");
	// The copy belongs to the caller, so the unique_ptr deletes it. Changes on either side must
	// not show on the other.
	std::unique_ptr<BMessage> copy(store->MakeCopy());
	ASSERT_NE(copy, nullptr);
	copy->ReplaceString(kSETTING_BBS_NAME, "changed");
	copy->AddString("extra", "x");
	EXPECT_STREQ(store->GetString(kSETTING_BBS_NAME, ""), "2ch");
	EXPECT_STREQ(store->GetString("extra", "absent"), "absent");
	store->SetString(kSETTING_BBS_NAME, "later");
	EXPECT_STREQ(copy->GetString(kSETTING_BBS_NAME, ""), "changed");
}

TEST_F(TSettingsTest, SaveWaitsForTheHolderOfSettings)
{
	auto store = Store();
	store->SetString(kSETTING_BBS_NAME, "before");
	// This thread holds the store's lock from here until the Unlock below.
	BMessage* live = store->Settings();
	ASSERT_NE(live, nullptr);

	std::atomic<bool> started{false};
	std::atomic<bool> saved{false};
	std::thread saver([&] {
		started = true;
		store->Save();
		saved = true;
	});
	while (!started)
		std::this_thread::yield();
	// The saver thread is known to be running; the pause gives its Save time to finish, which it
	// must not do while the lock is held.
	std::this_thread::sleep_for(std::chrono::milliseconds(50));
	EXPECT_FALSE(saved) << "Save ran while another thread held the store";
	// Editing through the live pointer is allowed only under the lock. The waiting Save then
	// writes this value.
	live->ReplaceString(kSETTING_BBS_NAME, "edited under the lock");
	store->Unlock();
	saver.join();
	EXPECT_TRUE(saved);

	// The lock is free again for this thread and for others.
	std::thread reader([&] {
		// Succeeds only if the calls above have released the lock as often as they took it; a lock
		// belongs to a thread, so the check needs another one.
		EXPECT_TRUE(store->Lock());
		store->Unlock();
	});
	reader.join();

	// Destroys the store before the next one is made, since only one may exist.
	TSettings* raw = store.release();
	delete raw; // saves again; the file must still hold the edit
	auto loaded = Store();
	ASSERT_EQ(loaded->Load(), B_OK);
	EXPECT_STREQ(loaded->GetString(kSETTING_BBS_NAME, ""), "edited under the lock");
}

// Lock and Settings take the lock once each, and the typed calls take and release it on top. Two
// Unlock calls therefore bring it back to free.
TEST_F(TSettingsTest, LockIsRecursive)
{
	auto store = Store();
	ASSERT_TRUE(store->Lock());
	ASSERT_NE(store->Settings(), nullptr);
	store->SetInt32("int", 3); // a typed set while holding the lock twice
	EXPECT_EQ(store->GetInt32("int", 0), 3);
	store->Unlock();
	store->Unlock();
}

// Tries each shorter prefix of a good file, including the empty one, then 300 bytes of 0xff, then
// a copy with every ninth byte from index 8 on altered.
TEST_F(TSettingsTest, DamagedFilesRestoreWhatTheyCanAndNeverCrash)
{
	std::string whole;
	{
		auto store = Store();
		FillEveryType(*store);
		ASSERT_EQ(store->Save(), B_OK);
		whole = zztest::ReadWholeFile(File());
		// The destructor saves to the current path, so it is pointed at another file to leave the
		// settings file alone.
		store->SetPath((fHome.Root() / "unused").string().c_str());
	}
	ASSERT_GT(whole.size(), 40u);
	std::vector<std::string> damaged;
	for (size_t length = 0; length < whole.size(); length++)
		damaged.push_back(whole.substr(0, length));
	damaged.push_back(std::string(300, '\xff'));
	std::string flipped = whole;
	for (size_t i = 8; i < flipped.size(); i += 9)
		flipped[i] = char(flipped[i] ^ 0x5a);
	damaged.push_back(flipped);

	for (const std::string& bytes : damaged) {
		zztest::WriteWholeFile(File(), bytes);
		auto store = Store();
		// Damage is not reported: Load answers B_OK even for an empty file, and the fields that
		// could not be restored fall back when read.
		EXPECT_EQ(store->Load(), B_OK) << bytes.size();
		// Whatever was restored, reads answer a value or the fallback.
		store->GetBool(kSETTING_OFFLINE);
		// The value is not checked, because it depends on which bytes were damaged; the read only
		// has to return.
		store->GetRect(kSETTING_WINDOW_RECT);
		EXPECT_NE(store->GetString(DISPLAY_RES_FONT_NAME, "fallback"), nullptr);
		store->SetPath((fHome.Root() / "unused").string().c_str());
	}
}

// The second save holds far less than the first, so leftovers of the longer file would show up
// when it is loaded again.
TEST_F(TSettingsTest, SaveReplacesTheFileWhole)
{
	{
		auto store = Store();
		FillEveryType(*store);
		ASSERT_EQ(store->Save(), B_OK);
		store->Clear();
		store->SetString("only", "this");
		ASSERT_EQ(store->Save(), B_OK);
	}
	// No temporary file is left beside the settings file.
	std::set<std::string> names;
	for (const auto& entry : fs::directory_iterator(fHome.Root()))
		names.insert(entry.path().filename().string());
	// "config" and "data" come with the temporary home; the store adds nothing but "settings".
	EXPECT_EQ(names, (std::set<std::string>{"config", "data", "settings"}));
	auto loaded = Store();
	ASSERT_EQ(loaded->Load(), B_OK);
	EXPECT_STREQ(loaded->GetString("only", ""), "this");
	EXPECT_EQ(loaded->GetInt32("int", 0), 0);
}

// Save does not create the parent folder: it fails and leaves no file.
TEST_F(TSettingsTest, SaveIntoAMissingFolderFailsAndWritesNothing)
{
	fs::path file = fHome.Root() / "missing" / "settings";
	TSettings store(file.string().c_str());
	store.SetString("k", "v");
	EXPECT_NE(store.Save(), B_OK);
	EXPECT_FALSE(fs::exists(file));
	// The destructor saves once more, so it gets a path whose folder exists.
	store.SetPath(File().c_str());
}

TEST(TSettingsDeathTest, SecondStoreStopsTheProgram)
{
	// In this style the child process starts the test program afresh instead of only forking,
	// which is the sounder choice when other tests have used threads.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	// The child stops before anything is saved, so no folder is needed.
	std::string file = "/nonexistent-zizarodo-test/settings";
	EXPECT_DEATH(
		{
			TSettings first(file.c_str());
			TSettings second(file.c_str());
		},
		"2 Setting objects were created. Only one is allowed.");
}
