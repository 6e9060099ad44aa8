#pragma once
// The desktop's home Trash (the freedesktop layout: "files" holds the
// trashed entries, "info" one NAME.trashinfo record each, so the desktop's
// file manager can show and restore them).
//
// move_to_trash first creates info/NAME.trashinfo exclusively, with the
// entry's URL-escaped absolute path and the local deletion time, then
// renames the entry to files/NAME. The entry keeps its name: when NAME is
// taken in the Trash the move fails with B_FILE_EXISTS and the entry stays
// where it is (a record made by this call is removed again, an existing one
// is never touched). An entry on another file system than the Trash cannot
// be moved there: B_CROSS_DEVICE_LINK, and nothing changes. Open
// descriptors inside a trashed folder keep working.
//
// BEntry::MoveTo into the Trash folder does the same.

#include <SupportDefs.h>

status_t move_to_trash(const char* path);
