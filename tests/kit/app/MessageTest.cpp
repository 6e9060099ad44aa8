/*
 * Treats a message as a store of named fields, each with one type and one or more values, and
 * covers adding, finding, replacing, renaming, removing and copying. No looper takes part;
 * everything runs on the test thread. The status codes count as much as the values: a missing
 * name, a wrong type and an index out of range give different errors, and refused calls are
 * checked for leaving no trace.
 */
#include <Message.h>

#include <AppDefs.h>
#include <String.h>
#include <StorageDefs.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(MessageTest, FieldsKeepTheOrderOfFirstAddition)
{
	BMessage message(FourCC("MOTH"));
	message.AddString("zeta", "z");
	message.AddInt32("alpha", 1);
	message.AddString("zeta", "again"); // a second value: order unchanged
	message.AddBool("mid", true);

	const char* expected[] = {"zeta", "alpha", "mid"};
	const type_code types[] = {B_STRING_TYPE, B_INT32_TYPE, B_BOOL_TYPE};
	const int32 counts[] = {2, 1, 1};
	// The index counts fields, not values: "zeta" holds two values but takes one place, so three
	// indexes are valid.
	for (int32 i = 0; i < 3; i++) {
		char* name = nullptr;
		type_code type = 0;
		int32 count = 0;
		ASSERT_EQ(message.GetInfo(B_ANY_TYPE, i, &name, &type, &count), B_OK);
		EXPECT_STREQ(name, expected[i]);
		EXPECT_EQ(type, types[i]);
		EXPECT_EQ(count, counts[i]);
	}
	char* name;
	type_code type;
	EXPECT_EQ(message.GetInfo(B_ANY_TYPE, 3, &name, &type), B_BAD_INDEX);
	EXPECT_EQ(message.GetInfo(B_ANY_TYPE, -1, &name, &type), B_BAD_INDEX);

	// With a type, only the fields of that type count.
	const char* found;
	// "mid" is the third field overall but the first bool, so it is found at index 0 here.
	ASSERT_EQ(message.GetInfo(B_BOOL_TYPE, 0, &found, &type), B_OK);
	EXPECT_STREQ(found, "mid");
	EXPECT_EQ(message.GetInfo(B_BOOL_TYPE, 1, &found, &type), B_BAD_INDEX);
	EXPECT_EQ(message.CountNames(B_ANY_TYPE), 3);
	EXPECT_EQ(message.CountNames(B_STRING_TYPE), 1);

	int32 count;
	ASSERT_EQ(message.GetInfo("zeta", &type, &count), B_OK);
	EXPECT_EQ(count, 2);
	EXPECT_EQ(message.GetInfo("absent", &type, &count), B_NAME_NOT_FOUND);
}

TEST(MessageTest, LookupErrorsAreDistinct)
{
	BMessage message;
	message.AddString("be:types", "text/plain");
	message.AddString("be:types", "text/uri-list");

	const char* value;
	EXPECT_EQ(message.FindString("be:types", 1, &value), B_OK);
	EXPECT_STREQ(value, "text/uri-list");
	EXPECT_EQ(message.FindString("be:types", 2, &value), B_BAD_INDEX);
	EXPECT_EQ(message.FindString("nothing", &value), B_NAME_NOT_FOUND);
	int32 number;
	// The name exists, but holds strings; that is told apart from a missing name and from an index
	// past the end.
	EXPECT_EQ(message.FindInt32("be:types", &number), B_BAD_TYPE);
	// A name exists with one type only.
	EXPECT_EQ(message.AddInt32("be:types", 3), B_BAD_TYPE);
	EXPECT_EQ(message.CountNames(B_ANY_TYPE), 1);
	EXPECT_FALSE(message.HasData("be:types", B_INT32_TYPE));
	EXPECT_TRUE(message.HasData("be:types", B_STRING_TYPE, 1));

	EXPECT_EQ(message.GetInt32("missing", 42), 42);
	// The default is only for lookups that fail; here the first of the two stored values comes
	// back.
	EXPECT_STREQ(message.GetString("be:types", "x"), "text/plain");
	EXPECT_EQ(message.GetBool("missing", true), true);
}

