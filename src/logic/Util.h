#pragma once
// The settings folder, the cache folders below it, clearing the board cache
// and the streaming Shift_JIS to UTF-8 conversion every fetched or cached
// document passes through. No state of their own: any thread may call them.

#include <String.h>
#include <SupportDefs.h>

class BDirectory;
class BEntry;
class BPositionIO;

// The settings folder (user settings folder + "Zizarodo/", with the final
// "/") and the settings file in it. Empty when the user settings folder
// cannot be found.
BString SettingPath();
BString SettingFile();

// Points cachedir at the settings folder + dir (+ "/" + uri), creating that
// folder and every missing one on the way (0777 before the umask). dir and
// uri must be safe relative paths (see PathSafety.h): an unsafe one is
// refused before it becomes a path, cachedir is then left uninitialised so
// that the caller's file operations in it fail, and B_BAD_VALUE is answered.
status_t findcachedir(BDirectory* cachedir, const char* dir, const char* uri);

// Points cachedir at a board's folder in the board cache, made when
// missing: the one place a board URI becomes a folder. The scheme is not
// part of it, so a board keeps its cache whether it is reached over http
// or https. B_BAD_VALUE for an unsafe URI, as findcachedir.
status_t findboardcachedir(BDirectory* cachedir, const char* boardUri);

// Moves the entry into the user's Trash under its own name. B_ERROR when the
// entry is not initialised, the Trash cannot be used, or an entry of that
// name is already in the Trash (nothing is replaced or lost).
status_t GotoTrash(BEntry& ent);

// Moves the whole board cache ("2chCache") to the Trash. When the Trash
// already holds one, the cache stays where it is. The status is for tests.
status_t ClearBBSCache();

// Reads Shift_JIS (the boards' CP932) from in, from its position to its end,
// and writes it to out as UTF-8. Unmappable bytes become 0x1A; a lone lead
// byte at the very end is dropped. B_OK, or the first write error of out.
status_t cutf8(BPositionIO* in, BPositionIO* out);
