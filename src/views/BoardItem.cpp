/*
 * Builds, archives and paints the rows of the board outline. Both constructors take a share in
 * three ball bitmaps and the destructor gives it back, with one mutex covering the count and the
 * pointers. Update has to run before DrawItem, since it measures the font and stores the baseline
 * on which the label is drawn.
 */
#include "BoardItem.h"

#include "balls.h"

#include <Bitmap.h>
#include <InterfaceDefs.h>
#include <Message.h>
#include <View.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace {

constexpr char kClassName[] = "BoardItem";
constexpr float kSelectedTint = 1.295f;
constexpr float kDisabledTint = 0.385f;

// The shared icons and the count of items that use them.
std::mutex sIconLock;
int32 sCount = 0;
BBitmap* sRedball = nullptr;
BBitmap* sBlueball = nullptr;
BBitmap* sYellowball = nullptr;

BBitmap* MakeIcon(const uint8* bits)
{
	// BRect edges are inclusive, hence the - 1 for a bitmap of the full width and height.
	auto* icon = new BBitmap(BRect(0, 0, kImageWidth - 1, kImageHeight - 1), B_CMAP8);
	icon->SetBits(bits, kImageBytes, 0, B_CMAP8);
	return icon;
}

} // namespace

BoardItem::BoardItem(const char* label, const char* uri, int32 type, uint32 level, bool expanded)
	: BListItem(level, expanded), fData(label, uri, type)
{
	InitBitmap();
}

// An archive without "_level" gives a top-level item, one without "_expanded" an expanded one.
BoardItem::BoardItem(const BMessage* archive)
	: BListItem(uint32(archive->GetInt32("_level", 0)), archive->GetBool("_expanded", true)),
	  fData(archive)
{
	InitBitmap();
}

BoardItem::~BoardItem()
{
	DeleteBitmap();
}

void BoardItem::InitBitmap()
{
	std::lock_guard<std::mutex> guard(sIconLock);
	// The icons are made while the lock is held, so a second thread's first item cannot finish
	// before they exist.
	if (sCount++ == 0) {
		sRedball = MakeIcon(kRedBall);
		sBlueball = MakeIcon(kBlueBall);
		sYellowball = MakeIcon(kYellowBall);
	}
}

void BoardItem::DeleteBitmap()
{
	std::lock_guard<std::mutex> guard(sIconLock);
	if (--sCount == 0) {
		delete sRedball;
		delete sBlueball;
		delete sYellowball;
		sRedball = sBlueball = sYellowball = nullptr;
	}
}

int32 BoardItem::CountLive()
{
	std::lock_guard<std::mutex> guard(sIconLock);
	return sCount;
}

// Reads the pointers without the lock: while an item lives the count stays above 0, so they do not
// change.
const BBitmap* BoardItem::IconFor(int32 type)
{
	switch (type) {
	case BOARD_SELECTED:
		return sRedball;
	case BOARD_NORMAL:
		return sBlueball;
	default:
		return sYellowball;
	}
}

status_t BoardItem::Archive(BMessage* archive, bool) const
{
	if (archive == nullptr)
		return B_BAD_VALUE;
	// The first failure skips the later fields and is returned, leaving the archive partly filled.
	status_t status = archive->AddString("class", kClassName);
	if (status == B_OK)
		status = archive->AddInt32("_level", int32(OutlineLevel()));
	if (status == B_OK)
		status = archive->AddBool("_expanded", IsExpanded());
	if (status == B_OK)
		status = fData.ArchiveData(archive);
	return status;
}

BoardItem* BoardItem::Instantiate(BMessage* archive)
{
	const char* name = nullptr;
	if (archive == nullptr || archive->FindString("class", &name) != B_OK
		|| strcmp(name, kClassName) != 0)
		return nullptr;
	return new BoardItem(static_cast<const BMessage*>(archive));
}

void BoardItem::Update(BView* owner, const BFont* font)
{
	const char* label = Text();
	float width = kImageWidth;
	if (label != nullptr)
		width += font != nullptr ? font->StringWidth(label) : owner->StringWidth(label);
	SetWidth(width);

	font_height height;
	if (font != nullptr)
		font->GetHeight(&height);
	else
		owner->GetFontHeight(&height);
	// Measured from the row's top: ascent 10, descent 3 and leading 1 give baseline 11 and height
	// 18, or the icon's height if larger.
	fBaselineOffset = height.ascent + height.leading;
	SetHeight(std::max(
		std::ceil(height.ascent + height.descent + height.leading) + 4, float(kImageHeight)));
}

void BoardItem::DrawItem(BView* owner, BRect frame, bool complete)
{
	const char* label = Text();
	if (label == nullptr)
		return;

	// The view is shared by all rows, so its colours are put back at the end.
	rgb_color high = owner->HighColor();
	rgb_color low = owner->LowColor();
	if (IsSelected() || complete) {
		rgb_color fill = low;
		if (IsSelected()) {
			// A tint above 1 darkens. The low colour follows the fill so that the label's smoothed
			// edges blend into it.
			fill = tint_color(low, kSelectedTint);
			owner->SetLowColor(fill);
		}
		owner->SetHighColor(fill);
		owner->FillRect(frame);
	}

	if (const BBitmap* icon = IconFor(Type())) {
		// B_OP_OVER leaves out the icon's transparent pixels, so the row's fill shows around the
		// ball.
		owner->SetDrawingMode(B_OP_OVER);
		owner->DrawBitmap(icon, frame.LeftTop());
		owner->SetDrawingMode(B_OP_COPY);
	}

	rgb_color black = make_color(0, 0, 0);
	// A tint below 1 lightens: black becomes a grey of about 157 per channel.
	owner->SetHighColor(IsEnabled() ? black : tint_color(black, kDisabledTint));
	owner->DrawString(label, BPoint(frame.left + kImageWidth + 2, frame.top + fBaselineOffset));

	owner->SetHighColor(high);
	owner->SetLowColor(low);
}
