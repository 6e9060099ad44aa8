#pragma once
// BTabView: tabs across the top and one page below. Only the selected
// page is attached: selecting a tab removes the old page and adds the new
// one, so its AttachedToWindow runs every time it is shown. A tab's label
// is its page's name unless set otherwise.

#include "View.h"

#include <string>
#include <vector>

class BTabView;

class BTab {
public:
	explicit BTab(BView* contents = nullptr);
	virtual ~BTab();

	const char* Label() const;
	void SetLabel(const char* label);
	bool IsSelected() const;
	void Select(BView* owner);
	void Deselect();
	void SetEnabled(bool enabled) { fEnabled = enabled; }
	bool IsEnabled() const { return fEnabled; }
	void SetView(BView* contents);
	BView* View() const { return fView; }

private:
	friend class BTabView;
	BView* fView;
	std::string fLabel;
	bool fHasLabel = false;
	bool fEnabled = true;
	BTabView* fOwner = nullptr;
};

class BTabView : public BView {
public:
	BTabView(BRect frame, const char* name, button_width width = B_WIDTH_AS_USUAL,
		uint32 resizingMode = B_FOLLOW_ALL,
		uint32 flags = B_FULL_UPDATE_ON_RESIZE | B_WILL_DRAW | B_NAVIGABLE_JUMP | B_FRAME_EVENTS
			| B_NAVIGABLE);
	~BTabView() override;

	void AttachedToWindow() override;
	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void KeyDown(const char* bytes, int32 numBytes) override;
	void MakeFocus(bool focus = true) override;

	virtual void AddTab(BView* target, BTab* tab = nullptr);
	virtual BTab* RemoveTab(int32 index);
	virtual void Select(int32 index);
	int32 Selection() const { return fSelection; }
	BTab* TabAt(int32 index) const;
	int32 CountTabs() const { return int32(fTabs.size()); }
	int32 IndexOf(BTab* tab) const;
	BView* ViewForTab(int32 index) const;
	void SetTabHeight(float height);
	float TabHeight() const { return fTabHeight; }
	BRect TabFrame(int32 index) const;
	// The page area: the view's bounds below the tabs, inset by the border.
	BView* ContainerView() const { return fContainer; }

private:
	std::vector<BTab*> fTabs;
	int32 fSelection = -1;
	int32 fFocusTab = 0;
	float fTabHeight;
	button_width fWidthMode;
	BView* fContainer;
};
