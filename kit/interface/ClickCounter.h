#pragma once
// ClickCounter: the "clicks" of a press. A press near the previous one,
// with the same buttons and soon enough after it, counts one more;
// any other press starts again at one. Kit-internal.

#include <Point.h>
#include <SupportDefs.h>

class ClickCounter {
public:
	int32 Press(BPoint where, int32 buttons, bigtime_t when);

private:
	bigtime_t fLastTime = 0;
	BPoint fLastPoint;
	int32 fLastButtons = 0;
	int32 fClicks = 0;
};
