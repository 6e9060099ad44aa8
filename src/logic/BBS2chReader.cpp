#include "BBS2chReader.h"

BBS2chReader::BBS2chReader()
	:
	BBSHandler(kBBS2chReaderName)
{
}

status_t
BBS2chReader::BoardRequested(BMallocIO& buf)
{
	return defaultReader(buf, MenuSource().String(), true);
}

MenuParseEnd
BBS2chReader::DrawBoardListReuested(BoardMenuSink& sink, BMallocIO& buf)
{
	return defaultDrawer(sink, static_cast<const char*>(buf.Buffer()), buf.BufferLength(),
		StartCategory(), EndCategory());
}
