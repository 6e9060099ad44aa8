// BMessage: the field store and the flattened form.
//
// Flattened format, version 1. Every integer is little-endian and of fixed
// width; there is no padding.
//
//   offset  size  content
//   0       4     magic: the bytes 'Z' 'M' 'S' 'G'
//   4       4     version: 1
//   8       4     total size in bytes, these 20 header bytes included
//   12      4     what
//   16      4     field count
//   then, per field, in order of first addition:
//           4     type code
//           1     flags: bit 0 = fixed size; the other bits are zero
//           4     name length n, then n name bytes (no NUL)
//           4     value count c (at least 1)
//           c x   value: 4-byte length m, then m bytes
//
// Value bytes: integers, floats and doubles as little-endian; bool one byte;
// BPoint x, y and BRect left, top, right, bottom as floats; a pointer as 8
// bytes (meaningful in this process only); a string with its trailing NUL;
// an entry_ref as device (8), directory (8) and the name with its NUL; a
// messenger as looper token (4), handler token (4), flags (4); a nested
// message as a complete flattened message of this same format.
//
// The encoding is unique: equal messages give equal bytes. Unflatten checks
// every length against the bytes that are really there before it allocates,
// checks each value against its type, refuses names with a NUL, duplicate
// names and nesting deeper than kMaxNesting; anything else is B_BAD_DATA.

#include "Message.h"

#include <DataIO.h>
#include "Messenger.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>
#include <unordered_set>

static_assert(std::endian::native == std::endian::little,
	"values are kept in host order and flattened as stored");

struct BMessage::Field {
	std::string name;
	type_code type = 0;
	bool fixedSize = true;
	// One heap buffer per value: moving the vector keeps each buffer, so a
	// string handed out stays valid while values are added to its field.
	std::vector<std::vector<char>> values;
};

namespace {

constexpr char kMagic[4] = {'Z', 'M', 'S', 'G'};
constexpr uint32 kVersion = 1;
constexpr size_t kHeaderSize = 20;
constexpr size_t kRefHeaderSize = 16;

// The byte size of each fixed-size type the kit knows; 0 for others.
size_t FixedSizeOf(type_code type)
{
	switch (type) {
	case B_BOOL_TYPE:
	case B_CHAR_TYPE:
	case B_INT8_TYPE:
		return 1;
	case B_INT16_TYPE:
		return 2;
	case B_INT32_TYPE:
	case B_UINT32_TYPE:
	case B_FLOAT_TYPE:
	case B_RGB_COLOR_TYPE:
		return 4;
	case B_INT64_TYPE:
	case B_DOUBLE_TYPE:
	case B_POINTER_TYPE:
	case B_POINT_TYPE:
		return 8;
	case B_MESSENGER_TYPE:
		return 12;
	case B_RECT_TYPE:
		return 16;
	default:
		return 0;
	}
}

uint32 ReadU32(const char* p)
{
	uint32 value;
	std::memcpy(&value, p, 4);
	return value;
}

char* WriteU32(char* p, uint32 value)
{
	std::memcpy(p, &value, 4);
	return p + 4;
}

const char kNoBytes = 0;

} // namespace

BMessage::BMessage() = default;

BMessage::BMessage(uint32 command) : what(command)
{}

BMessage::BMessage(const BMessage& other)
{
	*this = other;
}

BMessage& BMessage::operator=(const BMessage& other)
{
	if (&other == this)
		return *this;
	std::vector<std::unique_ptr<Field>> fields;
	fields.reserve(other.fFields.size());
	for (const auto& field : other.fFields)
		fields.push_back(std::make_unique<Field>(*field));
	std::unique_ptr<BMessage> previous;
	if (other.fPrevious)
		previous = std::make_unique<BMessage>(*other.fPrevious);
	what = other.what;
	fFields.swap(fields);
	fDelivery = other.fDelivery;
	fIsReply = other.fIsReply;
	fPrevious = std::move(previous);
	return *this;
}

