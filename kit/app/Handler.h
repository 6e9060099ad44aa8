#pragma once
// BHandler: something that receives messages. It belongs to at most one
// looper. Every handler has a token, so messengers can name it safely after
// it is gone (delivery to a dead token is a silent no-op).

#include <SupportDefs.h>

#include <atomic>
#include <functional>
#include <string>

class BLooper;
class BMessage;

class BHandler {
public:
	explicit BHandler(const char* name = nullptr);
	virtual ~BHandler();

	// The default passes the message on to the next handler; what nobody
	// handles is dropped silently.
	virtual void MessageReceived(BMessage* message);

	BLooper* Looper() const { return fLooper; }
	const char* Name() const { return fName.c_str(); }
	void SetName(const char* name);
	BHandler* NextHandler() const { return fNextHandler; }
	virtual void SetNextHandler(BHandler* handler);
	bool LockLooper();
	void UnlockLooper();
	int32 Token() const { return fToken; }

	// Kit-internal: set by BLooper::AddHandler/RemoveHandler.
	void SetLooper(BLooper* looper);

	// Finds the live handler with that token, or nullptr. Must be called with
	// the handler's looper locked to use the result.
	static BHandler* ForToken(int32 token);
	// Runs visit on the live handler with that token (not at all when there
	// is none) while its deletion cannot finish: for a caller that holds no
	// lock of its looper and only asks what the handler is.
	static void VisitToken(int32 token, const std::function<void(BHandler*)>& visit);

private:
	std::string fName;
	// Read by posting threads to check that a target belongs to a looper.
	std::atomic<BLooper*> fLooper{nullptr};
	BHandler* fNextHandler = nullptr;
	int32 fToken;
};
