#pragma once
// The bookmark file: an empty file whose attributes carry a board or a
// thread. "META:url" is the location (a board URI ending in "/", or a
// board URI followed by a dat name), "META:title" the title; the two MIME
// attributes name the file's type and this program, and the desktop's own
// "user.mime_type" repeats the type so file managers open it with us.
//
// A bookmark file is outside input: whatever it holds, reading it answers
// a safe location or nothing.

#include <String.h>

class BFile;
struct entry_ref;

inline constexpr char kBOOKMARK_MIME_TYPE[] = "application/x-vnd.Vavoz-Zozo-bookmark";

// The "META:url" string of a bookmark file, or "" when it is missing, not a
// string, too large, or names no safe location.
BString ReadBookmarkUrl(const entry_ref& ref);

// Writes "BEOS:PREF_APP", "BEOS:TYPE", "META:title" and "META:url" in that
// order, each string with its final NUL, then the desktop's type attribute.
// Failed writes are ignored: the file stays a (possibly empty) bookmark.
void AddBookmarkAttr(BString* url, BString* title, BFile* file);
