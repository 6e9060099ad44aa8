#pragma once
// The まちBBS reader: fetches the shared board menu page and keeps the
// categories from "まちＢＢＳ" up to, not including, "他のサイト".

#include "BBSHandler.h"
#include "ServiceRange.h"

inline constexpr char kBBSMachibbsReaderName[] = "まちBBS";

class BBSMachibbsReader : public BBSHandler {
public:
	BBSMachibbsReader();

	static const ServiceRange& Range();

protected:
	status_t BoardRequested(BMallocIO& buf) override;
	MenuParseEnd DrawBoardListReuested(BoardMenuSink& sink, BMallocIO& buf) override;
};
