#pragma once
// BControlLook: the look of every kit control in one place, drawn through
// the BView API only. Plain and light: panel grey, 1-px bevels, the
// keyboard navigation blue for focus. Changing the look is a change here.

#include "InterfaceDefs.h"
#include <Rect.h>

class BView;

class BControlLook {
public:
	enum : uint32 {
		B_DISABLED = 1 << 0,
		B_ACTIVATED = 1 << 1, // pressed, on, selected
		B_FOCUSED = 1 << 2,
		B_DEFAULT_BUTTON = 1 << 3,
		B_HOVER = 1 << 4,
	};
	enum arrow_direction { B_LEFT_ARROW_DIR, B_RIGHT_ARROW_DIR, B_UP_ARROW_DIR, B_DOWN_ARROW_DIR };

	// A raised (or, pressed, sunken) 1-px bevel around rect, filled with base.
	void DrawBevel(BView* view, BRect rect, rgb_color base, bool sunken);
	void DrawButton(BView* view, BRect frame, const char* label, uint32 flags);
	void DrawCheckBox(BView* view, BRect box, uint32 flags);
	void DrawRadioButton(BView* view, BRect box, uint32 flags);
	// A label vertically centred in rect.
	void DrawLabel(
		BView* view, const char* label, BRect rect, uint32 flags, alignment align = B_ALIGN_LEFT);
	// The sunken white box of an editor; blue when focused.
	void DrawTextFieldFrame(BView* view, BRect frame, uint32 flags);
	void DrawFocusLine(BView* view, BRect rect);
	void DrawBorder(BView* view, BRect frame, border_style border, bool focused);
	void DrawArrow(BView* view, BRect rect, arrow_direction direction, uint32 flags);
	void DrawScrollBarTrack(BView* view, BRect rect, orientation posture, uint32 flags);
	void DrawScrollBarThumb(BView* view, BRect rect, orientation posture, uint32 flags);
	void DrawScrollBarButton(BView* view, BRect rect, arrow_direction direction, uint32 flags);
	void DrawMenuBackground(BView* view, BRect bounds, bool bar);
	void DrawMenuItemBackground(BView* view, BRect frame, uint32 flags);
	void DrawMenuMark(BView* view, BRect box, uint32 flags);
	void DrawSeparator(BView* view, BRect frame);
	void DrawPopUpButton(BView* view, BRect frame, const char* label, uint32 flags);
	void DrawTab(BView* view, BRect frame, const char* label, uint32 flags);
	void DrawGroupFrame(BView* view, BRect frame, const char* label, border_style border);

	rgb_color PanelColor() const;
	rgb_color TextColor(uint32 flags) const;
	float CheckBoxSize() const { return 12; }
	float LabelSpacing() const { return 5; }
};

extern BControlLook* be_control_look;
