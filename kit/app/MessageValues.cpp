// BMessage's typed Add/Find/Replace calls, all on top of AddData, FindData
// and ReplaceData, and PrintToStream.

#include "Message.h"

#include "Messenger.h"
#include <String.h>
#include <StorageDefs.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace {

// Copies item `index` of a field into *value. The stored size must equal sizeof(T) exactly, or the
// answer is B_BAD_DATA. *value is written only on success, so callers can pass an uninitialised
// local and look at it after B_OK. T is copied byte by byte, so it must be trivially copyable; an
// array such as float[4] works too.
template<typename T>
status_t FindFixed(const BMessage& message, const char* name, type_code type, int32 index, T* value)
{
	if (value == nullptr)
		return B_BAD_VALUE;
	const void* data;
	ssize_t size;
	status_t status = message.FindData(name, type, index, &data, &size);
	if (status != B_OK)
		return status;
	if (size != ssize_t(sizeof(T)))
		return B_BAD_DATA;
	// Copied instead of read through a cast pointer, because nothing here promises that the stored
	// bytes are aligned for T.
	std::memcpy(value, data, sizeof(T));
	return B_OK;
}

// The stored form of an entry_ref: device, directory, name with its NUL.
std::string FlatRef(const entry_ref* ref)
{
	// Both numbers are widened to int64, so the stored form has 8-byte fields whatever width the
	// platform gives dev_t and ino_t.
	int64 device = ref->device;
	int64 directory = int64(ref->directory);
	const char* name = ref->name ? ref->name : "";
	// Bytes 0-7 hold the device, 8-15 the directory, the rest the name. "Mail" gives 16 + 4 + 1 =
	// 21 bytes, a ref without a name 17. The NUL fill supplies the terminator, which the last
	// memcpy does not copy.
	std::string bytes(16 + std::strlen(name) + 1, '\0');
	std::memcpy(bytes.data(), &device, 8);
	std::memcpy(bytes.data() + 8, &directory, 8);
	std::memcpy(bytes.data() + 16, name, std::strlen(name));
	return bytes;
}

// The stored form of a BMessenger: its two tokens, with the two booleans packed into flags.
// FindMessenger turns it back through BMessenger::FromTokens.
struct FlatMessenger {
	int32 looper;
	int32 handler;
	uint32 flags;
};
// Three 4-byte fields without padding. FindFixed compares the stored size with sizeof, so adding a
// field makes items flattened in the 12-byte form read as B_BAD_DATA.
static_assert(sizeof(FlatMessenger) == 12);
constexpr uint32 kPreferredFlag = 1;
constexpr uint32 kFileManagerFlag = 2;

// A default messenger gives {-1, -1, 1}, since it counts as preferred. One made from the file
// manager's signature gives {-1, -1, 3}.
FlatMessenger FlattenMessenger(const BMessenger& messenger)
{
	return FlatMessenger{messenger.LooperToken(), messenger.HandlerToken(),
		(messenger.IsPreferredTarget() ? kPreferredFlag : 0)
			| (messenger.IsFileManager() ? kFileManagerFlag : 0)};
}

} // namespace

// #pragma mark - Add

status_t BMessage::AddString(const char* name, const char* string)
{
	// A null string is stored as an empty one, a single NUL byte, rather than refused.
	if (string == nullptr)
		string = "";
	// The size counts the NUL ("abc" is 4 bytes), because FindString hands the bytes out as a C
	// string. The false marks the items as not all of one size, as for messages and refs.
	return AddData(name, B_STRING_TYPE, string, ssize_t(std::strlen(string) + 1), false);
}

status_t BMessage::AddString(const char* name, const BString& string)
{
	return AddString(name, string.String());
}

