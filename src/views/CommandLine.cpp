#include "CommandLine.h"

#include "Entry.h"
#include "Message.h"
#include "StorageDefs.h"
#include "messages.h"

bool RefsFromArguments(int argc, const char* const* argv, BMessage* refs)
{
	bool any = false;
	for (int i = 1; i < argc; i++) {
		BEntry entry(argv[i], true);
		entry_ref ref;
		if (entry.InitCheck() != B_OK || !entry.IsFile() || entry.GetRef(&ref) != B_OK)
			continue;
		refs->AddRef(kFIELD_REFS, &ref);
		any = true;
	}
	return any;
}
