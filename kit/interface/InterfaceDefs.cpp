// System colours and tints of the house look.

#include "InterfaceDefs.h"

#include "DisplayHost.h"

#include <atomic>
#include <cmath>

namespace {

constexpr rgb_color kPanel = {216, 216, 216, 255};
constexpr rgb_color kBlack = {0, 0, 0, 255};
constexpr rgb_color kWhite = {255, 255, 255, 255};

// One value for the whole process, atomic because it may be recorded and read on different
// threads. The last event recorded wins.
std::atomic<uint32> sModifiers{0};

// Limits the range before converting, since a float outside 0 to 255 does not fit a uint8. Values
// between are rounded to nearest, not cut off.
uint8 Clamp(float value)
{
	if (value <= 0)
		return 0;
	if (value >= 255)
		return 255;
	return uint8(std::lround(value));
}

} // namespace

rgb_color ui_color(color_which which)
{
	switch (which) {
	case B_PANEL_BACKGROUND_COLOR:
	case B_CONTROL_BACKGROUND_COLOR:
		return kPanel;
	// The same grey as the panel, so that a bar filled with it shows no
	// seam against panel-coloured neighbours.
	case B_MENU_BACKGROUND_COLOR:
		return kPanel;
	case B_MENU_SELECTED_BACKGROUND_COLOR:
		return make_color(168, 168, 168);
	case B_MENU_SELECTED_BORDER_COLOR:
		return make_color(96, 96, 96);
	case B_DOCUMENT_BACKGROUND_COLOR:
	case B_SHINE_COLOR:
		return kWhite;
	case B_PANEL_TEXT_COLOR:
	case B_DOCUMENT_TEXT_COLOR:
	case B_CONTROL_TEXT_COLOR:
	case B_MENU_ITEM_TEXT_COLOR:
	case B_MENU_SELECTED_ITEM_TEXT_COLOR:
	case B_TOOL_TIP_TEXT_COLOR:
	case B_SHADOW_COLOR:
		return kBlack;
	case B_CONTROL_BORDER_COLOR:
		return make_color(120, 120, 120);
	case B_CONTROL_HIGHLIGHT_COLOR:
	case B_NAVIGATION_BASE_COLOR:
	case B_KEYBOARD_NAVIGATION_COLOR:
		return make_color(0, 0, 229);
	case B_NAVIGATION_PULSE_COLOR:
		return make_color(0, 0, 0);
	case B_TOOL_TIP_BACKGROUND_COLOR:
		return make_color(255, 255, 224);
	case B_WINDOW_TAB_COLOR:
		return make_color(255, 203, 0);
	case B_SUCCESS_COLOR:
		return make_color(0, 128, 0);
	case B_FAILURE_COLOR:
		return make_color(200, 0, 0);
	}
	// Reached only by values that no case names; they get the panel grey.
	return kPanel;
}

// Panel grey 216 with B_DARKEN_1_TINT gives 216 * 0.853 = 184.2, so 184; with B_LIGHTEN_1_TINT it
// gives 255 - 39 * 0.59 = 231.99, so 232. A tint of 1 changes nothing, and tints below 0 or above
// 2 end at white or black through Clamp.
rgb_color tint_color(rgb_color color, float tint)
{
	// Starting from a copy keeps the alpha, which neither branch touches.
	rgb_color result = color;
	if (tint <= 1.0f) {
		result.red = Clamp(255 - (255 - color.red) * tint);
		result.green = Clamp(255 - (255 - color.green) * tint);
		result.blue = Clamp(255 - (255 - color.blue) * tint);
	} else {
		result.red = Clamp(color.red * (2 - tint));
		result.green = Clamp(color.green * (2 - tint));
		result.blue = Clamp(color.blue * (2 - tint));
	}
	return result;
}

rgb_color keyboard_navigation_color()
{
	return ui_color(B_KEYBOARD_NAVIGATION_COLOR);
}

status_t get_click_speed(bigtime_t* speed)
{
	// A null pointer is refused and nothing is written.
	if (speed == nullptr)
		return B_BAD_VALUE;
	*speed = kDoubleClickTime;
	return B_OK;
}

uint32 modifiers()
{
	return sModifiers.load();
}

// Kit-internal: windows record the modifiers of each input event.
void set_current_modifiers(uint32 mods)
{
	sModifiers.store(mods);
}
