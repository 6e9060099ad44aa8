/*
 * Routes each attribute operation to user xattrs or to SidecarStore. Get, set and remove share one
 * path: check the name, answer for symbolic links without touching either store, try the xattr,
 * and go on to the sidecar only when the file system refused with ENOTSUP; other errors are final.
 * Listing cannot notice such a refusal by itself, so it probes first. The process-wide gMode can
 * skip the xattr step altogether. Stored blobs pass through unchanged, and only the two blob
 * functions near the end know their layout.
 */
#include "AttributeBackend.h"

#include "AttributeStore.h"
#include "Node.h"
#include "SidecarStore.h"
#include "StoragePrivate.h"

#include <atomic>
#include <cerrno>
#include <sys/xattr.h>

namespace zkit::storage {

namespace {

constexpr const char kNamespace[] = "user.";
// The terminating NUL is not counted, which leaves 5 for "user.".
constexpr size_t kNamespaceLength = sizeof(kNamespace) - 1;
constexpr const char kProbe[] = "user.zkit-probe";

std::atomic<attribute_store_mode> gMode{B_ATTRIBUTE_STORE_AUTO};

// This wrapper and the three after it prefer the descriptor; without one, the l variant works on
// the path and does not follow a symbolic link. The error stays in errno, so a caller must read it
// before making another system call.
ssize_t x_get(const AttrTarget& t, const char* name, void* buffer, size_t size)
{
	return t.fd >= 0 ? fgetxattr(t.fd, name, buffer, size)
					 : lgetxattr(t.path.c_str(), name, buffer, size);
}

int x_set(const AttrTarget& t, const char* name, const void* value, size_t size)
{
	return t.fd >= 0 ? fsetxattr(t.fd, name, value, size, 0)
					 : lsetxattr(t.path.c_str(), name, value, size, 0);
}

int x_remove(const AttrTarget& t, const char* name)
{
	return t.fd >= 0 ? fremovexattr(t.fd, name) : lremovexattr(t.path.c_str(), name);
}

ssize_t x_list(const AttrTarget& t, char* buffer, size_t size)
{
	return t.fd >= 0 ? flistxattr(t.fd, buffer, size) : llistxattr(t.path.c_str(), buffer, size);
}

bool refused(int err)
{
	return err == ENOTSUP;
}

// Relaxed order is enough because the mode guards no other data.
bool use_sidecar()
{
	return gMode.load(std::memory_order_relaxed) == B_ATTRIBUTE_STORE_SIDECAR;
}

status_t check_name(const std::string& name)
{
	// The xattr calls take C strings, so a name with an embedded NUL would be cut short and could
	// hit a different attribute.
	if (name.empty() || name.find('\0') != std::string::npos)
		return B_BAD_VALUE;
	// Linux limits a whole xattr name to 255 bytes, prefix included: a name of 250 bytes passes
	// (250 + 5), one of 251 does not. The limit is applied before a store is chosen, so it holds
	// for the sidecar too.
	if (name.size() + kNamespaceLength > 255)
		return B_NAME_TOO_LONG;
	return B_OK;
}

// The xattr value, read whole: getxattr refuses a short buffer (ERANGE),
// and the value may grow between the size query and the read.
status_t xattr_get(const AttrTarget& t, const std::string& key, std::string* blob)
{
	for (int attempt = 0; attempt < 8; attempt++) {
		ssize_t size = x_get(t, key.c_str(), nullptr, 0);
		// Failures leave here as a negated errno, not as a converted status, because attr_get
		// still has to tell ENOTSUP from the rest.
		if (size < 0)
			return -errno;
		blob->resize(size_t(size));
		ssize_t got = x_get(t, key.c_str(), blob->data(), blob->size());
		if (got >= 0) {
			// The value may have shrunk since the size query: with 20 bytes announced and 12 read,
			// only 12 are kept.
			blob->resize(size_t(got));
			return B_OK;
		}
		if (errno != ERANGE)
			return -errno;
	}
	return -EIO;
}

} // namespace

AttrTarget attr_target_of(const BNode& node)
{
	AttrTarget target;
	// The descriptor is borrowed, not duplicated, so the target must not be used after the node is
	// closed or set to something else. With -1 the wrappers fall back to the path.
	target.fd = node.FdReachesAttrs() ? node.FileDescriptor() : -1;
	target.path = node.NodePath();
	target.isSymlink = node.IsSymLinkNode();
	return target;
}

status_t attr_get(const AttrTarget& target, const std::string& name, std::string* blob)
{
	if (status_t status = check_name(name); status != B_OK)
		return status;
	if (target.isSymlink)
		return B_ENTRY_NOT_FOUND;
	if (!use_sidecar()) {
		int result = xattr_get(target, kNamespace + name, blob);
		if (result == B_OK)
			return B_OK;
		if (!refused(-result))
			return status_from_errno(-result);
	}
	return SidecarStore::Get(target, name, blob);
}

status_t attr_set(const AttrTarget& target, const std::string& name, const std::string& blob)
{
	if (status_t status = check_name(name); status != B_OK)
		return status;
	if (target.isSymlink)
		return B_NOT_ALLOWED;
	if (!use_sidecar()) {
		std::string key = kNamespace + name;
		if (x_set(target, key.c_str(), blob.data(), blob.size()) == 0)
			return B_OK;
		if (!refused(errno))
			return status_from_errno(errno);
	}
	return SidecarStore::Set(target, name, blob);
}

status_t attr_remove(const AttrTarget& target, const std::string& name)
{
	if (status_t status = check_name(name); status != B_OK)
		return status;
	if (target.isSymlink)
		return B_ENTRY_NOT_FOUND;
	if (!use_sidecar()) {
		std::string key = kNamespace + name;
		if (x_remove(target, key.c_str()) == 0)
			return B_OK;
		if (!refused(errno))
			return status_from_errno(errno);
	}
	return SidecarStore::Remove(target, name);
}

status_t attr_list(const AttrTarget& target, std::vector<std::string>* names)
{
	names->clear();
	if (target.isSymlink)
		return B_OK;
	// Listing succeeds even where user xattrs are refused, so ask first.
	if (!use_sidecar() && !(x_get(target, kProbe, nullptr, 0) < 0 && refused(errno))) {
		std::string buffer;
		for (int attempt = 0;; attempt++) {
			ssize_t size = x_list(target, nullptr, 0);
			if (size < 0)
				return status_from_errno(errno);
			buffer.resize(size_t(size));
			ssize_t got = x_list(target, buffer.data(), buffer.size());
			if (got >= 0) {
				buffer.resize(size_t(got));
				break;
			}
			if (errno != ERANGE || attempt == 8)
				return status_from_errno(errno);
		}
		// The list is a run of NUL-terminated full names from several namespaces. From
		// "security.x", "user.META:url" only "META:url" is answered; a bare "user." is skipped
		// because nothing would remain of it.
		size_t pos = 0;
		while (pos < buffer.size()) {
			size_t end = buffer.find('\0', pos);
			if (end == std::string::npos)
				end = buffer.size();
			std::string key = buffer.substr(pos, end - pos);
			if (key.size() > kNamespaceLength && key.compare(0, kNamespaceLength, kNamespace) == 0)
				names->push_back(key.substr(kNamespaceLength));
			pos = end + 1;
		}
		return B_OK;
	}
	return SidecarStore::List(target, names);
}

// A failed set does not stop the copy: the remaining attributes are still tried and the last such
// error is answered. Attributes that only the destination has are left alone.
status_t attr_copy_all(const AttrTarget& from, const AttrTarget& to)
{
	std::vector<std::string> names;
	status_t status = attr_list(from, &names);
	for (const std::string& name : names) {
		std::string blob;
		if (attr_get(from, name, &blob) != B_OK)
			continue; // removed meanwhile
		status_t result = attr_set(to, name, blob);
		if (result != B_OK)
			status = result;
	}
	return status;
}

// Type 0x01020304 with 3 data bytes gives a 7-byte blob that starts 01 02 03 04. The shifts fix
// the byte order whatever the machine's own order is. With size 0 the data pointer is not used.
std::string attr_make_blob(type_code type, const void* data, size_t size)
{
	std::string blob(4 + size, '\0');
	blob[0] = char(type >> 24);
	blob[1] = char(type >> 16);
	blob[2] = char(type >> 8);
	blob[3] = char(type);
	if (size > 0)
		blob.replace(4, size, static_cast<const char*>(data), size);
	return blob;
}

// A blob of 2 bytes has no room for a type code, so all of it is data from offset 0. Otherwise the
// data starts at 4, which equals the blob's size when the value is empty. The uint8 casts keep a
// byte of 0x80 or more from sign-extending over the other bytes.
void attr_parse_blob(const std::string& blob, type_code* type, size_t* dataOffset)
{
	if (blob.size() < 4) {
		*type = B_RAW_TYPE;
		*dataOffset = 0;
		return;
	}
	*type = (type_code(uint8(blob[0])) << 24) | (type_code(uint8(blob[1])) << 16)
		| (type_code(uint8(blob[2])) << 8) | type_code(uint8(blob[3]));
	*dataOffset = 4;
}

void sidecar_node_created(const std::string& folder, ino_t node)
{
	SidecarStore::NodeCreated(folder, node);
}

void sidecar_node_removed(const std::string& folder, ino_t node)
{
	SidecarStore::NodeRemoved(folder, node);
}

void sidecar_node_moved(const std::string& fromFolder, const std::string& toFolder, ino_t node)
{
	SidecarStore::NodeMoved(fromFolder, toFolder, node);
}

void sidecar_remove_store(const std::string& folder)
{
	SidecarStore::RemoveStore(folder);
}

} // namespace zkit::storage

void set_attribute_store_for_testing(attribute_store_mode mode)
{
	zkit::storage::gMode.store(mode);
}

attribute_store_mode attribute_store_for_testing()
{
	return zkit::storage::gMode.load();
}
