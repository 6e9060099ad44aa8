#pragma once
// Board and menu addresses with or without a scheme. "https://host/board/"
// asks for TLS, "http://host/board/" and the bare "host/board/" (what
// stored settings, caches and bookmarks have always held) for plain HTTP.
// Where a board is kept on disk never depends on the scheme: the cache
// folder and bookmarks of a board are the same whichever way it is reached.

#include <String.h>

#include <cstddef>

// Length of a leading "http://" or "https://" (0 when there is none).
size_t SchemeLength(const char* address);
// True for an address that begins with "https://".
bool IsTlsAddress(const char* address);
// The address without its scheme: a board URI's cache folder below the
// board cache root ("host/board/"), and the key two addresses of one board
// share.
const char* WithoutScheme(const char* address);
// The server of a board URI as the HTTP client takes it: "https://host",
// "http://host" or "host" (the scheme kept, the path dropped).
BString BoardServer(const char* uri);
// True when a and b name the same board or thread, whatever their schemes.
bool SameBoardAddress(const char* a, const char* b);
