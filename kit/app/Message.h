#pragma once
// BMessage: a 32-bit `what` plus named fields. A field has one type code and
// an ordered list of values; fields keep the order of their first addition.
// Flatten/Unflatten use the kit's own binary format, documented in
// Message.cpp; it is deterministic (equal messages give equal bytes).

#include <SupportDefs.h>
#include <Point.h>
#include <Rect.h>

#include <memory>
#include <string>
#include <vector>

class BDataIO;
class BHandler;
class BLooper;
class BMessenger;
class BString;
struct entry_ref;

class BMessage {
public:
	uint32 what = 0;

	BMessage();
	explicit BMessage(uint32 what);
	BMessage(const BMessage& other);
	BMessage& operator=(const BMessage& other);
	BMessage(BMessage&& other) noexcept;
	BMessage& operator=(BMessage&& other) noexcept;
	~BMessage();

	// Field iteration, in order of first addition. With B_ANY_TYPE every
	// field counts; otherwise only fields of that type. Past the last field:
	// B_BAD_INDEX.
	status_t GetInfo(type_code typeRequested, int32 index, char** nameFound, type_code* typeFound,
		int32* countFound = nullptr) const;
	status_t GetInfo(type_code typeRequested, int32 index, const char** nameFound,
		type_code* typeFound, int32* countFound = nullptr) const;
	status_t GetInfo(const char* name, type_code* typeFound, int32* countFound = nullptr) const;
	status_t GetInfo(const char* name, type_code* typeFound, bool* fixedSize) const;
	int32 CountNames(type_code type) const;
	bool HasData(const char* name, type_code type = B_ANY_TYPE, int32 index = 0) const;
	bool IsEmpty() const;
	status_t MakeEmpty();
	status_t RemoveName(const char* name);
	status_t RemoveData(const char* name, int32 index = 0);
	status_t Rename(const char* oldName, const char* newName);

	// Adding under a name that exists with another type fails (B_BAD_TYPE).
	// Values of the known fixed-size types must have their size, a string
	// must end with its NUL, and B_MESSAGE_TYPE data must be a valid
	// flattened message (it becomes a real nested message); B_BAD_VALUE
	// otherwise. A null string is added as "".
	status_t AddData(const char* name, type_code type, const void* data, ssize_t numBytes,
		bool isFixedSize = true, int32 count = 1);
	status_t AddString(const char* name, const char* string);
	status_t AddString(const char* name, const BString& string);
	status_t AddInt8(const char* name, int8 value);
	status_t AddInt16(const char* name, int16 value);
	status_t AddInt32(const char* name, int32 value);
	status_t AddUInt32(const char* name, uint32 value);
	status_t AddInt64(const char* name, int64 value);
	status_t AddBool(const char* name, bool value);
	status_t AddFloat(const char* name, float value);
	status_t AddDouble(const char* name, double value);
	status_t AddPoint(const char* name, BPoint point);
	status_t AddRect(const char* name, BRect rect);
	status_t AddMessage(const char* name, const BMessage* message);
	status_t AddPointer(const char* name, const void* pointer);
	status_t AddMessenger(const char* name, const BMessenger& messenger);
	status_t AddRef(const char* name, const entry_ref* ref);

	// B_NAME_NOT_FOUND for an absent field, B_BAD_TYPE for another type,
	// B_BAD_INDEX past the last value. A string stays valid until its field
	// is replaced or removed or the message is emptied or destroyed.
	// A message value's data is its flattened bytes.
	status_t FindData(
		const char* name, type_code type, int32 index, const void** data, ssize_t* numBytes) const;
	status_t FindData(const char* name, type_code type, const void** data, ssize_t* numBytes) const;
	status_t FindString(const char* name, const char** string) const;
	status_t FindString(const char* name, int32 index, const char** string) const;
	status_t FindString(const char* name, BString* string) const;
	status_t FindString(const char* name, int32 index, BString* string) const;
	status_t FindInt8(const char* name, int8* value) const;
	status_t FindInt8(const char* name, int32 index, int8* value) const;
	status_t FindInt16(const char* name, int16* value) const;
	status_t FindInt16(const char* name, int32 index, int16* value) const;
	status_t FindInt32(const char* name, int32* value) const;
	status_t FindInt32(const char* name, int32 index, int32* value) const;
	status_t FindUInt32(const char* name, uint32* value) const;
	status_t FindUInt32(const char* name, int32 index, uint32* value) const;
	status_t FindInt64(const char* name, int64* value) const;
	status_t FindInt64(const char* name, int32 index, int64* value) const;
	status_t FindBool(const char* name, bool* value) const;
	status_t FindBool(const char* name, int32 index, bool* value) const;
	status_t FindFloat(const char* name, float* value) const;
	status_t FindFloat(const char* name, int32 index, float* value) const;
	status_t FindDouble(const char* name, double* value) const;
	status_t FindDouble(const char* name, int32 index, double* value) const;
	status_t FindPoint(const char* name, BPoint* point) const;
	status_t FindPoint(const char* name, int32 index, BPoint* point) const;
	status_t FindRect(const char* name, BRect* rect) const;
	status_t FindRect(const char* name, int32 index, BRect* rect) const;
	status_t FindMessage(const char* name, BMessage* message) const;
	status_t FindMessage(const char* name, int32 index, BMessage* message) const;
	status_t FindPointer(const char* name, void** pointer) const;
	status_t FindPointer(const char* name, int32 index, void** pointer) const;
	status_t FindMessenger(const char* name, BMessenger* messenger) const;
	status_t FindMessenger(const char* name, int32 index, BMessenger* messenger) const;
	status_t FindRef(const char* name, entry_ref* ref) const;
	status_t FindRef(const char* name, int32 index, entry_ref* ref) const;

