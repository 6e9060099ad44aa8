#pragma once
// The data of one entry of the board outline: a category or a board.
// The list item class of the outline wraps this (it adds the outline level,
// the expanded flag and the drawing), so the menu parser and the tests can
// work with entries without any view.

#include <SupportDefs.h>

class BMessage;

enum item_type {
	BOARD_SELECTED = 0,
	BOARD_NORMAL = 1,
	BOARD_CATEGORY = 2,
};

class BoardData {
public:
	// label and uri are copied; a null uri stays null (a category).
	BoardData(const char* label, const char* uri, int32 type);
	// Restores from an archive: starts from a null label, a null uri and
	// type 0 and reads whichever of "_label", "_uri", "_icontypes" is there.
	explicit BoardData(const BMessage* archive);
	BoardData(const BoardData& other);
	BoardData& operator=(const BoardData& other);
	virtual ~BoardData();

	// Adds "_label", "_uri" and "_icontypes" for the fields that are set.
	status_t ArchiveData(BMessage* archive) const;

	void SetLabel(const char* label);
	void SetUri(const char* uri);
	void SetType(item_type type) { fType = type; }

	const char* Text() const { return fLabel; }
	const char* Uri() const { return fUri; }
	int32 Type() const { return fType; }

private:
	char* fLabel;
	char* fUri;
	int32 fType;
};