BMessage::BMessage(BMessage&& other) noexcept = default;
BMessage& BMessage::operator=(BMessage&& other) noexcept = default;
BMessage::~BMessage() = default;

BMessage::Field* BMessage::FindField(const char* name) const
{
	if (name == nullptr)
		return nullptr;
	for (const auto& field : fFields) {
		if (field->name == name)
			return field.get();
	}
	return nullptr;
}

BMessage::Field* BMessage::FindField(const char* name, type_code type, status_t* error) const
{
	Field* field = FindField(name);
	if (field == nullptr) {
		*error = name == nullptr ? B_BAD_VALUE : B_NAME_NOT_FOUND;
		return nullptr;
	}
	if (type != B_ANY_TYPE && field->type != type) {
		*error = B_BAD_TYPE;
		return nullptr;
	}
	*error = B_OK;
	return field;
}

status_t BMessage::GetInfo(type_code typeRequested, int32 index, char** nameFound,
	type_code* typeFound, int32* countFound) const
{
	const char* name = nullptr;
	status_t status = GetInfo(typeRequested, index, &name, typeFound, countFound);
	if (nameFound != nullptr)
		*nameFound = const_cast<char*>(name);
	return status;
}

status_t BMessage::GetInfo(type_code typeRequested, int32 index, const char** nameFound,
	type_code* typeFound, int32* countFound) const
{
	if (index < 0)
		return B_BAD_INDEX;
	for (const auto& field : fFields) {
		if (typeRequested != B_ANY_TYPE && field->type != typeRequested)
			continue;
		if (index-- > 0)
			continue;
		if (nameFound != nullptr)
			*nameFound = field->name.c_str();
		if (typeFound != nullptr)
			*typeFound = field->type;
		if (countFound != nullptr)
			*countFound = int32(field->values.size());
		return B_OK;
	}
	return B_BAD_INDEX;
}

status_t BMessage::GetInfo(const char* name, type_code* typeFound, int32* countFound) const
{
	status_t status;
	Field* field = FindField(name, B_ANY_TYPE, &status);
	if (field == nullptr)
		return status;
	if (typeFound != nullptr)
		*typeFound = field->type;
	if (countFound != nullptr)
		*countFound = int32(field->values.size());
	return B_OK;
}

status_t BMessage::GetInfo(const char* name, type_code* typeFound, bool* fixedSize) const
{
	status_t status;
	Field* field = FindField(name, B_ANY_TYPE, &status);
	if (field == nullptr)
		return status;
	if (typeFound != nullptr)
		*typeFound = field->type;
	if (fixedSize != nullptr)
		*fixedSize = field->fixedSize;
	return B_OK;
}

int32 BMessage::CountNames(type_code type) const
{
	int32 count = 0;
	for (const auto& field : fFields) {
		if (type == B_ANY_TYPE || field->type == type)
			count++;
	}
	return count;
}

bool BMessage::HasData(const char* name, type_code type, int32 index) const
{
	status_t status;
	Field* field = FindField(name, type, &status);
	return field != nullptr && index >= 0 && size_t(index) < field->values.size();
}

bool BMessage::IsEmpty() const
{
	return fFields.empty();
}

status_t BMessage::MakeEmpty()
{
	fFields.clear();
	return B_OK;
}

status_t BMessage::RemoveName(const char* name)
{
	for (auto it = fFields.begin(); it != fFields.end(); ++it) {
		if (name != nullptr && (*it)->name == name) {
			fFields.erase(it);
			return B_OK;
		}
	}
	return name == nullptr ? B_BAD_VALUE : B_NAME_NOT_FOUND;
}

status_t BMessage::RemoveData(const char* name, int32 index)
{
	status_t status;
	Field* field = FindField(name, B_ANY_TYPE, &status);
	if (field == nullptr)
		return status;
	if (index < 0 || size_t(index) >= field->values.size())
		return B_BAD_INDEX;
	field->values.erase(field->values.begin() + index);
	// A field never stays empty: the flattened form has no empty fields.
	if (field->values.empty())
		return RemoveName(name);
	return B_OK;
}

