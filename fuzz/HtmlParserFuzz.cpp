// libFuzzer target: the response markup parser on arbitrary text. Every
// range must lie inside the text it was recorded for and be found again;
// no NUL may reach the text; valid UTF-8 in gives valid UTF-8 out.

#include "HtmlParser.h"
#include "MActionList.h"
#include "TextSink.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

bool IsValidUTF8(const std::string& s)
{
	size_t k = 0;
	while (k < s.size()) {
		uint8_t b = uint8_t(s[k]);
		size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
		if (n == 0 || k + n > s.size())
			return false;
		for (size_t j = 1; j < n; j++) {
			if ((uint8_t(s[k + j]) & 0xC0) != 0x80)
				return false;
		}
		// Overlong forms, surrogates and values past U+10FFFF.
		uint32_t c = n == 1 ? b : b & (0x7F >> n);
		for (size_t j = 1; j < n; j++)
			c = (c << 6) | (uint8_t(s[k + j]) & 0x3F);
		if ((n == 2 && c < 0x80) || (n == 3 && c < 0x800) || (n == 4 && c < 0x10000)
			|| (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
			return false;
		k += n;
	}
	return true;
}

class KeepingSink : public TextSink {
public:
	void Append(const char* bytes, int32 length, const MStyle*) override
	{
		if (length <= 0)
			__builtin_trap();
		text.append(bytes, size_t(length));
	}
	int32 TextLength() const override { return int32(text.size()); }
	void AddAction(int32 offset, int32 length, const char* name, int32 size) override
	{
		if (offset != TextLength() || length < 0 || size < 0)
			__builtin_trap();
		actions.AddAction(new action_info(offset, length, name, size));
	}

	std::string text;
	MActionList actions;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	// The parser reads up to the first NUL, as it does with a split field.
	const std::string input(reinterpret_cast<const char*>(data), size);
	KeepingSink sink;
	HtmlParser(sink, input.c_str());

	if (sink.text.find('\0') != std::string::npos)
		__builtin_trap();
	const std::string body(input.c_str());
	if (IsValidUTF8(body) && !IsValidUTF8(sink.text))
		__builtin_trap();
	for (int32 k = 0; k < sink.actions.CountItems(); k++) {
		action_info* action = sink.actions.ItemAt(k);
		if (int64_t(action->offset) + action->length > sink.TextLength())
			__builtin_trap();
		action_info* found = sink.actions.ItemTo(action->offset);
		if (found == nullptr || !found->Covers(action->offset))
			__builtin_trap();
	}
	return 0;
}
