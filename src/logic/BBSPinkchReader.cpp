#include "BBSPinkchReader.h"

BBSPinkchReader::BBSPinkchReader()
	:
	BBSHandler(kBBSPinkchReaderName)
{
}

status_t
BBSPinkchReader::BoardRequested(BMallocIO& buf)
{
	return defaultReader(buf, MenuSource().String(), true);
}

MenuParseEnd
BBSPinkchReader::DrawBoardListReuested(BoardMenuSink& sink, BMallocIO& buf)
{
	return defaultDrawer(sink, static_cast<const char*>(buf.Buffer()), buf.BufferLength(),
		StartCategory(), EndCategory());
}
