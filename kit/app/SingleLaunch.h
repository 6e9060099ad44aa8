#pragma once
// BSingleLaunch: one running instance of a program per user. The first
// launch owns a local socket; a later launch connects to it, hands over the
// files it was given and ends. The running instance turns what arrives into
// a B_REFS_RECEIVED with "refs" (files it was given) or, when there were
// none, a B_SILENT_RELAUNCH, posted to its target (the application).
//
// Trust: the socket is made with mode 0600 in a folder of the user's own,
// and both ends check the other's credentials (SO_PEERCRED): a connection
// from another user is closed unanswered, and a launch never talks to a
// socket that another user owns or serves. A socket file left by a crashed
// run (nobody answers) is replaced; anything at that path that is not a
// socket of ours is left alone and single launch is off.
//
// Wire format, client to server: "ZZSL1" NUL, then each absolute path
// followed by NUL, then end of stream; the server answers "OK\n" once the
// request is posted.
//
// Threads: Claim runs on the launching thread, before other threads make
// files (it sets the process umask for an instant). Listening runs on a
// kit thread of its own until the object is destroyed.

#include "Messenger.h"
#include <SupportDefs.h>

#include <sys/types.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

class BSingleLaunch {
public:
	enum class Claimed {
		kFirst, // this launch now owns the socket
		kHandedOver, // a running instance took the request
		kUnavailable, // no single launch (path unusable, or no answer)
	};

	explicit BSingleLaunch(const std::string& socketPath);
	// Stops listening and removes the socket this launch made.
	~BSingleLaunch();
	BSingleLaunch(const BSingleLaunch&) = delete;
	BSingleLaunch& operator=(const BSingleLaunch&) = delete;

	// Hands the absolute paths to a running instance, or makes this launch
	// the one that runs.
	Claimed Claim(const std::vector<std::string>& paths);
	// After kFirst: posts what later launches send to target.
	status_t StartListening(BMessenger target);

	const std::string& SocketPath() const { return fPath; }
	// Tests: the user whose connections are accepted (default: our own).
	void SetAcceptedUser(uid_t uid) { fAcceptedUser = uid; }

	// $XDG_RUNTIME_DIR/name when that folder is ours and private, else
	// fallbackFolder/name (created when missing); "" when neither fits a
	// socket address.
	static std::string DefaultSocketPath(const char* name, const std::string& fallbackFolder);

private:
	Claimed HandOver(int fd, const std::vector<std::string>& paths);
	void Listen();
	void Serve(int fd);

	std::string fPath;
	int fListener = -1;
	int fWake[2] = {-1, -1};
	bool fOwner = false;
	std::atomic<uid_t> fAcceptedUser;
	BMessenger fTarget;
	std::thread fThread;
};
