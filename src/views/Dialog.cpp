#include "Dialog.h"

#include "TSettings.h"

#include <cmath>

namespace {

// A stored point is outside input: one no screen could show (not finite,
// absurdly far) is not used.
bool IsSanePoint(BPoint point)
{
	return std::isfinite(point.x) && std::isfinite(point.y) && std::fabs(point.x) < 100000
		&& std::fabs(point.y) < 100000;
}

} // namespace

BRect IEtoBRect(float left, float top, float width, float height)
{
	return BRect(left, top, left + width - 1, top + height - 1);
}

Dialog::Dialog(BRect frame, const char* title, window_type type, uint32 flags)
	: BWindow(frame, title, type, flags | B_ASYNCHRONOUS_CONTROLS, B_CURRENT_WORKSPACE)
{
	BPoint where;
	if (theSettings != nullptr && theSettings->GetPoint(title, &where) == B_OK
		&& IsSanePoint(where))
		MoveTo(where);
}

bool Dialog::QuitRequested()
{
	if (theSettings != nullptr)
		theSettings->SetPoint(Title(), Frame().LeftTop());
	return true;
}
