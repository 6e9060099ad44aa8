#pragma once
// The まちBBS reader: fetches the shared board menu page and keeps the
// categories from "まちＢＢＳ" up to, not including, "他のサイト".

#include "BBSHandler.h"

inline constexpr char kBBSMachibbsReaderName[] = "まちBBS";

class BBSMachibbsReader : public BBSHandler {
public:
	BBSMachibbsReader();

	static const char* StartCategory() { return "まちＢＢＳ"; }
	static const char* EndCategory() { return "他のサイト"; }

protected:
	status_t BoardRequested(BMallocIO& buf) override;
	MenuParseEnd DrawBoardListReuested(BoardMenuSink& sink, BMallocIO& buf) override;
};
