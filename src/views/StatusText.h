#pragma once
// Status texts for the status bar: a kMSG_STATUS_MESSAGE posted to the
// window, which passes it on to its status bar. Any thread may post.

#include <String.h>

#include <cstddef>

class BLooper;

void PostStatusText(BLooper* window, const char* text);
// "受信中 " and the host of a board URI or menu address.
void PostReceiving(BLooper* window, const char* uri);
BString ReceivingText(const char* uri);
// The same with the size received so far: "受信中 HOST 12 KB" (KB rounded up).
BString ReceivingText(const char* uri, size_t received);
