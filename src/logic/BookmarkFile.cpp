#include "BookmarkFile.h"

#include <File.h>
#include <Node.h>
#include "PathSafety.h"
#include <StorageDefs.h>
#include "Zizarodo.h"

#include <cstring>
#include <string>

namespace {

// A bookmark address is a few hundred bytes at most; a larger attribute is
// not a bookmark and is not read.
constexpr size_t kMaxBookmarkUrl = 4096;

} // namespace

BString ReadBookmarkUrl(const entry_ref& ref)
{
	BNode node(&ref);
	attr_info info;
	if (node.InitCheck() != B_OK || node.GetAttrInfo(kBOOKMARK_URL_ATTR, &info) != B_OK
		|| info.type != B_STRING_TYPE || info.size <= 0 || size_t(info.size) > kMaxBookmarkUrl)
		return BString();
	std::string bytes(size_t(info.size), '\0');
	ssize_t got = node.ReadAttr(kBOOKMARK_URL_ATTR, B_STRING_TYPE, 0, bytes.data(), bytes.size());
	if (got <= 0)
		return BString();
	// The stored string ends at its first NUL, whether or not it has one.
	BString url(bytes.c_str(), int32(strnlen(bytes.data(), size_t(got))));
	return IsSafeLocation(url.String()) ? url : BString();
}

void AddBookmarkAttr(BString* url, BString* title, BFile* file)
{
	if (url == nullptr || title == nullptr || file == nullptr)
		return;
	// The MIME strings are stored with their final NUL, as WriteAttrString
	// stores the other two.
	file->WriteAttr("BEOS:PREF_APP", B_MIME_TYPE, 0, kAPP_SIGNATURE, sizeof(kAPP_SIGNATURE));
	file->WriteAttr("BEOS:TYPE", B_MIME_TYPE, 0, kBOOKMARK_MIME_TYPE, sizeof(kBOOKMARK_MIME_TYPE));
	file->WriteAttrString("META:title", title);
	file->WriteAttrString(kBOOKMARK_URL_ATTR, url);
	file->SetDesktopMimeType(kBOOKMARK_MIME_TYPE);
}
