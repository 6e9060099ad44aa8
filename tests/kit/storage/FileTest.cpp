// BFile: open modes, positioned and streamed I/O, and its constructors.

#include <File.h>

#include <Directory.h>
#include <Entry.h>
#include "StorageTestSupport.h"
#include <String.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace storage_test;

// Checks how BFile opens, reads, writes and resizes files, and how it reports misuse. Each test
// works in its own TempFolder and confirms the effects with helpers that do not go through BFile.
// Opening never throws: the result is kept and read with InitCheck, and later calls on an unset
// object return B_NO_INIT. Reads and writes return a byte count or a negative error, and the
// streaming calls share one position that ReadAt leaves alone.
TEST(FileTest, OpenModes)
{
	TempFolder folder;
	std::string existing = folder / "existing";
	std::string missing = folder / "missing";
	ASSERT_TRUE(WriteFile(existing, "old contents"));
	ASSERT_EQ(create_directory((folder / "dir").c_str(), 0777), B_OK);

	struct Case {
		const char* name;
		uint32 mode;
		status_t onExisting;
		status_t onMissing;
	} cases[] = {
		{"read only", B_READ_ONLY, B_OK, B_ENTRY_NOT_FOUND},
		{"read write", B_READ_WRITE, B_OK, B_ENTRY_NOT_FOUND},
		{"erase without create", B_READ_WRITE | B_ERASE_FILE, B_OK, B_ENTRY_NOT_FOUND},
		{"create and erase", B_WRITE_ONLY | B_CREATE_FILE | B_ERASE_FILE, B_OK, B_OK},
		{"exclusive", B_READ_WRITE | B_CREATE_FILE | B_FAIL_IF_EXISTS, B_FILE_EXISTS, B_OK},
	};
	// Both files are put back at the start of every round, since earlier rows erase the one and
	// create the other.
	for (const auto& [name, mode, onExisting, onMissing] : cases) {
		SCOPED_TRACE(name);
		ASSERT_TRUE(WriteFile(existing, "old contents"));
		std::filesystem::remove(missing);
		EXPECT_EQ(BFile(existing.c_str(), mode).InitCheck(), onExisting);
		EXPECT_EQ(BFile(missing.c_str(), mode).InitCheck(), onMissing);
		// The file must appear exactly when the open reported success; a failed open leaves
		// nothing behind.
		EXPECT_EQ(Exists(missing), onMissing == B_OK);
		bool erases = (mode & B_ERASE_FILE) != 0;
		// Erasing does not depend on B_CREATE_FILE: the row without it empties an existing file
		// too.
		EXPECT_EQ(ReadFile(existing), erases ? "" : "old contents");
		// A folder is refused in every mode, even read-only. With B_FAIL_IF_EXISTS the existence
		// error comes first.
		EXPECT_EQ(BFile((folder / "dir").c_str(), mode).InitCheck(),
			(mode & B_FAIL_IF_EXISTS) ? B_FILE_EXISTS : B_IS_A_DIRECTORY);
	}
}

TEST(FileTest, ErasingKeepsAttributes)
{
	TempFolder folder;
	std::string path = folder / "subject.txt";
	ASSERT_TRUE(WriteFile(path, "old"));
	{
		BFile file(path.c_str(), B_READ_WRITE);
		BString date("Wed, 01 Jan 2025 00:00:00 GMT");
		ASSERT_EQ(file.WriteAttrString("Last Modified", &date), B_OK);
	}
	// The first BFile was closed by the end of its block, so the attribute is read back from the
	// file itself. Erasing must empty the body and leave the attributes.
	BFile file(path.c_str(), B_READ_WRITE | B_CREATE_FILE | B_ERASE_FILE);
	ASSERT_EQ(file.InitCheck(), B_OK);
	off_t size = -1;
	ASSERT_EQ(file.GetSize(&size), B_OK);
	EXPECT_EQ(size, 0);
	BString date;
	EXPECT_EQ(file.ReadAttrString("Last Modified", &date), B_OK);
	EXPECT_EQ(date, "Wed, 01 Jan 2025 00:00:00 GMT");
}

