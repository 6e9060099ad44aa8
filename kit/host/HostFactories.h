#pragma once
// The factories of the host libraries, for their choosers (HostChoice).

#include <string>

class DisplayHost;

DisplayHost* create_headless_host();
// nullptr with *error set when no display can be opened.
DisplayHost* create_gtk_host(std::string* error);

// True when ZZ_HOST=headless asks for the headless host.
bool headless_host_requested();
