#pragma once
// BoardItem: one entry of the board outline, a category (outline level 0)
// or a board (any deeper level). It wraps the entry's data (label, board
// URI, type) and draws itself with a ball icon left of its label.
//
// The three ball bitmaps are shared by all items: made with the first item
// and released with the last. Items may be made on the board pane's worker
// and deleted on the window thread, so the sharing is guarded.

#include "BoardData.h"

#include <ListItem.h>

class BBitmap;
class BMessage;

class BoardItem : public BListItem {
public:
	// label and uri are copied; a null uri stays null (a category).
	BoardItem(
		const char* label, const char* uri, int32 type, uint32 level = 0, bool expanded = true);
	~BoardItem() override;

	BoardItem(const BoardItem&) = delete;
	BoardItem& operator=(const BoardItem&) = delete;

	void SetLabel(const char* label) { fData.SetLabel(label); }
	void SetUri(const char* uri) { fData.SetUri(uri); }
	void SetType(item_type type) { fData.SetType(type); }
	const char* Text() const { return fData.Text(); }
	const char* Uri() const { return fData.Uri(); }
	int32 Type() const { return fData.Type(); }
	float BaselineOffset() const { return fBaselineOffset; }
	const BoardData& Data() const { return fData; }

	// The archive holds "class" ("BoardItem"), the list item's "_level" and
	// "_expanded", and the data's "_label", "_uri" and "_icontypes".
	status_t Archive(BMessage* archive, bool deep = true) const;
	// nullptr unless archive names the class "BoardItem".
	static BoardItem* Instantiate(BMessage* archive);

	void DrawItem(BView* owner, BRect frame, bool complete = false) override;
	void Update(BView* owner, const BFont* font) override;

	// The icon drawn for a type (shared; valid while any item lives).
	static const BBitmap* IconFor(int32 type);
	// Live items, for tests of the shared icons.
	static int32 CountLive();

private:
	explicit BoardItem(const BMessage* archive);

	static void InitBitmap();
	static void DeleteBitmap();

	BoardData fData;
	float fBaselineOffset = 0;
};
