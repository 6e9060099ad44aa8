#pragma once
// BBSHandler: one bulletin-board service the user can pick in the board
// pane. It keeps the service's board menu page as UTF-8 in memory, loads it
// from the network or from its cache file in "BBS", hands its slice of the
// menu to a sink, and writes the cache file when it is destroyed.
//
// Lifecycle and threads: the application creates the handlers at start-up
// and deletes them at quit. LoadFromInet and LoadFromLocal run on the main
// window's thread; DrawBoardList runs on the board pane's worker, which
// the pane stops before it loads a menu, so the buffer is never replaced
// while a parse reads it.

#include "BoardMenuParser.h"

#include <DataIO.h>
#include <String.h>
#include <SupportDefs.h>

class BBSHandler {
public:
	explicit BBSHandler(const char* BBSname);
	// Saves the menu to the cache file when the buffer is not empty.
	virtual ~BBSHandler();

	BBSHandler(const BBSHandler&) = delete;
	BBSHandler& operator=(const BBSHandler&) = delete;

	// The service's display name, also the name of its menu cache file.
	const char* GetName() const { return fBBSname.String(); }
	void SetName(const char* name);

	// B_OK when the buffer now holds a fresh menu; B_BAD_DATA when the
	// server answered with a page that lists no board for any service;
	// otherwise B_ERROR. On failure the buffer is as it was.
	status_t LoadFromInet();
	// B_OK when the buffer now holds the cached menu; B_ERROR when there is
	// no readable cache file (the buffer is then as it was).
	status_t LoadFromLocal();
	// The two halves of LoadFromInet for a caller that fetches on another
	// thread: the menu address (read here, on the caller's thread), the
	// fetch itself (no handler state, any thread), then AdoptMenu with the
	// page it fetched, back on the handler's thread.
	BString MenuAddress() const { return MenuSource(); }
	static status_t FetchMenuPage(const char* uri, bool compressed, BMallocIO& page);
	// Boards of this service that the new page lists under another host
	// take their cache folders along (see BoardMoves.h).
	void AdoptMenu(const BMallocIO& page);
	// Reports this service's categories and boards to sink.
	MenuParseEnd DrawBoardList(BoardMenuSink& sink);

	// Writes the buffer to the cache file through a temporary file and a
	// rename, so a crash never leaves a cut menu behind. Nothing is written
	// for an empty buffer.
	status_t SaveToLocal() const;

	// The menu text (UTF-8, the whole page).
	const BMallocIO& Buffer() const { return fBuf; }

	// Where the readers fetch the menu: the "BBSSource" setting, or the
	// default address when there is no settings store or no such key.
	static BString MenuSource();

protected:
	// The default fetches nothing and answers B_OK.
	virtual status_t BoardRequested(BMallocIO& buf);
	// The default reports nothing.
	virtual MenuParseEnd DrawBoardListReuested(BoardMenuSink& sink, BMallocIO& buf);
	// A hook no reader uses.
	virtual void loadDatfile();

	// Fetches the menu page named by uri ("host[:port]", "host/dir/" or
	// "host/path/page.html"), with gzip when compressd, converts it to
	// UTF-8 and replaces buf with it. B_ERROR on any answer but 200,
	// B_BAD_DATA for a page without any board; buf is then as it was.
	status_t defaultReader(BMallocIO& buf, const char* uri, bool compressd);
	// Replaces buf with the cache file's contents; B_ERROR without one.
	status_t defaultLocalReader(BMallocIO& buf);
	MenuParseEnd defaultDrawer(BoardMenuSink& sink, const char* buf, size_t size,
		const char* startcat, const char* endcat);

private:
	void FollowMovedBoards(const BMallocIO& page);

	BString fBBSname;
	BMallocIO fBuf;
};

// Splits a menu address into the host and the request path (without its
// leading '/'): a last component without a '.' is a folder and gets
// "bbsmenu.html" appended. false for an address that cannot be requested
// (empty host, spaces or control bytes).
bool SplitMenuSource(const char* uri, BString* host, BString* path);

// Whether the UTF-8 menu text lists at least one board for one of the
// three services.
bool HasAnyBoard(const char* text, size_t length);
