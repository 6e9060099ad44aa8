// BInvoker: sends its message to a target resolved at send time.

#include "Invoker.h"

#include <Handler.h>
#include <Looper.h>
#include <Message.h>
#include <OS.h>

BInvoker::BInvoker() = default;

// Takes ownership of the message: it is deleted by the destructor or when SetMessage() replaces
// it.
BInvoker::BInvoker(BMessage* message, const BHandler* handler, const BLooper* looper)
	: fMessage(message)
{
	SetTarget(handler, looper);
}

BInvoker::BInvoker(BMessage* message, BMessenger target) : fMessage(message)
{
	SetTarget(target);
}

BInvoker::~BInvoker()
{
	delete fMessage;
}

status_t BInvoker::SetMessage(BMessage* message)
{
	// Setting the same message again must stop here, or the delete below would free the message
	// being kept.
	if (message == fMessage)
		return B_OK;
	delete fMessage;
	fMessage = message;
	return B_OK;
}

uint32 BInvoker::Command() const
{
	return fMessage != nullptr ? fMessage->what : 0;
}

// A handler takes precedence, and the looper is then ignored because the handler's own looper is
// asked for later. With both null, Messenger() falls back to DefaultTarget().
status_t BInvoker::SetTarget(const BHandler* handler, const BLooper* looper)
{
	fHandler = nullptr;
	fHandlerToken = -1;
	fUseMessenger = false;
	fMessenger = BMessenger();
	if (handler != nullptr) {
		fHandler = handler;
		// The token is what Target() and Messenger() look up, so they do not have to dereference a
		// stored pointer to a handler that may be gone.
		fHandlerToken = handler->Token();
	} else if (looper != nullptr) {
		fMessenger = BMessenger(nullptr, looper);
		fUseMessenger = true;
	}
	return B_OK;
}

status_t BInvoker::SetTarget(BMessenger messenger)
{
	fHandler = nullptr;
	fHandlerToken = -1;
	fMessenger = messenger;
	// Set even for an invalid messenger, so DefaultTarget() is not consulted after this call.
	fUseMessenger = true;
	return B_OK;
}

// Unlike Messenger(), this does not fall back to DefaultTarget(): with no target set it returns
// null.
BHandler* BInvoker::Target(BLooper** looper) const
{
	if (fUseMessenger)
		return fMessenger.Target(looper);
	BHandler* handler = fHandlerToken >= 0 ? BHandler::ForToken(fHandlerToken) : nullptr;
	if (looper != nullptr)
		*looper = handler != nullptr ? handler->Looper() : nullptr;
	return handler;
}

BMessenger BInvoker::Messenger() const
{
	if (fUseMessenger)
		return fMessenger;
	// The default applies only when no token is set. A token that finds no handler gives an
	// invalid messenger instead.
	BHandler* handler = fHandlerToken >= 0 ? BHandler::ForToken(fHandlerToken) : DefaultTarget();
	if (handler == nullptr || handler->Looper() == nullptr)
		return BMessenger();
	return BMessenger(handler, handler->Looper());
}

status_t BInvoker::SetHandlerForReply(BHandler* handler)
{
	fReplyTo = handler;
	return B_OK;
}

status_t BInvoker::Invoke(BMessage* message)
{
	// A message passed in is used for this call only; the stored one stays in place.
	BMessage* m = message != nullptr ? message : fMessage;
	if (m == nullptr)
		return B_BAD_VALUE;
	return SendFrom(m, this);
}

// The second argument is ignored, so this is the same as Invoke().
status_t BInvoker::InvokeNotify(BMessage* message, uint32)
{
	return Invoke(message);
}

status_t BInvoker::SendFrom(BMessage* message, const void* source)
{
	// Works on a copy, so the caller's message can be sent again unchanged. Removing the three
	// names first keeps a message that already carries them from ending up with two values each.
	BMessage copy(*message);
	copy.RemoveName("when");
	copy.RemoveName("source");
	copy.RemoveName("be:invoker");
	copy.AddInt64("when", system_time());
	copy.AddPointer("source", source);
	copy.AddPointer("be:invoker", static_cast<const BInvoker*>(this));
	BMessenger target = Messenger();
	if (!target.IsValid())
		return B_BAD_HANDLER;
	return target.SendMessage(&copy, fReplyTo);
}
