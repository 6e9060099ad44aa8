// zzsettings: sets keys in a Zizarodo settings file, keeping the others.
// The demo script uses it to point a fresh settings folder at the local
// board server.
//
//   zzsettings FILE [--string KEY VALUE] [--bool KEY true|false] ...
//
// A missing or unreadable file starts empty (the program fills in every
// default it needs at start-up). Exit status: 0 when the file was written,
// 1 when it could not be, 2 for a usage error.

#include "TSettings.h"

#include <cstdio>
#include <cstring>

namespace {

int Usage()
{
	std::fprintf(
		stderr, "usage: zzsettings FILE [--string KEY VALUE] [--bool KEY true|false] ...\n");
	return 2;
}

bool ParseBool(const char* text, bool* value)
{
	if (std::strcmp(text, "true") == 0)
		*value = true;
	else if (std::strcmp(text, "false") == 0)
		*value = false;
	else
		return false;
	return true;
}

} // namespace

int main(int argc, char** argv)
{
	if (argc < 2)
		return Usage();
	// The store saves once more when it goes; that second write is the same.
	TSettings settings(argv[1]);
	if (settings.Load() != B_OK)
		settings.Clear();
	for (int i = 2; i < argc; i += 3) {
		if (i + 2 >= argc)
			return Usage();
		const char* key = argv[i + 1];
		const char* value = argv[i + 2];
		if (std::strcmp(argv[i], "--string") == 0) {
			settings.SetString(key, value);
		} else if (std::strcmp(argv[i], "--bool") == 0) {
			bool flag = false;
			if (!ParseBool(value, &flag))
				return Usage();
			settings.SetBool(key, flag);
		} else {
			return Usage();
		}
	}
	if (settings.Save() != B_OK) {
		std::fprintf(stderr, "zzsettings: cannot write %s\n", argv[1]);
		return 1;
	}
	return 0;
}
