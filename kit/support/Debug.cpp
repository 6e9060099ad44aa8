// Debug output: one switch, one sink. Silent by default so the program's
// traces cost nothing for users.

#include "Debug.h"

#include "String.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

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
	BString text;
	text.SetToFormatVarArgs(format, args);
	va_end(args);

	if (debug_sink sink = sSink.load()) {
		sink(text.String());
	} else {
		std::fputs(text.String(), stderr);
		std::fflush(stderr);
	}
}
