/*
 * Checks how tokens lead to handlers, how an unhandled message travels along the next-handler
 * chain, and how a handler's lock calls act on the looper that owns it. The tests call the
 * handlers directly and run no looper, so everything happens on the test thread.
 */
#include <Handler.h>

#include <Looper.h>
#include <Message.h>

#include <gtest/gtest.h>

namespace {

class Chain : public BHandler {
public:
	explicit Chain(const char* name) : BHandler(name) {}
	void MessageReceived(BMessage* message) override
	{
		// A code other than this one goes to the base class, which does the forwarding to the next
		// handler.
		if (message->what == handles)
			seen++;
		else
			BHandler::MessageReceived(message);
	}
	uint32 handles = 0;
	int seen = 0;
};

} // namespace

TEST(HandlerTest, TokensNameLiveHandlersOnly)
{
	auto* handler = new BHandler("token");
	int32 token = handler->Token();
	EXPECT_EQ(BHandler::ForToken(token), handler);
	EXPECT_NE(BHandler("other").Token(), token);
	delete handler;
	EXPECT_EQ(BHandler::ForToken(token), nullptr);
}

TEST(HandlerTest, UnhandledMessagesGoToTheNextHandlerThenNowhere)
{
	Chain view("view"), parent("parent");
	view.handles = FourCC("VIEW");
	parent.handles = FourCC("PRNT");
	view.SetNextHandler(&parent);
	BMessage forParent(FourCC("PRNT"));
	BMessage forNobody(FourCC("NONE"));
	view.MessageReceived(&forParent);
	view.MessageReceived(&forNobody); // dropped silently
	EXPECT_EQ(view.seen, 0);
	EXPECT_EQ(parent.seen, 1);
}

TEST(HandlerTest, LockLooperLocksTheOwner)
{
	BHandler loose("loose");
	EXPECT_FALSE(loose.LockLooper());
	auto* looper = new BLooper("owner");
	auto* handler = new BHandler("inside");
	looper->AddHandler(handler);
	EXPECT_EQ(handler->Looper(), looper);
	EXPECT_EQ(handler->NextHandler(), looper);
	ASSERT_TRUE(handler->LockLooper());
	EXPECT_TRUE(looper->IsLocked());
	handler->UnlockLooper();
	ASSERT_TRUE(looper->Lock());
	looper->Quit(); // never ran: deleted here, its handlers let go
	EXPECT_EQ(handler->Looper(), nullptr);
	// Quit() detached the handler but did not delete it, so the test still owns it.
	delete handler;
}
