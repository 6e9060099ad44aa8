/*
 * Turns inotify events into B_NODE_MONITOR messages. Watch and StopWatching edit fFolders, keyed
 * by inotify watch descriptor, and start or join one reader thread, which turns events into
 * entries of the fOutgoing queue and sends them after releasing fLock. A folder with watchers also
 * gets kernel watches on its direct subfolders, so that moves between them can be paired by
 * cookie. API calls take fApiLock before fLock; the reader takes only fLock.
 */
#include "NodeWatcher.h"

#include "AppDefs.h"
#include <Debug.h>
#include <FolderTable.h>
#include <StoragePrivate.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zkit::storage {

namespace {

// IN_ONLYDIR makes the kernel refuse a path that is not a folder. Removal of the watched folder
// itself needs no bit here, since the kernel reports the end of a watch with IN_IGNORED unasked.
constexpr uint32 kMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR;

// True only for paths strictly below folder. The test for '/' keeps "/a/bc" from counting as
// inside "/a/b".
bool has_prefix_folder(const std::string& path, const std::string& folder)
{
	return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0
		&& path[folder.size()] == '/';
}

// Keeps the order and the first of equal messengers. With an empty list it strips duplicates from
// `more`, which is how Drain uses it.
void add_unique(std::vector<BMessenger>* list, const std::vector<BMessenger>& more)
{
	for (const BMessenger& messenger : more) {
		bool known = false;
		for (const BMessenger& existing : *list)
			known = known || existing == messenger;
		if (!known)
			list->push_back(messenger);
	}
}

} // namespace

NodeWatcher& NodeWatcher::Default()
{
	// Never destroyed: the reader thread may outlive static destruction.
	static NodeWatcher* watcher = new NodeWatcher;
	return *watcher;
}

// A steady clock, so a change of the system time cannot shorten or stretch the wait for the second
// half of a move.
bigtime_t NodeWatcher::Now()
{
	return std::chrono::duration_cast<std::chrono::microseconds>(
		std::chrono::steady_clock::now().time_since_epoch())
		.count();
}

// Holds the fields that created and removed messages share. MovedTo builds its moved message by
// hand, because that one names two folders.
BMessage NodeWatcher::Message(int32 opcode, const node_ref& folder)
{
	BMessage message(B_NODE_MONITOR);
	message.AddInt32("opcode", opcode);
	message.AddInt32("device", int32(folder.device));
	message.AddInt64("directory", int64(folder.node));
	return message;
}

status_t NodeWatcher::Watch(const node_ref& node, const BMessenger& target)
{
	std::string path;
	if (!FolderTable::Default().Lookup(node.device, node.node, &path))
		return B_ENTRY_NOT_FOUND;
	// Held for the whole call. StopIfIdle gives up fLock while it joins the reader, and fApiLock
	// keeps another caller from starting a new reader or using the descriptors meanwhile.
	std::lock_guard<std::mutex> api(fApiLock);
	if (fInotify < 0) {
		fInotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
		if (fInotify < 0)
			return status_from_errno(errno);
		fWake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
		if (fWake < 0) {
			status_t status = status_from_errno(errno);
			// Undoes the half start, since fInotify < 0 is the sign that nothing is running.
			close(fInotify);
			fInotify = -1;
			return status;
		}
		// Cleared before the thread starts, or the new reader would return at its first check.
		fStopping = false;
		fReader = std::thread(&NodeWatcher::ReaderLoop, this);
	}
	std::unique_lock<std::mutex> lock(fLock);
	// inotify returns the same descriptor for the same folder, so a folder already watched as
	// somebody's subfolder gets its watchers added to the existing entry.
	int wd = AddWatch(path);
	if (wd < 0) {
		StopIfIdle(lock);
		return status_from_errno(-wd);
	}
	Folder& folder = fFolders[wd];
	if (folder.ref != node) {
		// The path names another folder by now.
		ReleaseIfUnused(wd);
		StopIfIdle(lock);
		return B_ENTRY_NOT_FOUND;
	}
	for (const BMessenger& existing : folder.watchers) {
		if (existing == target)
			return B_OK;
	}
	folder.watchers.push_back(target);
	// Only the first watcher needs the listing; later ones share the children and subfolders
	// already recorded.
	if (folder.watchers.size() == 1)
		MakePublic(wd);
	return B_OK;
}

status_t NodeWatcher::StopWatching(const node_ref& node, const BMessenger& target)
{
	std::lock_guard<std::mutex> api(fApiLock);
	std::unique_lock<std::mutex> lock(fLock);
	status_t status = Unwatch(node, target);
	StopIfIdle(lock);
	return status;
}

