/*
 * Turns command-line arguments into the entry refs of a message, and the refs of such a message
 * back into path strings.
 */
#include "CommandLine.h"

#include <Entry.h>
#include <Message.h>
#include <Path.h>
#include <StorageDefs.h>
#include "messages.h"

bool RefsFromArguments(int argc, const char* const* argv, BMessage* refs)
{
	bool any = false;
	for (int i = 1; i < argc; i++) {
		// The true follows a symbolic link, so a link to a file passes IsFile and the target's ref
		// is added.
		BEntry entry(argv[i], true);
		entry_ref ref;
		if (entry.InitCheck() != B_OK || !entry.IsFile() || entry.GetRef(&ref) != B_OK)
			continue;
		refs->AddRef(kFIELD_REFS, &ref);
		any = true;
	}
	return any;
}

std::vector<std::string> PathsOfRefs(const BMessage& refs)
{
	std::vector<std::string> paths;
	entry_ref ref;
	for (int32 i = 0; refs.FindRef(kFIELD_REFS, i, &ref) == B_OK; i++) {
		BPath path(&ref);
		if (path.InitCheck() == B_OK && path.Path() != nullptr)
			paths.push_back(path.Path());
	}
	return paths;
}