status_t BMessage::Rename(const char* oldName, const char* newName)
{
	if (newName == nullptr)
		return B_BAD_VALUE;
	status_t status;
	Field* field = FindField(oldName, B_ANY_TYPE, &status);
	if (field == nullptr)
		return status;
	if (field->name == newName)
		return B_OK;
	if (FindField(newName) != nullptr)
		return B_NAME_IN_USE;
	field->name = newName;
	return B_OK;
}

status_t BMessage::CheckValue(type_code type, const char* data, size_t size, int32 depth)
{
	if (size_t fixed = FixedSizeOf(type))
		return size == fixed ? B_OK : B_BAD_DATA;
	switch (type) {
	case B_STRING_TYPE:
		return size >= 1 && data[size - 1] == '\0' ? B_OK : B_BAD_DATA;
	case B_REF_TYPE:
		// The name is one C string: no NUL before its end.
		if (size <= kRefHeaderSize || data[size - 1] != '\0')
			return B_BAD_DATA;
		return std::memchr(data + kRefHeaderSize, '\0', size - kRefHeaderSize - 1) == nullptr
			? B_OK
			: B_BAD_DATA;
	case B_MESSAGE_TYPE:
		return Parse(data, size, depth + 1, nullptr);
	default:
		return B_OK;
	}
}

status_t BMessage::AddData(
	const char* name, type_code type, const void* data, ssize_t numBytes, bool isFixedSize, int32)
{
	if (name == nullptr || type == B_ANY_TYPE || numBytes < 0 || (data == nullptr && numBytes > 0))
		return B_BAD_VALUE;
	const char* bytes = data ? static_cast<const char*>(data) : &kNoBytes;
	if (CheckValue(type, bytes, size_t(numBytes), 0) != B_OK)
		return B_BAD_VALUE;

	Field* field = FindField(name);
	if (field != nullptr && field->type != type)
		return B_BAD_TYPE;
	if (field == nullptr) {
		auto created = std::make_unique<Field>();
		created->name = name;
		created->type = type;
		created->fixedSize = isFixedSize;
		field = created.get();
		fFields.push_back(std::move(created));
	}
	field->values.emplace_back(bytes, bytes + numBytes);
	return B_OK;
}

status_t BMessage::FindData(
	const char* name, type_code type, int32 index, const void** data, ssize_t* numBytes) const
{
	if (data == nullptr)
		return B_BAD_VALUE;
	status_t status;
	Field* field = FindField(name, type, &status);
	if (field == nullptr)
		return status;
	if (index < 0 || size_t(index) >= field->values.size())
		return B_BAD_INDEX;
	const std::vector<char>& value = field->values[size_t(index)];
	*data = value.empty() ? &kNoBytes : value.data();
	if (numBytes != nullptr)
		*numBytes = ssize_t(value.size());
	return B_OK;
}

status_t BMessage::FindData(
	const char* name, type_code type, const void** data, ssize_t* numBytes) const
{
	return FindData(name, type, 0, data, numBytes);
}

status_t BMessage::ReplaceData(const char* name, type_code type, const void* data, ssize_t numBytes)
{
	return ReplaceData(name, type, 0, data, numBytes);
}

status_t BMessage::ReplaceData(
	const char* name, type_code type, int32 index, const void* data, ssize_t numBytes)
{
	if (type == B_ANY_TYPE || numBytes < 0 || (data == nullptr && numBytes > 0))
		return B_BAD_VALUE;
	status_t status;
	Field* field = FindField(name, type, &status);
	if (field == nullptr)
		return status;
	if (index < 0 || size_t(index) >= field->values.size())
		return B_BAD_INDEX;
	const char* bytes = data ? static_cast<const char*>(data) : &kNoBytes;
	if (CheckValue(type, bytes, size_t(numBytes), 0) != B_OK)
		return B_BAD_VALUE;
	field->values[size_t(index)].assign(bytes, bytes + numBytes);
	return B_OK;
}