status_t NodeWatcher::StopWatching(const BMessenger& target)
{
	std::lock_guard<std::mutex> api(fApiLock);
	std::unique_lock<std::mutex> lock(fLock);
	// Collected first, because Unwatch can erase entries of fFolders and must not do so during
	// this walk.
	std::vector<node_ref> watched;
	for (const auto& [wd, folder] : fFolders) {
		for (const BMessenger& existing : folder.watchers) {
			if (existing == target)
				watched.push_back(folder.ref);
		}
	}
	for (const node_ref& node : watched)
		Unwatch(node, target);
	// Also ends the reader when the last folder went away by itself.
	StopIfIdle(lock);
	return B_OK;
}

// Expects fLock to be held. Answers B_BAD_VALUE when target was not watching node. Emptied folders
// are released in a second pass, since releasing erases from the map being walked.
status_t NodeWatcher::Unwatch(const node_ref& node, const BMessenger& target)
{
	status_t status = B_BAD_VALUE;
	std::vector<int> emptied;
	for (auto& [wd, folder] : fFolders) {
		if (folder.ref != node)
			continue;
		for (auto it = folder.watchers.begin(); it != folder.watchers.end(); ++it) {
			if (*it == target) {
				folder.watchers.erase(it);
				status = B_OK;
				if (folder.watchers.empty())
					emptied.push_back(wd);
				break;
			}
		}
	}
	for (int wd : emptied) {
		auto it = fFolders.find(wd);
		if (it == fFolders.end())
			continue;
		// Child names and nodes are kept only while somebody watches the folder. The entry itself
		// may stay on, as a subfolder of another watched one.
		it->second.children.clear();
		// A copy, because DropSubfolder erases from the original set.
		std::set<int> subfolders = it->second.subfolders;
		for (int sub : subfolders)
			DropSubfolder(wd, sub);
		ReleaseIfUnused(wd);
	}
	return status;
}

// Returns the descriptor, or a negative errno. For a known folder it refreshes the path and ref.
int NodeWatcher::AddWatch(const std::string& path)
{
	int wd = inotify_add_watch(fInotify, path.c_str(), kMask);
	if (wd < 0)
		return -errno;
	struct stat st;
	if (stat_path(path, &st) != 0) {
		// Removes the kernel watch only if this call made it; a descriptor already in fFolders
		// still serves others.
		if (fFolders.find(wd) == fFolders.end())
			inotify_rm_watch(fInotify, wd);
		return -ENOENT;
	}
	Folder& folder = fFolders[wd];
	folder.path = path;
	folder.ref = node_ref(st.st_dev, st.st_ino);
	FolderTable::Default().Register(st.st_dev, st.st_ino, path);
	return wd;
}

// Records the node number of each visible entry, because a delete event carries only a name and
// the entry can no longer be examined by then.
void NodeWatcher::MakePublic(int wd)
{
	std::string path = fFolders[wd].path;
	DIR* dir = opendir(path.c_str());
	if (dir == nullptr)
		return;
	std::vector<std::string> subfolders;
	while (dirent* entry = readdir(dir)) {
		std::string name = entry->d_name;
		if (name == "." || name == ".." || is_internal_name(name))
			continue;
		fFolders[wd].children[name] = entry->d_ino;
		bool isFolder = entry->d_type == DT_DIR;
		// Some file systems do not report the type. lstat does not follow links, so a link to a
		// folder is not taken for a subfolder.
		if (entry->d_type == DT_UNKNOWN) {
			struct stat st;
			isFolder = lstat_path(join_path(path, name), &st) == 0 && S_ISDIR(st.st_mode);
		}
		if (isFolder)
			subfolders.push_back(join_path(path, name));
	}
	closedir(dir);
	for (const std::string& sub : subfolders)
		AddSubfolder(wd, sub);
}

// Links parent and subfolder in both directions. A failure is passed over: the subfolder then has
// no watch, and a move into it reads as a removal.
void NodeWatcher::AddSubfolder(int parentWd, const std::string& path)
{
	int wd = AddWatch(path);
	if (wd < 0 || wd == parentWd)
		return;
	fFolders[wd].parents.insert(parentWd);
	fFolders[parentWd].subfolders.insert(wd);
}

void NodeWatcher::DropSubfolder(int parentWd, int wd)
{
	auto parent = fFolders.find(parentWd);
	if (parent != fFolders.end())
		parent->second.subfolders.erase(wd);
	auto sub = fFolders.find(wd);
	if (sub != fFolders.end())
		sub->second.parents.erase(parentWd);
	ReleaseIfUnused(wd);
}

