/*
 * Lets one launch own a Unix socket and later launches pass their file paths to it. Claim, under a
 * file lock, either connects and sends the paths through HandOver or binds the socket itself. Only
 * after it has bound does StartListening have a listener to work with; its thread runs Listen,
 * which gives accepted connections to Serve, and Serve turns the bytes into a message for fTarget.
 * HandOver and Serve must agree on the framing: magic, NUL-ended paths, end of stream, then the
 * answer.
 */
#include "SingleLaunch.h"

#include "AppDefs.h"
#include <Directory.h>
#include <Entry.h>
#include "Message.h"
#include <StorageDefs.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr char kMagic[] = "ZZSL1"; // sent with its NUL
constexpr char kAnswer[] = "OK\n";
// A request holds a few file names; anything longer is not one.
constexpr size_t kMaxRequest = 256 * 1024;
// How long either end waits for the other (seconds).
constexpr int kTimeout = 5;

// Fails on an empty path or one that leaves no room for the closing NUL: with Linux's 108-byte
// sun_path, 107 characters is the longest accepted.
bool FillAddress(const std::string& path, sockaddr_un* address)
{
	memset(address, 0, sizeof(*address));
	address->sun_family = AF_UNIX;
	if (path.empty() || path.size() >= sizeof(address->sun_path))
		return false;
	memcpy(address->sun_path, path.c_str(), path.size() + 1);
	return true;
}

// The limits hold for each send or recv call, not for the whole exchange; one that runs out
// returns -1, which the callers treat as failure.
void SetTimeouts(int fd)
{
	timeval limit{kTimeout, 0};
	setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
	setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
}

bool PeerIs(int fd, uid_t uid)
{
	ucred credentials{};
	socklen_t length = sizeof(credentials);
	return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0
		&& length == sizeof(credentials) && credentials.uid == uid;
}

bool SendAll(int fd, const std::string& bytes)
{
	size_t done = 0;
	while (done < bytes.size()) {
		// MSG_NOSIGNAL turns a peer that has hung up into an error return instead of a SIGPIPE
		// that would end the process.
		ssize_t sent = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
		if (sent < 0 && errno == EINTR)
			continue;
		if (sent <= 0)
			return false;
		done += size_t(sent);
	}
	return true;
}

// A folder of ours that no one else may enter or write to.
bool IsPrivateFolder(const char* path)
{
	struct stat st;
	return path != nullptr && path[0] == '/' && lstat(path, &st) == 0 && S_ISDIR(st.st_mode)
		&& st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

} // namespace

BSingleLaunch::BSingleLaunch(const std::string& socketPath)
	: fPath(socketPath), fAcceptedUser(getuid())
{}

BSingleLaunch::~BSingleLaunch()
{
	// The thread polls fListener and fWake[0], so it must be woken and joined before either is
	// closed.
	if (fThread.joinable()) {
		char wake = 1;
		ssize_t ignored = write(fWake[1], &wake, 1);
		(void)ignored;
		fThread.join();
	}
	for (int fd : fWake) {
		if (fd >= 0)
			close(fd);
	}
	if (fListener >= 0)
		close(fListener);
	if (fOwner)
		unlink(fPath.c_str());
}

std::string BSingleLaunch::DefaultSocketPath(const char* name, const std::string& fallbackFolder)
{
	sockaddr_un address;
	const char* runtime = getenv("XDG_RUNTIME_DIR");
	if (IsPrivateFolder(runtime)) {
		std::string path = std::string(runtime) + "/" + name;
		if (FillAddress(path, &address))
			return path;
	}
	std::string folder = fallbackFolder;
	// Trims "/a//" to "/a" but leaves "/" alone.
	while (folder.size() > 1 && folder.back() == '/')
		folder.pop_back();
	if (folder.empty() || folder[0] != '/')
		return "";
	// The result is not checked because the lstat below decides, whether the folder was just made
	// or already existed.
	create_directory(folder.c_str(), 0700);
	struct stat st;
	if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid())
		return "";
	std::string path = folder + "/" + name;
	return FillAddress(path, &address) ? path : "";
}

BSingleLaunch::Claimed BSingleLaunch::Claim(const std::vector<std::string>& paths)
{
	sockaddr_un address;
	if (!FillAddress(fPath, &address))
		return Claimed::kUnavailable;
	// Two launches at once: the second waits until the first owns the
	// socket, then hands over to it.
	std::string lockPath = fPath + ".lock";
	// O_NOFOLLOW makes the open fail if the lock's name is a symbolic link.
	int lock = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
	if (lock < 0)
		return Claimed::kUnavailable;
	struct stat lockStat;
	if (fstat(lock, &lockStat) != 0 || lockStat.st_uid != getuid() || flock(lock, LOCK_EX) != 0) {
		close(lock);
		return Claimed::kUnavailable;
	}

	Claimed result = Claimed::kUnavailable;
	struct stat st;
	bool present = lstat(fPath.c_str(), &st) == 0;
	if (present && (!S_ISSOCK(st.st_mode) || st.st_uid != getuid())) {
		// Not ours to talk to nor to remove.
	} else {
		int fd = present ? socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0) : -1;
		if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
			result = HandOver(fd, paths);
			close(fd);
		} else {
			// Saved at once, since close may overwrite the errno that connect left.
			int err = errno;
			if (fd >= 0)
				close(fd);
			// Nobody listens: a crashed run left it.
			if (!present || err == ECONNREFUSED) {
				// bind fails on a name that already exists, so the stale socket file has to go
				// first; the lock keeps another launch from binding in between.
				unlink(fPath.c_str());
				fListener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
				mode_t old = umask(077);
				bool bound = fListener >= 0
					&& bind(fListener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
				umask(old);
				if (bound && chmod(fPath.c_str(), 0600) == 0 && listen(fListener, 8) == 0) {
					fOwner = true;
					result = Claimed::kFirst;
				} else {
					if (bound)
						unlink(fPath.c_str());
					if (fListener >= 0)
						close(fListener);
					fListener = -1;
				}
			}
		}
	}
	flock(lock, LOCK_UN);
	close(lock);
	return result;
}

