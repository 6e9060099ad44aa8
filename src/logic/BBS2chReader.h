#pragma once
// The ２ちゃんねる reader: fetches the shared board menu page and keeps the
// categories from the first one of the page up to, not including, "大人の時間".

#include "BBSHandler.h"

inline constexpr char kBBS2chReaderName[] = "２ちゃんねる";

class BBS2chReader : public BBSHandler {
public:
	BBS2chReader();

	static const char* StartCategory() { return nullptr; }
	static const char* EndCategory() { return "大人の時間"; }

protected:
	status_t BoardRequested(BMallocIO& buf) override;
	MenuParseEnd DrawBoardListReuested(BoardMenuSink& sink, BMallocIO& buf) override;
};
