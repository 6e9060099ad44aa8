#pragma once
// BPath: an absolute path held as a string. Every path is made absolute
// and tidied ("." and ".." components and repeated slashes removed) when it
// is set; symbolic links are left alone. Path() and Leaf() answer nullptr
// while the path is not set.

#include <SupportDefs.h>

#include <string>

class BDirectory;
class BEntry;
struct entry_ref;

class BPath {
public:
	BPath();
	BPath(const BPath& other) = default;
	BPath(const char* path, const char* leaf = nullptr, bool normalize = false);
	BPath(const BDirectory* dir, const char* leaf, bool normalize = false);
	explicit BPath(const entry_ref* ref);
	explicit BPath(const BEntry* entry);
	~BPath();

	BPath& operator=(const BPath& other) = default;
	BPath& operator=(const char* path);

	// leaf, when given, is a relative path appended to path. normalize is
	// accepted for compatibility; paths are always tidied.
	status_t SetTo(const char* path, const char* leaf = nullptr, bool normalize = false);
	status_t SetTo(const BDirectory* dir, const char* leaf = nullptr, bool normalize = false);
	status_t SetTo(const entry_ref* ref);
	status_t SetTo(const BEntry* entry);
	void Unset();
	status_t InitCheck() const { return fStatus; }

	// Appends a relative path.
	status_t Append(const char* path, bool normalize = false);

	const char* Path() const;
	// The last component; "" for the root folder.
	const char* Leaf() const;
	// B_ENTRY_NOT_FOUND for the root folder.
	status_t GetParent(BPath* parent) const;

	bool operator==(const BPath& other) const;
	bool operator==(const char* path) const;
	bool operator!=(const BPath& other) const { return !(*this == other); }
	bool operator!=(const char* path) const { return !(*this == path); }

private:
	std::string fPath;
	status_t fStatus = B_NO_INIT;
};
