// MenuSession: the levels of one run of open menus (see MenuSession.h).

#include "MenuSession.h"

#include <AppDefs.h>
#include "Menu.h"
#include "MenuItem.h"
#include "MenuWindow.h"
#include <Message.h>

#include <algorithm>
#include <cmath>

MenuSession::MenuSession(Kind kind, BMessenger owner, BPoint pointer)
	: fKind(kind), fOwner(owner), fPointer(pointer)
{
	// Only a pop-up run has a thread in Wait(); the semaphore starts at 0, so that thread blocks
	// until DeliverLocked releases it.
	if (kind == Kind::kPopUp)
		fDone = create_sem(0, "menu done");
}

MenuSession::~MenuSession()
{
	if (fDone >= 0)
		delete_sem(fDone);
}

void MenuSession::SetBar(BMenu* bar, BRect screenFrame, BMessenger barMessenger)
{
	std::lock_guard<std::mutex> guard(fMutex);
	if (fLevels.empty())
		fLevels.resize(1);
	// The token -1 marks a level without a window of its own, to which CloseFrom and Finish send
	// no kMenuClose.
	fLevels[0] = Level{bar, barMessenger, screenFrame, -1};
}

void MenuSession::Open(int32 level, BMenu* menu, BPoint screenWhere, bool selectFirst)
{
	if (IsFinished() || menu == nullptr)
		return;
	// One level holds one menu: with levels 0 to 3 open, opening at 2 first closes 2 and 3.
	CloseFrom(level);
	menu->_Layout();
	if (selectFirst) {
		for (int32 i = 0; i < menu->CountItems(); i++) {
			BMenuItem* item = menu->ItemAt(i);
			if (item->IsEnabled() && !item->IsSeparator()) {
				menu->_SetHighlight(i);
				break;
			}
		}
	}
	auto* window = new MenuWindow(shared_from_this(), level, menu, screenWhere);
	bool finished;
	{
		std::lock_guard<std::mutex> guard(fMutex);
		// Test and entry share one lock, so a Finish or Abort on another thread either finds this
		// window in fWindows or is noticed here.
		finished = fFinished;
		if (!finished) {
			if (fLevels.size() < size_t(level) + 1)
				fLevels.resize(size_t(level) + 1);
			fLevels[size_t(level)] =
				Level{menu, BMessenger(window), window->Frame(), window->Token()};
			fWindows.push_back(window->Token());
		}
	}
	if (finished) {
		// Ended (maybe aborted) while we built it: an Abort() never saw this
		// window, so it lets go here, before it ever runs.
		window->_ReleaseMenu();
		if (window->Lock())
			window->Quit();
		return;
	}
	window->Show();
}

void MenuSession::CloseFrom(int32 level)
{
	std::vector<BMessenger> closing;
	{
		std::lock_guard<std::mutex> guard(fMutex);
		for (size_t i = size_t(std::max(0, level)); i < fLevels.size(); i++) {
			if (fLevels[i].windowToken >= 0)
				closing.push_back(fLevels[i].messenger);
		}
		// Only shrinks: resizing a shorter list would add empty levels.
		if (fLevels.size() > size_t(std::max(0, level)))
			fLevels.resize(size_t(std::max(0, level)));
	}
	for (const BMessenger& messenger : closing)
		messenger.SendMessage(kMenuClose);
}

void MenuSession::Finish(BMenuItem* item)
{
	std::vector<BMessenger> closing;
	{
		std::unique_lock<std::mutex> lock(fMutex);
		if (fFinished)
			return;
		fFinished = true;
		fResult = item;
		for (const Level& level : fLevels) {
			if (level.windowToken >= 0)
				closing.push_back(level.messenger);
		}
		fLevels.resize(fKind == Kind::kBar && !fLevels.empty() ? 1 : 0);
		// With no window left, no LevelClosed will follow to deliver the result, so it is done
		// here. Otherwise the last window to close does it.
		if (fWindows.empty()) {
			DeliverLocked(lock);
			return;
		}
	}
	for (const BMessenger& messenger : closing)
		messenger.SendMessage(kMenuClose);
}

bool MenuSession::IsFinished() const
{
	std::lock_guard<std::mutex> guard(fMutex);
	return fFinished;
}

