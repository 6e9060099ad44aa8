// BRoster: hands URLs and paths to the desktop's opener. The argument goes
// to the program as one argv entry by fork and exec, never through a shell,
// so an address with spaces, quotes or `$(...)` arrives exactly as given.
//
// The program's path is resolved before fork: between fork and exec a child
// of a threaded process may only make async-signal-safe calls. Each child is
// reaped by a small detached thread.

#include "Roster.h"

#include "Message.h"
#include <StorageDefs.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct LaunchState {
	std::mutex mutex;
	std::condition_variable reaped;
	std::string opener = "xdg-open";
	std::function<bool(const char*)> observer;
	int32 running = 0;
};

LaunchState& state()
{
	static LaunchState* sState = new LaunchState;
	return *sState;
}

// The executable the shell would find for `program`, or "" when none.
std::string ResolveProgram(const std::string& program)
{
	if (program.find('/') != std::string::npos)
		return access(program.c_str(), X_OK) == 0 ? program : std::string();
	const char* path = std::getenv("PATH");
	std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
	size_t start = 0;
	while (start <= dirs.size()) {
		size_t end = dirs.find(':', start);
		if (end == std::string::npos)
			end = dirs.size();
		std::string dir = dirs.substr(start, end - start);
		std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + program;
		if (access(candidate.c_str(), X_OK) == 0)
			return candidate;
		start = end + 1;
	}
	return std::string();
}

void* ReapChild(void* arg)
{
	pid_t pid = pid_t(reinterpret_cast<intptr_t>(arg));
	int status;
	while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
	}
	// ECHILD (someone ignores SIGCHLD or reaped it) also means it is gone.
	LaunchState& s = state();
	std::lock_guard<std::mutex> guard(s.mutex);
	s.running--;
	s.reaped.notify_all();
	return nullptr;
}

status_t Spawn(const std::vector<std::string>& arguments)
{
	std::string program;
	{
		LaunchState& s = state();
		std::lock_guard<std::mutex> guard(s.mutex);
		program = s.opener;
	}
	std::string path = ResolveProgram(program);
	if (path.empty())
		return B_LAUNCH_FAILED;

	// Everything the child needs is built before fork.
	std::vector<char*> argv;
	argv.push_back(program.data());
	std::vector<std::string> copies(arguments);
	for (std::string& argument : copies)
		argv.push_back(argument.data());
	argv.push_back(nullptr);

	pid_t pid = fork();
	if (pid < 0)
		return B_LAUNCH_FAILED;
	if (pid == 0) {
		sigset_t none;
		sigemptyset(&none);
		sigprocmask(SIG_SETMASK, &none, nullptr);
		int null = open("/dev/null", O_RDONLY);
		if (null >= 0) {
			dup2(null, STDIN_FILENO);
			if (null != STDIN_FILENO)
				close(null);
		}
		// Our sockets and watches are none of the opener's business.
		close_range(3, ~0u, 0);
		execv(path.c_str(), argv.data());
		_exit(127);
	}

	LaunchState& s = state();
	{
		std::lock_guard<std::mutex> guard(s.mutex);
		s.running++;
	}
	pthread_attr_t attributes;
	pthread_attr_init(&attributes);
	pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
	pthread_t reaper;
	if (pthread_create(&reaper, &attributes, ReapChild, reinterpret_cast<void*>(intptr_t(pid)))
		!= 0) {
		// No thread to spare: reap it here rather than leave a zombie.
		ReapChild(reinterpret_cast<void*>(intptr_t(pid)));
	}
	pthread_attr_destroy(&attributes);
	return B_OK;
}

bool IsUrlType(const char* mimeType)
{
	return mimeType != nullptr && std::strncmp(mimeType, "application/x-vnd.Be.URL.", 25) == 0;
}

const BRoster sRoster;

} // namespace

const BRoster* be_roster = &sRoster;

status_t BRoster::Launch(const char* mimeType, int argc, const char* const* argv, int32* team) const
{
	if (!IsUrlType(mimeType))
		return B_UNKNOWN_MIME_TYPE;
	if (argc < 1 || argv == nullptr || argv[0] == nullptr)
		return B_BAD_VALUE;
	if (team != nullptr)
		*team = -1;
	// One URL per opener run: the opener takes exactly one argument.
	status_t result = B_OK;
	for (int i = 0; i < argc; i++) {
		if (argv[i] == nullptr)
			break;
		status_t status = RunOpener(argv[i]);
		if (status != B_OK)
			result = status;
	}
	return result;
}

status_t BRoster::Launch(const char* mimeType, BMessage* message, int32* team) const
{
	if (!IsUrlType(mimeType))
		return B_UNKNOWN_MIME_TYPE;
	const char* url;
	if (message == nullptr || message->FindString("be:url", &url) != B_OK)
		return B_BAD_VALUE;
	return Launch(mimeType, 1, &url, team);
}

status_t BRoster::Launch(const entry_ref* ref, int, const char* const*, int32* team) const
{
	if (ref == nullptr)
		return B_BAD_VALUE;
	char path[B_PATH_NAME_LENGTH];
	status_t status = get_path_for_ref(ref, path, sizeof(path));
	if (status != B_OK)
		return status;
	if (team != nullptr)
		*team = -1;
	return RunOpener(path);
}

void BRoster::SetOpener(const char* program)
{
	LaunchState& s = state();
	std::lock_guard<std::mutex> guard(s.mutex);
	s.opener = program && *program ? program : "xdg-open";
}

const char* BRoster::Opener()
{
	// The string only changes through SetOpener, which tests call up front.
	LaunchState& s = state();
	std::lock_guard<std::mutex> guard(s.mutex);
	return s.opener.c_str();
}

status_t BRoster::RunOpener(const char* argument)
{
	if (argument == nullptr)
		return B_BAD_VALUE;
	std::function<bool(const char*)> observer;
	{
		LaunchState& s = state();
		std::lock_guard<std::mutex> guard(s.mutex);
		observer = s.observer;
	}
	if (observer && observer(argument))
		return B_OK;
	return Spawn({argument});
}

void BRoster::SetLaunchObserver(std::function<bool(const char*)> observer)
{
	LaunchState& s = state();
	std::lock_guard<std::mutex> guard(s.mutex);
	s.observer = std::move(observer);
}

bool BRoster::WaitForLaunched(bigtime_t timeout)
{
	LaunchState& s = state();
	std::unique_lock<std::mutex> guard(s.mutex);
	return s.reaped.wait_for(
		guard, std::chrono::microseconds(timeout), [&] { return s.running == 0; });
}
