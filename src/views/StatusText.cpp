/*
 * Builds the wording shown while a board is being received and posts status texts to a looper as
 * messages; a null looper drops the text and a null text goes out as an empty one.
 */
#include "StatusText.h"

#include "messages.h"

#include <Looper.h>
#include <Message.h>
#include <String.h>

#include <cstring>

void PostStatusText(BLooper* window, const char* text)
{
	if (window == nullptr)
		return;
	BMessage message(kMSG_STATUS_MESSAGE);
	message.AddString(kFIELD_MESSAGE, text != nullptr ? text : "");
	window->PostMessage(&message);
}

BString ReceivingText(const char* uri)
{
	const char* start = uri != nullptr ? uri : "";
	if (const char* scheme = strstr(start, "://"))
		start = scheme + 3;
	BString host(start);
	int32 slash = host.FindFirst('/');
	if (slash >= 0)
		host.Truncate(slash);
	BString text("受信中 ");
	text << host;
	return text;
}

BString ReceivingText(const char* uri, size_t received)
{
	BString text = ReceivingText(uri);
	// Adding 1023 before the division rounds up: 1 byte gives 1 KB, 1025 bytes give 2.
	text << " " << int64((received + 1023) / 1024) << " KB";
	return text;
}

void PostReceiving(BLooper* window, const char* uri)
{
	PostStatusText(window, ReceivingText(uri).String());
}
