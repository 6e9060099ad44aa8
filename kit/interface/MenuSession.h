#pragma once
// MenuSession: one run of open menus, from the first menu opening to the
// last closing. Level 0 is the root: a menu bar in its own window, or the
// first pop-up window; every deeper level is a submenu in a window of its
// own. Each level's window handles its own menu; input that reaches the
// grabbing (deepest) window is routed here to the level under the pointer
// by message, so no level's thread ever locks another window (which is
// what lets Abort() lock the level windows from the owner's thread).
//
// When an item is chosen (or the run is cancelled) every level window
// detaches its menu and quits; the last one to go delivers the result:
// a synchronous Go() is woken, otherwise the owner gets kMenuDone with the
// item (pointer "item", nullptr when cancelled) and handles it on its own
// thread.
//
// Abort() is for an owner that is about to destroy the menus (its window
// quits, the bar or the menu is deleted): it returns only once no level
// window shows a menu any more, so nothing draws freed items.

#include <Messenger.h>
#include <OS.h>
#include <Rect.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class BMenu;
class BMenuItem;

class MenuSession : public std::enable_shared_from_this<MenuSession> {
public:
	enum class Kind { kBar, kPopUp, kAsync };
	enum : uint32 {
		kMenuDone = 0x5F4D534C, // '_MSL' to the owner: "item" pointer
		kMenuTrack = 0x5F4D5452, // '_MTR' to a level: "what", "screen", "buttons", "key"
		kMenuClose = 0x5F4D434C, // '_MCL' to a level window
	};

	MenuSession(Kind kind, BMessenger owner, BPoint pointer);
	~MenuSession();

	Kind GetKind() const { return fKind; }
	// A bar is level 0 and lives in the owner's window.
	void SetBar(BMenu* bar, BRect screenFrame, BMessenger barMessenger);
	// Opens menu at level (closing deeper levels) with its top left at a
	// screen point. Runs on the thread of the level above (or the opener).
	void Open(int32 level, BMenu* menu, BPoint screenWhere, bool selectFirst);
	// Closes the levels from level down, without ending the run.
	void CloseFrom(int32 level);
	// Ends the run with item (nullptr: cancelled).
	void Finish(BMenuItem* item);
	// Ends the run as cancelled and takes every menu out of its level
	// window before returning. Call it on the owner's thread or with the
	// owner locked.
	void Abort();
	bool IsFinished() const;
	// A level window calls this after it let go of its menu.
	void LevelClosed(int32 level, int32 windowToken);

	// Routing: the deepest level whose frame holds the point, or -1.
	int32 LevelAt(BPoint screenPoint) const;
	int32 Deepest() const;
	BMessenger LevelMessenger(int32 level) const;
	void RouteMouse(uint32 what, BPoint screenPoint, int32 buttons);
	void RouteKey(uint8 key);

	// Whether a release chooses an item: not the release of the press that
	// opened the menus, unless the pointer travelled.
	void NoteDown() { fSawDown.store(true); }
	void NoteMoved(BPoint screenPoint);
	bool AcceptsRelease() const { return fSawDown.load() || fTravelled.load(); }

	// Synchronous Go(): waits until every level is gone.
	BMenuItem* Wait();
	void SetDeliversMessage(bool delivers) { fDelivers = delivers; }

private:
	struct Level {
		BMenu* menu = nullptr;
		BMessenger messenger;
		BRect frame;
		int32 windowToken = -1; // -1 for a bar level
	};
	void DeliverLocked(std::unique_lock<std::mutex>& lock);

	Kind fKind;
	BMessenger fOwner;
	mutable std::mutex fMutex;
	std::vector<Level> fLevels;
	// Every level window that still holds a menu, closing ones included.
	std::vector<int32> fWindows;
	bool fFinished = false;
	bool fDelivered = false;
	BMenuItem* fResult = nullptr;
	BPoint fPointer;
	std::atomic<bool> fSawDown{false};
	std::atomic<bool> fTravelled{false};
	bool fDelivers = false;
	sem_id fDone = -1;
};
