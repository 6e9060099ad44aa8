#pragma once
// Storage basics: open modes, entry_ref and node_ref.
//
// Linux has no unprivileged call that turns (device, directory inode) back
// into a path, so the kit remembers the path of every folder it has seen
// (listed, watched, or named by a path) and resolves refs through that
// table. A ref whose folder was never seen fails to resolve cleanly.

#include <SupportDefs.h>

#include <fcntl.h>
#include <sys/stat.h>

#define B_FILE_NAME_LENGTH 256
#define B_PATH_NAME_LENGTH 1024
#define B_ATTR_NAME_LENGTH 256

enum : uint32 {
	B_READ_ONLY = O_RDONLY,
	B_WRITE_ONLY = O_WRONLY,
	B_READ_WRITE = O_RDWR,
	B_FAIL_IF_EXISTS = O_EXCL,
	B_CREATE_FILE = O_CREAT,
	B_ERASE_FILE = O_TRUNC,
	B_OPEN_AT_END = O_APPEND,
};

struct entry_ref {
	entry_ref();
	entry_ref(dev_t device, ino_t directory, const char* name);
	entry_ref(const entry_ref& other);
	entry_ref& operator=(const entry_ref& other);
	~entry_ref();

	status_t set_name(const char* name);
	bool operator==(const entry_ref& other) const;
	bool operator!=(const entry_ref& other) const { return !(*this == other); }

	dev_t device;
	ino_t directory;
	char* name;
};

struct node_ref {
	node_ref() : device(0), node(0) {}
	node_ref(dev_t d, ino_t n) : device(d), node(n) {}
	bool operator==(const node_ref& o) const { return device == o.device && node == o.node; }
	bool operator!=(const node_ref& o) const { return !(*this == o); }
	dev_t device;
	ino_t node;
};

// Finds the ref of an existing or future entry at that path; the parent
// folder must exist. Registers the parent's path for later resolution.
status_t get_ref_for_path(const char* path, entry_ref* ref);
// Resolves a ref to a path through the table of known folders.
status_t get_path_for_ref(const entry_ref* ref, char* path, size_t size);
