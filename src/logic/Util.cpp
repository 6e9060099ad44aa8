#include "Util.h"

#include <DataIO.h>
#include <Directory.h>
#include <Entry.h>
#include <FindDirectory.h>
#include <Path.h>
#include "BoardAddress.h"
#include "PathSafety.h"
#include <UTF8.h>
#include "setting.h"

#include <cstring>

BString SettingPath()
{
	BPath path;
	if (find_directory(B_USER_SETTINGS_DIRECTORY, &path) != B_OK)
		return BString();
	BString result(path.Path());
	result << "/" << kSETTING_DIR_NAME << "/";
	return result;
}

BString SettingFile()
{
	BString folder = SettingPath();
	if (folder.IsEmpty())
		return folder;
	return folder << kSETTING_FILE_NAME;
}

status_t findcachedir(BDirectory* cachedir, const char* dir, const char* uri)
{
	if (cachedir == nullptr)
		return B_BAD_VALUE;
	cachedir->Unset();
	// Both names may come from a server or a bookmark: refuse anything that
	// could lead outside the settings folder before it becomes a path.
	if (!IsSafeRelativePath(dir) || (uri != nullptr && !IsSafeRelativePath(uri)))
		return B_BAD_VALUE;
	BString path = SettingPath();
	if (path.IsEmpty())
		return B_ENTRY_NOT_FOUND;
	path << dir;
	if (uri != nullptr)
		path << "/" << uri;

	BEntry entry(path.String());
	if (!entry.Exists()) {
		// A second thread making the same folder at once is harmless: the
		// lookup below finds it either way.
		create_directory(path.String(), 0777);
	}
	return cachedir->SetTo(path.String());
}

status_t findboardcachedir(BDirectory* cachedir, const char* boardUri)
{
	if (boardUri == nullptr || !IsSafeBoardUri(boardUri)) {
		cachedir->Unset();
		return B_BAD_VALUE;
	}
	return findcachedir(cachedir, kCACHE_DIR_NAME, WithoutScheme(boardUri));
}

status_t GotoTrash(BEntry& ent)
{
	if (ent.InitCheck() != B_OK)
		return B_ERROR;
	BPath trashPath;
	if (find_directory(B_TRASH_DIRECTORY, &trashPath, true) != B_OK)
		return B_ERROR;
	BDirectory trash(trashPath.Path());
	if (trash.InitCheck() != B_OK)
		return B_ERROR;
	// A move into the Trash keeps a record of where the entry came from, so
	// the user can restore it; a name already in the Trash is not replaced.
	return ent.MoveTo(&trash, nullptr, false) == B_OK ? B_OK : B_ERROR;
}

status_t ClearBBSCache()
{
	BDirectory cache;
	findcachedir(&cache, kCACHE_DIR_NAME, nullptr);
	BEntry entry;
	if (cache.GetEntry(&entry) != B_OK)
		return B_ERROR;
	return GotoTrash(entry);
}

status_t cutf8(BPositionIO* in, BPositionIO* out)
{
	if (in == nullptr || out == nullptr)
		return B_BAD_VALUE;
	// One work area: the upper half takes Shift_JIS input, the lower half
	// receives UTF-8. Input that does not fit into the output (three bytes
	// for a one-byte katakana) or an incomplete character waits at the
	// start of the input half for the next pass.
	constexpr int32 kCenter = 2048;
	char work[2 * kCenter];
	char* input = work + kCenter;
	int32 left = 0;
	int32 cookie = 0;
	while (true) {
		ssize_t got = in->Read(input + left, size_t(kCenter - left));
		if (got < 0)
			got = 0;
		int32 available = left + int32(got);
		if (available == 0)
			return B_OK;
		int32 srcLen = available;
		int32 dstLen = kCenter;
		status_t status = convert_to_utf8(
			B_SJIS_CONVERSION, input, &srcLen, work, &dstLen, &cookie, B_SUBSTITUTE);
		if (status != B_OK)
			return status;
		if (dstLen > 0) {
			status = out->WriteExactly(work, size_t(dstLen));
			if (status != B_OK)
				return status;
		}
		// Nothing more to read and the carried bytes make no character: a
		// lone lead byte at the very end. It is dropped.
		if (got == 0 && srcLen == 0)
			return B_OK;
		left = available - srcLen;
		memmove(input, input + srcLen, size_t(left));
	}
}
