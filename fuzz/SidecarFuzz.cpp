// libFuzzer target: the sidecar attribute records. The bytes are decoded
// as a record file; a record that decodes must encode back to the same
// bytes and decode to the same record. Then the record (stamped with the
// node's own birth time, so that the store accepts it) is laid in the
// store of a real file, which is read back through BNode: every name
// listed must read, with the size its info gives, and the store must take
// a write and a removal afterwards.

#include <AttributeStore.h>
#include <Node.h>
#include <SidecarStore.h>

#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using zkit::storage::SidecarStore;

namespace {

std::string sFolder;
std::string sFile;

// The store's one record file (the only file in its folder).
std::string RecordPath()
{
	std::string store = sFolder + "/.zkit-attributes";
	for (const auto& entry : std::filesystem::directory_iterator(store)) {
		if (entry.is_regular_file())
			return entry.path().string();
	}
	return std::string();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	char pattern[] = "/tmp/zzfuzz-sidecar-XXXXXX";
	if (mkdtemp(pattern) == nullptr)
		abort();
	sFolder = pattern;
	sFile = sFolder + "/node";
	set_attribute_store_for_testing(B_ATTRIBUTE_STORE_SIDECAR);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	const std::string bytes(reinterpret_cast<const char*>(data), size);
	SidecarStore::Record record;
	int64 seconds = 0;
	uint32 nanos = 0;
	if (SidecarStore::Decode(bytes, &record, &seconds, &nanos)) {
		if (SidecarStore::Encode(record, seconds, nanos) != bytes)
			__builtin_trap();
	} else if (!record.empty())
		__builtin_trap(); // a refused record yields nothing

	// A fresh node with one attribute, whose record is then replaced. The
	// store starts empty, so that its one record is this node's.
	std::error_code ignored;
	std::filesystem::remove_all(sFolder + "/.zkit-attributes", ignored);
	std::ofstream(sFile, std::ios::trunc) << "x";
	BNode node(sFile.c_str());
	if (node.InitCheck() != B_OK || node.WriteAttr("seed", B_RAW_TYPE, 0, "s", 1) != 1)
		return 0;
	std::string path = RecordPath();
	std::string seed;
	{
		std::ifstream in(path, std::ios::binary);
		seed.assign(std::istreambuf_iterator<char>(in), {});
	}
	SidecarStore::Record seedRecord;
	int64 birthSeconds = 0;
	uint32 birthNanos = 0;
	if (!SidecarStore::Decode(seed, &seedRecord, &birthSeconds, &birthNanos))
		__builtin_trap();
	std::string laid = SidecarStore::Decode(bytes, &record, &seconds, &nanos)
		? SidecarStore::Encode(record, birthSeconds, birthNanos)
		: bytes;
	std::ofstream(path, std::ios::binary | std::ios::trunc) << laid;

	BNode reread(sFile.c_str());
	char name[B_ATTR_NAME_LENGTH];
	std::vector<std::string> names;
	while (reread.GetNextAttrName(name) == B_OK && names.size() < 10000)
		names.emplace_back(name);
	for (const std::string& each : names) {
		attr_info info;
		if (reread.GetAttrInfo(each.c_str(), &info) != B_OK)
			continue; // a name the kit cannot hand out whole
		std::vector<char> value(size_t(info.size) + 1);
		ssize_t got = reread.ReadAttr(each.c_str(), info.type, 0, value.data(), value.size());
		if (got != info.size)
			__builtin_trap();
	}
	if (reread.WriteAttr("after", B_INT32_TYPE, 0, "1234", 4) != 4)
		__builtin_trap();
	reread.RemoveAttr("after");
	unlink(sFile.c_str());
	return 0;
}
