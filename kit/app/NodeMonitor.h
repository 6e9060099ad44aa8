#pragma once
// Node monitoring: watch_node with B_WATCH_DIRECTORY reports the entries
// created in, removed from and moved into, out of or within one folder, as
// B_NODE_MONITOR messages sent to the target messenger. Subfolders are not
// watched (a file created inside a subfolder gives nothing), but a move
// between the folder and one of its subfolders is one B_ENTRY_MOVED.
// The kit's hidden files (attribute sidecar, temporary files of atomic
// rewrites) never show up; an atomic rewrite's final rename reads as the
// creation of the entry.
//
// Message fields ("device" is the int32 device number; folder and node
// numbers are int64):
//   B_ENTRY_CREATED  "opcode", "device", "directory", "name", "node"
//   B_ENTRY_REMOVED  "opcode", "device", "directory", "node"
//   B_ENTRY_MOVED    "opcode", "device", "from directory", "to directory",
//                    "name" (the new name), "node"
// A move out to a folder that is not watched reads as B_ENTRY_REMOVED, a
// move in from one as B_ENTRY_CREATED. "node" is 0 when it is not known.
//
// One kit thread reads the kernel's events (inotify) and sends the
// messages; it runs while anything is watched. Any thread may call these
// functions. Only B_WATCH_DIRECTORY is implemented; the other flags are
// accepted and ignored.

#include "Messenger.h"
#include <StorageDefs.h>

enum {
	B_STOP_WATCHING = 0x0000,
	B_WATCH_NAME = 0x0001,
	B_WATCH_STAT = 0x0002,
	B_WATCH_ATTR = 0x0004,
	B_WATCH_DIRECTORY = 0x0008,
	B_WATCH_ALL = 0x000f,
	B_WATCH_MOUNT = 0x0010,
};

enum {
	B_ENTRY_CREATED = 1,
	B_ENTRY_REMOVED = 2,
	B_ENTRY_MOVED = 3,
	B_STAT_CHANGED = 4,
	B_ATTR_CHANGED = 5,
	B_DEVICE_MOUNTED = 6,
	B_DEVICE_UNMOUNTED = 7,
};

// The node must be a folder whose path the kit knows (any BDirectory
// opened on it, or a ref made from its path): B_ENTRY_NOT_FOUND otherwise.
// Watching the same folder for the same target twice is one watch.
// flags B_STOP_WATCHING ends that watch.
status_t watch_node(const node_ref* node, uint32 flags, BMessenger target);
// Ends every watch reported to target.
status_t stop_watching(BMessenger target);
