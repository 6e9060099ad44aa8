// Every fault the simulator stages, and what the user must be told of it
// on each road. A board's index that cannot be fetched leaves an empty
// list and one notice, whatever the cause. A thread tells a broken
// transfer from an answer the server meant: the latter names the status.
// A gzip stream carries its own end, so a missing or wrong Content-Length
// does not spoil a gzip index; a plain dat without a trustworthy length is
// never taken. A Machi BBS page needs no length, but one that is given
// must be met.

#include "FaultTestSupport.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace zzfaults {

namespace {

constexpr Told kConn = Told::kNoConnection;
constexpr Told kCode = Told::kStatus;
constexpr Told kTaken = Told::kNothing;
// 302 and 404 for a thread file mean it fell; the simulator's past-log
// store does not have it.
constexpr Told kFell = Told::kFallen;

} // namespace

const std::vector<Fault> kFaults = {
	// name             /fault query                                 status  board   thread  machi
	{"Refused", "kind=refuse", 0, kConn, kConn, kConn},
	{"Reset", "kind=reset", 0, kConn, kConn, kConn},
	{"ClosedMidBody", "kind=close_mid_body&bytes=40", 0, kConn, kConn, kConn},
	{"TruncatedGzip", "kind=truncate_gzip", 0, kConn, kConn, kConn},
	{"WrongLength", "kind=wrong_content_length&delta=100", 0, kTaken, kConn, kConn},
	{"NoLength", "kind=no_content_length", 0, kTaken, kConn, kTaken},
	{"Status302", "kind=status&code=302", 302, kConn, kFell, kCode},
	{"Status404", "kind=status&code=404", 404, kConn, kFell, kCode},
	{"Status416", "kind=status&code=416", 416, kConn, kCode, kCode},
	{"Status500", "kind=status&code=500", 500, kConn, kCode, kCode},
	{"Stall", "kind=stall&seconds=30", 0, kConn, kConn, kConn},
};

std::optional<std::string> AlertFor(const Fault& fault, Told told, const char* statusText)
{
	switch (told) {
	case Told::kNoConnection:
		return kNoConnection;
	case Told::kStatus: {
		char text[256];
		std::snprintf(text, sizeof(text), statusText, fault.status);
		return text;
	}
	case Told::kFallen: {
		// The status texts of a refresh say the cached copy is shown:
		// so does the fallen text then.
		std::string text = "このスレッドは落ちました（過去ログ倉庫にもありません）";
		if (std::strstr(statusText, "保存済み") != nullptr)
			text += "。保存済みの内容を表示します";
		return text;
	}
	case Told::kNothing:
		break;
	}
	return std::nullopt;
}

} // namespace zzfaults
