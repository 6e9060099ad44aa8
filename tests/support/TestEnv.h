/*
 * Points the XDG variables at a fresh folder for the lifetime of a TempHome and puts them back
 * afterwards. TempHome makes the folder, then holds two ScopedEnv members that set the variables
 * and restore them. The environment belongs to the whole process, so overlapping guards have to
 * end in the reverse order of their start. Two helpers read and write whole files as raw bytes.
 */
#pragma once
// The settings-folder guard of every test program: a private
// XDG_CONFIG_HOME and XDG_DATA_HOME in a fresh temporary folder per test,
// so no test ever touches the real home. The folder is removed with everything in it.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace zztest {

class ScopedEnv {
public:
	ScopedEnv(const char* name, const std::string& value) : fName(name)
	{
		// Copied before setenv, which may invalidate the pointer getenv returned. An empty
		// optional means the variable was unset, which differs from set but empty.
		if (const char* old = getenv(name))
			fOld = old;
		setenv(name, value.c_str(), 1);
	}
	~ScopedEnv()
	{
		if (fOld)
			setenv(fName.c_str(), fOld->c_str(), 1);
		else
			unsetenv(fName.c_str());
	}
	ScopedEnv(const ScopedEnv&) = delete;
	ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
	std::string fName;
	std::optional<std::string> fOld;
};

class TempHome {
public:
	TempHome()
		: fRoot(MakeRoot()), fConfig("XDG_CONFIG_HOME", (fRoot / "config").string()),
		  fData("XDG_DATA_HOME", (fRoot / "data").string())
	{
		std::filesystem::create_directories(fRoot / "config");
		std::filesystem::create_directories(fRoot / "data");
	}
	~TempHome()
	{
		// The error_code overload does not throw for a file system error, which in a destructor
		// would end the program.
		std::error_code ignored;
		std::filesystem::remove_all(fRoot, ignored);
	}
	TempHome(const TempHome&) = delete;
	TempHome& operator=(const TempHome&) = delete;

	const std::filesystem::path& Root() const { return fRoot; }
	std::filesystem::path Config() const { return fRoot / "config"; }
	std::filesystem::path Settings() const { return fRoot / "config" / "Zizarodo"; }
	std::filesystem::path Trash() const { return fRoot / "data" / "Trash"; }

private:
	static std::filesystem::path MakeRoot()
	{
		// mkdtemp replaces the XXXXXX in place, so pattern holds the real name afterwards. Without
		// a folder of its own a test could reach the real settings, hence the abort.
		std::string pattern = (std::filesystem::temp_directory_path() / "zzcore-XXXXXX").string();
		if (mkdtemp(pattern.data()) == nullptr)
			abort();
		return pattern;
	}

	// Must stay declared before the two guards: members are initialized in this order, and both
	// guards build their value from fRoot.
	std::filesystem::path fRoot;
	ScopedEnv fConfig;
	ScopedEnv fData;
};

// A file that cannot be opened reads as "", the same as an empty one; check for existence where
// that matters.
inline std::string ReadWholeFile(const std::filesystem::path& path)
{
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteWholeFile(const std::filesystem::path& path, const std::string& bytes)
{
	std::ofstream out(path, std::ios::binary | std::ios::trunc);
	out.write(bytes.data(), std::streamsize(bytes.size()));
}

} // namespace zztest
