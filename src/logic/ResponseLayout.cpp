#include "ResponseLayout.h"

#include "HtmlParser.h"
#include "MStyle.h"
#include "TextSink.h"

#include <cstdio>
#include <cstring>

namespace {

void
AppendString(TextSink& sink, const char* text, const MStyle* style)
{
	size_t length = strlen(text);
	if (length > 0)
		sink.Append(text, int32(length), style);
}

}	// namespace


ResponseLayout::ResponseLayout(const MonaList& dat)
	:
	fDat(dat)
{
}


bool
ResponseLayout::InsertThread(int32 index, TextSink& sink)
{
	int32 argc = 0;
	const char* argv[MonaList::kMaxFields + 1];
	if (fDat.OffsetAt(index, &argc, argv, fScratch) != B_OK)
		return false;
	return AppendResponse(sink, index + 1, argc, argv);
}


bool
ResponseLayout::AppendResponse(TextSink& sink, int32 number, int32 argc,
	const char* const* argv)
{
	if (argc < 2 || argv == nullptr)
		return false;
	auto field = [&](int32 k) {
		return k < argc && argv[k] != nullptr ? argv[k] : "";
	};
	const char* name = field(0);
	const char* mail = field(1);

	char digits[16];
	snprintf(digits, sizeof(digits), "%ld", long(number));
	AppendString(sink, digits, MStyle::BOLD());
	AppendString(sink, " : ", MStyle::PLAIN());
	if (mail[0] != '\0') {
		SetInvoke(sink, mail, int32(strlen(name)));
		AppendString(sink, name, MStyle::SAGE());
	} else
		AppendString(sink, name, MStyle::AGE());
	AppendString(sink, " : ", MStyle::PLAIN());
	AppendString(sink, field(2), nullptr);
	AppendString(sink, "\n", nullptr);
	HtmlParser(sink, field(3));
	AppendString(sink, "\n\n", nullptr);
	return true;
}
