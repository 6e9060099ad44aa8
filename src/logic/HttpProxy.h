#pragma once
// The HTTP proxy board connections go through when the user set one (the
// "proxy" and "port" settings, both needed). Through it a request names
// its target in absolute form ("GET http://host/path HTTP/1.0"); the rest
// of the request is unchanged. An https target is reached through a tunnel
// ("CONNECT host:port HTTP/1.0"), over which TLS runs end to end with the
// target, verified against the target's name.
//
// Any thread may call these: the proxy is read and set under a lock.

#include <string>

// An empty host or a port that is not a number from 1 to 65535 sets no
// proxy.
void set_http_proxy(const char* host, const char* port);
// True, with the proxy's host and port, when one is set.
bool http_proxy(std::string* host, std::string* port);
// request with its target in absolute form for host ("name" or
// "name:port"); a request whose target is not a path comes back as it is.
std::string ProxyRequest(const char* request, const char* host);