// The literal size in this and the following numeric calls must stay equal to the size of the type
// that the matching Find call reads, or FindFixed rejects the item.
status_t BMessage::AddInt8(const char* name, int8 value)
{
	return AddData(name, B_INT8_TYPE, &value, 1);
}
status_t BMessage::AddInt16(const char* name, int16 value)
{
	return AddData(name, B_INT16_TYPE, &value, 2);
}
status_t BMessage::AddInt32(const char* name, int32 value)
{
	return AddData(name, B_INT32_TYPE, &value, 4);
}
status_t BMessage::AddUInt32(const char* name, uint32 value)
{
	return AddData(name, B_UINT32_TYPE, &value, 4);
}
status_t BMessage::AddInt64(const char* name, int64 value)
{
	return AddData(name, B_INT64_TYPE, &value, 8);
}
status_t BMessage::AddFloat(const char* name, float value)
{
	return AddData(name, B_FLOAT_TYPE, &value, 4);
}
status_t BMessage::AddDouble(const char* name, double value)
{
	return AddData(name, B_DOUBLE_TYPE, &value, 8);
}

status_t BMessage::AddBool(const char* name, bool value)
{
	// Normalised to one byte of 0 or 1, so the stored form does not depend on sizeof(bool).
	// FindBool reads it back as a uint8.
	uint8 byte = value ? 1 : 0;
	return AddData(name, B_BOOL_TYPE, &byte, 1);
}

status_t BMessage::AddPoint(const char* name, BPoint point)
{
	// Packed as x, y into plain floats, 8 bytes, so the stored form is independent of how BPoint
	// is laid out.
	float values[2] = {point.x, point.y};
	return AddData(name, B_POINT_TYPE, values, sizeof(values));
}

status_t BMessage::AddRect(const char* name, BRect rect)
{
	// The order left, top, right, bottom is the order in which FindRect passes the values to
	// BRect.
	float values[4] = {rect.left, rect.top, rect.right, rect.bottom};
	return AddData(name, B_RECT_TYPE, values, sizeof(values));
}

status_t BMessage::AddMessage(const char* name, const BMessage* message)
{
	if (message == nullptr)
		return B_BAD_VALUE;
	// The field holds the message as it is flattened at this moment; later changes to *message do
	// not reach it.
	std::string flat = message->Flatten();
	return AddData(name, B_MESSAGE_TYPE, flat.data(), ssize_t(flat.size()), false);
}

status_t BMessage::AddPointer(const char* name, const void* pointer)
{
	// Only the address is kept, as 64 bits whatever the pointer size. The object is neither copied
	// nor owned, so it has to be alive when a receiver uses the pointer.
	uint64 bits = uint64(reinterpret_cast<uintptr_t>(pointer));
	return AddData(name, B_POINTER_TYPE, &bits, 8);
}

status_t BMessage::AddMessenger(const char* name, const BMessenger& messenger)
{
	// Validity is not checked: a messenger whose target is gone is stored like one whose target is
	// alive.
	FlatMessenger flat = FlattenMessenger(messenger);
	return AddData(name, B_MESSENGER_TYPE, &flat, sizeof(flat));
}

status_t BMessage::AddRef(const char* name, const entry_ref* ref)
{
	if (ref == nullptr)
		return B_BAD_VALUE;
	std::string bytes = FlatRef(ref);
	return AddData(name, B_REF_TYPE, bytes.data(), ssize_t(bytes.size()), false);
}

// #pragma mark - Find

status_t BMessage::FindString(const char* name, const char** string) const
{
	return FindString(name, 0, string);
}

// Hands out FindData's pointer without copying the text. The caller does not own it and should use
// the BString overload to keep the text beyond the message or a change to the field.
status_t BMessage::FindString(const char* name, int32 index, const char** string) const
{
	if (string == nullptr)
		return B_BAD_VALUE;
	const void* data;
	status_t status = FindData(name, B_STRING_TYPE, index, &data, nullptr);
	if (status == B_OK)
		*string = static_cast<const char*>(data);
	return status;
}

status_t BMessage::FindString(const char* name, BString* string) const
{
	return FindString(name, 0, string);
}

// Goes through the pointer overload and sets *string only after B_OK, so a failed lookup leaves
// its old text in place.
status_t BMessage::FindString(const char* name, int32 index, BString* string) const
{
	if (string == nullptr)
		return B_BAD_VALUE;
	const char* value;
	status_t status = FindString(name, index, &value);
	if (status == B_OK)
		string->SetTo(value);
	return status;
}

