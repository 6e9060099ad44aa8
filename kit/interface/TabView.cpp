// BTabView: tabs in a row; only the selected page is attached.

#include "TabView.h"

#include "ControlLook.h"
#include "Window.h"

#include <algorithm>
#include <cmath>

// Shows one of several pages under a row of tabs that it draws itself. A BTab pairs a page with
// its label, and BTabView keeps the tabs in fTabs, with fSelection as the index of the shown one
// or -1 for none. BTabView::Select detaches the old page and attaches the new one to fContainer.
// Whether a page has a parent also decides who frees it, so pages are detached before their tabs
// are deleted.
BTab::BTab(BView* contents) : fView(contents)
{}

BTab::~BTab()
{
	// An attached page belongs to its parent, so the tab frees only a detached one.
	if (fView != nullptr && fView->Parent() == nullptr)
		delete fView;
}

const char* BTab::Label() const
{
	if (fHasLabel)
		return fLabel.c_str();
	return fView != nullptr ? fView->Name() : "";
}

void BTab::SetLabel(const char* label)
{
	// Null gives an empty label that still counts as set, so Label() no longer falls back to the
	// page's name.
	fLabel = label ? label : "";
	fHasLabel = true;
	if (fOwner != nullptr)
		fOwner->Invalidate();
}

bool BTab::IsSelected() const
{
	return fOwner != nullptr && fOwner->Selection() >= 0
		&& fOwner->TabAt(fOwner->Selection()) == this;
}

void BTab::Select(BView* owner)
{
	if (owner != nullptr && fView != nullptr && fView->Parent() == nullptr)
		owner->AddChild(fView);
}

void BTab::Deselect()
{
	if (fView != nullptr && fView->Parent() != nullptr)
		fView->RemoveSelf();
}

void BTab::SetView(BView* contents)
{
	if (contents == fView)
		return;
	// Parent state is read before Deselect() because that call clears it; the new page then goes
	// into the same container.
	bool selected = fView != nullptr && fView->Parent() != nullptr;
	BView* container = selected ? fView->Parent() : nullptr;
	Deselect();
	delete fView;
	fView = contents;
	if (selected)
		Select(container);
}

BTabView::BTabView(
	BRect frame, const char* name, button_width width, uint32 resizingMode, uint32 flags)
	: BView(frame, name, resizingMode, flags | B_WILL_DRAW), fWidthMode(width)
{
	SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	font_height fh;
	be_plain_font->GetHeight(&fh);
	// An ascent of 11.2 and a descent of 2.9 round up to 15, giving a tab height of 23.
	fTabHeight = std::ceil(fh.ascent + fh.descent) + 8;
	BRect bounds = Bounds();
	fContainer = new BView(
		BRect(bounds.left + 3, bounds.top + fTabHeight + 3, bounds.right - 3, bounds.bottom - 3),
		"view container", B_FOLLOW_ALL, 0);
	fContainer->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	AddChild(fContainer);
}

BTabView::~BTabView()
{
	for (BTab* tab : fTabs) {
		// Detaching first lets BTab's destructor free the page, which it would otherwise leave to
		// the container.
		tab->Deselect();
		delete tab;
	}
}

void BTabView::AttachedToWindow()
{
	// AddTab selects nothing while there is no window, so the first tab is opened here. A
	// selection made earlier is kept.
	if (fSelection < 0 && !fTabs.empty())
		Select(0);
}

BRect BTabView::TabFrame(int32 index) const
{
	float x = Bounds().left + 6;
	for (int32 i = 0; i <= index && size_t(i) < fTabs.size(); i++) {
		// A label 40 wide gives a tab of 60 from the label, or 90 otherwise. With bounds starting
		// at 0, that 90 wide first tab spans x 6 to 95 and the next begins at 96.
		float width = fWidthMode == B_WIDTH_FROM_LABEL
			? std::ceil(StringWidth(fTabs[size_t(i)]->Label())) + 20
			: std::max(90.0f, std::ceil(StringWidth(fTabs[size_t(i)]->Label())) + 20);
		if (i == index)
			return BRect(x, Bounds().top, x + width - 1, Bounds().top + fTabHeight);
		x += width;
	}
	return BRect();
}

void BTabView::Draw(BRect)
{
	BRect bounds = Bounds();
	// The page frame: raised bevel below the tabs.
	BRect page(bounds.left, bounds.top + fTabHeight, bounds.right, bounds.bottom);
	PushState();
	SetHighColor(255, 255, 255);
	StrokeLine(page.LeftBottom(), page.LeftTop());
	StrokeLine(page.LeftTop(), page.RightTop());
	SetHighColor(120, 120, 120);
	StrokeLine(page.RightTop(), page.RightBottom());
	StrokeLine(page.RightBottom(), page.LeftBottom());
	PopState();
	bool focused = IsFocus() && Window() != nullptr && Window()->IsActive();
	for (int32 i = 0; i < CountTabs(); i++) {
		uint32 flags = 0;
		if (i == fSelection)
			flags |= BControlLook::B_ACTIVATED;
		if (!fTabs[size_t(i)]->IsEnabled())
			flags |= BControlLook::B_DISABLED;
		if (focused && i == fFocusTab)
			flags |= BControlLook::B_FOCUSED;
		BRect frame = TabFrame(i);
		// A tab's bottom lies on the page frame's top line; the selected one reaches a pixel
		// further into the page.
		if (i == fSelection)
			frame.bottom += 1;
		be_control_look->DrawTab(this, frame, fTabs[size_t(i)]->Label(), flags);
	}
}

