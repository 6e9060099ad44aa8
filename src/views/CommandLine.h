#pragma once
// The files named on the command line (the desktop passes the bookmark
// files opened with the program) as one refs-received request.

#include <SupportDefs.h>

class BMessage;

// Adds one "refs" entry to refs for every argument after the program name
// that names an existing file; false when there is none.
bool RefsFromArguments(int argc, const char* const* argv, BMessage* refs);

#include <string>
#include <vector>

// The absolute paths of the "refs" of refs, for handing them to a running
// instance.
std::vector<std::string> PathsOfRefs(const BMessage& refs);

// The name of the per-user socket of the running instance.
inline constexpr char kINSTANCE_SOCKET_NAME[] = "zizarodo.socket";
