#pragma once
// The kit's inotify reader behind watch_node (NodeMonitor.h). Not part of
// the public kit.
//
// Every watched folder ("public") also gets hidden watches on its
// subfolders, which only serve to pair the two halves of a move between
// the folder and a subfolder; their own events are not reported. The two
// halves of a rename (IN_MOVED_FROM, IN_MOVED_TO) share a cookie; a first
// half waits in the outgoing queue for its partner up to kPairWait, and
// later events queue behind it so the target sees them in order.
//
// Threads: Watch/StopWatching run on the caller's thread and are
// serialised by fApiLock; they start the reader thread with the first
// watch and join it after the last. The reader and the callers share the
// folder table and the queue under fLock. Messages are sent after fLock is
// released (sending never blocks).

#include "Message.h"
#include "NodeMonitor.h"
#include "Messenger.h"
#include <StorageDefs.h>

#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

struct inotify_event;

namespace zkit::storage {

class NodeWatcher {
public:
	static NodeWatcher& Default();

	status_t Watch(const node_ref& node, const BMessenger& target);
	status_t StopWatching(const node_ref& node, const BMessenger& target);
	status_t StopWatching(const BMessenger& target);

	static constexpr bigtime_t kPairWait = 100000;

private:
	struct Folder {
		std::string path;
		node_ref ref;
		std::vector<BMessenger> watchers; // empty: a hidden watch only
		std::set<int> parents; // public folders holding it
		std::set<int> subfolders; // hidden watches it holds
		std::map<std::string, ino_t> children; // public folders only
	};
	struct Outgoing {
		BMessage message;
		std::vector<BMessenger> targets;
		// A first move half still waiting for its partner:
		bool waiting = false;
		uint32 cookie = 0;
		bigtime_t deadline = 0;
		node_ref from;
		std::string fromPath;
		std::string name;
		ino_t node = 0;
		bool isFolder = false;
		bool hiddenName = false;
		bool fromPublic = false;
		int fromWd = -1;
		int movedWd = -1;
	};
	typedef std::vector<std::pair<std::vector<BMessenger>, BMessage>> Deliveries;

	NodeWatcher() = default;
	// Both locks held.
	status_t Unwatch(const node_ref& node, const BMessenger& target);
	void ReaderLoop();
	void Handle(const inotify_event* event, bigtime_t now);
	void MovedFrom(int wd, const std::string& name, uint32 cookie, bool isFolder, bigtime_t now);
	void MovedTo(int wd, const std::string& name, uint32 cookie, bool isFolder);
	void Created(int wd, const std::string& name, bool isFolder);
	void Removed(int wd, const std::string& name);
	void FolderMoved(const std::string& from, const std::string& to);
	void FlushExpired(bigtime_t now);
	void Drain(Deliveries* out);
	bigtime_t NextDeadline() const;

	int AddWatch(const std::string& path);
	void MakePublic(int wd);
	void AddSubfolder(int parentWd, const std::string& path);
	void DropSubfolder(int parentWd, int wd);
	void ReleaseIfUnused(int wd);
	void Forget(int wd);
	void StopIfIdle(std::unique_lock<std::mutex>& lock);
	int FindByPath(const std::set<int>& wds, const std::string& path) const;

	static BMessage Message(int32 opcode, const node_ref& folder);
	static bigtime_t Now();

	std::mutex fApiLock;
	std::mutex fLock;
	std::map<int, Folder> fFolders;
	std::deque<Outgoing> fOutgoing;
	int fInotify = -1;
	int fWake = -1;
	bool fStopping = false;
	std::thread fReader;
};

} // namespace zkit::storage
