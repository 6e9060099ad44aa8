#pragma once
// The settings every request reads: the User-Agent it names itself with and
// the offset of a post's time field. Both come from the settings file, so
// they are checked here and fall back to their defaults when unusable.
// Safe to call from any thread.

#include <String.h>
#include <SupportDefs.h>

// The "UserAgent" setting, or the default when it is absent, empty, longer
// than kUserAgentMaxLength or holds a control byte (it goes into a header
// line, which it must not end or split).
BString HttpUserAgent();
// The "PostTimeOffset" setting in seconds, or the default (100) when it is
// absent or not a whole number from 0 to kPostTimeOffsetMax.
int32 PostTimeOffset();

constexpr int32 kUserAgentMaxLength = 255;
constexpr int32 kPostTimeOffsetMax = 86400;
