/*
 * Checks the tracing, beep, errno and character-code helpers by what they leave behind. Two plain
 * functions, one set as debug sink and one as beep hook, record into sCaptured and sBeepHookCalls,
 * and a test clears its record before use. Sink, hook and output switch outlive a test, so each is
 * put back at its end.
 */
#include <Beep.h>
#include <Debug.h>
#include <SupportDefs.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace {

std::string sCaptured;

void Capture(const char* text)
{
	sCaptured += text;
}

int sBeepHookCalls = 0;

void CountBeepHook()
{
	sBeepHookCalls++;
}

} // namespace

TEST(DebugTest, TracesAreSilentUntilSwitchedOn)
{
	bool wasOn = debug_output_enabled();
	sCaptured.clear();
	set_debug_sink(Capture);
	set_debug_output(false);
	debug_printf("requset =%s\n", "hidden");
	EXPECT_EQ(sCaptured, "");

	set_debug_output(true);
	debug_printf("%s\n size %d sts:%d\n", "dat", 12, 200);
	EXPECT_EQ(sCaptured, "dat\n size 12 sts:200\n");

	set_debug_sink(nullptr);
	set_debug_output(wasOn);
}

TEST(DebugTest, BeepCountsAndCallsTheHook)
{
	reset_beep_count();
	sBeepHookCalls = 0;
	// This beep comes before the hook is set, so the count ends at 2 but the hook's at 1.
	beep();
	set_beep_hook(CountBeepHook);
	beep();
	set_beep_hook(nullptr);
	EXPECT_EQ(beep_count(), 2);
	EXPECT_EQ(sBeepHookCalls, 1);
	reset_beep_count();
	EXPECT_EQ(beep_count(), 0);
}

TEST(DebugTest, ErrnoMapsToDistinctStatusCodes)
{
	// Some pairs share a status: EFBIG gives B_DEVICE_FULL like ENOSPC. An errno without an entry,
	// 12345, falls to B_ERROR.
	const std::pair<int, status_t> cases[] = {
		{0, B_OK},
		{ENOENT, B_ENTRY_NOT_FOUND},
		{EEXIST, B_FILE_EXISTS},
		{EACCES, B_PERMISSION_DENIED},
		{ENOMEM, B_NO_MEMORY},
		{ENOTDIR, B_NOT_A_DIRECTORY},
		{ENOSPC, B_DEVICE_FULL},
		{EFBIG, B_DEVICE_FULL},
		{ENODATA, B_ENTRY_NOT_FOUND},
		{EAGAIN, B_WOULD_BLOCK},
		{12345, B_ERROR},
	};
	for (const auto& [err, status] : cases)
		EXPECT_EQ(status_from_errno(err), status) << err;
	EXPECT_STRNE(strerror_status(B_FILE_EXISTS), strerror_status(B_ENTRY_NOT_FOUND));
}

TEST(DebugTest, DebuggerStopsTheProgram)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_DEATH(debugger("2 Setting objects were created."), "2 Setting objects were created");
}

TEST(DebugTest, FourCharacterCodesPutTheFirstCharacterHighest)
{
	// 'M' is 0x4D and lands in the top byte.
	static_assert(FourCC("MNEW") == 0x4D4E4557);
	static_assert(FourCC("Mup ") == 0x4D757020);
	EXPECT_EQ(FourCC("CSTR"), uint32(B_STRING_TYPE));
}
