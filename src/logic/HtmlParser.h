#pragma once
// The response markup parser: turns one response body, a small subset of
// HTML, into styled pieces and clickable ranges appended to a text sink.
//
// Understood: the line break tag (spaces allowed inside its brackets), the
// bold tags (dropped), the entities &gt; &lt; &nbsp; &quot; &amp; and
// numeric references (&#NNNN; and &#xHHHH;), anchor elements, plain-text
// anchors (">" and a response number) and plain-text "http://" addresses
// (up to whitespace, a non-ASCII byte or a tag). Entities are decoded
// before anchors are looked for, so "&gt;&gt;12" outside an anchor element
// stays text. Tags and entities are matched case-sensitively; anything not
// understood is shown as text. The parser is one left-to-right pass that appends whole
// runs of plain text at once and keeps no copy of the body.

#include <SupportDefs.h>

#include <string>

class TextSink;

// The longest replacement htmlspecialchar2utf8 writes.
constexpr int32 kMaxSpecialCharBytes = 4;

// Appends the body (zero-terminated UTF-8) to sink. Never fails: malformed
// markup is shown as text.
void HtmlParser(TextSink& sink, const char* text);

// The special sequence (tag or entity) at the start of s: answers the bytes
// it takes, 0 when there is none, and writes its replacement (at most
// kMaxSpecialCharBytes, possibly none) to utf8char with its length in outlen.
int htmlspecialchar2utf8(const char* s, char* utf8char, int32& outlen);

// A one-line text (a thread title from an index) with its character
// references (&amp;, &#12354;, &#x30C6; ...) decoded; tags stay as written.
std::string DecodeCharacterReferences(const char* text, size_t length);

// Writes the UTF-8 form of code point c at *out and advances *out. Answers
// the bytes written: 0, writing nothing, for a surrogate, a negative value
// or anything above U+10FFFF, so the text stays valid UTF-8.
int32 Unicode2UTF8(int32 c, char** out);

// The value of the first double-quoted string in data: looks for the
// opening quote within the first length - 1 bytes and ends the value at
// the next quote or at byte length. Answers its start and its size, or
// null (size 0) when there is no opening quote.
const char* quote_strings(const char* data, uint32 length, int32& size);

// The bytes of the run of ASCII digits at text; when there is none, of the
// run of full-width digits (U+FF10 to U+FF19, three bytes each). Reads at
// most length bytes; a negative length means text is zero-terminated.
int32 is_number(const char* text, int32 length = -1);

// Record a clickable range at the sink's current text length, to be called
// just before the text it covers is appended. Nothing when name is null.
// length < 0 stands for strlen(name).
void SetInvoke(TextSink& sink, const char* name, int32 length);
// As above, the range being named by the first size bytes of name.
void SetInvoke(TextSink& sink, const char* name, int32 size, int32 length);
