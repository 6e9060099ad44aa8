/*
 * Holds the settings in one message, fSettings, and moves it between memory and a file. The typed
 * getters look a field up and fall back when it is absent, while the setters pass through
 * SetValue, which picks between adding and replacing. Load records damage in fFoundDamage; a
 * caller that finds it set should call KeepDamagedFile before the next Save, which would otherwise
 * replace the damaged file. The lock is recursive, and methods here rely on that when they call
 * each other with it held.
 */
#include "TSettings.h"

#include <AtomicFile.h>
#include <Entry.h>
#include <File.h>
#include "setting.h"

#include <cstring>
#include <ctime>
#include <string>

TSettings* theSettings = nullptr;

namespace {

// A settings file is a few kilobytes; anything far larger is not ours and
// is not read into memory.
constexpr off_t kMaxSettingsFileSize = 16 * 1024 * 1024;

} // namespace

TSettings::TSettings(const char* path) : fLock("TSettings"), fPath(path)
{
	if (theSettings != nullptr)
		debugger("2 Setting objects were created. Only one is allowed.");
	theSettings = this;
}

TSettings::~TSettings()
{
	// After Close nothing is written here, even if that last save failed.
	if (!fClosed)
		Save();
	theSettings = nullptr;
}

void TSettings::SetPath(const char* path)
{
	BAutolock<BLocker> lock(fLock);
	fPath = path;
}

bool TSettings::Lock()
{
	return fLock.Lock();
}

void TSettings::Unlock()
{
	fLock.Unlock();
}

bool TSettings::GetBool(const char* name)
{
	// Off-line is the safe answer for the one boolean key: no network
	// access until the user asks for it.
	bool fallback =
		name != nullptr && strcmp(name, kSETTING_OFFLINE) == 0 ? kDEFAULT_OFFLINE : false;
	return GetBool(name, fallback);
}

bool TSettings::GetBool(const char* name, bool defaultValue)
{
	BAutolock<BLocker> lock(fLock);
	bool value;
	// value has no initial content, so it may be read only when the lookup succeeded.
	return fSettings.FindBool(name, &value) == B_OK ? value : defaultValue;
}

int32 TSettings::GetInt32(const char* name, int32 defaultValue)
{
	BAutolock<BLocker> lock(fLock);
	int32 value;
	return fSettings.FindInt32(name, &value) == B_OK ? value : defaultValue;
}

float TSettings::GetFloat(const char* name, float defaultValue)
{
	BAutolock<BLocker> lock(fLock);
	float value;
	return fSettings.FindFloat(name, &value) == B_OK ? value : defaultValue;
}

BRect TSettings::GetRect(const char* name)
{
	BAutolock<BLocker> lock(fLock);
	BRect value;
	// The fallback has its right edge left of its left edge, so BRect::IsValid tells it from a
	// stored rectangle.
	return fSettings.FindRect(name, &value) == B_OK ? value : BRect(0, 0, -1, -1);
}

status_t TSettings::GetPoint(const char* name, BPoint* point)
{
	BAutolock<BLocker> lock(fLock);
	BPoint value;
	status_t status = fSettings.FindPoint(name, &value);
	if (status == B_OK && point != nullptr)
		*point = value;
	return status;
}

BPoint TSettings::GetPoint(const char* name)
{
	// The result of the call below can be ignored, because a failed lookup leaves this (0, 0) in
	// place.
	BPoint value(0, 0);
	GetPoint(name, &value);
	return value;
}

const char* TSettings::GetString(const char* name, const char* defaultValue)
{
	BAutolock<BLocker> lock(fLock);
	const char* value;
	return fSettings.FindString(name, &value) == B_OK ? value : defaultValue;
}

status_t TSettings::GetMessage(const char* name, BMessage* message)
{
	BAutolock<BLocker> lock(fLock);
	return fSettings.FindMessage(name, message);
}

