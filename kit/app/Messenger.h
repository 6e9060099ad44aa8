#pragma once
// BMessenger: names a handler (inside its looper) or a looper by token, so
// it can outlive its target: sending to a dead target is a silent no-op that
// answers B_BAD_HANDLER. SendMessage queues and never blocks.

#include <SupportDefs.h>

class BHandler;
class BLooper;
class BMessage;

class BMessenger {
public:
	BMessenger();
	BMessenger(
		const BHandler* handler, const BLooper* looper = nullptr, status_t* result = nullptr);
	// Another application by signature. Only the desktop's file manager is
	// known ("application/x-vnd.Be-TRAK"): a B_REFS_RECEIVED sent to it opens
	// the folders of its "refs" in the desktop's file manager.
	explicit BMessenger(const char* signature, int32 team = -1, status_t* result = nullptr);
	BMessenger(const BMessenger& other) = default;
	BMessenger& operator=(const BMessenger& other) = default;
	~BMessenger();

	bool IsValid() const;
	bool IsTargetLocal() const { return true; }
	BHandler* Target(BLooper** looper) const;
	bool LockTarget() const;
	// B_OK with the target's looper locked; B_TIMED_OUT while another
	// thread holds it past the timeout (0: do not wait); B_BAD_HANDLER when
	// the target is gone or quitting.
	status_t LockTargetWithTimeout(bigtime_t timeout) const;
	status_t SendMessage(uint32 command, BHandler* replyTo = nullptr) const;
	status_t SendMessage(
		BMessage* message, BHandler* replyTo = nullptr, bigtime_t timeout = -1) const;
	status_t SendMessage(BMessage* message, BMessenger replyTo, bigtime_t timeout = -1) const;

	bool operator==(const BMessenger& other) const;
	bool operator!=(const BMessenger& other) const { return !(*this == other); }

	int32 LooperToken() const { return fLooperToken; }
	int32 HandlerToken() const { return fHandlerToken; }
	bool IsPreferredTarget() const { return fPreferred; }
	bool IsFileManager() const { return fFileManager; }

	// Kit-internal: a messenger rebuilt from its parts (flattened messengers,
	// reply addresses).
	static BMessenger FromTokens(
		int32 looperToken, int32 handlerToken, bool preferred, bool fileManager = false);

private:
	int32 fLooperToken = -1;
	int32 fHandlerToken = -1; // -1: the looper's preferred handler
	bool fPreferred = true;
	bool fFileManager = false;
};

extern BMessenger be_app_messenger;