TEST(MessageTest, FindDataGivesTheRawBytesOfEachType)
{
	BMessage nested(FourCC("kPRF"));
	nested.AddInt32("n", 1);

	BMessage message;
	message.AddString("string", "abc");
	message.AddBool("bool", true);
	message.AddInt32("int32", -5);
	message.AddInt64("int64", 1);
	message.AddFloat("float", 0.5f);
	message.AddPoint("point", BPoint(1, 2));
	message.AddRect("rect", BRect(0, 0, 26, 12));
	message.AddMessage("message", &nested);

	// A string counts its NUL, so "abc" takes 4 bytes. A point is two floats and a rect four,
	// giving 8 and 16, and a nested message takes as much as its flattened form.
	const std::pair<const char*, ssize_t> sizes[] = {
		{"string", 4},
		{"bool", 1},
		{"int32", 4},
		{"int64", 8},
		{"float", 4},
		{"point", 8},
		{"rect", 16},
		{"message", nested.FlattenedSize()},
	};
	for (const auto& [name, size] : sizes) {
		const void* data = nullptr;
		ssize_t found = -1;
		// B_ANY_TYPE matches whatever type the field has, so the loop needs no type for each name.
		ASSERT_EQ(message.FindData(name, B_ANY_TYPE, 0, &data, &found), B_OK) << name;
		EXPECT_EQ(found, size) << name;
	}

	const void* data;
	ssize_t size;
	message.FindData("string", B_STRING_TYPE, &data, &size);
	EXPECT_EQ(std::memcmp(data, "abc", 4), 0); // with its NUL
	message.FindData("message", B_MESSAGE_TYPE, &data, &size);
	EXPECT_EQ(std::string(static_cast<const char*>(data), size_t(size)), nested.Flatten());
}

TEST(MessageTest, AddDataOfAFlattenedMessageMakesARealNestedMessage)
{
	BMessage inner(FourCC("TLST"));
	inner.AddString("title", "スレッド");
	std::string flat = inner.Flatten();

	BMessage outer;
	// The flattened bytes are understood as a message on the way in, so FindMessage() works just
	// as it does after AddMessage().
	ASSERT_EQ(outer.AddData("ThreadList", B_MESSAGE_TYPE, flat.data(), ssize_t(flat.size())), B_OK);
	BMessage found;
	ASSERT_EQ(outer.FindMessage("ThreadList", &found), B_OK);
	EXPECT_EQ(found.what, inner.what);
	EXPECT_STREQ(found.GetString("title", ""), "スレッド");

	// Data that cannot be what its type says is refused up front.
	const int32 four = 4;
	EXPECT_EQ(outer.AddData("bad", B_MESSAGE_TYPE, "not a message", 13), B_BAD_VALUE);
	EXPECT_EQ(outer.AddData("bad", B_INT32_TYPE, &four, 3), B_BAD_VALUE);
	// The length of 6 covers the letters but not the terminator, and a string value has to end
	// with its NUL.
	EXPECT_EQ(outer.AddData("bad", B_STRING_TYPE, "no NUL", 6), B_BAD_VALUE);
	EXPECT_EQ(outer.AddData("bad", B_ANY_TYPE, &four, 4), B_BAD_VALUE);
	EXPECT_EQ(outer.AddData(nullptr, B_INT32_TYPE, &four, 4), B_BAD_VALUE);
	// The refused adds must not leave an empty field behind under that name.
	EXPECT_FALSE(outer.HasData("bad"));
	// Raw data of any other type is taken as it is, empty included.
	EXPECT_EQ(outer.AddData("_previous_", B_RAW_TYPE, "\0\1", 2), B_OK);
	EXPECT_EQ(outer.AddData("text/plain", B_MIME_TYPE, "", 0), B_OK);
	const void* data;
	// Starts at -1 so that the 0 checked below must have been written by FindData().
	ssize_t size = -1;
	EXPECT_EQ(outer.FindData("text/plain", B_MIME_TYPE, &data, &size), B_OK);
	EXPECT_EQ(size, 0);
}

TEST(MessageTest, ReplaceChangesOneValueOfAnExistingField)
{
	BMessage message;
	message.AddInt32("n", 1);
	message.AddInt32("n", 2);
	// Without an index the first value is replaced, so the pair 1, 2 becomes 10, 2 here and 10, 20
	// after the next call.
	EXPECT_EQ(message.ReplaceInt32("n", 10), B_OK);
	EXPECT_EQ(message.ReplaceInt32("n", 1, 20), B_OK);
	int32 value;
	message.FindInt32("n", 0, &value);
	EXPECT_EQ(value, 10);
	message.FindInt32("n", 1, &value);
	EXPECT_EQ(value, 20);

	// Replacing does not append: index 2 is one past the two values, and an absent name stays
	// absent.
	EXPECT_EQ(message.ReplaceInt32("n", 2, 30), B_BAD_INDEX);
	EXPECT_EQ(message.ReplaceInt32("absent", 1), B_NAME_NOT_FOUND);
	EXPECT_EQ(message.ReplaceString("n", "x"), B_BAD_TYPE);
	EXPECT_FALSE(message.HasData("absent"));

	BMessage first('A');
	BMessage second('B');
	message.AddMessage("m", &first);
	EXPECT_EQ(message.ReplaceMessage("m", &second), B_OK);
	BMessage found;
	message.FindMessage("m", &found);
	EXPECT_EQ(found.what, uint32('B'));
	message.AddRect("r", BRect());
	EXPECT_EQ(message.ReplaceRect("r", BRect(1, 2, 3, 4)), B_OK);
	// Five bytes cannot be a rect. The refusal must leave the earlier value in place, which the
	// lookup below confirms.
	EXPECT_EQ(message.ReplaceData("r", B_RECT_TYPE, "short", 5), B_BAD_VALUE);
	BRect rect;
	message.FindRect("r", &rect);
	EXPECT_EQ(rect, BRect(1, 2, 3, 4));
}

