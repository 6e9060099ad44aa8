#pragma once
// Guards and helpers shared by the storage tests: a private temporary
// folder, environment variables set for one test, the attribute store
// forced for one test, and small file helpers that bypass the kit.

#include "../KitTestSupport.h"

#include <AttributeStore.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/xattr.h>
#include <vector>

namespace storage_test {

using TempFolder = ::TempDir;
using ::ReadFile;

// Sets (or, with nullptr, unsets) an environment variable for one scope.
class EnvGuard {
public:
	EnvGuard(const char* name, const char* value) : fName(name)
	{
		if (const char* old = getenv(name))
			fOld = old;
		if (value != nullptr)
			setenv(name, value, 1);
		else
			unsetenv(name);
	}
	~EnvGuard()
	{
		if (fOld)
			setenv(fName.c_str(), fOld->c_str(), 1);
		else
			unsetenv(fName.c_str());
	}
	EnvGuard(const EnvGuard&) = delete;
	EnvGuard& operator=(const EnvGuard&) = delete;

private:
	std::string fName;
	std::optional<std::string> fOld;
};

// Forces an attribute store for one scope.
class StoreGuard {
public:
	explicit StoreGuard(attribute_store_mode mode) : fOld(attribute_store_for_testing())
	{
		set_attribute_store_for_testing(mode);
	}
	~StoreGuard() { set_attribute_store_for_testing(fOld); }
	StoreGuard(const StoreGuard&) = delete;
	StoreGuard& operator=(const StoreGuard&) = delete;

private:
	attribute_store_mode fOld;
};

inline bool WriteFile(const std::string& path, const std::string& contents)
{
	std::ofstream out(path, std::ios::binary | std::ios::trunc);
	out << contents;
	return bool(out);
}

inline bool Exists(const std::string& path)
{
	std::error_code ignored;
	return std::filesystem::symlink_status(path, ignored).type()
		!= std::filesystem::file_type::not_found;
}

// Names in a folder as the system lists them, hidden ones included.
inline std::vector<std::string> RawListing(const std::string& folder)
{
	std::vector<std::string> names;
	std::error_code ignored;
	for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
		names.push_back(entry.path().filename().string());
	return names;
}

// Whether the file system at path takes user xattrs.
inline bool TakesUserXattrs(const std::string& folder)
{
	std::string probe = folder + "/.xattr-probe";
	if (!WriteFile(probe, ""))
		return false;
	bool ok = setxattr(probe.c_str(), "user.probe", "1", 1, 0) == 0;
	std::filesystem::remove(probe);
	return ok;
}

} // namespace storage_test
