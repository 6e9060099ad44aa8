// BMessenger: a looper token and a handler token. Nothing is dereferenced
// until the registry says the target is alive, so a messenger may outlive
// its target; sending then answers B_BAD_HANDLER and does nothing.
//
// The desktop's file manager is the one other application we know by
// signature: a B_REFS_RECEIVED sent to it opens each folder of its "refs"
// through the desktop opener.

#include "Messenger.h"

#include "AppDefs.h"
#include "Application.h"
#include "Handler.h"
#include "Looper.h"
#include "LooperControl.h"
#include "Message.h"
#include "Roster.h"
#include <StorageDefs.h>

#include <sys/stat.h>

#include <cstring>

namespace {

constexpr const char* kFileManagerSignature = "application/x-vnd.Be-TRAK";

// Takes the place of posting when the target is the file manager. Refs without a path, missing
// entries and non-folders are skipped, and the answer is B_OK even if nothing was opened.
status_t OpenFolders(const BMessage& message)
{
	if (message.what != B_REFS_RECEIVED)
		return B_OK;
	entry_ref ref;
	for (int32 i = 0; message.FindRef("refs", i, &ref) == B_OK; i++) {
		char path[B_PATH_NAME_LENGTH];
		struct stat info;
		// The order matters: path is filled before stat reads it, and info is looked at only after
		// stat succeeded. stat follows links, so a link to a folder is opened too.
		if (get_path_for_ref(&ref, path, sizeof(path)) != B_OK || stat(path, &info) != 0
			|| !S_ISDIR(info.st_mode))
			continue;
		BRoster::RunOpener(path);
	}
	return B_OK;
}

} // namespace

BMessenger be_app_messenger;

BMessenger::BMessenger() = default;

BMessenger::BMessenger(const BHandler* handler, const BLooper* looper, status_t* result)
{
	status_t status = B_OK;
	if (handler != nullptr) {
		// The owner comes from the handler itself; the looper argument only cross-checks it. On
		// failure the tokens keep their defaults.
		BLooper* owner = handler->Looper();
		if (owner == nullptr)
			status = B_BAD_HANDLER;
		else if (looper != nullptr && looper != owner)
			status = B_MISMATCHED_VALUES;
		else {
			fLooperToken = owner->Token();
			fHandlerToken = handler->Token();
			fPreferred = false;
		}
	} else if (looper != nullptr) {
		fLooperToken = looper->Token();
		fHandlerToken = -1;
		fPreferred = true;
	} else {
		status = B_BAD_VALUE;
	}
	if (result != nullptr)
		*result = status;
}

BMessenger::BMessenger(const char* signature, int32, status_t* result)
{
	status_t status = B_OK;
	// The file manager is marked by a flag alone and has no tokens, so the other methods test
	// fFileManager before they use one. For the application's own signature, be_app is passed as
	// the handler, not as a looper with a preferred handler.
	if (signature != nullptr && std::strcmp(signature, kFileManagerSignature) == 0)
		fFileManager = true;
	else if (signature != nullptr && be_app != nullptr
		&& std::strcmp(signature, be_app->Signature()) == 0)
		*this = BMessenger(be_app);
	else
		status = B_BAD_VALUE;
	if (result != nullptr)
		*result = status;
}

BMessenger::~BMessenger() = default;

BMessenger BMessenger::FromTokens(
	int32 looperToken, int32 handlerToken, bool preferred, bool fileManager)
{
	BMessenger messenger;
	messenger.fLooperToken = looperToken;
	// Forced to -1 so that preferred messengers to one looper compare equal whatever token was
	// passed.
	messenger.fHandlerToken = preferred ? -1 : handlerToken;
	messenger.fPreferred = preferred;
	messenger.fFileManager = fileManager;
	return messenger;
}

// The answer is a snapshot: the target may go away right after it.
bool BMessenger::IsValid() const
{
	if (fFileManager)
		return true;
	if (!looper_registry::ForToken(fLooperToken))
		return false;
	return fPreferred || BHandler::ForToken(fHandlerToken) != nullptr;
}

// For a preferred target the result is null even though *looper is set. A looper is itself a
// handler, so its token is looked up in the handler table. Nothing is locked on return.
BHandler* BMessenger::Target(BLooper** looper) const
{
	BLooper* owner = nullptr;
	BHandler* handler = nullptr;
	if (!fFileManager && looper_registry::ForToken(fLooperToken)) {
		owner = static_cast<BLooper*>(BHandler::ForToken(fLooperToken));
		handler = fPreferred ? nullptr : BHandler::ForToken(fHandlerToken);
	}
	if (looper != nullptr)
		*looper = owner;
	return handler;
}

// On true the looper stays locked, and the caller must unlock it.
bool BMessenger::LockTarget() const
{
	return !fFileManager && BLooper::LockLooper(fLooperToken) != nullptr;
}

status_t BMessenger::LockTargetWithTimeout(bigtime_t timeout) const
{
	// The shared pointer keeps the control block alive while this thread waits for the lock.
	std::shared_ptr<LooperControl> control =
		fFileManager ? nullptr : looper_registry::ForToken(fLooperToken);
	if (!control)
		return B_BAD_HANDLER;
	status_t status = looper_registry::Lock(*control, timeout);
	if (status == B_TIMED_OUT)
		return status;
	return status == B_OK ? B_OK : B_BAD_HANDLER;
}

status_t BMessenger::SendMessage(uint32 command, BHandler* replyTo) const
{
	BMessage message(command);
	return SendMessage(&message, replyTo);
}

status_t BMessenger::SendMessage(BMessage* message, BHandler* replyTo, bigtime_t timeout) const
{
	BMessenger reply;
	// A replyTo without a looper cannot be addressed; the message is still sent, with an empty
	// reply address.
	if (replyTo != nullptr && replyTo->Looper() != nullptr)
		reply = BMessenger(replyTo);
	return SendMessage(message, reply, timeout);
}

// The timeout is ignored, as its missing name shows.
status_t BMessenger::SendMessage(BMessage* message, BMessenger replyTo, bigtime_t) const
{
	if (message == nullptr)
		return B_BAD_VALUE;
	if (fFileManager)
		return OpenFolders(*message);
	std::shared_ptr<LooperControl> control = looper_registry::ForToken(fLooperToken);
	if (!control)
		return B_BAD_HANDLER;
	// Checked apart from the looper, because a handler can be gone while its looper still runs.
	if (!fPreferred && BHandler::ForToken(fHandlerToken) == nullptr)
		return B_BAD_HANDLER;
	BMessage::Delivery delivery;
	delivery.targetToken = fPreferred ? -1 : fHandlerToken;
	delivery.preferred = fPreferred;
	delivery.replyLooperToken = replyTo.fLooperToken;
	delivery.replyHandlerToken = replyTo.fHandlerToken;
	return looper_registry::PostCopy(*control, *message, delivery);
}

bool BMessenger::operator==(const BMessenger& other) const
{
	return fLooperToken == other.fLooperToken && fHandlerToken == other.fHandlerToken
		&& fPreferred == other.fPreferred && fFileManager == other.fFileManager;
}
