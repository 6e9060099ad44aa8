// libFuzzer target: the board menu parser on arbitrary bytes, with and
// without a service range, and the two name readers on their own.

#include "BoardMenuParser.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

class CheckingSink : public BoardMenuSink {
public:
	bool CategoryStarted(const char* name) override
	{
		// Reported names are NUL-terminated and fit their buffers.
		if (strlen(name) >= kMenuTextSize)
			__builtin_trap();
		return true;
	}
	bool BoardFound(const char* name, const char* uri) override
	{
		if (strlen(name) >= kMenuTextSize || uri[0] == '\0' || strlen(uri) >= kMenuTextSize)
			__builtin_trap();
		return true;
	}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	const char* text = reinterpret_cast<const char*>(data);
	CheckingSink sink;
	ParseBoardMenu(text, size, nullptr, nullptr, sink);
	ParseBoardMenu(text, size, "大人の時間", "チャット", sink);

	char name[kMenuTextSize];
	char url[kMenuTextSize];
	if (getGroupName(text, size, name) > size || getBoardInfo(text, size, name, url) > size)
		__builtin_trap();
	return 0;
}
