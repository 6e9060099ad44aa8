/*
 * Counts successive clicks, measuring each press against the one just before it, so a long run may
 * drift or last beyond the limits.
 */
#include "ClickCounter.h"

#include "InterfaceDefs.h"

#include <cmath>

int32 ClickCounter::Press(BPoint where, int32 buttons, bigtime_t when)
{
	bool near = std::fabs(where.x - fLastPoint.x) <= kDoubleClickDistance
		&& std::fabs(where.y - fLastPoint.y) <= kDoubleClickDistance;
	if (buttons == fLastButtons && near && fClicks > 0 && when - fLastTime <= kDoubleClickTime)
		fClicks++;
	else
		fClicks = 1;
	fLastTime = when;
	fLastPoint = where;
	fLastButtons = buttons;
	return fClicks;
}
