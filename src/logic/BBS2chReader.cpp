/*
 * Fetches the menu page through defaultReader and lets Range parse the buffer into the sink.
 */
#include "BBS2chReader.h"

#include "BBSPinkchReader.h"

BBS2chReader::BBS2chReader() : BBSHandler(kBBS2chReaderName)
{}

status_t BBS2chReader::BoardRequested(BMallocIO& buf)
{
	return defaultReader(buf, MenuSource().String(), true);
}

MenuParseEnd BBS2chReader::DrawBoardListReuested(BoardMenuSink& sink, BMallocIO& buf)
{
	return Range().Parse(static_cast<const char*>(buf.Buffer()), buf.BufferLength(), sink);
}

// Built on first use, so it does not depend on start-up order.
const ServiceRange& BBS2chReader::Range()
{
	// The 2ch service ends where the PINK service starts.
	static const ServiceRange range({}, BBSPinkchReader::Range().Starts());
	return range;
}
