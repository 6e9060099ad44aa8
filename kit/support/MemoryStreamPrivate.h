#pragma once
// What BMallocIO and BMemoryIO do alike, over bytes they hold in memory;
// not part of the public kit.

#include "SupportDefs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace zkit::support {

// ReadAt over the first `length` bytes of `data`: 0 at or past their end.
inline ssize_t read_memory_at(
	const char* data, size_t length, off_t position, void* buffer, size_t size)
{
	if (position < 0 || (buffer == nullptr && size > 0))
		return B_BAD_VALUE;
	if (position >= off_t(length))
		return 0;
	size_t n = std::min(size, length - size_t(position));
	std::memcpy(buffer, data + position, n);
	return ssize_t(n);
}

// The position Seek(position, seekMode) moves to on a stream of `size`
// bytes now at `current`; B_BAD_VALUE for another mode, a position below 0
// or one past `limit`.
inline off_t memory_seek_target(
	off_t current, off_t size, off_t position, uint32 seekMode, off_t limit)
{
	off_t base;
	switch (seekMode) {
	case SEEK_SET:
		base = 0;
		break;
	case SEEK_CUR:
		base = current;
		break;
	case SEEK_END:
		base = size;
		break;
	default:
		return B_BAD_VALUE;
	}
	if ((position > 0 && base > limit - position) || base + position < 0)
		return B_BAD_VALUE;
	return base + position;
}

} // namespace zkit::support
