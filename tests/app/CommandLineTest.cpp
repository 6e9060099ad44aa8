// The files named on the command line become one refs-received request.

#include "CommandLine.h"

#include <Message.h>
#include <Path.h>
#include <StorageDefs.h>
#include "TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

TEST(CommandLine, ExistingFilesBecomeRefsInTheirOrderAndTheRestIsSkipped)
{
	// The expected result drops the program name, the missing path and the folder. The three that
	// remain keep their order on the command line, with no merging of duplicates: the link
	// resolves to board, so board is named twice.
	zztest::TempHome home;
	fs::path first = home.Root() / "スレ";
	fs::path second = home.Root() / "board";
	std::ofstream(first).close();
	std::ofstream(second).close();
	fs::create_symlink(second, home.Root() / "link");
	const std::string args[] = {
		"zizarodo",
		first.string(),
		(home.Root() / "missing").string(),
		home.Root().string(), // a folder
		(home.Root() / "link").string(),
		second.string(),
	};
	// These pointers borrow the strings in args, so args has to outlive argv. No terminating null
	// is added; the count passed along is the only bound.
	std::vector<const char*> argv;
	for (const std::string& arg : args)
		argv.push_back(arg.c_str());

	BMessage refs;
	ASSERT_TRUE(RefsFromArguments(int(argv.size()), argv.data(), &refs));
	std::vector<std::string> named;
	entry_ref ref;
	// FindRef fails at the first index past the last ref, which ends the loop.
	for (int32 i = 0; refs.FindRef("refs", i, &ref) == B_OK; i++) {
		BPath path(&ref);
		named.push_back(fs::path(path.Path()).filename().string());
	}
	// A link names the file it points at, which holds the attributes.
	EXPECT_EQ(named, (std::vector<std::string>{"スレ", "board", "board"}));

	BMessage none;
	const char* alone[] = {"zizarodo", "/nonexistent/file"};
	// With no usable file the result is false and the message gets no refs field at all.
	EXPECT_FALSE(RefsFromArguments(2, alone, &none));
	EXPECT_FALSE(none.HasData("refs"));
}
