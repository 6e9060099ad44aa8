#pragma once
// BRoster: starts other programs. Launch with B_URL_HTTP (or any URL
// type) hands the one argument, unchanged, to the desktop's opener
// (xdg-open) by fork/exec, never through a shell.

#include <SupportDefs.h>

#include <functional>

#define B_URL_HTTP "application/x-vnd.Be.URL.http"
#define B_URL_HTTPS "application/x-vnd.Be.URL.https"

class BMessage;
struct entry_ref;

class BRoster {
public:
	status_t Launch(
		const char* mimeType, int argc, const char* const* argv, int32* team = nullptr) const;
	status_t Launch(const char* mimeType, BMessage* message = nullptr, int32* team = nullptr) const;
	status_t Launch(const entry_ref* ref, int argc = 0, const char* const* argv = nullptr,
		int32* team = nullptr) const;

	// Tests replace the opener program (default "xdg-open") to see what
	// would be launched; the program gets the arguments as argv[1..].
	static void SetOpener(const char* program);
	static const char* Opener();

	// Kit-internal: starts the opener with one argument, unchanged; B_OK once
	// the program has been started.
	static status_t RunOpener(const char* argument);
	// Kit-internal: a host standing in for the desktop (the headless host)
	// sees every argument before it goes to the opener; when the observer
	// answers true it has taken the argument and nothing is started.
	static void SetLaunchObserver(std::function<bool(const char* argument)> observer);
	// Waits until every program started so far has ended and been reaped;
	// false on timeout. Tests use it instead of sleeping.
	static bool WaitForLaunched(bigtime_t timeout);
};

extern const BRoster* be_roster;
