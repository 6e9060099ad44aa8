// BHandler: tokens live in one registry guarded by a mutex, so a messenger
// or a queued message can ask whether its handler still exists.

#include "Handler.h"

#include "Looper.h"
#include "Message.h"

#include <map>
#include <mutex>

namespace {

struct TokenRegistry {
	std::mutex mutex;
	std::map<int32, BHandler*> handlers;
	int32 nextToken = 1;
};

TokenRegistry& tokens()
{
	static TokenRegistry* sTokens = new TokenRegistry;
	return *sTokens;
}

} // namespace

BHandler::BHandler(const char* name) : fName(name ? name : "")
{
	TokenRegistry& r = tokens();
	std::lock_guard<std::mutex> guard(r.mutex);
	fToken = r.nextToken++;
	r.handlers[fToken] = this;
}

BHandler::~BHandler()
{
	{
		TokenRegistry& r = tokens();
		std::lock_guard<std::mutex> guard(r.mutex);
		r.handlers.erase(fToken);
	}
	// A looper detaches itself before this runs; a plain handler leaves its
	// looper (whose lock the deleting thread must hold).
	BLooper* looper = fLooper.load();
	if (looper != nullptr && static_cast<BHandler*>(looper) != this)
		looper->RemoveHandler(this);
}

void BHandler::MessageReceived(BMessage* message)
{
	if (fNextHandler != nullptr && fNextHandler != this)
		fNextHandler->MessageReceived(message);
}

void BHandler::SetName(const char* name)
{
	fName = name ? name : "";
}

void BHandler::SetNextHandler(BHandler* handler)
{
	fNextHandler = handler;
}

bool BHandler::LockLooper()
{
	BLooper* looper = fLooper.load();
	if (looper == nullptr || !looper->Lock())
		return false;
	// The handler may have moved while we waited for the lock.
	if (fLooper.load() != looper) {
		looper->Unlock();
		return false;
	}
	return true;
}

void BHandler::UnlockLooper()
{
	if (BLooper* looper = fLooper.load())
		looper->Unlock();
}

void BHandler::SetLooper(BLooper* looper)
{
	fLooper.store(looper);
}

BHandler* BHandler::ForToken(int32 token)
{
	TokenRegistry& r = tokens();
	std::lock_guard<std::mutex> guard(r.mutex);
	auto it = r.handlers.find(token);
	return it == r.handlers.end() ? nullptr : it->second;
}

void BHandler::VisitToken(int32 token, const std::function<void(BHandler*)>& visit)
{
	// ~BHandler takes this lock before the memory can go.
	TokenRegistry& r = tokens();
	std::lock_guard<std::mutex> guard(r.mutex);
	auto it = r.handlers.find(token);
	if (it != r.handlers.end())
		visit(it->second);
}
