#pragma once
// The ２ちゃんねる reader: fetches the shared board menu page and keeps the
// categories from the first one of the page up to, not including, the PINK
// category ("大人の時間" in older menus, "おとなの時間" or "BBSPINK" in others).

#include "BBSHandler.h"
#include "ServiceRange.h"

inline constexpr char kBBS2chReaderName[] = "２ちゃんねる";

class BBS2chReader : public BBSHandler {
public:
	BBS2chReader();

	// From the first category up to the PINK category.
	static const ServiceRange& Range();

protected:
	status_t BoardRequested(BMallocIO& buf) override;
	MenuParseEnd DrawBoardListReuested(BoardMenuSink& sink, BMallocIO& buf) override;
};