// Generates two overloads per type; the one without an index reads item 0. Int32, for example,
// gives FindInt32(name, value) and FindInt32(name, index, value). Code must be the type code the
// matching Add call uses.
#define ZZ_FIND_FIXED(Name, Type, Code)                                                            \
	status_t BMessage::Find##Name(const char* name, Type* value) const                             \
	{                                                                                              \
		return FindFixed(*this, name, Code, 0, value);                                             \
	}                                                                                              \
	status_t BMessage::Find##Name(const char* name, int32 index, Type* value) const                \
	{                                                                                              \
		return FindFixed(*this, name, Code, index, value);                                         \
	}

// These are types whose stored bytes are the value itself. Bool, point, rect, pointer and
// messenger need a conversion and are written out below.
ZZ_FIND_FIXED(Int8, int8, B_INT8_TYPE)
ZZ_FIND_FIXED(Int16, int16, B_INT16_TYPE)
ZZ_FIND_FIXED(Int32, int32, B_INT32_TYPE)
ZZ_FIND_FIXED(UInt32, uint32, B_UINT32_TYPE)
ZZ_FIND_FIXED(Int64, int64, B_INT64_TYPE)
ZZ_FIND_FIXED(Float, float, B_FLOAT_TYPE)
ZZ_FIND_FIXED(Double, double, B_DOUBLE_TYPE)
#undef ZZ_FIND_FIXED

status_t BMessage::FindBool(const char* name, bool* value) const
{
	return FindBool(name, 0, value);
}

status_t BMessage::FindBool(const char* name, int32 index, bool* value) const
{
	// Read as the byte that AddBool stored; a value other than 0 counts as true.
	uint8 byte;
	status_t status = FindFixed(*this, name, B_BOOL_TYPE, index, &byte);
	if (status == B_OK)
		*value = byte != 0;
	return status;
}

status_t BMessage::FindPoint(const char* name, BPoint* point) const
{
	return FindPoint(name, 0, point);
}

status_t BMessage::FindPoint(const char* name, int32 index, BPoint* point) const
{
	if (point == nullptr)
		return B_BAD_VALUE;
	float values[2];
	// &values points to the whole array, so T is float[2]: the size check asks for 8 bytes and
	// both coordinates arrive in one copy.
	status_t status = FindFixed(*this, name, B_POINT_TYPE, index, &values);
	if (status == B_OK)
		*point = BPoint(values[0], values[1]);
	return status;
}

status_t BMessage::FindRect(const char* name, BRect* rect) const
{
	return FindRect(name, 0, rect);
}

status_t BMessage::FindRect(const char* name, int32 index, BRect* rect) const
{
	if (rect == nullptr)
		return B_BAD_VALUE;
	float values[4];
	// T is float[4] here, so the stored item must be exactly 16 bytes.
	status_t status = FindFixed(*this, name, B_RECT_TYPE, index, &values);
	if (status == B_OK)
		*rect = BRect(values[0], values[1], values[2], values[3]);
	return status;
}

status_t BMessage::FindMessage(const char* name, BMessage* message) const
{
	return FindMessage(name, 0, message);
}

status_t BMessage::FindMessage(const char* name, int32 index, BMessage* message) const
{
	if (message == nullptr)
		return B_BAD_VALUE;
	const void* data;
	ssize_t size;
	status_t status = FindData(name, B_MESSAGE_TYPE, index, &data, &size);
	if (status != B_OK)
		return status;
	// The lookup may succeed and the call still fail, since the result is then Unflatten's status.
	return message->Unflatten(static_cast<const char*>(data), size_t(size));
}

status_t BMessage::FindPointer(const char* name, void** pointer) const
{
	return FindPointer(name, 0, pointer);
}

status_t BMessage::FindPointer(const char* name, int32 index, void** pointer) const
{
	if (pointer == nullptr)
		return B_BAD_VALUE;
	uint64 bits;
	status_t status = FindFixed(*this, name, B_POINTER_TYPE, index, &bits);
	// Reverses AddPointer by narrowing the 64 stored bits to the platform's pointer size.
	if (status == B_OK)
		*pointer = reinterpret_cast<void*>(uintptr_t(bits));
	return status;
}

