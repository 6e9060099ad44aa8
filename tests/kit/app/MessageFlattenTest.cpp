/*
 * Pins the byte layout of flattened messages and checks how strictly it is read back. Encode()
 * builds expected or damaged bytes by hand, while EveryType() supplies one rich message for the
 * round trips, truncations and byte flips. UnflattenExact() hands bytes to the reader in a tightly
 * sized buffer; several tests repeat the read through a stream, so both ways in have to agree.
 */
#include <Message.h>

#include <DataIO.h>
#include <Messenger.h>
#include <StorageDefs.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// An encoder written from the format's description, independent of the
// kit's, so the tests pin the documented layout.
std::string U32(uint32 value)
{
	// Writes the lowest byte first by shifting, so the result does not depend on the host's byte
	// order: U32(5) gives 05 00 00 00.
	std::string bytes(4, '\0');
	for (int i = 0; i < 4; i++)
		bytes[size_t(i)] = char((value >> (8 * i)) & 0xFF);
	return bytes;
}

// One field as it lies in the bytes. The tests set flags to 1 for int32 and rect fields, whose
// values have a fixed size, and to 0 for strings, refs and messages.
struct FieldBytes {
	uint32 type;
	std::string name;
	std::vector<std::string> values;
	uint8 flags = 1;
};

std::string Encode(uint32 what, const std::vector<FieldBytes>& fields)
{
	// The body is built first because the header in front of it holds the total size.
	std::string body;
	for (const FieldBytes& field : fields) {
		body += U32(field.type);
		body += char(field.flags);
		body += U32(uint32(field.name.size())) + field.name;
		body += U32(uint32(field.values.size()));
		for (const std::string& value : field.values)
			body += U32(uint32(value.size())) + value;
	}
	// The header takes 20 bytes: the four of "ZMSG", then version, total size, what and field
	// count at four each. The size includes the header, so a message without fields says 20.
	return "ZMSG" + U32(1) + U32(uint32(20 + body.size())) + U32(what) + U32(uint32(fields.size()))
		+ body;
}

// A chain of messages, each holding the next in field "m".
std::string Nested(int depth)
{
	// Works from the inside out: depth 0 is the bare leaf, and each round wraps the bytes so far
	// in one more message. Writing bytes directly allows depths that AddMessage() would refuse.
	std::string flat = Encode(FourCC("LEAF"), {});
	for (int i = 0; i < depth; i++)
		flat = Encode(FourCC("NEST"), {{B_MESSAGE_TYPE, "m", {flat}, 0}});
	return flat;
}

// Unflattens from a buffer of exactly `size` bytes, so a read past its end
// is an AddressSanitizer error rather than luck.
status_t UnflattenExact(const std::string& bytes, size_t size, BMessage* into)
{
	// An empty input still gets one byte of storage, so the reader is given a real pointer along
	// with size 0.
	std::unique_ptr<char[]> exact(new char[size == 0 ? 1 : size]);
	std::memcpy(exact.get(), bytes.data(), size);
	return into->Unflatten(exact.get(), size);
}

// Only the address is used, as a value for the pointer field.
int sPointee;

BMessage EveryType()
{
	// Two levels of nesting, so that a message inside a nested message makes the trip as well.
	BMessage nested(FourCC("kPRF"));
	nested.AddString("name", "板");
	BMessage deeper(FourCC("DEEP"));
	deeper.AddInt64("x", -1);
	nested.AddMessage("deeper", &deeper);

	entry_ref ref(5, 123456789012, "subject.txt");
	BMessage message(FourCC("MOTH"));
	message.AddString("string", "日本語");
	// The second value makes this a field with several values, one of them empty.
	message.AddString("string", "");
	message.AddInt8("int8", -8);
	message.AddInt16("int16", -1600);
	message.AddInt32("int32", INT32_MIN);
	message.AddUInt32("uint32", 0xDEADBEEF);
	message.AddInt64("int64", INT64_MAX);
	message.AddBool("bool", true);
	message.AddBool("bool", false);
	message.AddFloat("float", -0.25f);
	message.AddDouble("double", 1e300);
	message.AddPoint("point", BPoint(-5, 10));
	message.AddRect("rect", BRect(1, 2, 3, 4));
	message.AddMessage("message", &nested);
	message.AddPointer("pointer", &sPointee);
	message.AddRef("refs", &ref);
	message.AddMessenger("messenger", BMessenger::FromTokens(4, 9, false));
	// The length is passed explicitly because the data starts with a NUL.
	message.AddData("_previous_", B_RAW_TYPE, "\0\xFF\x01", 3);
	message.AddData("text/plain", B_MIME_TYPE, "copied", 6);
	return message;
}

} // namespace

