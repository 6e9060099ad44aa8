/*
 * Holds an entry's label and URI as heap copies, made by strdup and released by free, and carries
 * them with the type to and from a BMessage. A null text stays null when copied or archived.
 */
#include "BoardData.h"

#include <Message.h>

#include <cstdlib>
#include <cstring>

namespace {

char* CopyOrNull(const char* text)
{
	return text != nullptr ? strdup(text) : nullptr;
}

} // namespace

BoardData::BoardData(const char* label, const char* uri, int32 type)
	: fLabel(CopyOrNull(label)), fUri(CopyOrNull(uri)), fType(type)
{}

// Both pointers must start null, because the setters free the old value.
BoardData::BoardData(const BMessage* archive) : fLabel(nullptr), fUri(nullptr), fType(0)
{
	if (archive == nullptr)
		return;
	const char* text = nullptr;
	if (archive->FindString("_label", &text) == B_OK)
		SetLabel(text);
	if (archive->FindString("_uri", &text) == B_OK)
		SetUri(text);
	int32 type = 0;
	if (archive->FindInt32("_icontypes", &type) == B_OK)
		fType = type;
}

BoardData::BoardData(const BoardData& other)
	: fLabel(CopyOrNull(other.fLabel)), fUri(CopyOrNull(other.fUri)), fType(other.fType)
{}

BoardData& BoardData::operator=(const BoardData& other)
{
	if (this != &other) {
		SetLabel(other.fLabel);
		SetUri(other.fUri);
		fType = other.fType;
	}
	return *this;
}

BoardData::~BoardData()
{
	free(fLabel);
	free(fUri);
}

status_t BoardData::ArchiveData(BMessage* archive) const
{
	status_t status = B_OK;
	if (fLabel != nullptr)
		status = archive->AddString("_label", fLabel);
	// A failed add skips the later fields, and its error is returned.
	if (status == B_OK && fUri != nullptr)
		status = archive->AddString("_uri", fUri);
	if (status == B_OK)
		status = archive->AddInt32("_icontypes", fType);
	return status;
}

void BoardData::SetLabel(const char* label)
{
	// Copy before freeing: label may be this object's own Text().
	char* copy = CopyOrNull(label);
	free(fLabel);
	fLabel = copy;
}

void BoardData::SetUri(const char* uri)
{
	// As in SetLabel, uri may point into the text about to be freed.
	char* copy = CopyOrNull(uri);
	free(fUri);
	fUri = copy;
}
