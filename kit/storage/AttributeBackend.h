#pragma once
// The two attribute stores behind BNode: xattrs and the sidecar. Values
// are handled as stored blobs (type code + bytes). Not part of the public kit.

#include <SupportDefs.h>

#include <string>
#include <vector>

class BNode;

namespace zkit::storage {

// A node as the stores see it.
struct AttrTarget {
	int fd = -1; // used when >= 0, else the path
	std::string path; // absolute; its folder holds the sidecar
	bool isSymlink = false;
};

AttrTarget attr_target_of(const BNode& node);

// B_ENTRY_NOT_FOUND for a missing attribute.
status_t attr_get(const AttrTarget& target, const std::string& name, std::string* blob);
status_t attr_set(const AttrTarget& target, const std::string& name, const std::string& blob);
status_t attr_remove(const AttrTarget& target, const std::string& name);
status_t attr_list(const AttrTarget& target, std::vector<std::string>* names);
// Copies every attribute, as stored, onto another node.
status_t attr_copy_all(const AttrTarget& from, const AttrTarget& to);

// Blob layout.
std::string attr_make_blob(type_code type, const void* data, size_t size);
void attr_parse_blob(const std::string& blob, type_code* type, size_t* dataOffset);

// Sidecar bookkeeping for entries changed through the kit. All are cheap
// no-ops when the folder has no sidecar.
void sidecar_node_created(const std::string& folder, ino_t node);
// The last link of the node in that folder went away.
void sidecar_node_removed(const std::string& folder, ino_t node);
void sidecar_node_moved(const std::string& fromFolder, const std::string& toFolder, ino_t node);
// Deletes the sidecar folder inside a folder that is about to be removed.
void sidecar_remove_store(const std::string& folder);

} // namespace zkit::storage
