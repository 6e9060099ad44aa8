/*
 * Each getter copies its setting out under the store's lock, then checks the copy and answers the
 * built-in default if it fails.
 */
#include "ConnectionSettings.h"

#include "TSettings.h"
#include "setting.h"

#include <Message.h>

#include <cstdlib>
#include <cstring>

namespace {

// The setting's text, copied while the store is locked (another thread may
// replace it at any time).
BString Setting(const char* name, const char* fallback)
{
	if (theSettings == nullptr)
		return BString(fallback);
	BMessage* store = theSettings->Settings();
	if (store == nullptr)
		return BString(fallback);
	const char* value = nullptr;
	// The text is copied before Unlock because value points into the message, which may change
	// afterwards.
	BString copy(store->FindString(name, &value) == B_OK && value != nullptr ? value : fallback);
	theSettings->Unlock();
	return copy;
}

bool IsHeaderValue(const BString& text)
{
	if (text.Length() == 0 || text.Length() > kUserAgentMaxLength)
		return false;
	for (int32 i = 0; i < text.Length(); i++) {
		// Without the cast, bytes from 0x80 up could compare as negative and be refused as control
		// bytes.
		unsigned char c = (unsigned char)text[i];
		if (c < 0x20 || c == 0x7f)
			return false;
	}
	return true;
}

} // namespace

BString HttpUserAgent()
{
	BString agent = Setting(kSETTING_USER_AGENT, kDEFAULT_USER_AGENT);
	return IsHeaderValue(agent) ? agent : BString(kDEFAULT_USER_AGENT);
}

int32 PostTimeOffset()
{
	const int32 fallback = std::atoi(kDEFAULT_POST_TIME_OFFSET);
	BString text = Setting(kSETTING_POST_TIME_OFFSET, kDEFAULT_POST_TIME_OFFSET);
	// Six digits at most keep value within 999999, so it cannot overflow; "086400" passes,
	// "100000" falls back at the range test.
	if (text.Length() == 0 || text.Length() > 6)
		return fallback;
	int32 value = 0;
	for (int32 i = 0; i < text.Length(); i++) {
		if (text[i] < '0' || text[i] > '9')
			return fallback;
		value = value * 10 + (text[i] - '0');
	}
	return value <= kPostTimeOffsetMax ? value : fallback;
}