// Watchers and parents are the two things that keep a folder watched; once both are gone, it is
// released.
void NodeWatcher::ReleaseIfUnused(int wd)
{
	auto it = fFolders.find(wd);
	if (it == fFolders.end() || !it->second.watchers.empty() || !it->second.parents.empty())
		return;
	// The kernel answers this with IN_IGNORED. Forget has erased the entry by then, so Handle
	// drops that event as unknown.
	inotify_rm_watch(fInotify, wd);
	Forget(wd);
}

// Clears the bookkeeping without touching the kernel watch, so it also suits IN_IGNORED, where
// that watch has already ended.
void NodeWatcher::Forget(int wd)
{
	auto it = fFolders.find(wd);
	if (it == fFolders.end())
		return;
	// Copied before the erase destroys them. As the entry is gone first, the recursion through
	// ReleaseIfUnused cannot come back to it.
	std::set<int> subfolders = it->second.subfolders;
	std::set<int> parents = it->second.parents;
	fFolders.erase(it);
	// Pending moves must not keep a descriptor that no longer stands for this folder; -1 makes
	// later steps skip the unlinking.
	for (Outgoing& pending : fOutgoing) {
		if (pending.fromWd == wd)
			pending.fromWd = -1;
		if (pending.movedWd == wd)
			pending.movedWd = -1;
	}
	for (int parent : parents) {
		auto p = fFolders.find(parent);
		if (p != fFolders.end())
			p->second.subfolders.erase(wd);
	}
	for (int sub : subfolders) {
		auto s = fFolders.find(sub);
		if (s != fFolders.end()) {
			s->second.parents.erase(wd);
			ReleaseIfUnused(sub);
		}
	}
}

// Call with fApiLock and fLock held, and not from the reader, which would then join itself.
// Messages still queued are discarded.
void NodeWatcher::StopIfIdle(std::unique_lock<std::mutex>& lock)
{
	if (!fFolders.empty() || !fReader.joinable())
		return;
	fStopping = true;
	fOutgoing.clear();
	uint64 one = 1;
	// Wakes the reader, which may be in poll without a timeout.
	if (write(fWake, &one, sizeof(one)) < 0) {
		// The counter cannot overflow here; nothing else can fail.
	}
	// The reader needs fLock to see fStopping, so joining while holding it would deadlock. The
	// descriptors are closed only after the join, when the reader no longer uses them.
	lock.unlock();
	fReader.join();
	close(fInotify);
	close(fWake);
	fInotify = -1;
	fWake = -1;
	lock.lock();
}

int NodeWatcher::FindByPath(const std::set<int>& wds, const std::string& path) const
{
	for (int wd : wds) {
		auto it = fFolders.find(wd);
		if (it != fFolders.end() && it->second.path == path)
			return wd;
	}
	return -1;
}

// The earliest deadline among moves still waiting for their second half, or -1 for none, which
// lets poll wait without limit.
bigtime_t NodeWatcher::NextDeadline() const
{
	bigtime_t next = -1;
	for (const Outgoing& pending : fOutgoing) {
		if (pending.waiting && (next < 0 || pending.deadline < next))
			next = pending.deadline;
	}
	return next;
}

void NodeWatcher::ReaderLoop()
{
	alignas(inotify_event) char buffer[64 * 1024];
	for (;;) {
		int timeout = -1;
		{
			std::lock_guard<std::mutex> lock(fLock);
			if (fStopping)
				return;
			bigtime_t next = NextDeadline();
			// Microseconds rounded up to milliseconds: 1500 left gives (1500 + 999) / 1000 = 2.
			// Rounding down would wake poll early and make the loop spin until the deadline. A
			// deadline in the past gives 0.
			if (next >= 0)
				timeout = int(std::max<bigtime_t>(0, (next - Now() + 999) / 1000));
		}
		pollfd fds[2] = {{fInotify, POLLIN, 0}, {fWake, POLLIN, 0}};
		poll(fds, 2, timeout);
		Deliveries deliveries;
		{
			std::lock_guard<std::mutex> lock(fLock);
			if (fStopping)
				return;
			for (;;) {
				// The descriptor does not block, so this reads until nothing is left. Flushing
				// comes afterwards, so that the second half of a move already waiting in the
				// kernel is paired before its deadline is judged.
				ssize_t size = read(fInotify, buffer, sizeof(buffer));
				if (size <= 0)
					break;
				bigtime_t now = Now();
				for (ssize_t pos = 0; pos + ssize_t(sizeof(inotify_event)) <= size;) {
					const inotify_event* event =
						reinterpret_cast<const inotify_event*>(buffer + pos);
					Handle(event, now);
					// len counts the name with its NUL padding, so this lands on the next event.
					pos += ssize_t(sizeof(inotify_event) + event->len);
				}
			}
			FlushExpired(Now());
			Drain(&deliveries);
		}
		// Sent without fLock, so sending does not hold up the API calls, and locks taken by
		// SendMessage are not nested inside it.
		for (auto& [targets, message] : deliveries) {
			for (const BMessenger& target : targets)
				target.SendMessage(&message);
		}
	}
}

