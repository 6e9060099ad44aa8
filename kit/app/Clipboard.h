#pragma once
// BClipboard: a locked message of typed data ("text/plain" as B_MIME_TYPE).
// In memory; the GTK host connects it to the desktop clipboard through the
// hooks below.

#include <Locker.h>
#include "Message.h"

#include <atomic>
#include <functional>

class BClipboard {
public:
	explicit BClipboard(const char* name);
	~BClipboard();

	bool Lock();
	void Unlock();
	bool IsLocked() const;
	// Only while locked.
	status_t Clear();
	status_t Commit();
	status_t Revert();
	BMessage* Data() const;
	const char* Name() const { return fName; }
	uint32 SystemCount() const;

	// Kit-internal: the host pushes committed text out and pulls the
	// desktop's text in when the clipboard is locked.
	struct Hooks {
		std::function<void(const BMessage&)> committed;
		std::function<bool(BMessage*)> fetch;
	};
	void SetHooks(Hooks hooks);

private:
	const char* fName;
	BLocker fLock;
	BMessage* fData;
	BMessage fCommitted;
	std::atomic<uint32> fCount{0};
	Hooks fHooks;
};

extern BClipboard* be_clipboard;
// The selection the desktop pastes with the middle button ("PRIMARY"):
// text views put a selection made with the pointer here.
extern BClipboard* be_selection;