TEST(MessageFlattenTest, TheLayoutIsTheDocumentedOne)
{
	BMessage message(FourCC("TEST"));
	message.AddInt32("n", 5);
	message.AddString("s", "ab");
	message.AddString("s", "");
	// Strings are stored with their NUL, so "ab" takes 3 bytes and the empty string 1. Field "n"
	// comes to 22 bytes and "s" to 26, which with the header makes 68.
	std::string expected = Encode(FourCC("TEST"),
		{
			{B_INT32_TYPE, "n", {U32(5)}, 1},
			{B_STRING_TYPE, "s", {std::string("ab\0", 3), std::string("\0", 1)}, 0},
		});
	EXPECT_EQ(message.Flatten(), expected);
	EXPECT_EQ(message.FlattenedSize(), ssize_t(expected.size()));
}

TEST(MessageFlattenTest, EveryTypeRoundTripsWithItsBytes)
{
	BMessage original = EveryType();
	std::string flat = original.Flatten();
	BMessage restored;
	ASSERT_EQ(restored.Unflatten(flat.data(), flat.size()), B_OK);
	EXPECT_EQ(restored.what, original.what);
	ASSERT_EQ(restored.CountNames(B_ANY_TYPE), original.CountNames(B_ANY_TYPE));

	const char* name;
	type_code type;
	int32 count;
	// Walks both messages by index until GetInfo() runs out of fields, so the order of the fields
	// is checked along with their contents.
	for (int32 i = 0; original.GetInfo(B_ANY_TYPE, i, &name, &type, &count) == B_OK; i++) {
		const char* restoredName;
		type_code restoredType;
		int32 restoredCount;
		ASSERT_EQ(
			restored.GetInfo(B_ANY_TYPE, i, &restoredName, &restoredType, &restoredCount), B_OK);
		EXPECT_STREQ(restoredName, name);
		EXPECT_EQ(restoredType, type) << name;
		ASSERT_EQ(restoredCount, count) << name;
		for (int32 j = 0; j < count; j++) {
			// FindData() points these at the stored values, so the raw bytes are compared without
			// going through the typed calls.
			const void* a;
			const void* b;
			ssize_t aSize, bSize;
			original.FindData(name, type, j, &a, &aSize);
			restored.FindData(name, type, j, &b, &bSize);
			ASSERT_EQ(aSize, bSize) << name;
			EXPECT_EQ(std::memcmp(a, b, size_t(aSize)), 0) << name;
		}
	}

	// And through the typed calls.
	EXPECT_STREQ(restored.GetString("string", ""), "日本語");
	int64 big;
	restored.FindInt64("int64", &big);
	EXPECT_EQ(big, INT64_MAX);
	double d;
	restored.FindDouble("double", &d);
	EXPECT_EQ(d, 1e300);
	EXPECT_EQ(restored.GetPointer("pointer"), &sPointee);
	entry_ref ref;
	ASSERT_EQ(restored.FindRef("refs", &ref), B_OK);
	EXPECT_EQ(ref, entry_ref(5, 123456789012, "subject.txt"));
	BMessenger messenger;
	ASSERT_EQ(restored.FindMessenger("messenger", &messenger), B_OK);
	EXPECT_EQ(messenger, BMessenger::FromTokens(4, 9, false));
	BMessage nested, deeper;
	ASSERT_EQ(restored.FindMessage("message", &nested), B_OK);
	ASSERT_EQ(nested.FindMessage("deeper", &deeper), B_OK);
	EXPECT_EQ(deeper.what, uint32(FourCC("DEEP")));
	EXPECT_EQ(deeper.GetInt64("x", 0), -1);
}

TEST(MessageFlattenTest, EqualMessagesGiveEqualBytes)
{
	// Built separately, not copied, so equal bytes show that the output depends only on the
	// contents and the order in which they were added.
	BMessage a = EveryType();
	BMessage b = EveryType();
	EXPECT_EQ(a.Flatten(), b.Flatten());
	BMessage restored;
	std::string flat = a.Flatten();
	ASSERT_EQ(restored.Unflatten(flat.data(), flat.size()), B_OK);
	EXPECT_EQ(restored.Flatten(), flat);

	std::vector<char> buffer(size_t(a.FlattenedSize()));
	ASSERT_EQ(a.Flatten(buffer.data(), ssize_t(buffer.size())), B_OK);
	EXPECT_EQ(std::string(buffer.begin(), buffer.end()), flat);
	// A buffer one byte too small is refused with an error.
	EXPECT_EQ(a.Flatten(buffer.data(), ssize_t(buffer.size()) - 1), B_BAD_VALUE);

	// Different order of first addition is a different message.
	BMessage x, y;
	x.AddInt32("a", 1);
	x.AddInt32("b", 2);
	y.AddInt32("b", 2);
	y.AddInt32("a", 1);
	EXPECT_NE(x.Flatten(), y.Flatten());
}

