// libFuzzer target: the bookmark reader. The first byte picks the
// attribute store and the type the "META:url" attribute is written with;
// the rest is its value. ReadBookmarkUrl must answer either nothing or a
// location that passes the location check, taken from the value up to its
// first NUL and no longer than a bookmark address can be.

#include <AttributeStore.h>
#include <Entry.h>
#include <Node.h>
#include "PathSafety.h"
#include "Zizarodo.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

std::string sFile;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	char pattern[] = "/tmp/zzfuzz-bookmark-XXXXXX";
	if (mkdtemp(pattern) == nullptr)
		abort();
	sFile = std::string(pattern) + "/bookmark";
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size == 0)
		return 0;
	const uint8_t control = data[0];
	set_attribute_store_for_testing(
		(control & 1) != 0 ? B_ATTRIBUTE_STORE_SIDECAR : B_ATTRIBUTE_STORE_AUTO);
	const type_code types[] = {B_STRING_TYPE, B_STRING_TYPE, B_RAW_TYPE, B_INT32_TYPE};
	const type_code type = types[(control >> 1) & 3];
	const char* value = reinterpret_cast<const char*>(data + 1);
	const size_t length = size - 1;

	{
		std::ofstream(sFile, std::ios::trunc);
	}
	BNode node(sFile.c_str());
	if (node.InitCheck() != B_OK
		|| node.WriteAttr(kBOOKMARK_URL_ATTR, type, 0, value, length) != ssize_t(length)) {
		unlink(sFile.c_str());
		return 0;
	}
	entry_ref ref;
	if (get_ref_for_path(sFile.c_str(), &ref) == B_OK) {
		BString url = ReadBookmarkUrl(ref);
		if (url.Length() > 0) {
			if (type != B_STRING_TYPE || !IsSafeLocation(url.String())
				|| size_t(url.Length()) > 4096 || size_t(url.Length()) != strnlen(value, length)
				|| memcmp(url.String(), value, size_t(url.Length())) != 0)
				__builtin_trap();
		}
	}
	unlink(sFile.c_str());
	return 0;
}
