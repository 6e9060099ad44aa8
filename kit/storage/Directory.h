#pragma once
// BDirectory: a folder, its entries and its attributes.
//
// GetNextRef lists the entries in the folder's own order (readdir order,
// not sorted), without "." and ".." and without the kit's hidden files
// (the attribute sidecar and temporary files of atomic rewrites). Opening
// a folder registers its path, so the refs it hands out resolve to paths.

#include "Node.h"

class BEntry;
class BFile;

enum node_flavor {
	B_FILE_NODE = 0x01,
	B_SYMLINK_NODE = 0x02,
	B_DIRECTORY_NODE = 0x04,
	B_ANY_NODE = 0x07,
};

class BDirectory : public BNode {
public:
	BDirectory();
	explicit BDirectory(const char* path);
	explicit BDirectory(const entry_ref* ref);
	explicit BDirectory(const BEntry* entry);
	BDirectory(const BDirectory* dir, const char* path);
	~BDirectory() override;

	status_t SetTo(const char* path);
	status_t SetTo(const entry_ref* ref);
	status_t SetTo(const BEntry* entry);
	status_t SetTo(const BDirectory* dir, const char* path);
	void Unset() override;

	// B_ENTRY_NOT_FOUND after the last entry.
	status_t GetNextRef(entry_ref* ref);
	status_t GetNextEntry(BEntry* entry, bool traverse = false);
	status_t Rewind();
	// Counts the visible entries; the listing starts again afterwards.
	int32 CountEntries();

	// The entry of a path relative to this folder (or absolute).
	status_t FindEntry(const char* path, BEntry* entry, bool traverse = false) const;
	// Whether the path (relative to this folder, or absolute inside it)
	// names an existing entry of one of the node flavours.
	bool Contains(const char* path, int32 nodeFlags = B_ANY_NODE) const;
	bool Contains(const BEntry* entry, int32 nodeFlags = B_ANY_NODE) const;

	// Both fail with B_FILE_EXISTS when the name is taken (CreateFile only
	// when failIfExists). out may be nullptr.
	status_t CreateDirectory(const char* path, BDirectory* out);
	status_t CreateFile(const char* path, BFile* out, bool failIfExists = false);

	// The entry of this folder itself.
	status_t GetEntry(BEntry* entry) const;
	bool IsRootDirectory() const;

private:
	status_t Open(const std::string& path);
	status_t Resolve(const char* path, std::string* full) const;

	struct Listing;
	Listing* fListing = nullptr;
};

// Creates the folder and every missing parent with that mode (before the
// umask). An existing folder is success, also when another thread or
// process creates it at the same moment; a file in the way is
// B_NOT_A_DIRECTORY.
status_t create_directory(const char* path, mode_t mode);