	// Convenience lookups with a default.
	const char* GetString(const char* name, const char* defaultValue) const;
	int32 GetInt32(const char* name, int32 defaultValue) const;
	int64 GetInt64(const char* name, int64 defaultValue) const;
	bool GetBool(const char* name, bool defaultValue) const;
	float GetFloat(const char* name, float defaultValue) const;
	void* GetPointer(const char* name, void* defaultValue = nullptr) const;

	// Replace the value at index (default 0) of an existing field of that
	// name and type; B_NAME_NOT_FOUND / B_BAD_TYPE / B_BAD_INDEX otherwise.
	status_t ReplaceData(const char* name, type_code type, const void* data, ssize_t numBytes);
	status_t ReplaceData(
		const char* name, type_code type, int32 index, const void* data, ssize_t numBytes);
	status_t ReplaceString(const char* name, const char* string);
	status_t ReplaceString(const char* name, int32 index, const char* string);
	status_t ReplaceString(const char* name, const BString& string);
	status_t ReplaceInt32(const char* name, int32 value);
	status_t ReplaceInt32(const char* name, int32 index, int32 value);
	status_t ReplaceInt64(const char* name, int64 value);
	status_t ReplaceBool(const char* name, bool value);
	status_t ReplaceBool(const char* name, int32 index, bool value);
	status_t ReplaceFloat(const char* name, float value);
	status_t ReplaceDouble(const char* name, double value);
	status_t ReplacePoint(const char* name, BPoint point);
	status_t ReplaceRect(const char* name, BRect rect);
	status_t ReplaceMessage(const char* name, const BMessage* message);
	status_t ReplaceMessage(const char* name, int32 index, const BMessage* message);
	status_t ReplacePointer(const char* name, const void* pointer);
	status_t ReplaceRef(const char* name, const entry_ref* ref);

	// Flattening. Pointers flatten as their bits (meaningful in this process
	// only). Unflatten of damaged data answers B_BAD_DATA and leaves what it
	// had restored so far.
	ssize_t FlattenedSize() const;
	status_t Flatten(char* buffer, ssize_t size) const;
	status_t Flatten(BDataIO* stream, ssize_t* size = nullptr) const;
	std::string Flatten() const;
	status_t Unflatten(const char* flatBuffer); // trusted in-process data
	status_t Unflatten(const char* flatBuffer, size_t size);
	status_t Unflatten(BDataIO* stream);

	// Delivery information.
	bool WasDelivered() const;
	bool IsSourceWaiting() const { return false; }
	bool IsReply() const { return fIsReply; }
	bool WasDropped() const;
	BPoint DropPoint(BPoint* offset = nullptr) const;
	BMessenger ReturnAddress() const;
	status_t SendReply(uint32 command, BHandler* replyTo = nullptr);
	status_t SendReply(BMessage* reply, BHandler* replyTo = nullptr);
	const BMessage* Previous() const;

	void PrintToStream() const;

	// Kit-internal delivery bookkeeping (used by BLooper and BMessenger).
	struct Delivery {
		int32 targetToken = -1; // -1: the looper's preferred handler
		bool preferred = true;
		int32 replyLooperToken = -1;
		int32 replyHandlerToken = -1;
		bool delivered = false;
		bool dropped = false;
		BPoint dropPoint;
		BPoint dropOffset;
	};
	Delivery& DeliveryInfo() { return fDelivery; }
	const Delivery& DeliveryInfo() const { return fDelivery; }
	void SetReply(bool isReply) { fIsReply = isReply; }
	void SetPrevious(const BMessage* previous);

	// Nested messages deeper than this are refused, when added and when
	// unflattened.
	static constexpr int32 kMaxNesting = 32;

private:
	struct Field;
	Field* FindField(const char* name) const;
	Field* FindField(const char* name, type_code type, status_t* error) const;
	static status_t Parse(const char* data, size_t size, int32 depth, BMessage* into);
	static status_t CheckValue(type_code type, const char* data, size_t size, int32 depth);
	void WriteFlat(char* out) const;

	std::vector<std::unique_ptr<Field>> fFields;
	Delivery fDelivery;
	bool fIsReply = false;
	std::unique_ptr<BMessage> fPrevious;
};
