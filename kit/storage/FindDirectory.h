#pragma once
// find_directory: the standard folders, mapped to the XDG base folders.
//
//   B_USER_DIRECTORY           $HOME
//   B_USER_SETTINGS_DIRECTORY  $XDG_CONFIG_HOME, else ~/.config
//   B_USER_CONFIG_DIRECTORY    the same
//   B_USER_CACHE_DIRECTORY     $XDG_CACHE_HOME, else ~/.cache
//   B_TRASH_DIRECTORY          the desktop's home Trash: $XDG_DATA_HOME/Trash,
//                              else ~/.local/share/Trash (see Trash.h)
//   B_SYSTEM_TEMP_DIRECTORY    $TMPDIR, else /tmp
//
// An XDG variable that is empty or not an absolute path is ignored, as the
// XDG rules ask. The path is answered whether or not the folder exists;
// with create, it is made first (the Trash with its "files" and "info"
// folders, private to the user).

#include <SupportDefs.h>

class BPath;
class BVolume;

enum directory_which {
	B_USER_DIRECTORY = 3000,
	B_USER_CONFIG_DIRECTORY = 3001,
	B_USER_SETTINGS_DIRECTORY = 3006,
	B_USER_CACHE_DIRECTORY = 3005,
	B_TRASH_DIRECTORY = 1,
	B_SYSTEM_TEMP_DIRECTORY = 1011,
};

// The volume is ignored: every folder lives where the XDG rules put it.
status_t find_directory(
	directory_which which, BPath* path, bool create = false, BVolume* volume = nullptr);
