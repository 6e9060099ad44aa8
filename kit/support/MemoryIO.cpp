// BMemoryIO: a stream over a fixed buffer it does not own. Writes stop at
// the end of the buffer; a read-only stream refuses them.

#include "DataIO.h"

#include "MemoryStreamPrivate.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

using namespace zkit::support;

// Reads, writes and seeks within memory supplied by the caller, which must outlive the stream. The
// logical length starts at the full buffer size and can shrink or grow within it, while the buffer
// size stays fixed. A null pointer gives a stream of size zero.
BMemoryIO::BMemoryIO(const void* data, size_t length)
	: fData(static_cast<char*>(const_cast<void*>(data))), fLength(data ? length : 0),
	  fBufferSize(data ? length : 0), fReadOnly(true)
{}

BMemoryIO::BMemoryIO(void* data, size_t length)
	: fData(static_cast<char*>(data)), fLength(data ? length : 0), fBufferSize(data ? length : 0),
	  fReadOnly(false)
{}

ssize_t BMemoryIO::ReadAt(off_t position, void* buffer, size_t size)
{
	return read_memory_at(fData, fLength, position, buffer, size);
}

ssize_t BMemoryIO::WriteAt(off_t position, const void* buffer, size_t size)
{
	if (fReadOnly)
		return B_NOT_ALLOWED;
	if (position < 0 || (buffer == nullptr && size > 0))
		return B_BAD_VALUE;
	if (position >= off_t(fBufferSize))
		return 0;
	size_t n = std::min(size, fBufferSize - size_t(position));
	// A write beyond the logical end clears the gap first. With length 4 in a 10-byte buffer,
	// writing 3 bytes at 6 zeroes bytes 4 and 5 and makes the length 9.
	if (size_t(position) > fLength)
		std::memset(fData + fLength, 0, size_t(position) - fLength);
	std::memcpy(fData + position, buffer, n);
	fLength = std::max(fLength, size_t(position) + n);
	return ssize_t(n);
}

off_t BMemoryIO::Seek(off_t position, uint32 seekMode)
{
	// Seeking past the end is allowed; the limit only guards against overflow.
	off_t target = memory_seek_target(fPosition, off_t(fLength), position, seekMode, INT64_MAX);
	if (target >= 0)
		fPosition = target;
	return target;
}

off_t BMemoryIO::Position() const
{
	return fPosition;
}

status_t BMemoryIO::SetSize(off_t size)
{
	if (fReadOnly)
		return B_NOT_ALLOWED;
	if (size < 0 || size_t(size) > fBufferSize)
		return B_BAD_VALUE;
	// Bytes cut off by an earlier shrink are still in the buffer, so growing again must clear
	// them.
	if (size_t(size) > fLength)
		std::memset(fData + fLength, 0, size_t(size) - fLength);
	fLength = size_t(size);
	return B_OK;
}

status_t BMemoryIO::GetSize(off_t* size) const
{
	if (size == nullptr)
		return B_BAD_VALUE;
	*size = off_t(fLength);
	return B_OK;
}