TEST(MessageFlattenTest, StreamsCarryOneMessage)
{
	BMessage original = EveryType();
	BMallocIO io;
	ssize_t written = 0;
	ASSERT_EQ(original.Flatten(&io, &written), B_OK);
	EXPECT_EQ(written, original.FlattenedSize());
	io.Write("trailing", 8); // what follows is not read
	io.Seek(0, SEEK_SET);
	BMessage restored;
	ASSERT_EQ(restored.Unflatten(&io), B_OK);
	EXPECT_EQ(restored.Flatten(), original.Flatten());
	// Stopping exactly at the end of the message leaves the eight trailing bytes for whoever reads
	// the stream next.
	EXPECT_EQ(io.Position(), written);

	// The trusted in-memory form finds its size in the header.
	std::string flat = original.Flatten();
	BMessage fromPointer;
	// No size is passed here, so the bytes must be complete: the reader has only the header to
	// tell it where they end.
	ASSERT_EQ(fromPointer.Unflatten(flat.data()), B_OK);
	EXPECT_EQ(fromPointer.Flatten(), flat);
}

TEST(MessageFlattenTest, EveryTruncationIsRejected)
{
	std::string flat = EveryType().Flatten();
	// Tries each proper prefix, from no bytes at all up to one byte short of the whole.
	for (size_t size = 0; size < flat.size(); size++) {
		BMessage restored;
		EXPECT_EQ(UnflattenExact(flat, size, &restored), B_BAD_DATA) << size;
		BMemoryIO stream(flat.data(), size);
		EXPECT_EQ(restored.Unflatten(&stream), B_BAD_DATA) << size;
	}
}

TEST(MessageFlattenTest, GarbledBytesAreRejectedOrReadConsistently)
{
	// Flipping any byte must either be refused or give a message whose own
	// flattening is exactly the garbled bytes (the encoding is unique).
	std::string flat = EveryType().Flatten();
	for (size_t i = 0; i < flat.size(); i++) {
		// The masks flip all bits, the lowest bit and the highest bit of the byte: 0x05 becomes
		// 0xFA, 0x04 and 0x85.
		for (char mask : {char(0xFF), char(0x01), char(0x80)}) {
			std::string garbled = flat;
			garbled[i] = char(garbled[i] ^ mask);
			BMessage restored;
			status_t status = UnflattenExact(garbled, garbled.size(), &restored);
			// A changed byte inside a number may simply give another valid message. Flattening it
			// again has to reproduce the change, so damage cannot be accepted and then silently
			// dropped.
			if (status == B_OK)
				EXPECT_EQ(restored.Flatten(), garbled) << i;
			else
				EXPECT_EQ(status, B_BAD_DATA) << i;
		}
	}
}

