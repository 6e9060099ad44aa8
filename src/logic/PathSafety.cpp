#include "PathSafety.h"

#include "BoardAddress.h"

#include <cstring>
#include <string>
#include <string_view>

namespace {

// Longest path we build below the settings folder, leaving room for it.
constexpr size_t kMaxRelativePath = 768;
constexpr size_t kMaxComponent = 255;

bool IsSafeByte(unsigned char c)
{
	return c >= 0x20 && c != 0x7F && c != '\\';
}

bool IsSafeComponent(std::string_view part)
{
	if (part.empty() || part.size() > kMaxComponent || part == "." || part == "..")
		return false;
	for (unsigned char c : part) {
		if (!IsSafeByte(c) || c == '/')
			return false;
	}
	return true;
}

} // namespace

bool IsSafeRelativePath(const char* path)
{
	if (path == nullptr)
		return false;
	std::string_view rest(path, strnlen(path, kMaxRelativePath + 1));
	if (rest.empty() || rest.size() > kMaxRelativePath || rest.front() == '/')
		return false;
	if (rest.back() == '/')
		rest.remove_suffix(1);
	while (true) {
		size_t slash = rest.find('/');
		if (!IsSafeComponent(rest.substr(0, slash)))
			return false;
		if (slash == std::string_view::npos)
			return true;
		rest.remove_prefix(slash + 1);
	}
}

bool IsSafeBoardUri(const char* uri)
{
	// Hosts and board folders are plain path components; a port written as
	// "name:port" is part of the host component. The scheme is not part of
	// the path the URI becomes.
	return IsSafeRelativePath(WithoutScheme(uri));
}

bool IsSafeFileName(const char* name)
{
	if (name == nullptr)
		return false;
	return IsSafeComponent(std::string_view(name, strnlen(name, kMaxComponent + 1)));
}

bool IsSafeDatName(const char* name)
{
	if (!IsSafeFileName(name))
		return false;
	std::string_view dat(name);
	if (dat.size() < 5)
		return false;
	std::string_view ext = dat.substr(dat.size() - 4);
	if (ext != ".dat" && ext != ".cgi")
		return false;
	for (char c : dat.substr(0, dat.size() - 4)) {
		bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')
			|| c == '_' || c == '-';
		if (!ok)
			return false;
	}
	return true;
}

bool IsSafeLocation(const char* location)
{
	location = WithoutScheme(location);
	if (!IsSafeRelativePath(location))
		return false;
	std::string_view text(location);
	size_t slash = text.rfind('/');
	if (slash == std::string_view::npos)
		return false;
	std::string_view dat = text.substr(slash + 1);
	return dat.empty() || IsSafeDatName(std::string(dat).c_str());
}