// #pragma mark - flattening

ssize_t BMessage::FlattenedSize() const
{
	size_t size = kHeaderSize;
	for (const auto& field : fFields) {
		size += 4 + 1 + 4 + field->name.size() + 4;
		for (const auto& value : field->values)
			size += 4 + value.size();
	}
	return ssize_t(size);
}

void BMessage::WriteFlat(char* out) const
{
	std::memcpy(out, kMagic, 4);
	char* p = WriteU32(out + 4, kVersion);
	p = WriteU32(p, uint32(FlattenedSize()));
	p = WriteU32(p, what);
	p = WriteU32(p, uint32(fFields.size()));
	for (const auto& field : fFields) {
		p = WriteU32(p, field->type);
		*p++ = field->fixedSize ? 1 : 0;
		p = WriteU32(p, uint32(field->name.size()));
		std::memcpy(p, field->name.data(), field->name.size());
		p += field->name.size();
		p = WriteU32(p, uint32(field->values.size()));
		for (const auto& value : field->values) {
			p = WriteU32(p, uint32(value.size()));
			if (!value.empty())
				std::memcpy(p, value.data(), value.size());
			p += value.size();
		}
	}
}

status_t BMessage::Flatten(char* buffer, ssize_t size) const
{
	ssize_t needed = FlattenedSize();
	if (buffer == nullptr || size < needed)
		return B_BAD_VALUE;
	if (needed > ssize_t(UINT32_MAX))
		return B_NO_MEMORY;
	WriteFlat(buffer);
	return B_OK;
}

std::string BMessage::Flatten() const
{
	ssize_t needed = FlattenedSize();
	if (needed > ssize_t(UINT32_MAX))
		return std::string();
	std::string flat(size_t(needed), '\0');
	WriteFlat(flat.data());
	return flat;
}

status_t BMessage::Flatten(BDataIO* stream, ssize_t* size) const
{
	if (stream == nullptr)
		return B_BAD_VALUE;
	std::string flat = Flatten();
	if (flat.empty())
		return B_NO_MEMORY;
	status_t status = stream->WriteExactly(flat.data(), flat.size());
	if (status == B_OK && size != nullptr)
		*size = ssize_t(flat.size());
	return status;
}

// Checks (into == nullptr) or restores one flattened message that must
// fill exactly `size` bytes.
status_t BMessage::Parse(const char* data, size_t size, int32 depth, BMessage* into)
{
	if (depth > kMaxNesting || size < kHeaderSize || std::memcmp(data, kMagic, 4) != 0
		|| ReadU32(data + 4) != kVersion || ReadU32(data + 8) != size)
		return B_BAD_DATA;
	if (into != nullptr) {
		into->MakeEmpty();
		into->what = ReadU32(data + 12);
	}
	uint32 fieldCount = ReadU32(data + 16);
	const char* p = data + kHeaderSize;
	const char* end = data + size;
	auto remaining = [&] { return size_t(end - p); };

	std::unordered_set<std::string_view> names;
	for (uint32 i = 0; i < fieldCount; i++) {
		// Each field takes at least 13 bytes plus one value length.
		if (remaining() < 4 + 1 + 4 + 4 + 4)
			return B_BAD_DATA;
		type_code type = ReadU32(p);
		uint8 flags = uint8(p[4]);
		uint32 nameLength = ReadU32(p + 5);
		p += 9;
		if (type == B_ANY_TYPE || (flags & ~1u) != 0 || nameLength > remaining() - 8)
			return B_BAD_DATA;
		std::string_view name(p, nameLength);
		p += nameLength;
		// Names are C strings everywhere in the API.
		if (name.find('\0') != std::string_view::npos)
			return B_BAD_DATA;
		if (!names.insert(name).second)
			return B_BAD_DATA;
		uint32 valueCount = ReadU32(p);
		p += 4;
		if (valueCount == 0 || valueCount > remaining() / 4)
			return B_BAD_DATA;

		std::unique_ptr<Field> field;
		if (into != nullptr) {
			field = std::make_unique<Field>();
			field->name.assign(name);
			field->type = type;
			field->fixedSize = (flags & 1) != 0;
			field->values.reserve(valueCount);
		}
		for (uint32 v = 0; v < valueCount; v++) {
			if (remaining() < 4)
				return B_BAD_DATA;
			uint32 length = ReadU32(p);
			p += 4;
			if (length > remaining())
				return B_BAD_DATA;
			if (CheckValue(type, p, length, depth) != B_OK)
				return B_BAD_DATA;
			if (field)
				field->values.emplace_back(p, p + length);
			p += length;
		}
		if (into != nullptr)
			into->fFields.push_back(std::move(field));
	}
	return p == end ? B_OK : B_BAD_DATA;
}

