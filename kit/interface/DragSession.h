#pragma once
// DragSession: a drag started by DragMessage, from the press that started
// it to the release that drops it: a copy of the dragged message and where
// replies to the drop go. Kit-internal.

#include <Message.h>
#include <Point.h>

#include <memory>

class DragSession {
public:
	void Start(const BMessage& message, int32 replyLooper, int32 replyHandler);
	bool IsActive() const { return fMessage != nullptr; }
	// What views see as the dragged message while the pointer moves;
	// nullptr when there is no drag.
	BMessage* Message() const { return fMessage.get(); }
	int32 ReplyLooper() const { return fReplyLooper; }
	int32 ReplyHandler() const { return fReplyHandler; }
	// Ends the drag and answers the message the window under the release
	// gets (what: the window's drop message).
	BMessage Finish(uint32 what, BPoint screen);

private:
	std::unique_ptr<BMessage> fMessage;
	int32 fReplyLooper = -1;
	int32 fReplyHandler = -1;
};
