// BDataIO and BPositionIO: the sequential calls on top of the positioned ones.

#include "DataIO.h"

#include <cstdio>

BDataIO::~BDataIO() = default;

ssize_t BDataIO::Read(void*, size_t)
{
	return B_NOT_ALLOWED;
}

ssize_t BDataIO::Write(const void*, size_t)
{
	return B_NOT_ALLOWED;
}

// Repeats Read until size bytes have arrived: 10 bytes may come as 6 and then 4. An early end
// gives B_IO_ERROR, and the bytes read so far stay consumed.
status_t BDataIO::ReadExactly(void* buffer, size_t size)
{
	char* out = static_cast<char*>(buffer);
	while (size > 0) {
		ssize_t n = Read(out, size);
		if (n < 0)
			return status_t(n);
		if (n == 0)
			return B_IO_ERROR;
		out += n;
		size -= size_t(n);
	}
	return B_OK;
}

status_t BDataIO::WriteExactly(const void* buffer, size_t size)
{
	const char* in = static_cast<const char*>(buffer);
	while (size > 0) {
		ssize_t n = Write(in, size);
		if (n < 0)
			return status_t(n);
		if (n == 0)
			return B_IO_ERROR;
		in += n;
		size -= size_t(n);
	}
	return B_OK;
}

ssize_t BPositionIO::Read(void* buffer, size_t size)
{
	off_t position = Position();
	// A negative position is an error code and is passed on as the result.
	if (position < 0)
		return ssize_t(position);
	ssize_t n = ReadAt(position, buffer, size);
	// Advances by what was really read, so a short read of 3 bytes moves the position by 3; an
	// error or end of data leaves it alone.
	if (n > 0)
		Seek(position + n, SEEK_SET);
	return n;
}

ssize_t BPositionIO::Write(const void* buffer, size_t size)
{
	off_t position = Position();
	if (position < 0)
		return ssize_t(position);
	ssize_t n = WriteAt(position, buffer, size);
	if (n > 0)
		Seek(position + n, SEEK_SET);
	return n;
}

status_t BPositionIO::SetSize(off_t)
{
	return B_NOT_ALLOWED;
}

status_t BPositionIO::GetSize(off_t* size) const
{
	if (size == nullptr)
		return B_BAD_VALUE;
	// Seek is not const; measuring puts the position back where it was.
	BPositionIO* self = const_cast<BPositionIO*>(this);
	// The position is saved before seeking to the end and restored before the error check, so a
	// failed measurement also attempts the restore.
	off_t position = Position();
	off_t end = self->Seek(0, SEEK_END);
	self->Seek(position, SEEK_SET);
	if (end < 0)
		return status_t(end);
	*size = end;
	return B_OK;
}