void NodeWatcher::Handle(const inotify_event* event, bigtime_t now)
{
	if (event->mask & IN_Q_OVERFLOW) {
		debug_printf("node monitor: the kernel dropped events\n");
		return;
	}
	// Events queued before a watch was removed can still arrive for a forgotten descriptor.
	auto it = fFolders.find(event->wd);
	if (it == fFolders.end())
		return;
	if (event->mask & IN_IGNORED) {
		Forget(event->wd);
		return;
	}
	if (event->len == 0)
		return;
	// The name is padded with NULs up to len; strnlen cuts it at the first.
	std::string name(event->name, strnlen(event->name, event->len));
	bool isFolder = (event->mask & IN_ISDIR) != 0;
	if (event->mask & IN_CREATE) {
		if (!is_internal_name(name))
			Created(event->wd, name, isFolder);
	} else if (event->mask & IN_DELETE) {
		if (!is_internal_name(name))
			Removed(event->wd, name);
	} else if (event->mask & IN_MOVED_FROM) {
		// Hidden names pass here, unlike above, because a rename from a hidden to a visible name
		// has to be reported as a creation.
		MovedFrom(event->wd, name, event->cookie, isFolder, now);
	} else if (event->mask & IN_MOVED_TO) {
		MovedTo(event->wd, name, event->cookie, isFolder);
	}
}

void NodeWatcher::Created(int wd, const std::string& name, bool isFolder)
{
	// Folders watched only for a parent's sake report no creations or removals.
	Folder& folder = fFolders[wd];
	if (folder.watchers.empty())
		return;
	std::string path = join_path(folder.path, name);
	struct stat st;
	// The entry may be gone again already; node 0 then stands for unknown.
	ino_t node = lstat_path(path, &st) == 0 ? st.st_ino : 0;
	folder.children[name] = node;
	Outgoing out;
	out.message = Message(B_ENTRY_CREATED, folder.ref);
	out.message.AddString("name", name.c_str());
	out.message.AddInt64("node", int64(node));
	out.targets = folder.watchers;
	fOutgoing.push_back(std::move(out));
	if (isFolder)
		AddSubfolder(wd, path);
}

void NodeWatcher::Removed(int wd, const std::string& name)
{
	Folder& folder = fFolders[wd];
	if (folder.watchers.empty())
		return;
	ino_t node = 0;
	if (auto child = folder.children.find(name); child != folder.children.end()) {
		node = child->second;
		folder.children.erase(child);
	}
	Outgoing out;
	out.message = Message(B_ENTRY_REMOVED, folder.ref);
	out.message.AddInt64("node", int64(node));
	out.targets = folder.watchers;
	fOutgoing.push_back(std::move(out));
}

void NodeWatcher::MovedFrom(
	int wd, const std::string& name, uint32 cookie, bool isFolder, bigtime_t now)
{
	Folder& folder = fFolders[wd];
	Outgoing out;
	// Queued at once, even from a folder without watchers, since the destination may have some.
	// Waiting, it holds its place in the order until MovedTo or FlushExpired settles it.
	out.waiting = true;
	out.cookie = cookie;
	out.deadline = now + kPairWait;
	out.from = folder.ref;
	out.fromPath = folder.path;
	out.fromWd = wd;
	out.name = name;
	out.isFolder = isFolder;
	out.hiddenName = is_internal_name(name);
	out.fromPublic = !folder.watchers.empty();
	out.targets = folder.watchers;
	if (auto child = folder.children.find(name); child != folder.children.end()) {
		out.node = child->second;
		folder.children.erase(child);
	}
	// Found by the old path now, before FolderMoved rewrites it, so the subfolder can be unlinked
	// if it leaves this folder.
	if (isFolder)
		out.movedWd = FindByPath(folder.subfolders, join_path(folder.path, name));
	fOutgoing.push_back(std::move(out));
}

