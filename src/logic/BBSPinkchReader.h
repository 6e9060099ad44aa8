#pragma once
// The PINKちゃんねる reader: fetches the shared board menu page and keeps the
// categories from "大人の時間" up to, not including, "チャット".

#include "BBSHandler.h"

inline constexpr char kBBSPinkchReaderName[] = "PINKちゃんねる";

class BBSPinkchReader : public BBSHandler {
public:
	BBSPinkchReader();

	static const char* StartCategory() { return "大人の時間"; }
	static const char* EndCategory() { return "チャット"; }

protected:
	status_t BoardRequested(BMallocIO& buf) override;
	MenuParseEnd DrawBoardListReuested(BoardMenuSink& sink, BMallocIO& buf) override;
};
