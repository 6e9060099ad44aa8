#pragma once
// Debug output: printf-style traces that stay silent unless switched on,
// either by the kit switch below (tests) or, from the start, by building
// with -DZZ_DEBUG_OUTPUT=ON.

#include <cstdarg>

void set_debug_output(bool on);
bool debug_output_enabled();
// Where the traces go while switched on; nullptr restores stderr.
// The sink receives each formatted trace.
typedef void (*debug_sink)(const char* text);
void set_debug_sink(debug_sink sink);
void debug_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
