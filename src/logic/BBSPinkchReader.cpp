#include "BBSPinkchReader.h"

BBSPinkchReader::BBSPinkchReader() : BBSHandler(kBBSPinkchReaderName)
{}

status_t BBSPinkchReader::BoardRequested(BMallocIO& buf)
{
	return defaultReader(buf, MenuSource().String(), true);
}

MenuParseEnd BBSPinkchReader::DrawBoardListReuested(BoardMenuSink& sink, BMallocIO& buf)
{
	return Range().Parse(static_cast<const char*>(buf.Buffer()), buf.BufferLength(), sink);
}

namespace {

// Older menus, the simulator's among them, say "大人の時間"; later ones
// "おとなの時間" or "BBSPINK".
constexpr const char* kStarts[] = {"大人の時間", "おとなの時間", "BBSPINK"};
// Whichever of these follows the PINK category first ends it.
constexpr const char* kEnds[] = {"まちＢＢＳ", "チャット", "他のサイト"};

} // namespace

const ServiceRange& BBSPinkchReader::Range()
{
	static constexpr ServiceRange range(kStarts, kEnds);
	return range;
}