// Shared path of the setters: add and replace are BMessage member functions for the same type as
// the type code. If "X" holds an int32 and SetFloat is called, HasData finds no float, the int32
// is removed and AddFloat stores the new field.
template<typename T, typename Add, typename Replace>
status_t TSettings::SetValue(
	const char* name, type_code type, const T& value, Add add, Replace replace)
{
	if (name == nullptr)
		return B_BAD_VALUE;
	BAutolock<BLocker> lock(fLock);
	if (!lock.IsLocked())
		return B_ERROR;
	if (fSettings.HasData(name, type))
		return (fSettings.*replace)(name, value);
	// A field of this name but another type (an older or damaged file)
	// would refuse the new value for good; the new type wins.
	fSettings.RemoveName(name);
	return (fSettings.*add)(name, value);
}

status_t TSettings::SetBool(const char* name, bool value)
{
	// The casts choose one overload of each function, as a template argument cannot be deduced
	// from an overloaded name.
	return SetValue(name, B_BOOL_TYPE, value,
		static_cast<status_t (BMessage::*)(const char*, bool)>(&BMessage::AddBool),
		static_cast<status_t (BMessage::*)(const char*, bool)>(&BMessage::ReplaceBool));
}

status_t TSettings::SetInt32(const char* name, int32 value)
{
	return SetValue(name, B_INT32_TYPE, value,
		static_cast<status_t (BMessage::*)(const char*, int32)>(&BMessage::AddInt32),
		static_cast<status_t (BMessage::*)(const char*, int32)>(&BMessage::ReplaceInt32));
}

status_t TSettings::SetFloat(const char* name, float value)
{
	return SetValue(name, B_FLOAT_TYPE, value, &BMessage::AddFloat, &BMessage::ReplaceFloat);
}

status_t TSettings::SetPoint(const char* name, BPoint value)
{
	return SetValue(name, B_POINT_TYPE, value, &BMessage::AddPoint, &BMessage::ReplacePoint);
}

status_t TSettings::SetRect(const char* name, BRect value)
{
	return SetValue(name, B_RECT_TYPE, value, &BMessage::AddRect, &BMessage::ReplaceRect);
}

status_t TSettings::SetString(const char* name, const char* value)
{
	// A null string is refused and does not delete the key; the stored value stays.
	if (value == nullptr)
		return B_BAD_VALUE;
	return SetValue(name, B_STRING_TYPE, value,
		static_cast<status_t (BMessage::*)(const char*, const char*)>(&BMessage::AddString),
		static_cast<status_t (BMessage::*)(const char*, const char*)>(&BMessage::ReplaceString));
}

status_t TSettings::SetMessage(const char* name, const BMessage* value)
{
	if (value == nullptr)
		return B_BAD_VALUE;
	return SetValue(name, B_MESSAGE_TYPE, value, &BMessage::AddMessage,
		static_cast<status_t (BMessage::*)(const char*, const BMessage*)>(
			&BMessage::ReplaceMessage));
}

status_t TSettings::OpenSettingsFile(BFile* file, bool forReading)
{
	if (file == nullptr)
		return B_BAD_VALUE;
	BString path;
	{
		// The path is copied under the lock, so a SetPath on another thread cannot change the text
		// while the file is being opened.
		BAutolock<BLocker> lock(fLock);
		path = fPath;
	}
	uint32 mode = forReading ? B_READ_ONLY : (B_WRITE_ONLY | B_CREATE_FILE | B_ERASE_FILE);
	return file->SetTo(path.String(), mode);
}

