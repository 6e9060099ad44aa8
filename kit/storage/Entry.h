#pragma once
// BEntry: a named entry in a folder, which may or may not exist yet. It is
// initialised when its folder exists; Exists() tells whether the entry
// itself does. With traverse, a symbolic link is replaced by the entry it
// points to when the BEntry is set; afterwards the BEntry names that entry.
//
// MoveTo and Rename never replace an existing entry unless clobber is set
// (B_FILE_EXISTS). Moving into the Trash folder (see FindDirectory.h) is a
// desktop trash operation (Trash.h): the Trash's record is written and an
// entry of the same name in the Trash is never replaced.

#include "StorageDefs.h"

#include <string>

class BDirectory;
class BPath;

class BEntry {
public:
	BEntry();
	BEntry(const BDirectory* dir, const char* path, bool traverse = false);
	explicit BEntry(const entry_ref* ref, bool traverse = false);
	explicit BEntry(const char* path, bool traverse = false);
	BEntry(const BEntry& other) = default;
	BEntry& operator=(const BEntry& other) = default;
	~BEntry();

	status_t SetTo(const BDirectory* dir, const char* path, bool traverse = false);
	status_t SetTo(const entry_ref* ref, bool traverse = false);
	status_t SetTo(const char* path, bool traverse = false);
	void Unset();
	status_t InitCheck() const { return fStatus; }

	bool Exists() const;
	// lstat of the entry.
	status_t GetStat(struct stat* st) const;
	status_t GetRef(entry_ref* ref) const;
	status_t GetPath(BPath* path) const;
	// buffer holds B_FILE_NAME_LENGTH bytes.
	status_t GetName(char* buffer) const;
	// B_ENTRY_NOT_FOUND for the root folder.
	status_t GetParent(BEntry* entry) const;
	status_t GetParent(BDirectory* dir) const;
	status_t GetNodeRef(node_ref* ref) const;

	bool IsFile() const;
	bool IsDirectory() const;
	bool IsSymLink() const;

	// path: a new name, a path relative to the entry's folder, or absolute.
	status_t Rename(const char* path, bool clobber = false);
	// Into dir (nullptr: the entry's own folder) under path (nullptr: the
	// entry's own name).
	status_t MoveTo(BDirectory* dir, const char* path = nullptr, bool clobber = false);
	// Deletes the entry; a folder must be empty.
	status_t Remove();

	bool operator==(const BEntry& other) const;
	bool operator!=(const BEntry& other) const { return !(*this == other); }

	// Kit-internal: the entry's absolute path.
	const std::string& EntryPath() const { return fPath; }

private:
	status_t SetToPath(const std::string& path, bool traverse);
	status_t MoveToPath(const std::string& target, bool clobber);

	std::string fPath;
	status_t fStatus = B_NO_INIT;
};
