#pragma once
// BInvoker: a message and a target. Invoke() posts a copy of the message
// with "when" (int64 µs) and "source" added. The target is resolved when
// sending, so it may be set before it is attached to a looper; a target
// that is gone by then drops the message.
//
// "source" is a pointer field holding the most-derived object as its own
// class sees it: for controls the BView* (equal to the BControl* and the
// BButton* etc., since BView is the first base), for menu items the
// BMenuItem*. To tell them apart generically, "be:invoker" holds the same
// object as a BInvoker*, which dynamic_casts to BControl or BMenuItem.

#include <Messenger.h>
#include <SupportDefs.h>

class BHandler;
class BLooper;
class BMessage;

class BInvoker {
public:
	BInvoker();
	BInvoker(BMessage* message, const BHandler* handler, const BLooper* looper = nullptr);
	BInvoker(BMessage* message, BMessenger target);
	BInvoker(const BInvoker&) = delete;
	BInvoker& operator=(const BInvoker&) = delete;
	virtual ~BInvoker();

	// Takes ownership of message.
	virtual status_t SetMessage(BMessage* message);
	BMessage* Message() const { return fMessage; }
	uint32 Command() const;
	virtual status_t SetTarget(const BHandler* handler, const BLooper* looper = nullptr);
	virtual status_t SetTarget(BMessenger messenger);
	bool IsTargetLocal() const { return true; }
	// The target handler as set (nullptr when only a looper or nothing).
	BHandler* Target(BLooper** looper = nullptr) const;
	BMessenger Messenger() const;
	status_t SetHandlerForReply(BHandler* handler);
	BHandler* HandlerForReply() const { return fReplyTo; }

	virtual status_t Invoke(BMessage* message = nullptr);
	status_t InvokeNotify(BMessage* message, uint32 kind = 0);

protected:
	// Adds "when", "source" and "be:invoker" and sends; used by Invoke.
	status_t SendFrom(BMessage* message, const void* source);
	// Where the message goes when no target was set (nullptr: nowhere).
	virtual BHandler* DefaultTarget() const { return nullptr; }

private:
	BMessage* fMessage = nullptr;
	const BHandler* fHandler = nullptr;
	int32 fHandlerToken = -1;
	BMessenger fMessenger;
	bool fUseMessenger = false;
	BHandler* fReplyTo = nullptr;
};
