// BClipboard: a message of typed data behind a lock. Data() is a working
// copy; Commit() publishes it (and hands it to the host's hook), Revert()
// goes back to what was last published. With a fetch hook, locking first
// takes in what the desktop holds.

#include "Clipboard.h"

// Never destroyed: host threads may still use it while the process exits.
BClipboard* be_clipboard = new BClipboard("system");
BClipboard* be_selection = new BClipboard("primary");

BClipboard::BClipboard(const char* name)
	: fName(name ? name : ""), fLock("clipboard"), fData(new BMessage)
{}

BClipboard::~BClipboard()
{
	delete fData;
}

bool BClipboard::Lock()
{
	if (!fLock.Lock())
		return false;
	// Only the outermost lock refreshes, so nested holders see their edits.
	if (fLock.CountLocks() == 1) {
		BMessage fetched;
		if (fHooks.fetch && fHooks.fetch(&fetched)) {
			if (fetched.Flatten() != fCommitted.Flatten()) {
				fCommitted = fetched;
				fCount++;
			}
		}
		*fData = fCommitted;
	}
	return true;
}

void BClipboard::Unlock()
{
	fLock.Unlock();
}

bool BClipboard::IsLocked() const
{
	return fLock.IsLocked();
}

status_t BClipboard::Clear()
{
	if (!fLock.IsLocked())
		return B_NOT_ALLOWED;
	fData->MakeEmpty();
	return B_OK;
}

status_t BClipboard::Commit()
{
	if (!fLock.IsLocked())
		return B_NOT_ALLOWED;
	fCommitted = *fData;
	fCount++;
	if (fHooks.committed)
		fHooks.committed(fCommitted);
	return B_OK;
}

status_t BClipboard::Revert()
{
	if (!fLock.IsLocked())
		return B_NOT_ALLOWED;
	*fData = fCommitted;
	return B_OK;
}

BMessage* BClipboard::Data() const
{
	return fLock.IsLocked() ? fData : nullptr;
}

uint32 BClipboard::SystemCount() const
{
	return fCount;
}

void BClipboard::SetHooks(Hooks hooks)
{
	if (!fLock.Lock())
		return;
	fHooks = std::move(hooks);
	fLock.Unlock();
}
