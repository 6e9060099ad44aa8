#pragma once
// Checks for names that come from outside (board menus, thread indexes,
// bookmark files, messages) before they become paths below our folders.
// A name that could lead elsewhere (an absolute path, "." or "..", an empty
// component, a NUL or control byte, a backslash) is refused.

#include <cstddef>

// A relative path of one or more components separated by single "/",
// optionally ending in "/": "2chCache", "host/board/", "BBS".
bool IsSafeRelativePath(const char* path);
// A board URI: host ("name" or "name:port"), "/", board directory, "/"
// (further directory levels allowed); the final "/" may be missing. A
// leading "http://" or "https://" is allowed.
bool IsSafeBoardUri(const char* uri);
// A dat name: a key of letters, digits, '_' or '-' followed by ".dat" or
// ".cgi" ("1231808850.dat", "1234567890.cgi"). Never "subject.txt" or a
// path.
bool IsSafeDatName(const char* name);
// A thread or board location as bookmarks and messages carry it: a board
// URI ending in "/" (a scheme allowed), optionally followed by a dat name.
bool IsSafeLocation(const char* location);
// A single file name for a cache or bookmark file: no "/", not "." or
// "..", no NUL, control byte or backslash, not empty.
bool IsSafeFileName(const char* name);