status_t BMessage::FindMessenger(const char* name, BMessenger* messenger) const
{
	return FindMessenger(name, 0, messenger);
}

status_t BMessage::FindMessenger(const char* name, int32 index, BMessenger* messenger) const
{
	if (messenger == nullptr)
		return B_BAD_VALUE;
	// A found messenger may name a dead target; the caller learns that from IsValid or from the
	// status of a send.
	FlatMessenger flat;
	status_t status = FindFixed(*this, name, B_MESSENGER_TYPE, index, &flat);
	if (status == B_OK) {
		*messenger = BMessenger::FromTokens(flat.looper, flat.handler,
			(flat.flags & kPreferredFlag) != 0, (flat.flags & kFileManagerFlag) != 0);
	}
	return status;
}

status_t BMessage::FindRef(const char* name, entry_ref* ref) const
{
	return FindRef(name, 0, ref);
}

status_t BMessage::FindRef(const char* name, int32 index, entry_ref* ref) const
{
	if (ref == nullptr)
		return B_BAD_VALUE;
	const void* data;
	ssize_t size;
	status_t status = FindData(name, B_REF_TYPE, index, &data, &size);
	if (status != B_OK)
		return status;
	const char* bytes = static_cast<const char*>(data);
	int64 device;
	int64 directory;
	// The offsets mirror FlatRef, with the name starting at byte 16, so the two must change
	// together.
	std::memcpy(&device, bytes, 8);
	std::memcpy(&directory, bytes + 8, 8);
	*ref = entry_ref(dev_t(device), ino_t(directory), bytes + 16);
	return B_OK;
}

// #pragma mark - Get with a default

const char* BMessage::GetString(const char* name, const char* defaultValue) const
{
	// Whatever makes the lookup fail leads to the default, so a caller cannot tell a failed lookup
	// from a stored value equal to the default; FindString can. The same holds for the other Get
	// calls.
	const char* value;
	return FindString(name, &value) == B_OK ? value : defaultValue;
}

int32 BMessage::GetInt32(const char* name, int32 defaultValue) const
{
	int32 value;
	return FindInt32(name, &value) == B_OK ? value : defaultValue;
}

int64 BMessage::GetInt64(const char* name, int64 defaultValue) const
{
	int64 value;
	return FindInt64(name, &value) == B_OK ? value : defaultValue;
}

bool BMessage::GetBool(const char* name, bool defaultValue) const
{
	bool value;
	return FindBool(name, &value) == B_OK ? value : defaultValue;
}

float BMessage::GetFloat(const char* name, float defaultValue) const
{
	float value;
	return FindFloat(name, &value) == B_OK ? value : defaultValue;
}

void* BMessage::GetPointer(const char* name, void* defaultValue) const
{
	// A stored null pointer is returned as null, not replaced by the default.
	void* value;
	return FindPointer(name, &value) == B_OK ? value : defaultValue;
}

// #pragma mark - Replace

status_t BMessage::ReplaceString(const char* name, const char* string)
{
	return ReplaceString(name, 0, string);
}

status_t BMessage::ReplaceString(const char* name, int32 index, const char* string)
{
	// Null becomes the empty string, as in AddString, so both ways of writing a field follow one
	// rule.
	if (string == nullptr)
		string = "";
	return ReplaceData(name, B_STRING_TYPE, index, string, ssize_t(std::strlen(string) + 1));
}

status_t BMessage::ReplaceString(const char* name, const BString& string)
{
	return ReplaceString(name, 0, string.String());
}

// Without an index a Replace call changes item 0 and leaves the field's other items alone.
status_t BMessage::ReplaceInt32(const char* name, int32 value)
{
	return ReplaceData(name, B_INT32_TYPE, 0, &value, 4);
}

// With three arguments the middle one is the index: ReplaceInt32("x", 2, 7) asks for the third
// item to become 7.
status_t BMessage::ReplaceInt32(const char* name, int32 index, int32 value)
{
	return ReplaceData(name, B_INT32_TYPE, index, &value, 4);
}

