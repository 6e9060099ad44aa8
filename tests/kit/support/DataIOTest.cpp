#include <DataIO.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string Contents(const BMallocIO& io)
{
	return std::string(static_cast<const char*>(io.Buffer()), io.BufferLength());
}

} // namespace

TEST(DataIOTest, MallocIOReadsWritesAndSeeks)
{
	BMallocIO io;
	EXPECT_EQ(io.Write("hello", 5), 5);
	EXPECT_EQ(io.Position(), 5);
	EXPECT_EQ(io.Seek(0, SEEK_SET), 0);
	char buffer[16] = {};
	EXPECT_EQ(io.Read(buffer, sizeof(buffer)), 5);
	EXPECT_STREQ(buffer, "hello");
	EXPECT_EQ(io.Read(buffer, sizeof(buffer)), 0); // end of data

	EXPECT_EQ(io.Seek(-2, SEEK_END), 3);
	EXPECT_EQ(io.Write("LO!", 3), 3);
	EXPECT_EQ(Contents(io), "helLO!");
	EXPECT_EQ(io.Seek(-1, SEEK_CUR), 5);
	EXPECT_EQ(io.ReadAt(1, buffer, 2), 2);
	EXPECT_EQ(std::string(buffer, 2), "el");
	EXPECT_EQ(io.Position(), 5); // ReadAt leaves the position alone
	EXPECT_LT(io.Seek(-100, SEEK_CUR), 0);
	EXPECT_LT(io.Seek(0, 7), 0);
	off_t size = 0;
	EXPECT_EQ(io.GetSize(&size), B_OK);
	EXPECT_EQ(size, 6);
}

TEST(DataIOTest, WritingPastTheEndFillsWithZeros)
{
	BMallocIO io;
	io.WriteAt(0, "ab", 2);
	EXPECT_EQ(io.WriteAt(5, "z", 1), 1);
	EXPECT_EQ(Contents(io), std::string("ab\0\0\0z", 6));
	io.Seek(10, SEEK_SET); // seeking alone does not grow it
	EXPECT_EQ(io.BufferLength(), 6u);
	io.Write("!", 1);
	EXPECT_EQ(io.BufferLength(), 11u);
	EXPECT_EQ(io.ReadAt(-1, nullptr, 0), B_BAD_VALUE);

	// Shrunk, the stream keeps its memory: the gap a later write leaves
	// is zeros all the same, never the bytes that were cut off.
	BMallocIO shrunk;
	shrunk.Write("0123456789", 10);
	shrunk.SetSize(2);
	EXPECT_EQ(shrunk.WriteAt(5, "z", 1), 1);
	EXPECT_EQ(Contents(shrunk), std::string("01\0\0\0z", 6));
}

TEST(DataIOTest, SetSizeKeepsThePosition)
{
	// The "empty a buffer" idiom: SetSize(0), then Seek(0).
	BMallocIO io;
	io.Write("0123456789", 10);
	EXPECT_EQ(io.SetSize(0), B_OK);
	EXPECT_EQ(io.BufferLength(), 0u);
	EXPECT_EQ(io.Position(), 10);
	io.Seek(0, SEEK_SET);
	for (int chunk = 0; chunk < 3; chunk++)
		io.Write("abcd", 4);
	EXPECT_EQ(Contents(io), "abcdabcdabcd");

	// Clone-style rewrite in place: Seek(0), Write, SetSize(len).
	io.Seek(0, SEEK_SET);
	io.Write("xy", 2);
	io.SetSize(2);
	EXPECT_EQ(Contents(io), "xy");
	EXPECT_EQ(io.SetSize(4), B_OK);
	EXPECT_EQ(Contents(io), std::string("xy\0\0", 4));
	EXPECT_EQ(io.SetSize(-1), B_BAD_VALUE);
}

TEST(DataIOTest, ReadExactlyAndWriteExactly)
{
	BMallocIO io;
	EXPECT_EQ(io.WriteExactly("abc", 3), B_OK);
	io.Seek(0, SEEK_SET);
	char buffer[4];
	EXPECT_EQ(io.ReadExactly(buffer, 3), B_OK);
	io.Seek(1, SEEK_SET);
	EXPECT_NE(io.ReadExactly(buffer, 3), B_OK); // only two bytes left
}

TEST(DataIOTest, MemoryIOStaysInsideItsBuffer)
{
	const char text[] = "constant";
	BMemoryIO reader(text, 8);
	char buffer[16] = {};
	EXPECT_EQ(reader.Read(buffer, sizeof(buffer)), 8);
	EXPECT_EQ(reader.Write("x", 1), B_NOT_ALLOWED);
	EXPECT_EQ(reader.SetSize(2), B_NOT_ALLOWED);

	char storage[6] = {};
	BMemoryIO writer(static_cast<void*>(storage), sizeof(storage));
	EXPECT_EQ(writer.SetSize(2), B_OK);
	EXPECT_EQ(writer.WriteAt(4, "abcdef", 6), 2); // cut at the buffer's end
	EXPECT_EQ(writer.WriteAt(6, "a", 1), 0);
	off_t size;
	writer.GetSize(&size);
	EXPECT_EQ(size, 6);
	EXPECT_EQ(writer.SetSize(7), B_BAD_VALUE);
}
