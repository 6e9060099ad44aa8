// Single launch: the first launch owns a private socket, a later one hands
// its files over (or asks to be shown) and learns that it was taken; a
// crashed run's socket is replaced, anything else at the path is left
// alone, and connections from another user are refused.

#include <SingleLaunch.h>

#include <AppDefs.h>
#include "KitTestSupport.h"
#include <Looper.h>
#include <Message.h>
#include <Path.h>
#include <StorageDefs.h>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

using Claimed = BSingleLaunch::Claimed;

// Keeps what it is sent: the code and the paths of any "refs".
class Recorder : public BLooper {
public:
	Recorder() : BLooper("recorder") {}

	void MessageReceived(BMessage* message) override
	{
		std::vector<std::string> paths;
		entry_ref ref;
		for (int32 i = 0; message->FindRef("refs", i, &ref) == B_OK; i++)
			paths.push_back(BPath(&ref).Path());
		std::lock_guard<std::mutex> guard(fLock);
		fReceived.push_back({message->what, paths});
	}

	struct Received {
		uint32 what;
		std::vector<std::string> paths;
	};
	std::vector<Received> Taken()
	{
		std::lock_guard<std::mutex> guard(fLock);
		return fReceived;
	}

private:
	std::mutex fLock;
	std::vector<Received> fReceived;
};

class SingleLaunchTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		fRecorder = new Recorder;
		fRecorder->Run();
		fSocket = fDir / "app.socket";
	}
	void TearDown() override
	{
		fRecorder->Lock();
		fRecorder->Quit();
	}

	std::string Touch(const std::string& name)
	{
		std::string path = fDir / name;
		std::ofstream(path).close();
		return path;
	}

	TempDir fDir;
	std::string fSocket;
	Recorder* fRecorder = nullptr;
};

} // namespace

TEST_F(SingleLaunchTest, ALaterLaunchHandsItsFilesOverOrAsksToBeShown)
{
	BSingleLaunch first(fSocket);
	ASSERT_EQ(first.Claim({}), Claimed::kFirst);
	ASSERT_EQ(first.StartListening(BMessenger(fRecorder)), B_OK);
	struct stat st;
	ASSERT_EQ(lstat(fSocket.c_str(), &st), 0);
	EXPECT_TRUE(S_ISSOCK(st.st_mode));
	EXPECT_EQ(st.st_mode & 0777, 0600u);

	std::string a = Touch("a");
	std::string b = Touch("b");
	{
		BSingleLaunch second(fSocket);
		EXPECT_EQ(second.Claim({a, b, fDir / "missing", "relative"}), Claimed::kHandedOver);
	}
	{
		BSingleLaunch third(fSocket);
		EXPECT_EQ(third.Claim({}), Claimed::kHandedOver);
	}
	ASSERT_TRUE(WaitUntil([&] { return fRecorder->Taken().size() == 2; }));
	std::vector<Recorder::Received> taken = fRecorder->Taken();
	EXPECT_EQ(taken[0].what, uint32(B_REFS_RECEIVED));
	EXPECT_EQ(taken[0].paths, (std::vector<std::string>{a, b}));
	EXPECT_EQ(taken[1].what, uint32(B_SILENT_RELAUNCH));
	// A launch that handed over leaves the socket to its owner.
	EXPECT_EQ(lstat(fSocket.c_str(), &st), 0);
}

