#pragma once
// BMenuField: a label left of the divider and a pop-up button right of it
// that shows the marked item's label (or the menu's name). A click opens
// the menu below the button without blocking the window; the chosen item
// is marked (radio mode) and invoked on this window's thread.

#include "View.h"

#include <string>

class BMenu;
class BMenuItem;

class BMenuField : public BView {
public:
	BMenuField(BRect frame, const char* name, const char* label, BMenu* menu,
		uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
		uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
	~BMenuField() override;

	void AttachedToWindow() override;
	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void KeyDown(const char* bytes, int32 numBytes) override;
	void MakeFocus(bool focus = true) override;
	void MessageReceived(BMessage* message) override;
	void GetPreferredSize(float* width, float* height) override;

	BMenu* Menu() const { return fMenu; }
	void SetLabel(const char* label);
	const char* Label() const { return fLabel.c_str(); }
	void SetDivider(float divider);
	float Divider() const { return fDivider; }
	void SetAlignment(alignment label);
	alignment Alignment() const { return fAlign; }
	void SetEnabled(bool enabled);
	bool IsEnabled() const { return fEnabled; }
	// The button's rectangle (right of the divider): up to the right edge,
	// or, when the size is not fixed, as wide as the label it shows.
	BRect MenuFrame() const;
	void SetFixedSize(bool fixed);
	bool IsFixedSize() const { return fFixedSize; }

protected:
	bool _IsNavigationTarget() const override;

private:
	static constexpr float kArrowRoom = 26;
	static constexpr float kMinMenuWidth = 40;

	void OpenMenu();
	const char* ShownLabel() const;

	BMenu* fMenu;
	std::string fLabel;
	float fDivider;
	alignment fAlign = B_ALIGN_LEFT;
	bool fEnabled = true;
	bool fOpen = false;
	bool fFixedSize = true;
};