TEST(MessageFlattenTest, HostileHeadersAndLengthsAreRejected)
{
	const std::string valid = Encode(FourCC("OKAY"), {{B_INT32_TYPE, "n", {U32(1)}, 1}});
	// Overwrites four bytes at the given offset and leaves the length alone; the one-byte flags
	// field therefore needs its own case below.
	auto patched = [&](size_t offset, uint32 value) {
		std::string bytes = valid;
		bytes.replace(offset, 4, U32(value));
		return bytes;
	};
	// Offsets: 8 size, 16 field count, 20 type, 24 flags, 25 name length,
	// 30 value count, 34 value length.
	struct Case {
		const char* what;
		std::string bytes;
	};
	// The valid bytes number 42, 20 of header and 22 of field, so "size too large" claims 43,
	// while 19 is less than the header alone. In "nested size lies" the value is 21 bytes long but
	// the message inside it says 20.
	const Case cases[] = {
		{"bad magic", "ZMSH" + valid.substr(4)},
		{"unknown version", patched(4, 2)},
		{"size too large", patched(8, uint32(valid.size() + 1))},
		{"size too small", patched(8, 19)},
		{"huge field count", patched(16, 0xFFFFFFFF)},
		{"one field too many", patched(16, 2)},
		{"field type ANY", patched(20, B_ANY_TYPE)},
		{"unknown flags",
			[&] {
				std::string b = valid;
				// Keeps the 1 that the field already had and sets the top bit as well, so only the
				// extra flag can be the reason for the refusal.
				b[24] = char(0x81);
				return b;
			}()},
		{"huge name length", patched(25, 0xFFFFFFF0)},
		{"huge value count", patched(30, 0x7FFFFFFF)},
		{"no values", Encode(FourCC("OKAY"), {{B_INT32_TYPE, "n", {}, 1}})},
		{"huge value length", patched(34, 0xFFFFFFFF)},
		{"int32 of 3 bytes", Encode(FourCC("OKAY"), {{B_INT32_TYPE, "n", {"abc"}, 1}})},
		{"rect of 8 bytes",
			Encode(FourCC("OKAY"), {{B_RECT_TYPE, "r", {std::string(8, '\0')}, 1}})},
		{"string without NUL", Encode(FourCC("OKAY"), {{B_STRING_TYPE, "s", {"abc"}, 0}})},
		{"empty string value", Encode(FourCC("OKAY"), {{B_STRING_TYPE, "s", {""}, 0}})},
		{"ref name with NUL",
			Encode(FourCC("OKAY"),
				{{B_REF_TYPE, "r", {std::string(16, '\0') + std::string("a\0b\0", 4)}, 0}})},
		{"ref too short", Encode(FourCC("OKAY"), {{B_REF_TYPE, "r", {std::string(16, '\0')}, 0}})},
		{"name with NUL",
			Encode(FourCC("OKAY"), {{B_INT32_TYPE, std::string("a\0b", 3), {U32(1)}, 1}})},
		{"duplicate names",
			Encode(FourCC("OKAY"),
				{{B_INT32_TYPE, "n", {U32(1)}, 1}, {B_INT32_TYPE, "n", {U32(2)}, 1}})},
		{"garbage nested message",
			Encode(FourCC("OKAY"), {{B_MESSAGE_TYPE, "m", {"nonsense"}, 0}})},
		{"nested size lies",
			Encode(FourCC("OKAY"), {{B_MESSAGE_TYPE, "m", {Encode(FourCC("INNR"), {}) + "x"}, 0}})},
	};
	for (const auto& [what, bytes] : cases) {
		BMessage restored;
		EXPECT_EQ(UnflattenExact(bytes, bytes.size(), &restored), B_BAD_DATA) << what;
		BMemoryIO stream(bytes.data(), bytes.size());
		EXPECT_EQ(restored.Unflatten(&stream), B_BAD_DATA) << what;
	}
	BMessage control;
	// The unpatched bytes have to be accepted, or the refusals above would prove nothing about the
	// individual patches.
	EXPECT_EQ(UnflattenExact(valid, valid.size(), &control), B_OK);
}

TEST(MessageFlattenTest, NestingDeeperThanTheCapIsRefused)
{
	BMessage restored;
	// The cap counts the wraps around the leaf: exactly kMaxNesting of them are accepted and one
	// more is refused.
	std::string deepest = Nested(BMessage::kMaxNesting);
	ASSERT_EQ(UnflattenExact(deepest, deepest.size(), &restored), B_OK);

	std::string tooDeep = Nested(BMessage::kMaxNesting + 1);
	EXPECT_EQ(UnflattenExact(tooDeep, tooDeep.size(), &restored), B_BAD_DATA);
	std::string bomb = Nested(2000);
	EXPECT_EQ(UnflattenExact(bomb, bomb.size(), &restored), B_BAD_DATA);

	// Nor is a message built that could not be read back.
	BMessage chain;
	ASSERT_EQ(chain.Unflatten(deepest.data(), deepest.size()), B_OK);
	BMessage holder;
	// The chain already sits at the cap, so wrapping it once more would go one over. The add fails
	// here, before such a message can be flattened.
	EXPECT_EQ(holder.AddMessage("m", &chain), B_BAD_VALUE);
}

TEST(MessageFlattenTest, DamagedDataKeepsTheFieldsRestoredBeforeIt)
{
	// The second field holds two bytes where an int32 needs four, so reading fails after the first
	// field is complete.
	std::string bytes = Encode(
		FourCC("PART"), {{B_INT32_TYPE, "good", {U32(7)}, 1}, {B_INT32_TYPE, "bad", {"xy"}, 1}});
	BMessage restored;
	restored.AddString("old", "gone");
	EXPECT_EQ(UnflattenExact(bytes, bytes.size(), &restored), B_BAD_DATA);
	// Unflatten() clears the old contents even when it fails, so a caller cannot count on them
	// after an error.
	EXPECT_FALSE(restored.HasData("old"));
	EXPECT_EQ(restored.GetInt32("good", 0), 7);
	EXPECT_FALSE(restored.HasData("bad"));
}