status_t TSettings::Load()
{
	BAutolock<BLocker> lock(fLock);
	if (!lock.IsLocked())
		return B_ERROR;
	fFoundDamage = false;
	// A folder (or nothing) in its place is no file of ours: it is neither
	// read nor counted as damaged.
	if (!BEntry(fPath.String(), true).IsFile())
		return B_ERROR;
	BFile file;
	if (OpenSettingsFile(&file, true) != B_OK) {
		fFoundDamage = true;
		return B_ERROR;
	}
	off_t size = 0;
	// The size is tested before the buffer is allocated. Too large a file counts as damaged, yet
	// the answer is B_OK with nothing restored from it.
	if (file.GetSize(&size) != B_OK || size > kMaxSettingsFileSize) {
		fFoundDamage = true;
		return B_OK;
	}
	std::string bytes(size_t(size), '\0');
	ssize_t got = file.ReadAt(0, bytes.data(), bytes.size());
	if (got < 0) {
		fFoundDamage = true;
		return B_OK;
	}
	// The read may return fewer bytes than the size announced; the zero filler must not reach
	// Unflatten as data.
	bytes.resize(size_t(got));
	// A damaged or truncated file restores what it can; keys that are still
	// absent fall back to their defaults when read.
	if (fSettings.Unflatten(bytes.data(), bytes.size()) != B_OK)
		fFoundDamage = true;
	return B_OK;
}

bool TSettings::FoundDamagedFile() const
{
	BAutolock<BLocker> lock(fLock);
	return fFoundDamage;
}

status_t TSettings::KeepDamagedFile(BString* keptPath)
{
	BAutolock<BLocker> lock(fLock);
	if (!lock.IsLocked())
		return B_ERROR;
	// Unlike in Load, a symbolic link is not followed here. A link in the file's place is
	// therefore not moved, and it sets fProtectFile, which blocks Save; an empty place leaves
	// saving allowed.
	BEntry entry(fPath.String());
	if (!entry.IsFile()) {
		fProtectFile = entry.Exists();
		return B_ENTRY_NOT_FOUND;
	}
	time_t now = time(nullptr);
	struct tm local;
	localtime_r(&now, &local);
	char stamp[32];
	strftime(stamp, sizeof(stamp), "%Y%m%d-%H%M%S", &local);
	status_t status = B_ERROR;
	// Never over an older copy: a second damage in the same second gets a
	// numbered name.
	for (int attempt = 1; attempt <= 100; attempt++) {
		BString target(fPath);
		target << ".damaged-" << stamp;
		if (attempt > 1)
			target << "-" << attempt;
		// The false forbids replacing an existing file, so a taken name comes back as
		// B_FILE_EXISTS and the next try ends in "-2", "-3" and so on.
		status = entry.Rename(target.String(), false);
		if (status == B_OK) {
			if (keptPath != nullptr)
				*keptPath = target;
			return B_OK;
		}
		// Only a taken name is worth another try; other errors would not go away with a new
		// number.
		if (status != B_FILE_EXISTS)
			break;
	}
	fProtectFile = true;
	return status;
}

status_t TSettings::Save()
{
	BAutolock<BLocker> lock(fLock);
	if (!lock.IsLocked())
		return B_ERROR;
	if (fProtectFile)
		return B_NOT_ALLOWED;
	// Flattening and writing happen under one lock, so the file shows a single state of the store,
	// with no Set call halfway through.
	std::string bytes = fSettings.Flatten();
	return write_file_atomically(fPath.String(), bytes.data(), bytes.size());
}

status_t TSettings::Close()
{
	BAutolock<BLocker> lock(fLock);
	// Save takes the lock a second time, which the recursive lock permits; holding it here keeps
	// other threads out until fClosed is set.
	status_t status = Save();
	fClosed = true;
	return status;
}

void TSettings::Clear()
{
	// Only the memory is emptied; the file keeps its content until the next Save.
	BAutolock<BLocker> lock(fLock);
	if (lock.IsLocked())
		fSettings.MakeEmpty();
}

void TSettings::SetTo(const BMessage& message)
{
	BAutolock<BLocker> lock(fLock);
	// The address test covers a caller that passes back the live message it got from Settings().
	if (lock.IsLocked() && &message != &fSettings)
		fSettings = message;
}

BMessage* TSettings::MakeCopy()
{
	BAutolock<BLocker> lock(fLock);
	if (!lock.IsLocked())
		return nullptr;
	return new BMessage(fSettings);
}

BMessage* TSettings::Settings()
{
	// Locked by hand rather than with BAutolock, because the lock has to outlast this call until
	// the caller's Unlock().
	if (!fLock.Lock())
		return nullptr;
	return &fSettings;
}
