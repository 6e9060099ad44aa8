// BMallocIO: a growable in-memory stream. Writing past the end fills the
// gap with zeros; SetSize never moves the position.

#include "DataIO.h"

#include "MemoryStreamPrivate.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Far above any document we handle, low enough that position + size and
// the vector's size arithmetic can never overflow.
constexpr off_t kMaxStreamSize = off_t(1) << 40;

} // namespace

using namespace zkit::support;

BMallocIO::BMallocIO() = default;
BMallocIO::~BMallocIO() = default;

ssize_t BMallocIO::ReadAt(off_t position, void* buffer, size_t size)
{
	return read_memory_at(fData.data(), fData.size(), position, buffer, size);
}

ssize_t BMallocIO::WriteAt(off_t position, const void* buffer, size_t size)
{
	if (position < 0 || (buffer == nullptr && size > 0))
		return B_BAD_VALUE;
	if (size == 0)
		return 0;
	if (position > kMaxStreamSize || off_t(size) > kMaxStreamSize - position)
		return B_NO_MEMORY;
	size_t start = size_t(position);
	size_t end = start + size;
	const char* bytes = static_cast<const char*>(buffer);
	try {
		if (end > fData.capacity()) {
			// Grow in whole blocks and at least geometrically, so a
			// stream fed in small chunks stays linear.
			size_t capacity = std::max(end, fData.capacity() * 2);
			capacity = (capacity + fBlockSize - 1) / fBlockSize * fBlockSize;
			fData.reserve(capacity);
		}
		if (start > fData.size())
			fData.resize(start, 0);
		// What lies past the end is appended, not zeroed first and then
		// overwritten: a stream filled from the network is written once.
		size_t inside = std::min(size, fData.size() - start);
		std::memcpy(fData.data() + start, bytes, inside);
		fData.insert(fData.end(), bytes + inside, bytes + size);
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
	return ssize_t(size);
}

off_t BMallocIO::Seek(off_t position, uint32 seekMode)
{
	off_t target =
		memory_seek_target(fPosition, off_t(fData.size()), position, seekMode, kMaxStreamSize);
	if (target >= 0)
		fPosition = target;
	return target;
}

off_t BMallocIO::Position() const
{
	return fPosition;
}

status_t BMallocIO::SetSize(off_t size)
{
	if (size < 0)
		return B_BAD_VALUE;
	if (size > kMaxStreamSize)
		return B_NO_MEMORY;
	try {
		fData.resize(size_t(size), 0);
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
	return B_OK;
}

status_t BMallocIO::GetSize(off_t* size) const
{
	if (size == nullptr)
		return B_BAD_VALUE;
	*size = off_t(fData.size());
	return B_OK;
}

void BMallocIO::SetBlockSize(size_t blockSize)
{
	fBlockSize = blockSize > 0 ? blockSize : 1;
}

const void* BMallocIO::Buffer() const
{
	return fData.data();
}

size_t BMallocIO::BufferLength() const
{
	return fData.size();
}