TEST(MessageTest, StringsStayValidWhileTheirFieldGrows)
{
	BMessage message;
	message.AddString("s", "first");
	const char* first;
	// This pointer leads into the message itself. Adding 100 more values and 100 more fields must
	// not move or free the text behind it, since callers may hold on to it while they add.
	ASSERT_EQ(message.FindString("s", &first), B_OK);
	for (int i = 0; i < 100; i++) {
		message.AddString("s", "more");
		message.AddInt32(("other" + std::to_string(i)).c_str(), i);
	}
	EXPECT_STREQ(first, "first");
	BString copy;
	// With "first" at index 0, the hundred later values sit at 1 to 100, so this is the last one.
	EXPECT_EQ(message.FindString("s", 100, &copy), B_OK);
	EXPECT_EQ(copy, "more");
}

TEST(MessageTest, CopiesAreDeepAndIndependent)
{
	BMessage nested('N');
	nested.AddString("k", "v");
	BMessage original(FourCC("MOTH"));
	original.AddMessage("nested", &nested);
	original.AddString("s", "a");

	BMessage copy(original);
	copy.ReplaceString("s", "b");
	copy.what = FourCC("COPY");
	EXPECT_STREQ(original.GetString("s", ""), "a");
	EXPECT_EQ(original.what, uint32(FourCC("MOTH")));

	BMessage assigned;
	assigned = original;
	// Emptying the source shows that the assigned message holds its own nested data and does not
	// lean on the original.
	original.MakeEmpty();
	EXPECT_TRUE(original.IsEmpty());
	BMessage found;
	ASSERT_EQ(assigned.FindMessage("nested", &found), B_OK);
	EXPECT_STREQ(found.GetString("k", ""), "v");
}

TEST(MessageTest, RemoveAndRename)
{
	BMessage message;
	message.AddInt32("a", 1);
	message.AddInt32("a", 2);
	message.AddInt32("b", 3);
	// Removing the first value moves the later ones down, so the 2 is now found at index 0.
	EXPECT_EQ(message.RemoveData("a", 0), B_OK);
	EXPECT_EQ(message.GetInt32("a", 0), 2);
	EXPECT_EQ(message.RemoveData("a", 5), B_BAD_INDEX);
	EXPECT_EQ(message.RemoveData("a", 0), B_OK); // last value: field goes
	EXPECT_FALSE(message.HasData("a"));
	EXPECT_EQ(message.CountNames(B_ANY_TYPE), 1);

	message.AddInt32("c", 4);
	// Renaming onto an existing name fails and does not merge or overwrite; "b" keeps its value
	// and can still be renamed afterwards.
	EXPECT_EQ(message.Rename("b", "c"), B_NAME_IN_USE);
	EXPECT_EQ(message.Rename("b", "d"), B_OK);
	EXPECT_EQ(message.GetInt32("d", 0), 3);
	EXPECT_EQ(message.RemoveName("d"), B_OK);
	EXPECT_EQ(message.RemoveName("d"), B_NAME_NOT_FOUND);
}

TEST(MessageTest, RefsCopyDeviceDirectoryAndName)
{
	entry_ref ref(3, 77, "ブックマーク");
	BMessage message(B_REFS_RECEIVED);
	ASSERT_EQ(message.AddRef("refs", &ref), B_OK);
	entry_ref second(3, 78, "b");
	message.AddRef("refs", &second);
	entry_ref found;
	ASSERT_EQ(message.FindRef("refs", 0, &found), B_OK);
	EXPECT_EQ(found, ref);
	EXPECT_STREQ(found.name, "ブックマーク");
	// The same entry_ref is filled again, so the second lookup has to replace the device,
	// directory and name left by the first.
	ASSERT_EQ(message.FindRef("refs", 1, &found), B_OK);
	EXPECT_EQ(found.directory, ino_t(78));
	EXPECT_EQ(message.FindRef("refs", 2, &found), B_BAD_INDEX);
}
