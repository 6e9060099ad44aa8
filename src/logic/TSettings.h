#pragma once
// TSettings: the one store of user settings and window geometry, a typed
// message kept in memory and written to one file.
//
// Any thread may use it. Every typed get and set holds the store's
// recursive lock for that one access; Save, Load, Clear, SetTo and MakeCopy
// hold it for their whole run; Settings() hands it to the caller, who must
// call Unlock(). A string answered by GetString stays valid only until that
// key is replaced or the store is cleared, so a caller that keeps it copies
// it at once.
//
// Set* replaces the first value of a field of that name and type, or adds
// the field; a field of the same name but another type is replaced by the
// new one (a get of the wrong type answers the fallback).

#include <Locker.h>
#include <Message.h>
#include <Point.h>
#include <Rect.h>
#include <String.h>
#include <SupportDefs.h>

class BFile;

class TSettings {
public:
	// Only one store may exist; a second one stops the program.
	explicit TSettings(const char* path);
	// Saves (unless Close() already did), then clears theSettings.
	~TSettings();

	TSettings(const TSettings&) = delete;
	TSettings& operator=(const TSettings&) = delete;

	void SetPath(const char* path);
	const char* Path() const { return fPath.String(); }

	bool Lock();
	void Unlock();

	// An absent key answers defaultValue; GetBool(name) answers the key's
	// stored default ("OffLine": on) or false for other keys.
	bool GetBool(const char* name);
	bool GetBool(const char* name, bool defaultValue);
	int32 GetInt32(const char* name, int32 defaultValue);
	float GetFloat(const char* name, float defaultValue);
	// (0, 0, -1, -1) when absent.
	BRect GetRect(const char* name);
	// The lookup error when absent; point is then left as it was.
	status_t GetPoint(const char* name, BPoint* point);
	// (0, 0) when absent.
	BPoint GetPoint(const char* name);
	const char* GetString(const char* name, const char* defaultValue);
	status_t GetMessage(const char* name, BMessage* message);

	status_t SetBool(const char* name, bool value);
	status_t SetInt32(const char* name, int32 value);
	status_t SetFloat(const char* name, float value);
	status_t SetPoint(const char* name, BPoint value);
	status_t SetRect(const char* name, BRect value);
	status_t SetString(const char* name, const char* value);
	status_t SetMessage(const char* name, const BMessage* value);

	// Opens the file read-only, or write-only created and truncated.
	status_t OpenSettingsFile(BFile* file, bool forReading);
	// B_ERROR when the file cannot be opened. A file that opens but does not
	// hold a whole message answers B_OK with what could be restored.
	status_t Load();
	// After Load: a file was there but could not be read whole (damaged,
	// truncated, too large, unreadable). What could be restored is kept.
	bool FoundDamagedFile() const;
	// Moves the damaged file aside in its folder under a dated name
	// ("settings.damaged-YYYYMMDD-HHMMSS"), so that saving writes a new file
	// without losing the old one; keptPath gets the new path. If it cannot
	// be moved, the store never saves over it (Save answers B_NOT_ALLOWED).
	status_t KeepDamagedFile(BString* keptPath);
	// Writes the whole store to a temporary file in the same folder and
	// renames it over the old one, so a crash or a full disk leaves the
	// previous file whole. A failure leaves the file as it was.
	status_t Save();
	// Saves for the last time and answers whether it worked; the destructor
	// then writes nothing more. For a caller that tells the user.
	status_t Close();

	void Clear();
	void SetTo(const BMessage& message);
	// A new copy the caller owns; nullptr when the lock cannot be taken.
	BMessage* MakeCopy();
	// The live message with the lock held; nullptr (not locked) on failure.
	BMessage* Settings();

private:
	template<typename T, typename Add, typename Replace>
	status_t SetValue(const char* name, type_code type, const T& value, Add add, Replace replace);

	mutable BLocker fLock;
	BMessage fSettings;
	BString fPath;
	bool fFoundDamage = false;
	bool fProtectFile = false; // a damaged file that could not be moved aside
	bool fClosed = false;
};

extern TSettings* theSettings;
