// Debug output: one switch, one sink. Silent by default so the program's
// traces cost nothing for users.

#include "Debug.h"

#include <atomic>
#include <cstdio>
#include <string>

namespace {

#ifdef ZZ_DEBUG_OUTPUT
std::atomic<bool> sEnabled{true};
#else
std::atomic<bool> sEnabled{false};
#endif
std::atomic<debug_sink> sSink{nullptr};

} // namespace

void set_debug_output(bool on)
{
	sEnabled.store(on);
}

bool debug_output_enabled()
{
	return sEnabled.load();
}

void set_debug_sink(debug_sink sink)
{
	sSink.store(sink);
}

void debug_printf(const char* format, ...)
{
	if (!sEnabled.load() || format == nullptr)
		return;

	va_list args;
	va_start(args, format);
	va_list copy;
	va_copy(copy, args);
	int length = std::vsnprintf(nullptr, 0, format, copy);
	va_end(copy);
	std::string text;
	if (length > 0) {
		text.resize(size_t(length));
		std::vsnprintf(text.data(), text.size() + 1, format, args);
	}
	va_end(args);

	if (debug_sink sink = sSink.load()) {
		sink(text.c_str());
	} else {
		std::fputs(text.c_str(), stderr);
		std::fflush(stderr);
	}
}
