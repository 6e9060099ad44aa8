// One program per user: a second start of the real program hands its file
// to the running one and ends with 0, and the running one opens the
// bookmark; a second start without files ends the same way.

#include "AppTestSupport.h"

#include "CommandLine.h"
#include <Node.h>
#include <SingleLaunch.h>
#include <StorageDefs.h>
#include "ThreadListView.h"
#include "Util.h"
#include <Window.h>
#include "Zizarodo.h"
#include "mainWindow.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
using namespace zzapp;

namespace {

// Runs the program with arguments; its exit code, or -1 when it did not
// end within the bound (it is then killed).
int RunProgram(const std::vector<std::string>& arguments)
{
	std::vector<char*> argv{const_cast<char*>(ZZ_ZIZARODO)};
	for (const std::string& argument : arguments)
		argv.push_back(const_cast<char*>(argument.c_str()));
	argv.push_back(nullptr);
	pid_t child = -1;
	if (posix_spawn(&child, ZZ_ZIZARODO, nullptr, nullptr, argv.data(), environ) != 0)
		return -2;
	int status = 0;
	for (int i = 0; i < 2000; i++) {
		if (waitpid(child, &status, WNOHANG) == child)
			return WIFEXITED(status) ? WEXITSTATUS(status) : -3;
		usleep(10000);
	}
	kill(child, SIGKILL);
	waitpid(child, &status, 0);
	return -1;
}

} // namespace

TEST_F(AppTest, ASecondStartHandsItsFileToTheRunningProgram)
{
	fs::path runtime = fHome.Root() / "runtime";
	fs::create_directory(runtime);
	fs::permissions(runtime, fs::perms::owner_all);
	zztest::ScopedEnv runtimeDir("XDG_RUNTIME_DIR", runtime.string());
	UseSimulator(false);
	// As main() does for the first start.
	BSingleLaunch launch(
		BSingleLaunch::DefaultSocketPath(kINSTANCE_SOCKET_NAME, SettingPath().String()));
	ASSERT_EQ(launch.SocketPath(), (runtime / kINSTANCE_SOCKET_NAME).string());
	ASSERT_EQ(launch.Claim({}), BSingleLaunch::Claimed::kFirst);
	Start();
	ASSERT_EQ(launch.StartListening(BMessenger(fApp->App())), B_OK);
	mainWindow* window = Window();
	ASSERT_TRUE(WaitFor(window, [&] { return HasBoards(window); }));

	fs::path file = fHome.Root() / "ニュー速VIP";
	std::ofstream(file).close();
	std::string url = fSim.BoardUri("news4vip");
	BNode node(file.string().c_str());
	node.WriteAttr("META:url", B_STRING_TYPE, 0, url.c_str(), url.size() + 1);
	EXPECT_EQ(RunProgram({file.string()}), 0);
	EXPECT_TRUE(WaitFor(window, [&] { return url == window->ThreadListPane()->BoardUri(); }));
	EXPECT_EQ(RunProgram({}), 0) << "a start without files only shows the window";
	ASSERT_TRUE(Settle());
	WithLock(window, [&] { EXPECT_TRUE(window->IsActive()); });
}
