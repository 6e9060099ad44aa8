#pragma once
// What viewsdemo shows: the board documents of a fixtures folder (the
// biggest menu page, thread index and dat there), read as the program
// reads them: converted from Shift_JIS, the menu through the board menu
// parser, the index through the index parser, the dat laid out response
// by response with the markup parser. Where a document is missing, a
// made-up one in the same format goes through the same path.

#include <ViewsDemo.h>

// fixtures may be null or name a folder that does not exist.
ViewsDemoContent BoardDocumentsContent(const char* fixtures);
