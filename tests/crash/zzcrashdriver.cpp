// zzcrashdriver: the program's own cache writes, one refresh round at a
// time, for the kill -9 test (kill_test.py). The settings folder is the
// one XDG_CONFIG_HOME names, as for the program.
//
//   zzcrashdriver round HOST:PORT N SHOWN
//       saves the settings with "CrashRound" = N, fetches the index of
//       news4vip and every thread of kThreads as the panes do, and copies
//       what each pane would then show to SHOWN/<name>.shown
//   zzcrashdriver check HOST:PORT SHOWN
//       opens every cache file as the program does before it reads one,
//       copies it to SHOWN/<name>.check, and prints one line per file:
//       "dat NAME SIZE VALID THREADNUM", "subject SIZE", "settings N"
//       ("settings damaged" when the file does not hold a whole message)
//
// A round names each step in ZZ_SHIM_PHASE ("settings", "subject", then the
// dat name), where the write shim (slowwrite.c) places its faults.

#include "DatCache.h"
#include "SubjectLoader.h"
#include "TSettings.h"
#include "Util.h"
#include "datattr.h"

#include <Directory.h>
#include <File.h>
#include <Message.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr char kRoundKey[] = "CrashRound";

struct Thread {
	const char* board;
	const char* dat;
};

// Appended to, rewritten in the middle (a whole download), and a Machi BBS
// page (whole every time).
const Thread kThreads[] = {
	{"news4vip", "1150000250.dat"},
	{"news4vip", "1150000080.dat"},
	{"tokyo", "1170000080.cgi"},
};

std::string ReadAll(BFile& file)
{
	std::string bytes;
	char piece[4096];
	off_t at = 0;
	ssize_t got;
	while ((got = file.ReadAt(at, piece, sizeof(piece))) > 0) {
		bytes.append(piece, size_t(got));
		at += got;
	}
	return bytes;
}

void Keep(const std::string& folder, const std::string& name, const std::string& bytes)
{
	std::string path = folder + "/" + name;
	if (FILE* out = std::fopen(path.c_str(), "wb")) {
		std::fwrite(bytes.data(), 1, bytes.size(), out);
		std::fclose(out);
	}
}

int32 CountLines(const std::string& bytes)
{
	int32 lines = 0;
	for (char c : bytes)
		lines += c == '\n';
	return lines;
}

void Phase(const char* name)
{
	setenv("ZZ_SHIM_PHASE", name, 1);
}

int Round(const std::string& host, int32 round, const std::string& shown)
{
	// The program makes its settings folder at start.
	create_directory(SettingPath().String(), 0777);
	Phase("settings");
	{
		TSettings settings(SettingFile().String());
		settings.Load();
		settings.SetInt32(kRoundKey, round);
	} // saved here

	Phase("subject");
	std::string board = host + "/news4vip/";
	SubjectLoader index(board.c_str());
	BFile list;
	SubjectFetch fetch = index.LoadSubectFromINet(&list);
	if (fetch.status == 0)
		Keep(shown, "subject.txt.shown", ReadAll(list));
	std::printf("subject %d\n", fetch.httpStatus);

	for (const Thread& thread : kThreads) {
		Phase(thread.dat);
		std::string uri = host + "/" + thread.board + "/";
		DatCache cache(uri.c_str(), thread.dat, "title");
		BFile file;
		DatFetchResult result = cache.LoadDatFromINet(&file);
		std::printf("dat %s %d %d\n", thread.dat, result.code, result.httpStatus);
		if (!result.ShowsFile())
			continue;
		// What the thread pane hands to the text view, and the count the
		// text view records for it.
		std::string bytes = ReadAll(file);
		Keep(shown, std::string(thread.dat) + ".shown", bytes);
		int32 count = CountLines(bytes);
		file.WriteAttr(DAT_ATTR_THREADCOUNT, B_INT32_TYPE, 0, &count, sizeof(count));
	}
	Phase("");
	std::fflush(stdout);
	return 0;
}

int Check(const std::string& host, const std::string& shown)
{
	for (const Thread& thread : kThreads) {
		std::string uri = host + "/" + thread.board + "/";
		DatCache cache(uri.c_str(), thread.dat, "");
		BFile file;
		if (cache.LoadLocalDat(&file) != B_OK) {
			std::printf("dat %s none\n", thread.dat);
			continue;
		}
		std::string bytes = ReadAll(file);
		int64 valid = -1;
		file.ReadAttr(DAT_ATTR_VALIDLENGTH, B_INT64_TYPE, 0, &valid, sizeof(valid));
		int32 count = -1;
		file.ReadAttr(DAT_ATTR_THREADCOUNT, B_INT32_TYPE, 0, &count, sizeof(count));
		Keep(shown, std::string(thread.dat) + ".check", bytes);
		std::printf("dat %s %zu %lld %d\n", thread.dat, bytes.size(), (long long)valid, count);
	}

	std::string board = host + "/news4vip/";
	SubjectLoader index(board.c_str());
	BFile list;
	if (index.LoadSubjectFile(&list) == B_OK) {
		std::string bytes = ReadAll(list);
		Keep(shown, "subject.txt.check", bytes);
		std::printf("subject %zu\n", bytes.size());
	} else
		std::printf("subject none\n");

	BFile settingsFile(SettingFile().String(), B_READ_ONLY);
	std::string bytes = ReadAll(settingsFile);
	BMessage settings;
	if (settingsFile.InitCheck() != B_OK)
		std::printf("settings none\n");
	else if (settings.Unflatten(bytes.data(), bytes.size()) != B_OK)
		std::printf("settings damaged\n");
	else
		std::printf("settings %d\n", settings.GetInt32(kRoundKey, -1));
	std::fflush(stdout);
	return 0;
}

} // namespace

int main(int argc, char** argv)
{
	if (argc == 5 && std::strcmp(argv[1], "round") == 0)
		return Round(argv[2], int32(std::atoi(argv[3])), argv[4]);
	if (argc == 4 && std::strcmp(argv[1], "check") == 0)
		return Check(argv[2], argv[3]);
	std::fprintf(stderr, "usage: zzcrashdriver round HOST:PORT N SHOWN | check HOST:PORT SHOWN\n");
	return 2;
}
