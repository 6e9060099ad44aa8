/*
 * Keeps one process-wide proxy setting and rewrites requests to go through it. Host and port are
 * checked, stored and copied out together under one lock, so a reader never sees the host of one
 * setting with the port of another. The rewriting works on its arguments alone and does not look
 * at the stored setting.
 */
#include "HttpProxy.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

std::mutex sLock;
std::string sHost;
std::string sPort;

bool IsPort(const char* port)
{
	if (port == nullptr || port[0] == '\0' || std::strlen(port) > 5)
		return false;
	for (const char* p = port; *p != '\0'; p++) {
		if (*p < '0' || *p > '9')
			return false;
	}
	long value = std::strtol(port, nullptr, 10);
	return value >= 1 && value <= 65535;
}

// A host name or address as a request may carry it: no spaces, no
// control characters, nothing that would end the request line.
bool IsHostName(const char* host)
{
	if (host == nullptr || host[0] == '\0' || std::strlen(host) > 255)
		return false;
	for (const char* p = host; *p != '\0'; p++) {
		unsigned char c = static_cast<unsigned char>(*p);
		if (c <= ' ' || c == 0x7f || c == '/')
			return false;
	}
	return true;
}

} // namespace

void set_http_proxy(const char* host, const char* port)
{
	std::lock_guard<std::mutex> guard(sLock);
	if (IsHostName(host) && IsPort(port)) {
		sHost = host;
		sPort = port;
	} else {
		// An unusable pair also drops the proxy set before; both strings are filled or both empty,
		// which lets http_proxy test the host alone.
		sHost.clear();
		sPort.clear();
	}
}

bool http_proxy(std::string* host, std::string* port)
{
	std::lock_guard<std::mutex> guard(sLock);
	if (sHost.empty())
		return false;
	*host = sHost;
	*port = sPort;
	return true;
}

std::string ProxyRequest(const char* request, const char* host)
{
	std::string text(request != nullptr ? request : "");
	size_t space = text.find(' ');
	if (space == std::string::npos || space + 1 >= text.size() || text[space + 1] != '/'
		|| host == nullptr)
		return text;
	return text.substr(0, space + 1) + "http://" + host + text.substr(space + 1);
}
