/*
 * Downloads the menu page shared by the services and reports only the categories between two
 * marker names, through the hooks that the base class calls to load and draw.
 */
#include "BBSMachibbsReader.h"

BBSMachibbsReader::BBSMachibbsReader() : BBSHandler(kBBSMachibbsReaderName)
{}

status_t BBSMachibbsReader::BoardRequested(BMallocIO& buf)
{
	return defaultReader(buf, MenuSource().String(), true);
}

MenuParseEnd BBSMachibbsReader::DrawBoardListReuested(BoardMenuSink& sink, BMallocIO& buf)
{
	return Range().Parse(static_cast<const char*>(buf.Buffer()), buf.BufferLength(), sink);
}

namespace {

constexpr const char* kStarts[] = {"まちＢＢＳ"};
constexpr const char* kEnds[] = {"他のサイト"};

} // namespace

const ServiceRange& BBSMachibbsReader::Range()
{
	// Static, because callers keep the reference: HasAnyBoard stores its address.
	static constexpr ServiceRange range(kStarts, kEnds);
	return range;
}
