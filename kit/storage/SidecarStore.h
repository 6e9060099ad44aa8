#pragma once
// The sidecar attribute store for file systems without user xattrs: one
// record file per node in the hidden folder ".zkit-attributes" of the
// node's folder (see AttributeStore.h). A record is replaced whole through
// a temporary file and a rename, so a reader never sees half of one;
// writers are serialised within the process by a mutex and between
// processes by flock on the sidecar folder. Records are checked on reading:
// a damaged one reads as no attributes. Not part of the public kit.

#include <SupportDefs.h>

#include <string>
#include <utility>
#include <vector>

namespace zkit::storage {

struct AttrTarget;

class SidecarStore {
public:
	typedef std::vector<std::pair<std::string, std::string>> Record;

	static status_t Get(const AttrTarget& target, const std::string& name, std::string* blob);
	static status_t Set(const AttrTarget& target, const std::string& name, const std::string& blob);
	static status_t Remove(const AttrTarget& target, const std::string& name);
	static status_t List(const AttrTarget& target, std::vector<std::string>* names);

	static void NodeCreated(const std::string& folder, ino_t node);
	static void NodeRemoved(const std::string& folder, ino_t node);
	static void NodeMoved(const std::string& fromFolder, const std::string& toFolder, ino_t node);
	static void RemoveStore(const std::string& folder);

	// Record file format, exposed for the tests of damaged records.
	static std::string Encode(const Record& record, int64 birthSeconds, uint32 birthNanos);
	static bool Decode(
		const std::string& bytes, Record* record, int64* birthSeconds, uint32* birthNanos);

private:
	struct NodeId;
	static status_t Identify(const AttrTarget& target, NodeId* id);
	static status_t Load(const NodeId& id, Record* record);
	// The caller holds the writer lock on the sidecar folder storeFd.
	static status_t Store(const NodeId& id, const Record& record, int storeFd);
};

} // namespace zkit::storage
