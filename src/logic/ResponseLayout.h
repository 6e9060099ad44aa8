#pragma once
// The layout of one response, appended to a text sink:
//
//   number (BOLD) " : " (PLAIN) name (SAGE with a mail text, else AGE)
//   " : " (PLAIN) date "\n" body (markup parser) "\n\n"
//
// the date and the line breaks continuing the style in effect. With a mail
// text the name is also a clickable range named by it; the mail field
// itself is never shown.
//
// Each caller that lays out responses (the loader thread, the pop-up
// builder) owns its own ResponseLayout, which holds that caller's scratch
// buffer for the split.

#include "MonaList.h"

#include <SupportDefs.h>

class TextSink;

class ResponseLayout {
public:
	explicit ResponseLayout(const MonaList& dat);

	ResponseLayout(const ResponseLayout&) = delete;
	ResponseLayout& operator=(const ResponseLayout&) = delete;

	// Appends response index (shown with the number index + 1). Answers
	// false, appending nothing, for an index out of range or a line with
	// fewer than two fields.
	bool InsertThread(int32 index, TextSink& sink);

	// The layout from fields already split: argv holds argc fields (name,
	// mail, date, body, ...); missing ones count as empty. Answers false,
	// appending nothing, when argc < 2.
	static bool AppendResponse(TextSink& sink, int32 number, int32 argc, const char* const* argv);

private:
	const MonaList& fDat;
	char fScratch[MonaList::kScratchSize];
};
