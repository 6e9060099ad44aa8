/*
 * Keeps a copy of the dragged message from Start until Finish moves it out, which ends the drag;
 * Finish expects an active one.
 */
#include "DragSession.h"

void DragSession::Start(const BMessage& message, int32 replyLooper, int32 replyHandler)
{
	fMessage = std::make_unique<BMessage>(message);
	fReplyLooper = replyLooper;
	fReplyHandler = replyHandler;
}

BMessage DragSession::Finish(uint32 what, BPoint screen)
{
	std::unique_ptr<BMessage> dragged = std::move(fMessage);
	BMessage drop(what);
	drop.AddMessage("_message", dragged.get());
	drop.AddPoint("_screen", screen);
	drop.AddInt32("_reply_looper", fReplyLooper);
	drop.AddInt32("_reply_handler", fReplyHandler);
	return drop;
}