BSingleLaunch::Claimed BSingleLaunch::HandOver(int fd, const std::vector<std::string>& paths)
{
	SetTimeouts(fd);
	// Only our own instance gets our file names.
	if (!PeerIs(fd, getuid()))
		return Claimed::kUnavailable;
	std::string request(kMagic, sizeof(kMagic));
	for (const std::string& path : paths) {
		if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos)
			continue;
		request += path;
		request += '\0';
	}
	// Serve reads until end of stream, so the write side is closed here; the read side stays open
	// for the answer.
	if (!SendAll(fd, request) || shutdown(fd, SHUT_WR) != 0)
		return Claimed::kUnavailable;
	// Zero-filled and one byte longer than what is read, so strcmp finds an end after the three
	// bytes of "OK\n".
	char answer[sizeof(kAnswer)] = {};
	size_t got = 0;
	while (got < sizeof(kAnswer) - 1) {
		ssize_t n = recv(fd, answer + got, sizeof(kAnswer) - 1 - got, 0);
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0)
			return Claimed::kUnavailable;
		got += size_t(n);
	}
	return strcmp(answer, kAnswer) == 0 ? Claimed::kHandedOver : Claimed::kUnavailable;
}

status_t BSingleLaunch::StartListening(BMessenger target)
{
	// Refuses unless Claim left a listening socket, and refuses a second call while the thread
	// exists.
	if (fListener < 0 || fThread.joinable())
		return B_NO_INIT;
	if (pipe2(fWake, O_CLOEXEC) != 0)
		return B_ERROR;
	// Set before the thread starts, because Serve reads it there without a lock.
	fTarget = target;
	fThread = std::thread([this] { Listen(); });
	return B_OK;
}

void BSingleLaunch::Listen()
{
	for (;;) {
		pollfd waits[2] = {{fListener, POLLIN, 0}, {fWake[0], POLLIN, 0}};
		if (poll(waits, 2, -1) < 0) {
			if (errno == EINTR)
				continue;
			return;
		}
		// Checked before the listener, so a stop request wins over a waiting connection.
		if (waits[1].revents != 0)
			return;
		if ((waits[0].revents & POLLIN) == 0)
			continue;
		int fd = accept4(fListener, nullptr, nullptr, SOCK_CLOEXEC);
		if (fd < 0)
			continue;
		Serve(fd);
		close(fd);
	}
}

void BSingleLaunch::Serve(int fd)
{
	if (!PeerIs(fd, fAcceptedUser))
		return;
	SetTimeouts(fd);
	std::string request;
	char buffer[4096];
	for (;;) {
		ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
		if (n < 0 && errno == EINTR)
			continue;
		if (n < 0)
			return;
		if (n == 0)
			break;
		request.append(buffer, size_t(n));
		if (request.size() > kMaxRequest)
			return;
	}
	// A request without paths is just the six magic bytes, which passes here and ends as
	// B_SILENT_RELAUNCH.
	if (request.size() < sizeof(kMagic)
		|| request.compare(0, sizeof(kMagic), std::string(kMagic, sizeof(kMagic))) != 0)
		return;

	BMessage refs(B_REFS_RECEIVED);
	bool any = false;
	size_t start = sizeof(kMagic);
	// For "/a" the request is 9 bytes: start is 6, the NUL is found at 8, and start becomes 9,
	// which ends the loop. A last piece without its NUL is dropped.
	while (start < request.size()) {
		size_t end = request.find('\0', start);
		if (end == std::string::npos)
			break;
		std::string path = request.substr(start, end - start);
		start = end + 1;
		BEntry entry(path.c_str(), true);
		entry_ref ref;
		// Paths that don't lead to an existing file are skipped singly; if none remains, the
		// target gets the relaunch message instead.
		if (path.empty() || path[0] != '/' || entry.InitCheck() != B_OK || !entry.IsFile()
			|| entry.GetRef(&ref) != B_OK)
			continue;
		refs.AddRef("refs", &ref);
		any = true;
	}
	if (any)
		fTarget.SendMessage(&refs);
	else
		fTarget.SendMessage(B_SILENT_RELAUNCH);
	SendAll(fd, kAnswer);
}