status_t BMessage::Unflatten(const char* flatBuffer)
{
	if (flatBuffer == nullptr)
		return B_BAD_VALUE;
	if (std::memcmp(flatBuffer, kMagic, 4) != 0)
		return B_BAD_DATA;
	return Unflatten(flatBuffer, ReadU32(flatBuffer + 8));
}

status_t BMessage::Unflatten(const char* flatBuffer, size_t size)
{
	if (flatBuffer == nullptr)
		return B_BAD_VALUE;
	// Bytes after the message belong to someone else.
	if (size >= kHeaderSize && ReadU32(flatBuffer + 8) < size)
		size = ReadU32(flatBuffer + 8);
	return Parse(flatBuffer, size, 0, this);
}

status_t BMessage::Unflatten(BDataIO* stream)
{
	if (stream == nullptr)
		return B_BAD_VALUE;
	char header[kHeaderSize];
	if (stream->ReadExactly(header, sizeof(header)) != B_OK || std::memcmp(header, kMagic, 4) != 0
		|| ReadU32(header + 4) != kVersion)
		return B_BAD_DATA;
	size_t size = ReadU32(header + 8);
	if (size < kHeaderSize)
		return B_BAD_DATA;

	// Grow with the bytes that really arrive, never by the declared size.
	std::string flat(header, sizeof(header));
	constexpr size_t kChunk = 64 * 1024;
	while (flat.size() < size) {
		size_t want = std::min(kChunk, size - flat.size());
		size_t at = flat.size();
		flat.resize(at + want);
		if (stream->ReadExactly(flat.data() + at, want) != B_OK)
			return B_BAD_DATA;
	}
	return Parse(flat.data(), flat.size(), 0, this);
}

// #pragma mark - delivery

bool BMessage::WasDelivered() const
{
	return fDelivery.delivered;
}

bool BMessage::WasDropped() const
{
	return fDelivery.dropped;
}

BPoint BMessage::DropPoint(BPoint* offset) const
{
	if (offset != nullptr)
		*offset = fDelivery.dropOffset;
	return fDelivery.dropPoint;
}

BMessenger BMessage::ReturnAddress() const
{
	if (fDelivery.replyLooperToken < 0)
		return BMessenger();
	return BMessenger::FromTokens(
		fDelivery.replyLooperToken, fDelivery.replyHandlerToken, fDelivery.replyHandlerToken < 0);
}

status_t BMessage::SendReply(uint32 command, BHandler* replyTo)
{
	BMessage reply(command);
	return SendReply(&reply, replyTo);
}

status_t BMessage::SendReply(BMessage* reply, BHandler* replyTo)
{
	if (reply == nullptr)
		return B_BAD_VALUE;
	BMessenger target = ReturnAddress();
	if (!target.IsValid())
		return B_BAD_REPLY;
	reply->SetReply(true);
	return target.SendMessage(reply, replyTo);
}

const BMessage* BMessage::Previous() const
{
	return fPrevious.get();
}

void BMessage::SetPrevious(const BMessage* previous)
{
	fPrevious = previous ? std::make_unique<BMessage>(*previous) : nullptr;
}
