/*
 * Turns one dat line into styled text by appending pieces to a sink in display order. InsertThread
 * has the MonaList split the line into fields, then hands them to the static AppendResponse, which
 * needs no object and so also takes fields split elsewhere. Name, mail and date are decoded before
 * use, while the body goes to the markup parser as it is.
 */
#include "ResponseLayout.h"

#include "HtmlParser.h"
#include "MStyle.h"
#include "TextSink.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

void AppendString(TextSink& sink, const char* text, const MStyle* style)
{
	size_t length = strlen(text);
	if (length > 0)
		sink.Append(text, int32(length), style);
}

void AppendString(TextSink& sink, std::string_view text, const MStyle* style)
{
	if (!text.empty())
		sink.Append(text.data(), int32(text.size()), style);
}

// The field with its character references decoded, into copy only when it
// has any.
std::string_view Decoded(const char* field, std::string& copy)
{
	if (strchr(field, '&') == nullptr)
		return field;
	copy = DecodeCharacterReferences(field, strlen(field));
	return copy;
}

} // namespace

ResponseLayout::ResponseLayout(const MonaList& dat) : fDat(dat)
{}

bool ResponseLayout::InsertThread(int32 index, TextSink& sink)
{
	int32 argc = 0;
	const char* argv[MonaList::kMaxFields + 1];
	if (fDat.OffsetAt(index, &argc, argv, fScratch) != B_OK)
		return false;
	return AppendResponse(sink, index + 1, argc, argv);
}

bool ResponseLayout::AppendResponse(
	TextSink& sink, int32 number, int32 argc, const char* const* argv)
{
	if (argc < 2 || argv == nullptr)
		return false;
	auto field = [&](int32 k) { return k < argc && argv[k] != nullptr ? argv[k] : ""; };
	// The dat writes the name, mail and date fields with character
	// references, as it does the body; the reader sees them decoded.
	std::string nameCopy, mailCopy, dateCopy;
	// Each view may point into its own copy, so the three strings stay separate and unchanged
	// until the last append.
	const std::string_view name = Decoded(field(0), nameCopy);
	const std::string_view mail = Decoded(field(1), mailCopy);
	const std::string_view date = Decoded(field(2), dateCopy);

	char digits[16];
	snprintf(digits, sizeof(digits), "%ld", long(number));
	AppendString(sink, digits, MStyle::BOLD());
	AppendString(sink, " : ", MStyle::PLAIN());
	if (!mail.empty()) {
		// Both lengths count decoded bytes, matching the name appended next: "A&amp;B" counts as
		// 3, not 7.
		SetInvoke(sink, mail.data(), int32(mail.size()), int32(name.size()));
		AppendString(sink, name, MStyle::SAGE());
	} else
		AppendString(sink, name, MStyle::AGE());
	AppendString(sink, " : ", MStyle::PLAIN());
	AppendString(sink, date, nullptr);
	AppendString(sink, "\n", nullptr);
	// Decoding the body beforehand would turn "&lt;" into "<", which the parser could take for a
	// tag.
	HtmlParser(sink, field(3));
	AppendString(sink, "\n\n", nullptr);
	return true;
}
