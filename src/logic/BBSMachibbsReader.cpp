#include "BBSMachibbsReader.h"

BBSMachibbsReader::BBSMachibbsReader()
	:
	BBSHandler(kBBSMachibbsReaderName)
{
}

status_t
BBSMachibbsReader::BoardRequested(BMallocIO& buf)
{
	return defaultReader(buf, MenuSource().String(), true);
}

MenuParseEnd
BBSMachibbsReader::DrawBoardListReuested(BoardMenuSink& sink, BMallocIO& buf)
{
	return defaultDrawer(sink, static_cast<const char*>(buf.Buffer()), buf.BufferLength(),
		StartCategory(), EndCategory());
}