TEST(FileTest, ReadWriteSeekAndSize)
{
	TempFolder folder;
	std::string path = folder / "1150000000.dat";
	BFile file(path.c_str(), B_READ_WRITE | B_CREATE_FILE);
	ASSERT_EQ(file.InitCheck(), B_OK);
	EXPECT_TRUE(file.IsReadable());
	EXPECT_TRUE(file.IsWritable());

	ASSERT_EQ(file.Write("line one\n", 9), 9);
	EXPECT_EQ(file.Position(), 9);
	// Overwrite the last byte, as an append over a trailing newline does.
	ASSERT_EQ(file.Seek(-1, SEEK_END), 8);
	ASSERT_EQ(file.Write("!\nline two\n", 11), 11);
	EXPECT_EQ(ReadFile(path), "line one!\nline two\n");

	char buffer[32] = {};
	ASSERT_EQ(file.ReadAt(5, buffer, 3), 3);
	EXPECT_EQ(std::string(buffer, 3), "one");
	EXPECT_EQ(file.Position(), 19); // ReadAt leaves the position alone
	// WriteAt with 4 bytes at offset 0 replaces "line" without inserting, so the size stays 19.
	ASSERT_EQ(file.WriteAt(0, "LINE", 4), 4);
	ASSERT_EQ(file.Seek(0, SEEK_SET), 0);
	// Asks for 32 bytes and gets the 19 there are; a short count is not an error. The following
	// read returns 0 for the end of the file.
	ASSERT_EQ(file.Read(buffer, sizeof(buffer)), 19);
	EXPECT_EQ(std::string(buffer, 19), "LINE one!\nline two\n");
	EXPECT_EQ(file.Read(buffer, sizeof(buffer)), 0);
	// Seeking past the end is allowed: 19 + 4 = 23. It does not make the file longer by itself.
	EXPECT_EQ(file.Seek(4, SEEK_CUR), 23);

	ASSERT_EQ(file.SetSize(4), B_OK);
	off_t size = 0;
	ASSERT_EQ(file.GetSize(&size), B_OK);
	EXPECT_EQ(size, 4);
	// A position before the start and a negative size are both refused as bad values.
	EXPECT_EQ(file.Seek(-10, SEEK_SET), B_BAD_VALUE);
	EXPECT_EQ(file.SetSize(-1), B_BAD_VALUE);

	BFile readOnly(path.c_str(), B_READ_ONLY);
	EXPECT_FALSE(readOnly.IsWritable());
	EXPECT_LT(readOnly.Write("x", 1), 0);
}

TEST(FileTest, ConstructorsFromFolderEntryAndRef)
{
	TempFolder folder;
	ASSERT_TRUE(WriteFile(folder / "name", "data"));
	BDirectory dir(folder.path.c_str());
	entry_ref ref;
	ASSERT_EQ(get_ref_for_path((folder / "name").c_str(), &ref), B_OK);
	BEntry entry((folder / "name").c_str());

	BFile byFolder(&dir, "name", B_READ_ONLY);
	BFile byRef(&ref, B_READ_ONLY);
	BFile byEntry(&entry, B_READ_ONLY);
	for (BFile* file : {&byFolder, &byRef, &byEntry}) {
		ASSERT_EQ(file->InitCheck(), B_OK);
		char buffer[8];
		// Each object has its own position, so all three read the file from the start.
		ASSERT_EQ(file->Read(buffer, sizeof(buffer)), 4);
		EXPECT_EQ(std::string(buffer, 4), "data");
	}
	BFile unset;
	EXPECT_EQ(unset.InitCheck(), B_NO_INIT);
	char c;
	EXPECT_EQ(unset.Read(&c, 1), B_NO_INIT);
}

TEST(FileTest, AFifoIsRefusedWithoutBlocking)
{
	TempFolder folder;
	std::string fifo = folder / "pipe";
	ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
	// A plain open of a pipe for reading waits until a writer comes, which would hang the test
	// here. A BNode on the same path is still allowed.
	EXPECT_EQ(BFile(fifo.c_str(), B_READ_ONLY).InitCheck(), B_BAD_VALUE);
	EXPECT_EQ(BFile(fifo.c_str(), B_READ_WRITE | B_CREATE_FILE).InitCheck(), B_BAD_VALUE);
	BNode node(fifo.c_str());
	EXPECT_EQ(node.InitCheck(), B_OK);
}
