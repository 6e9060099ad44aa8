/*
 * Measures and paints rows for a list. Update() turns the font's metrics into a height, a width
 * and, for text rows, a baseline offset; DrawItem() relies on those stored values, so a row must
 * be updated before it is drawn. New text keeps the old width until the next Update().
 */
#include "ListItem.h"

#include "View.h"

#include <cmath>

BListItem::BListItem(uint32 outlineLevel, bool expanded) : fLevel(outlineLevel), fExpanded(expanded)
{}

BListItem::~BListItem() = default;

void BListItem::Update(BView* owner, const BFont* font)
{
	if (owner != nullptr)
		SetWidth(owner->Bounds().Width());
	font_height height;
	font->GetHeight(&height);
	SetHeight(std::ceil(height.ascent + height.descent + height.leading));
}

BStringItem::BStringItem(const char* text, uint32 outlineLevel, bool expanded)
	: BListItem(outlineLevel, expanded), fText(text != nullptr ? text : "")
{}

BStringItem::~BStringItem() = default;

void BStringItem::SetText(const char* text)
{
	fText = text != nullptr ? text : "";
}

void BStringItem::Update(BView* owner, const BFont* font)
{
	font_height height;
	font->GetHeight(&height);
	// A pixel of air above and below the line.
	fBaselineOffset = 1 + std::ceil(height.ascent + height.leading / 2);
	// With ascent 9.3, descent 2.6 and leading 0.4 the height is 13 + 2 = 15 and the baseline
	// offset 1 + 10 = 11.
	SetHeight(std::ceil(height.ascent + height.descent + height.leading) + 2);
	SetWidth(font->StringWidth(fText.c_str()) + 8);
	(void)owner;
}

void BStringItem::DrawItem(BView* owner, BRect frame, bool complete)
{
	rgb_color high = owner->HighColor();
	rgb_color low = owner->LowColor();
	rgb_color background = low;
	if (IsSelected() || complete) {
		if (IsSelected())
			background = tint_color(low, B_HIGHLIGHT_BACKGROUND_TINT);
		owner->SetHighColor(background);
		owner->FillRect(frame);
	}
	owner->SetLowColor(background);
	rgb_color text = make_color(0, 0, 0);
	owner->SetHighColor(IsEnabled() ? text : tint_color(text, B_DISABLED_MARK_TINT));
	owner->DrawString(fText.c_str(), BPoint(frame.left + 4, frame.top + fBaselineOffset));
	// The owner's colours are shared by all its rows, so both are put back.
	owner->SetHighColor(high);
	owner->SetLowColor(low);
}
