/*
 * Builds the address once, at construction, escaping only the text between fixed parameters.
 */
#include "GoogleURL.h"

#include "NetUtil.h"

GoogleURL::GoogleURL(const char* text)
{
	fUrl << "http://" << kSEARCH_HOST << "/search?hl=ja&ie=Shift_JIS&q=";
	BString query;
	Urlescape(text != nullptr ? text : "", query);
	fUrl << query << "&lr=lang_ja";
}
