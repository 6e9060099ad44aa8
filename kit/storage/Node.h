#pragma once
// BNode: a file-system node (file, folder or link) and its typed
// attributes. How attributes are stored is described in AttributeStore.h.
//
// A BNode made from a path follows symbolic links; one made from a BEntry
// is that entry's own node, so an entry that was not traversed stands for
// the link itself, which has no attributes (reads answer
// B_ENTRY_NOT_FOUND, writes B_NOT_ALLOWED). Like every storage object, a
// BNode belongs to one thread at a time.

#include "StorageDefs.h"

#include <string>
#include <vector>

class BDirectory;
class BEntry;
class BString;

struct attr_info {
	type_code type;
	off_t size;
};

class BNode {
public:
	BNode();
	explicit BNode(const entry_ref* ref);
	explicit BNode(const BEntry* entry);
	explicit BNode(const char* path);
	BNode(const BDirectory* dir, const char* path);
	BNode(const BNode&) = delete;
	BNode& operator=(const BNode&) = delete;
	virtual ~BNode();

	status_t SetTo(const entry_ref* ref);
	status_t SetTo(const BEntry* entry);
	status_t SetTo(const char* path);
	status_t SetTo(const BDirectory* dir, const char* path);
	virtual void Unset();
	status_t InitCheck() const { return fStatus; }

	status_t GetStat(struct stat* st) const;
	status_t GetNodeRef(node_ref* ref) const;
	status_t Sync();
	// Node locking is not needed on this system: both answer B_OK.
	status_t Lock() { return InitCheck(); }
	status_t Unlock() { return InitCheck(); }

	// Reads from offset into the value, at most length bytes (a longer
	// value gives its first length bytes); answers the count or an error
	// (B_ENTRY_NOT_FOUND when missing). The type is not checked.
	ssize_t ReadAttr(
		const char* name, type_code type, off_t offset, void* buffer, size_t length) const;
	// At offset 0 the whole value is replaced; at a larger offset the value
	// is kept up to offset (zero-filled if shorter) and ends with buffer.
	// Answers length or an error.
	ssize_t WriteAttr(
		const char* name, type_code type, off_t offset, const void* buffer, size_t length);
	status_t RemoveAttr(const char* name);
	status_t GetAttrInfo(const char* name, attr_info* info) const;
	// Names in the store's order; buffer holds B_ATTR_NAME_LENGTH bytes.
	// B_ENTRY_NOT_FOUND after the last.
	status_t GetNextAttrName(char* buffer);
	status_t RewindAttrs();
	// The whole value up to its NUL.
	status_t ReadAttrString(const char* name, BString* result) const;
	// A B_STRING_TYPE value with its NUL.
	status_t WriteAttrString(const char* name, const BString* data);
	// The freedesktop "user.mime_type" extended attribute (what GIO and
	// shared-mime-info read), plain bytes beside the typed attributes.
	// B_UNSUPPORTED where the file system has no extended attributes:
	// the sidecar is ours alone, so no desktop tool could read it there.
	status_t SetDesktopMimeType(const char* type);

	// Kit-internal.
	int FileDescriptor() const { return fFd; }
	const std::string& NodePath() const { return fPath; }
	bool IsSymLinkNode() const { return fIsSymlink; }
	bool FdReachesAttrs() const { return fFdForAttrs; }

protected:
	// Opens the node at an absolute path. flags are open(2) flags for files
	// and folders; other kinds of node are opened for status only.
	status_t OpenNode(const std::string& path, bool traverse, int flags);
	// Takes over a descriptor the subclass opened itself.
	void Adopt(int fd, const std::string& path);
	void SetStatus(status_t status) { fStatus = status; }

private:
	int fFd = -1;
	bool fFdForAttrs = false; // an O_PATH descriptor cannot reach xattrs
	bool fIsSymlink = false;
	std::string fPath;
	status_t fStatus = B_NO_INIT;
	std::vector<std::string> fAttrNames;
	size_t fAttrIndex = 0;
	bool fAttrsListed = false;
};