TEST_F(SingleLaunchTest, TheOwnerRemovesItsSocketAndAStaleOneIsReplaced)
{
	{
		BSingleLaunch owner(fSocket);
		ASSERT_EQ(owner.Claim({}), Claimed::kFirst);
	}
	EXPECT_FALSE(std::filesystem::exists(fSocket));

	// A crashed run: the socket file is there and nobody listens.
	int dead = socket(AF_UNIX, SOCK_STREAM, 0);
	sockaddr_un address{};
	address.sun_family = AF_UNIX;
	strcpy(address.sun_path, fSocket.c_str());
	ASSERT_EQ(bind(dead, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
	close(dead);
	BSingleLaunch after(fSocket);
	ASSERT_EQ(after.Claim({Touch("x")}), Claimed::kFirst);
	ASSERT_EQ(after.StartListening(BMessenger(fRecorder)), B_OK);
	BSingleLaunch next(fSocket);
	EXPECT_EQ(next.Claim({}), Claimed::kHandedOver);
}

TEST_F(SingleLaunchTest, WhatIsNoSocketOfOursIsLeftAlone)
{
	std::string plain = Touch("app.socket");
	BSingleLaunch launch(fSocket);
	EXPECT_EQ(launch.Claim({}), Claimed::kUnavailable);
	EXPECT_TRUE(std::filesystem::is_regular_file(plain));

	BSingleLaunch tooLong(std::string(200, 'x'));
	EXPECT_EQ(tooLong.Claim({}), Claimed::kUnavailable);
}

TEST_F(SingleLaunchTest, AnotherUsersConnectionIsRefused)
{
	BSingleLaunch owner(fSocket);
	ASSERT_EQ(owner.Claim({}), Claimed::kFirst);
	ASSERT_EQ(owner.StartListening(BMessenger(fRecorder)), B_OK);
	std::string file = Touch("file");

	if (geteuid() == 0) {
		// A real other user, with the socket opened to everyone so that
		// only the credentials check stands in the way.
		ASSERT_EQ(chmod(fDir.path.c_str(), 0755), 0);
		ASSERT_EQ(chmod(fSocket.c_str(), 0666), 0);
		// Made before the fork: the child only makes system calls.
		std::string request("ZZSL1", 6);
		request += file;
		request += '\0';
		sockaddr_un address{};
		address.sun_family = AF_UNIX;
		strcpy(address.sun_path, fSocket.c_str());
		pid_t child = fork();
		ASSERT_GE(child, 0);
		if (child == 0) {
			if (setgid(65534) != 0 || setuid(65534) != 0)
				_exit(3);
			int fd = socket(AF_UNIX, SOCK_STREAM, 0);
			if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
				_exit(4);
			// Closed unanswered: the send may already fail.
			if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) < 0)
				_exit(0);
			shutdown(fd, SHUT_WR);
			char answer[8];
			_exit(recv(fd, answer, sizeof(answer), 0) <= 0 ? 0 : 6);
		}
		int status = 0;
		ASSERT_EQ(waitpid(child, &status, 0), child);
		ASSERT_TRUE(WIFEXITED(status));
		EXPECT_EQ(WEXITSTATUS(status), 0);
	}
	// Our own launches are "another user" once the owner expects someone
	// else: the refusal is the credentials check, not the file mode.
	owner.SetAcceptedUser(getuid() + 1);
	BSingleLaunch stranger(fSocket);
	EXPECT_EQ(stranger.Claim({file}), Claimed::kUnavailable);

	// Only what a trusted launch sends arrives.
	owner.SetAcceptedUser(getuid());
	BSingleLaunch friendly(fSocket);
	EXPECT_EQ(friendly.Claim({}), Claimed::kHandedOver);
	ASSERT_TRUE(WaitUntil([&] { return !fRecorder->Taken().empty(); }));
	std::vector<Recorder::Received> taken = fRecorder->Taken();
	ASSERT_EQ(taken.size(), 1u);
	EXPECT_EQ(taken[0].what, uint32(B_SILENT_RELAUNCH));
}

TEST(SingleLaunchPath, ThePrivateRuntimeFolderFirstThenTheFallback)
{
	TempDir dir;
	std::string runtime = dir / "runtime";
	std::string fallback = dir / "settings/";
	std::filesystem::create_directory(runtime);
	ASSERT_EQ(chmod(runtime.c_str(), 0700), 0);
	const char* old = getenv("XDG_RUNTIME_DIR");
	std::string saved = old != nullptr ? old : "";
	setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
	EXPECT_EQ(BSingleLaunch::DefaultSocketPath("z.socket", fallback), runtime + "/z.socket");
	// A runtime folder others may enter is not trusted.
	ASSERT_EQ(chmod(runtime.c_str(), 0755), 0);
	EXPECT_EQ(BSingleLaunch::DefaultSocketPath("z.socket", fallback), dir / "settings/z.socket");
	EXPECT_TRUE(std::filesystem::is_directory(dir / "settings"));
	unsetenv("XDG_RUNTIME_DIR");
	EXPECT_EQ(BSingleLaunch::DefaultSocketPath("z.socket", fallback), dir / "settings/z.socket");
	EXPECT_EQ(BSingleLaunch::DefaultSocketPath("z.socket", ""), "");
	if (old != nullptr)
		setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
}
