// libFuzzer target: indexing and splitting a dat, then laying out every
// response. The first byte chooses the path: bit 0 the Shift_JIS load
// (else the bytes are taken as UTF-8), bits 1-6 a short scratch buffer
// (values 0-31: kMaxFields plus that many bytes) or the usual one.

#include "MonaList.h"
#include "ResponseLayout.h"
#include "TextSink.h"

#include <DataIO.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Checks every piece against the ranges recorded so far.
class CheckingSink : public TextSink {
public:
	void Append(const char* bytes, int32 length, const MStyle*) override
	{
		if (length <= 0 || memchr(bytes, '\0', size_t(length)) != nullptr)
			__builtin_trap();
		fLength += length;
	}
	int32 TextLength() const override { return fLength; }
	void AddAction(int32 offset, int32 length, const char* name, int32 size) override
	{
		if (offset != fLength || length < 0 || size < 0 || (size > 0 && name == nullptr))
			__builtin_trap();
	}

private:
	int32 fLength = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size == 0)
		return 0;
	const uint8_t mode = data[0];
	data++;
	size--;

	MonaList list;
	if (mode & 1) {
		BMemoryIO in(data, size);
		list.SetTo(&in);
	} else if (list.SetUTF8(data, size) != B_OK) {
		__builtin_trap();
	}
	const size_t extra = (mode >> 1) & 63;
	// On the heap, so that a byte past the end is caught.
	std::vector<char> scratch(extra < 32 ? MonaList::kMaxFields + extra : MonaList::kScratchSize);

	ResponseLayout layout(list);
	CheckingSink sink;
	for (int32 i = 0; i < list.CountItems(); i++) {
		int32 argc = 0;
		const char* argv[MonaList::kMaxFields + 1];
		if (list.OffsetAt(i, &argc, argv, scratch) != B_OK)
			__builtin_trap();
		if (argc < 1 || argc > MonaList::kMaxFields || argv[argc] != nullptr)
			__builtin_trap();
		for (int32 k = 0; k < argc; k++) {
			const char* end = scratch.data() + scratch.size();
			if (argv[k] < scratch.data() || argv[k] >= end
				|| memchr(argv[k], '\0', size_t(end - argv[k])) == nullptr)
				__builtin_trap();
		}
		layout.InsertThread(i, sink);
	}
	return 0;
}