void BTabView::MouseDown(BPoint where)
{
	for (int32 i = 0; i < CountTabs(); i++) {
		if (TabFrame(i).Contains(where) && fTabs[size_t(i)]->IsEnabled()) {
			Select(i);
			fFocusTab = i;
			return;
		}
	}
}

void BTabView::KeyDown(const char* bytes, int32 numBytes)
{
	if (numBytes == 1 && CountTabs() > 0) {
		switch (uint8(bytes[0])) {
		case B_LEFT_ARROW:
			// Adding CountTabs() keeps the value from going negative: with three tabs, 0 becomes
			// (0 + 3 - 1) % 3 = 2. Arrows move just the focus mark; Space or Enter selects.
			fFocusTab = (fFocusTab + CountTabs() - 1) % CountTabs();
			Invalidate();
			return;
		case B_RIGHT_ARROW:
			fFocusTab = (fFocusTab + 1) % CountTabs();
			Invalidate();
			return;
		case B_SPACE:
		case B_ENTER:
			Select(fFocusTab);
			return;
		default:
			break;
		}
	}
	BView::KeyDown(bytes, numBytes);
}

void BTabView::MakeFocus(bool focus)
{
	BView::MakeFocus(focus);
	Invalidate();
}

void BTabView::AddTab(BView* target, BTab* tab)
{
	if (tab == nullptr)
		tab = new BTab(target);
	else if (target != nullptr)
		tab->fView = target;
	tab->fOwner = this;
	if (tab->fView != nullptr) {
		BRect page = fContainer->Bounds();
		tab->fView->MoveTo(page.LeftTop());
		tab->fView->ResizeTo(page.Width(), page.Height());
	}
	fTabs.push_back(tab);
	if (Window() != nullptr && fSelection < 0)
		Select(0);
	Invalidate();
}

BTab* BTabView::RemoveTab(int32 index)
{
	if (index < 0 || size_t(index) >= fTabs.size())
		return nullptr;
	BTab* tab = fTabs[size_t(index)];
	tab->Deselect();
	tab->fOwner = nullptr;
	fTabs.erase(fTabs.begin() + index);
	// Resetting to -1 keeps Select() from taking the successor for the tab already shown. With
	// three tabs, removing selected tab 1 selects the one that slid into its place; removing
	// selected tab 2 selects min(2, 1) = 1.
	if (fSelection == index) {
		fSelection = -1;
		if (!fTabs.empty())
			Select(std::min(index, CountTabs() - 1));
	} else if (fSelection > index) {
		// The same tab stays selected, but its index dropped by one.
		fSelection--;
	}
	Invalidate();
	// The caller now owns the tab, which still holds its detached page.
	return tab;
}

void BTabView::Select(int32 index)
{
	if (index < 0 || size_t(index) >= fTabs.size() || index == fSelection)
		return;
	if (fSelection >= 0 && size_t(fSelection) < fTabs.size())
		fTabs[size_t(fSelection)]->Deselect();
	fSelection = index;
	BTab* tab = fTabs[size_t(index)];
	// Sized on each selection, since a detached page does not follow the container when that is
	// resized.
	if (tab->fView != nullptr) {
		BRect page = fContainer->Bounds();
		tab->fView->MoveTo(page.LeftTop());
		tab->fView->ResizeTo(page.Width(), page.Height());
	}
	tab->Select(fContainer);
	Invalidate();
}

BTab* BTabView::TabAt(int32 index) const
{
	if (index < 0 || size_t(index) >= fTabs.size())
		return nullptr;
	return fTabs[size_t(index)];
}

int32 BTabView::IndexOf(BTab* tab) const
{
	auto it = std::find(fTabs.begin(), fTabs.end(), tab);
	return it == fTabs.end() ? -1 : int32(it - fTabs.begin());
}

BView* BTabView::ViewForTab(int32 index) const
{
	BTab* tab = TabAt(index);
	return tab != nullptr ? tab->View() : nullptr;
}

void BTabView::SetTabHeight(float height)
{
	float delta = height - fTabHeight;
	fTabHeight = height;
	// Moving and shrinking by the same amount keeps the bottom edge in place: from 23 to 30, the
	// top drops by 7 and the height loses 7.
	fContainer->MoveBy(0, delta);
	fContainer->ResizeBy(0, -delta);
	Invalidate();
}
