#pragma once
// BColumn: how one logical field of the rows is shown, compared and sized.
// The list owns its columns. Width stays within [MinWidth, MaxWidth]; a
// column whose maximum is 0 takes no room at all.

#include <InterfaceDefs.h>
#include <Rect.h>

class BColumnListView;
class BField;
class BView;

class BColumn {
public:
	BColumn(float width, float minWidth, float maxWidth, alignment align = B_ALIGN_LEFT);
	BColumn(const BColumn&) = delete;
	BColumn& operator=(const BColumn&) = delete;
	virtual ~BColumn();

	float Width() const { return fWidth; }
	void SetWidth(float width);
	float MinWidth() const { return fMinWidth; }
	float MaxWidth() const { return fMaxWidth; }
	alignment Alignment() const { return fAlignment; }
	void SetAlignment(alignment align);
	bool IsVisible() const { return fVisible; }
	void SetVisible(bool visible);
	int32 LogicalFieldNum() const { return fFieldID; }
	bool IsSortable() const { return fSortable; }
	void SetSortable(bool sortable) { fSortable = sortable; }
	bool ShowHeading() const { return fShowHeading; }
	void SetShowHeading(bool show) { fShowHeading = show; }
	BColumnListView* ListView() const { return fList; }

	// The title in the header cell rect.
	virtual void DrawTitle(BRect rect, BView* parent);
	// The field in its cell rect; the list has filled the background and
	// set the text colour as high colour.
	virtual void DrawField(BField* field, BRect rect, BView* parent);
	// Negative, 0 or positive as a sorts before, with or after b.
	virtual int CompareFields(BField* a, BField* b);
	virtual bool AcceptsField(const BField* field) const;
	virtual float GetPreferredWidth(BField* field, BView* parent) const;
	// The name the header's context menu shows.
	virtual void GetColumnName(char* name, int32 size) const;

private:
	friend class BColumnListView;

	void _Attach(BColumnListView* list, int32 fieldID);

	float fWidth;
	float fMinWidth;
	float fMaxWidth;
	alignment fAlignment;
	bool fVisible = true;
	bool fSortable = true;
	bool fShowHeading = true;
	int32 fFieldID = -1;
	BColumnListView* fList = nullptr;
};