// A kernel watch follows the folder and not its path, so stored paths must be rewritten. Moving
// "/a/b" to "/c/d" turns "/a/b/x" into "/c/d" + "/x".
void NodeWatcher::FolderMoved(const std::string& from, const std::string& to)
{
	FolderTable::Default().Moved(from, to);
	for (auto& [wd, folder] : fFolders) {
		if (folder.path == from)
			folder.path = to;
		else if (has_prefix_folder(folder.path, from))
			folder.path = to + folder.path.substr(from.size());
	}
}

void NodeWatcher::MovedTo(int wd, const std::string& name, uint32 cookie, bool isFolder)
{
	Outgoing* pending = nullptr;
	for (Outgoing& candidate : fOutgoing) {
		if (candidate.waiting && candidate.cookie == cookie) {
			pending = &candidate;
			break;
		}
	}
	bool hidden = is_internal_name(name);
	if (pending == nullptr) {
		// Moved in from a folder nobody watches.
		if (!hidden)
			Created(wd, name, isFolder);
		return;
	}
	Outgoing& out = *pending;
	// Settled from here on, so Drain may pass this entry whichever branch below is taken.
	out.waiting = false;
	Folder& folder = fFolders[wd];
	bool toPublic = !folder.watchers.empty();
	std::string newPath = join_path(folder.path, name);
	struct stat st;
	ino_t node = lstat_path(newPath, &st) == 0 ? st.st_ino : out.node;
	if (toPublic && !hidden)
		folder.children[name] = node;

	if (out.isFolder) {
		FolderMoved(join_path(out.fromPath, out.name), newPath);
		// A rename within one folder keeps its parent link; only a change of folder moves the
		// link.
		if (out.fromWd != wd) {
			if (out.movedWd >= 0 && out.fromWd >= 0)
				DropSubfolder(out.fromWd, out.movedWd);
			if (toPublic && !hidden)
				AddSubfolder(wd, newPath);
		}
	}

	// The targets start out empty, and a branch that reports nothing leaves them so; Drain then
	// drops the entry.
	std::vector<BMessenger> fromTargets = std::move(out.targets);
	out.targets.clear();
	if (out.hiddenName && !hidden) {
		// An atomic rewrite's final rename: the entry is new.
		if (toPublic) {
			out.message = Message(B_ENTRY_CREATED, folder.ref);
			out.message.AddString("name", name.c_str());
			out.message.AddInt64("node", int64(node));
			out.targets = folder.watchers;
		}
	} else if (hidden) {
		if (out.fromPublic && !out.hiddenName) {
			out.message = Message(B_ENTRY_REMOVED, out.from);
			out.message.AddInt64("node", int64(node));
			out.targets = fromTargets;
		}
	} else if (out.fromPublic || toPublic) {
		out.message = BMessage(B_NODE_MONITOR);
		out.message.AddInt32("opcode", B_ENTRY_MOVED);
		out.message.AddInt32("device", int32(folder.ref.device));
		out.message.AddInt64("from directory", int64(out.from.node));
		out.message.AddInt64("to directory", int64(folder.ref.node));
		out.message.AddString("name", name.c_str());
		out.message.AddInt64("node", int64(node));
		out.targets = fromTargets;
		// A target watching both folders gets one message, as does each watcher of a folder in
		// which an entry was merely renamed.
		add_unique(&out.targets, folder.watchers);
	}
}

// Settles moves whose second half did not come in time: a visible entry from a watched folder is
// reported as removed, others go silently.
void NodeWatcher::FlushExpired(bigtime_t now)
{
	for (Outgoing& out : fOutgoing) {
		if (!out.waiting || out.deadline > now)
			continue;
		// Moved to a folder nobody watches.
		out.waiting = false;
		if (out.fromPublic && !out.hiddenName) {
			out.message = Message(B_ENTRY_REMOVED, out.from);
			out.message.AddInt64("node", int64(out.node));
		} else {
			out.targets.clear();
		}
		if (out.isFolder && out.movedWd >= 0 && out.fromWd >= 0)
			DropSubfolder(out.fromWd, out.movedWd);
	}
}

// Stops at the first waiting entry, so messages leave in the order of the events. With created,
// waiting move, removed in the queue, only the created message goes out now.
void NodeWatcher::Drain(Deliveries* deliveries)
{
	while (!fOutgoing.empty() && !fOutgoing.front().waiting) {
		Outgoing& out = fOutgoing.front();
		if (!out.targets.empty()) {
			std::vector<BMessenger> targets;
			add_unique(&targets, out.targets);
			deliveries->emplace_back(std::move(targets), std::move(out.message));
		}
		fOutgoing.pop_front();
	}
}

} // namespace zkit::storage
