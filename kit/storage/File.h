#pragma once
// BFile: a regular file, both a BNode (attributes) and a BPositionIO.
//
// Open modes are those of StorageDefs.h: B_READ_ONLY, B_WRITE_ONLY or
// B_READ_WRITE, with B_CREATE_FILE, B_ERASE_FILE (truncate; attributes are
// kept), B_FAIL_IF_EXISTS (with B_CREATE_FILE: B_FILE_EXISTS when the name
// is taken) and B_OPEN_AT_END. A folder cannot be opened as a BFile
// (B_IS_A_DIRECTORY), nor can anything else that is not a regular file
// (B_BAD_VALUE; a FIFO is refused without blocking). A path given with a
// BDirectory is relative to it unless it is absolute. Whole-file rewrites
// that must survive a crash go through BAtomicFile instead (AtomicFile.h).

#include <DataIO.h>
#include "Node.h"

class BFile
	: public BNode
	, public BPositionIO {
public:
	BFile();
	BFile(const char* path, uint32 openMode);
	BFile(const BDirectory* dir, const char* path, uint32 openMode);
	BFile(const entry_ref* ref, uint32 openMode);
	BFile(const BEntry* entry, uint32 openMode);
	~BFile() override;

	status_t SetTo(const char* path, uint32 openMode);
	status_t SetTo(const BDirectory* dir, const char* path, uint32 openMode);
	status_t SetTo(const entry_ref* ref, uint32 openMode);
	status_t SetTo(const BEntry* entry, uint32 openMode);
	void Unset() override;

	bool IsReadable() const;
	bool IsWritable() const;

	ssize_t Read(void* buffer, size_t size) override;
	ssize_t Write(const void* buffer, size_t size) override;
	ssize_t ReadAt(off_t position, void* buffer, size_t size) override;
	ssize_t WriteAt(off_t position, const void* buffer, size_t size) override;
	off_t Seek(off_t position, uint32 seekMode) override;
	off_t Position() const override;
	status_t SetSize(off_t size) override;
	status_t GetSize(off_t* size) const override;

protected:
	// Opens an absolute path; the common part of every SetTo.
	status_t OpenFile(const std::string& path, uint32 openMode);

private:
	uint32 fMode = 0;
};
