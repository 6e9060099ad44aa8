#pragma once
// Byte streams: BDataIO (sequential), BPositionIO (seekable) and BMallocIO
// (a growable in-memory stream).

#include "SupportDefs.h"

#include <cstdio>
#include <vector>

class BDataIO {
public:
	virtual ~BDataIO();
	// Answer the byte count, 0 at the end of the data, or a negative status.
	virtual ssize_t Read(void* buffer, size_t size);
	virtual ssize_t Write(const void* buffer, size_t size);
	// Loops until every byte is read/written; B_OK or an error.
	status_t ReadExactly(void* buffer, size_t size);
	status_t WriteExactly(const void* buffer, size_t size);
};

class BPositionIO : public BDataIO {
public:
	ssize_t Read(void* buffer, size_t size) override;
	ssize_t Write(const void* buffer, size_t size) override;
	virtual ssize_t ReadAt(off_t position, void* buffer, size_t size) = 0;
	virtual ssize_t WriteAt(off_t position, const void* buffer, size_t size) = 0;
	// mode is SEEK_SET, SEEK_CUR or SEEK_END; answers the new position or an error.
	virtual off_t Seek(off_t position, uint32 seekMode) = 0;
	virtual off_t Position() const = 0;
	virtual status_t SetSize(off_t size);
	virtual status_t GetSize(off_t* size) const;
};

class BMallocIO : public BPositionIO {
public:
	BMallocIO();
	~BMallocIO() override;

	ssize_t ReadAt(off_t position, void* buffer, size_t size) override;
	ssize_t WriteAt(off_t position, const void* buffer, size_t size) override;
	off_t Seek(off_t position, uint32 seekMode) override;
	off_t Position() const override;
	// Keeps the position; shrinking never moves it.
	status_t SetSize(off_t size) override;
	status_t GetSize(off_t* size) const override;

	void SetBlockSize(size_t blockSize);
	size_t BlockSize() const { return fBlockSize; }
	// Invalid once the stream grows.
	const void* Buffer() const;
	size_t BufferLength() const;

private:
	std::vector<char> fData;
	off_t fPosition = 0;
	size_t fBlockSize = 256;
};

// A stream over a buffer someone else owns. Built from const data it is
// read-only; from writable data it can be written and resized up to the
// buffer's size.
class BMemoryIO : public BPositionIO {
public:
	BMemoryIO(const void* data, size_t length);
	BMemoryIO(void* data, size_t length);
	ssize_t ReadAt(off_t position, void* buffer, size_t size) override;
	ssize_t WriteAt(off_t position, const void* buffer, size_t size) override;
	off_t Seek(off_t position, uint32 seekMode) override;
	off_t Position() const override;
	status_t SetSize(off_t size) override;
	status_t GetSize(off_t* size) const override;

private:
	char* fData;
	size_t fLength;
	size_t fBufferSize;
	bool fReadOnly;
	off_t fPosition = 0;
};
