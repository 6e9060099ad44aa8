#pragma once
// GoogleURL: the web search address for a text, handed to the browser by
// the thread view's context menu:
//
//   "http://" kSEARCH_HOST "/search?hl=ja&ie=Shift_JIS&q=" + the text in
//   Shift_JIS, form-encoded (Urlescape) + "&lr=lang_ja"

#include <String.h>

// The search engine's host; its search page takes exactly that query.
inline constexpr char kSEARCH_HOST[] = "www.google.co.jp";

class GoogleURL {
public:
	// text is UTF-8; null counts as empty.
	explicit GoogleURL(const char* text);

	const char* String() const { return fUrl.String(); }

private:
	BString fUrl;
};
