// Unflatten of arbitrary bytes: never a crash, never a huge allocation, and
// whatever is accepted flattens back to exactly the bytes it came from.

#include <DataIO.h>
#include <Message.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Walks the nested messages too, as a settings reader would.
void Visit(const BMessage& message, int depth)
{
	const char* name;
	type_code type;
	int32 count;
	for (int32 i = 0; message.GetInfo(B_ANY_TYPE, i, &name, &type, &count) == B_OK; i++) {
		for (int32 j = 0; j < count; j++) {
			const void* data;
			ssize_t size;
			if (message.FindData(name, type, j, &data, &size) != B_OK)
				std::abort();
			if (type == B_MESSAGE_TYPE) {
				BMessage nested;
				if (message.FindMessage(name, j, &nested) != B_OK || depth > BMessage::kMaxNesting)
					std::abort();
				Visit(nested, depth + 1);
			}
		}
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	const char* bytes = reinterpret_cast<const char*>(data);
	BMessage message;
	status_t status = message.Unflatten(bytes, size);
	if (status == B_OK) {
		std::string flat = message.Flatten();
		if (flat.size() > size || std::memcmp(flat.data(), bytes, flat.size()) != 0)
			std::abort();
		Visit(message, 0);
	} else if (status != B_BAD_DATA) {
		std::abort();
	}

	BMemoryIO stream(data, size);
	BMessage fromStream;
	if (fromStream.Unflatten(&stream) != status)
		std::abort();
	return 0;
}
