#pragma once
// The PINKちゃんねる reader: fetches the shared board menu page and keeps the
// categories from the PINK category ("大人の時間", "おとなの時間" or "BBSPINK")
// up to, not including, the first of "まちＢＢＳ", "チャット" or "他のサイト".

#include "BBSHandler.h"
#include "ServiceRange.h"

inline constexpr char kBBSPinkchReaderName[] = "PINKちゃんねる";

class BBSPinkchReader : public BBSHandler {
public:
	BBSPinkchReader();

	static const ServiceRange& Range();

protected:
	status_t BoardRequested(BMallocIO& buf) override;
	MenuParseEnd DrawBoardListReuested(BoardMenuSink& sink, BMallocIO& buf) override;
};
