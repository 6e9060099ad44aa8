/*
 * Passes the public calls on to the shared NodeWatcher; without B_WATCH_DIRECTORY a watch request
 * succeeds and does nothing.
 */
#include "NodeMonitor.h"

#include "NodeWatcher.h"

status_t watch_node(const node_ref* node, uint32 flags, BMessenger target)
{
	if (node == nullptr)
		return B_BAD_VALUE;
	auto& watcher = zkit::storage::NodeWatcher::Default();
	// Tested before IsValid, so a watch can be ended after its target died.
	if (flags == B_STOP_WATCHING)
		return watcher.StopWatching(*node, target);
	if (!(flags & B_WATCH_DIRECTORY))
		return B_OK;
	if (!target.IsValid())
		return B_BAD_VALUE;
	return watcher.Watch(*node, target);
}

status_t stop_watching(BMessenger target)
{
	return zkit::storage::NodeWatcher::Default().StopWatching(target);
}
