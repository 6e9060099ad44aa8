#pragma once
// BListItem: one row of a BListView or BOutlineListView. The list owns
// nothing of it but a pointer: whoever adds an item deletes it after
// removing it. Update() is called when the item is added (and when the
// list's font changes) so that the item can size itself; DrawItem() draws
// it in its frame.
//
// BStringItem: a list item showing one line of text.

#include "Font.h"
#include "GraphicsDefs.h"
#include <Rect.h>

#include <string>

class BView;

class BListItem {
public:
	BListItem(uint32 outlineLevel = 0, bool expanded = true);
	virtual ~BListItem();

	float Height() const { return fHeight; }
	float Width() const { return fWidth; }
	void SetHeight(float height) { fHeight = height; }
	void SetWidth(float width) { fWidth = width; }
	bool IsSelected() const { return fSelected; }
	void Select() { fSelected = true; }
	void Deselect() { fSelected = false; }
	virtual void SetEnabled(bool enabled) { fEnabled = enabled; }
	bool IsEnabled() const { return fEnabled; }

	bool IsExpanded() const { return fExpanded; }
	void SetExpanded(bool expanded) { fExpanded = expanded; }
	uint32 OutlineLevel() const { return fLevel; }
	void SetOutlineLevel(uint32 level) { fLevel = level; }
	// Whether the outline shows the item (every superitem expanded).
	bool IsItemVisible() const { return fVisible; }
	// Whether the item has subitems in its outline (kit-internal, kept by
	// the outline).
	bool HasSubitems() const { return fHasSubitems; }

	// Draws the item in frame of owner's coordinates. complete asks for the
	// background to be filled even when the item is not selected.
	virtual void DrawItem(BView* owner, BRect frame, bool complete = false) = 0;
	// The default takes the owner's width and one line of font.
	virtual void Update(BView* owner, const BFont* font);

private:
	// The outline keeps these two up to date.
	friend class OutlineModel;

	void _SetVisible(bool visible) { fVisible = visible; }
	void _SetHasSubitems(bool has) { fHasSubitems = has; }

	float fWidth = 0;
	float fHeight = 0;
	uint32 fLevel;
	bool fSelected = false;
	bool fEnabled = true;
	bool fExpanded;
	bool fVisible = true;
	bool fHasSubitems = false;
};

class BStringItem : public BListItem {
public:
	BStringItem(const char* text, uint32 outlineLevel = 0, bool expanded = true);
	~BStringItem() override;

	void DrawItem(BView* owner, BRect frame, bool complete = false) override;
	void Update(BView* owner, const BFont* font) override;

	virtual void SetText(const char* text);
	const char* Text() const { return fText.c_str(); }
	float BaselineOffset() const { return fBaselineOffset; }

private:
	std::string fText;
	float fBaselineOffset = 0;
};
