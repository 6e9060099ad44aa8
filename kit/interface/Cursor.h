/*
 * Names pointer shapes by id: a BCursor is one BCursorID and nothing more.
 */
#pragma once
// BCursor: a pointer shape named by the desktop theme.

#include <SupportDefs.h>

enum BCursorID {
	// Starting at 1 leaves 0 free, which set_app_cursor stores for a null cursor.
	B_CURSOR_ID_SYSTEM_DEFAULT = 1,
	B_CURSOR_ID_I_BEAM,
	B_CURSOR_ID_FOLLOW_LINK,
	B_CURSOR_ID_RESIZE_EAST_WEST,
	B_CURSOR_ID_RESIZE_NORTH_SOUTH,
	B_CURSOR_ID_GRAB,
	B_CURSOR_ID_GRABBING,
	B_CURSOR_ID_PROGRESS,
	B_CURSOR_ID_NOT_ALLOWED,
};

class BCursor {
public:
	explicit BCursor(BCursorID id) : fID(id) {}
	BCursorID ID() const { return fID; }

private:
	BCursorID fID;
};

extern const BCursor* B_CURSOR_SYSTEM_DEFAULT;
extern const BCursor* B_CURSOR_I_BEAM;
