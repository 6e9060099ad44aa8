#pragma once
// Helpers shared by the kit tests: a gate a test opens to let a thread go
// on, and a bounded wait for a condition that other threads make true.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

struct Gate {
	std::mutex mutex;
	std::condition_variable changed;
	bool open = false;

	void Open()
	{
		std::lock_guard<std::mutex> guard(mutex);
		open = true;
		changed.notify_all();
	}
	// False if it stayed closed for the (generous) bound.
	bool Wait(std::chrono::seconds bound = std::chrono::seconds(20))
	{
		std::unique_lock<std::mutex> guard(mutex);
		return changed.wait_for(guard, bound, [&] { return open; });
	}
};

// For states no notification announces (a thread blocked inside the kit):
// polls with yields, up to a generous bound. Never a timing assumption.
inline bool WaitUntil(
	const std::function<bool()>& condition, std::chrono::seconds bound = std::chrono::seconds(20))
{
	auto deadline = std::chrono::steady_clock::now() + bound;
	while (!condition()) {
		if (std::chrono::steady_clock::now() > deadline)
			return false;
		std::this_thread::yield();
	}
	return true;
}

#include <TestEnv.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// A private folder under the temporary directory (or the folder given),
// removed with its contents.
struct TempDir {
	std::string path;

	explicit TempDir(const std::string& under = std::string())
	{
		std::string base = under.empty() ? std::filesystem::temp_directory_path().string() : under;
		std::string pattern = base + "/zkit-test-XXXXXX";
		std::vector<char> buffer(pattern.begin(), pattern.end());
		buffer.push_back('\0');
		if (mkdtemp(buffer.data()) != nullptr)
			path = buffer.data();
	}
	~TempDir()
	{
		std::error_code ignored;
		if (!path.empty())
			std::filesystem::remove_all(path, ignored);
	}
	TempDir(const TempDir&) = delete;
	TempDir& operator=(const TempDir&) = delete;
	std::string operator/(const std::string& name) const { return path + "/" + name; }
};

inline std::string ReadFile(const std::string& path)
{
	return zztest::ReadWholeFile(path);
}

// Writes an opener stand-in that records each run, its argument count and
// arguments (NUL-separated), in a file of its own: `record`.<pid>.
inline std::string WriteRecordingOpener(const TempDir& dir, const std::string& record)
{
	std::string script = dir / "opener";
	std::ofstream out(script);
	out << "#!/bin/sh\nprintf '%s\\0' \"$#\" \"$@\" > '" << record << ".'$$\n";
	out.close();
	std::filesystem::permissions(script, std::filesystem::perms::owner_all);
	return script;
}

// The runs recorded by the opener stand-in: one argument list per run, in
// no particular order.
inline std::vector<std::vector<std::string>> RecordedRuns(const std::string& record)
{
	std::vector<std::vector<std::string>> runs;
	std::filesystem::path base(record);
	std::string prefix = base.filename().string() + ".";
	for (const auto& entry : std::filesystem::directory_iterator(base.parent_path())) {
		if (entry.path().filename().string().rfind(prefix, 0) != 0)
			continue;
		std::string data = ReadFile(entry.path().string());
		std::vector<std::string> parts;
		size_t start = 0;
		for (size_t end; (end = data.find('\0', start)) != std::string::npos; start = end + 1)
			parts.push_back(data.substr(start, end - start));
		if (parts.empty())
			continue;
		size_t count = std::stoul(parts[0]);
		runs.emplace_back(
			parts.begin() + 1, parts.begin() + long(std::min(count + 1, parts.size())));
	}
	return runs;
}