void MenuSession::Abort()
{
	// Keeps the session alive to the end, even if the last other reference is dropped meanwhile.
	std::shared_ptr<MenuSession> self = shared_from_this();
	std::vector<int32> windows;
	{
		std::lock_guard<std::mutex> guard(fMutex);
		fFinished = true;
		// The items are about to go: nobody may get one.
		if (!fDelivered)
			fResult = nullptr;
		fLevels.clear();
		// fWindows, unlike fLevels, also has the windows that were told to close but have not gone
		// yet; their menus must be released too. The copy lets fMutex go before a looper is
		// locked, as code under that looper's lock may call in here.
		windows = fWindows;
	}
	// A level window's thread never waits for the owner, so locking each
	// one here cannot deadlock; once locked it is between dispatches.
	for (int32 token : windows) {
		if (BLooper* looper = BLooper::LockLooper(token)) {
			if (auto* window = dynamic_cast<MenuWindow*>(looper))
				window->_ReleaseMenu();
			looper->Unlock();
		}
		BMessenger::FromTokens(token, -1, true).SendMessage(kMenuClose);
	}
	std::unique_lock<std::mutex> lock(fMutex);
	if (fWindows.empty())
		DeliverLocked(lock);
}

void MenuSession::LevelClosed(int32, int32 windowToken)
{
	std::unique_lock<std::mutex> lock(fMutex);
	fWindows.erase(std::remove(fWindows.begin(), fWindows.end(), windowToken), fWindows.end());
	// A window closed during the run, as when another submenu opens, only leaves the list. With
	// windows 7 and 9 open at the end, 7 closing leaves {9} and 9 closing delivers.
	if (fFinished && fWindows.empty())
		DeliverLocked(lock);
}

void MenuSession::DeliverLocked(std::unique_lock<std::mutex>& lock)
{
	// Finish, Abort and LevelClosed can each get here, but the result goes out once. The caller
	// holds fMutex, and the message branch below gives it up before sending.
	if (fDelivered)
		return;
	fDelivered = true;
	BMenuItem* item = fResult;
	if (fKind == Kind::kPopUp) {
		release_sem(fDone);
		return;
	}
	if (fOwner.LooperToken() < 0) {
		// An asynchronous Go() without an owner: the item is handled here,
		// under the lock, so that an Abort() waits before the items go.
		if (item != nullptr) {
			if (item->Menu() != nullptr && item->Menu()->IsRadioMode())
				item->SetMarked(true);
			if (fDelivers)
				item->Invoke();
		}
		return;
	}
	BMessenger owner = fOwner;
	lock.unlock();
	BMessage done(kMenuDone);
	done.AddPointer("item", item);
	owner.SendMessage(&done);
}

int32 MenuSession::LevelAt(BPoint screenPoint) const
{
	std::lock_guard<std::mutex> guard(fMutex);
	// Deepest first, since a submenu may overlap the menu it came from.
	for (int32 i = int32(fLevels.size()) - 1; i >= 0; i--) {
		if (fLevels[size_t(i)].menu != nullptr && fLevels[size_t(i)].frame.Contains(screenPoint))
			return i;
	}
	return -1;
}

int32 MenuSession::Deepest() const
{
	std::lock_guard<std::mutex> guard(fMutex);
	return int32(fLevels.size()) - 1;
}

BMessenger MenuSession::LevelMessenger(int32 level) const
{
	std::lock_guard<std::mutex> guard(fMutex);
	if (level < 0 || size_t(level) >= fLevels.size())
		return BMessenger();
	return fLevels[size_t(level)].messenger;
}

void MenuSession::NoteMoved(BPoint screenPoint)
{
	// From a start at x = 100, 103 does not count as travel and 104 does; moving back does not
	// clear the flag.
	if (std::fabs(screenPoint.x - fPointer.x) > 3 || std::fabs(screenPoint.y - fPointer.y) > 3)
		fTravelled.store(true);
}

void MenuSession::RouteMouse(uint32 what, BPoint screenPoint, int32 buttons)
{
	if (what == B_MOUSE_MOVED)
		NoteMoved(screenPoint);
	int32 level = LevelAt(screenPoint);
	if (level < 0) {
		if (what == B_MOUSE_DOWN || (what == B_MOUSE_UP && AcceptsRelease())) {
			// A click outside every menu closes them all.
			Finish(nullptr);
			return;
		}
		if (what != B_MOUSE_MOVED)
			return;
		// Only the deepest level hears that the pointer is outside; the message has no point or
		// button to act on.
		level = Deepest();
		BMessage track(kMenuTrack);
		track.AddBool("outside", true);
		LevelMessenger(level).SendMessage(&track);
		return;
	}
	if (what == B_MOUSE_DOWN)
		NoteDown();
	BMessage track(kMenuTrack);
	track.AddInt32("what", int32(what));
	track.AddPoint("screen", screenPoint);
	track.AddInt32("buttons", buttons);
	LevelMessenger(level).SendMessage(&track);
}

void MenuSession::RouteKey(uint8 key)
{
	BMessage track(kMenuTrack);
	track.AddInt32("key", key);
	LevelMessenger(Deepest()).SendMessage(&track);
}

BMenuItem* MenuSession::Wait()
{
	if (fDone < 0)
		return nullptr;
	// The semaphore is released once per session, so a second Wait() would block.
	acquire_sem(fDone);
	std::lock_guard<std::mutex> guard(fMutex);
	return fResult;
}