status_t BMessage::ReplaceInt64(const char* name, int64 value)
{
	return ReplaceData(name, B_INT64_TYPE, 0, &value, 8);
}

status_t BMessage::ReplaceBool(const char* name, bool value)
{
	return ReplaceBool(name, 0, value);
}

status_t BMessage::ReplaceBool(const char* name, int32 index, bool value)
{
	// Has to be the same one-byte form that AddBool writes, since FindBool reads both.
	uint8 byte = value ? 1 : 0;
	return ReplaceData(name, B_BOOL_TYPE, index, &byte, 1);
}

status_t BMessage::ReplaceFloat(const char* name, float value)
{
	return ReplaceData(name, B_FLOAT_TYPE, 0, &value, 4);
}

status_t BMessage::ReplaceDouble(const char* name, double value)
{
	return ReplaceData(name, B_DOUBLE_TYPE, 0, &value, 8);
}

status_t BMessage::ReplacePoint(const char* name, BPoint point)
{
	float values[2] = {point.x, point.y};
	return ReplaceData(name, B_POINT_TYPE, 0, values, sizeof(values));
}

status_t BMessage::ReplaceRect(const char* name, BRect rect)
{
	// Same order and size as in AddRect, so FindRect need not know which call wrote the item.
	float values[4] = {rect.left, rect.top, rect.right, rect.bottom};
	return ReplaceData(name, B_RECT_TYPE, 0, values, sizeof(values));
}

status_t BMessage::ReplaceMessage(const char* name, const BMessage* message)
{
	return ReplaceMessage(name, 0, message);
}

status_t BMessage::ReplaceMessage(const char* name, int32 index, const BMessage* message)
{
	if (message == nullptr)
		return B_BAD_VALUE;
	// Flattened anew, so the field takes the state of *message at this call.
	std::string flat = message->Flatten();
	return ReplaceData(name, B_MESSAGE_TYPE, index, flat.data(), ssize_t(flat.size()));
}

status_t BMessage::ReplacePointer(const char* name, const void* pointer)
{
	uint64 bits = uint64(reinterpret_cast<uintptr_t>(pointer));
	return ReplaceData(name, B_POINTER_TYPE, 0, &bits, 8);
}

status_t BMessage::ReplaceRef(const char* name, const entry_ref* ref)
{
	if (ref == nullptr)
		return B_BAD_VALUE;
	// Uses the same FlatRef bytes as AddRef; the size varies with the length of the name.
	std::string bytes = FlatRef(ref);
	return ReplaceData(name, B_REF_TYPE, 0, bytes.data(), ssize_t(bytes.size()));
}

// #pragma mark - printing

void BMessage::PrintToStream() const
{
	uint32 w = what;
	// `what` is shown as four characters, high byte first, and in hex. The cast to char keeps the
	// low byte of each shift, so 0x41424344 prints as 'ABCD'.
	std::printf("BMessage('%c%c%c%c' 0x%08" PRIx32 ") {\n", char(w >> 24), char(w >> 16),
		char(w >> 8), char(w), w);
	const char* name;
	type_code type;
	int32 count;
	// GetInfo fills in name, type and count for field i, and its first refusal ends the walk. The
	// inner loop then asks for each item under that exact type.
	for (int32 i = 0; GetInfo(B_ANY_TYPE, i, &name, &type, &count) == B_OK; i++) {
		for (int32 j = 0; j < count; j++) {
			const void* data;
			ssize_t size;
			FindData(name, type, j, &data, &size);
			std::printf("  %s[%" PRId32 "] '%c%c%c%c' %zd bytes", name, j, char(type >> 24),
				char(type >> 16), char(type >> 8), char(type), size);
			// Strings and int32 values are printed in full; other types get just the name, type
			// and size.
			if (type == B_STRING_TYPE)
				std::printf(" \"%s\"", static_cast<const char*>(data));
			else if (type == B_INT32_TYPE) {
				int32 value;
				std::memcpy(&value, data, 4);
				std::printf(" %" PRId32, value);
			}
			std::printf("\n");
		}
	}
	std::printf("}\n");
}
