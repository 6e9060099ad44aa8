#pragma once
// Machi BBS serves a thread as an HTML page, one definition-list entry per
// response. html2dat rewrites such a page into dat lines
// ("name<>mail<>date<>body<>\n"), so the thread cache and the display treat
// Machi threads like the others. It works on the raw Shift_JIS bytes and
// decodes nothing.
//
// An entry starts with "<dt>" and ends at the first line feed followed by
// "<d" or "<t"; every other line feed in it becomes a space, so one entry
// gives one line. The page is read through an 8192-byte window that grows
// to hold an entry longer than that (up to the answer cap).
// At the first entry without such an end the conversion stops and keeps
// the lines converted so far: page HTML never takes the place of dat lines.
//
// Used once per page, by its constructor.

#include <DataIO.h>
#include <SupportDefs.h>

class html2dat : public BMallocIO {
public:
	// Converts the whole of in (read from its start). With overwrite the
	// result also replaces the content of in. Both end positioned at their
	// start.
	html2dat(BPositionIO* in, bool overwrite);

	// Converts one entry: the len bytes at buf, from its "<dt>" to its
	// final line feed, appended as one dat line. buf is not changed.
	void machi_dat(char* buf, int32 len);

	// Writes the result over out and cuts out to its length.
	void Clone(BPositionIO* out);

	// The window's starting size.
	static constexpr int32 kWindowSize = 8192;
};
