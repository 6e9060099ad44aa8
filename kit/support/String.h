/*
 * Wraps std::string behind an interface that counts in int32. The single member holds both the
 * bytes and their count, so there is no separate length to keep in step. Editing calls such as
 * Append, Remove and Trim answer a BString&, which lets them be chained. Direct writing is the one
 * path with a fixed order: LockBuffer, write the bytes, then UnlockBuffer to settle the length.
 */
#pragma once
// BString: a value type owning a NUL-terminated UTF-8 byte string. Lengths
// and offsets are in bytes.

#include "SupportDefs.h"

#include <cstdarg>
#include <string>

class BString {
public:
	BString();
	BString(const char* s);
	BString(const char* s, int32 maxLength);
	BString(const BString& other);
	// Being noexcept lets std::vector move its strings when it grows; otherwise it would copy
	// them.
	BString(BString&& other) noexcept;
	~BString();

	BString& operator=(const BString& other);
	BString& operator=(BString&& other) noexcept;
	BString& operator=(const char* s);
	BString& operator=(char c);

	// The pointer belongs to fData: a later change to the string, or its destruction, can leave it
	// dangling.
	const char* String() const { return fData.c_str(); }
	// The cast holds for strings below 2^31 bytes.
	int32 Length() const { return int32(fData.size()); }
	bool IsEmpty() const { return fData.empty(); }
	char ByteAt(int32 index) const;
	// No range check: index must be from 0 to Length(), and a negative one turns into a huge
	// size_t.
	char operator[](int32 index) const { return fData[size_t(index)]; }

	BString& SetTo(const char* s);
	BString& SetTo(const char* s, int32 maxLength);
	BString& SetTo(const BString& s);
	BString& SetTo(char c, int32 count);
	BString& Adopt(BString& from);

	BString& Append(const char* s);
	BString& Append(const char* s, int32 length);
	BString& Append(const BString& s);
	BString& Append(char c, int32 count);
	BString& Prepend(const char* s);
	BString& Prepend(const BString& s);
	BString& Insert(const char* s, int32 position);
	BString& operator+=(const char* s) { return Append(s); }
	BString& operator+=(const BString& s) { return Append(s); }
	BString& operator+=(char c) { return Append(c, 1); }

	BString& operator<<(const char* s);
	BString& operator<<(const BString& s);
	BString& operator<<(char c);
	BString& operator<<(int32 value);
	BString& operator<<(uint32 value);
	BString& operator<<(int64 value);
	BString& operator<<(uint64 value);
	BString& operator<<(float value);
	BString& operator<<(double value);
	// Where int64_t is long, as on 64-bit Linux, long long is a separate type and would be
	// ambiguous without its own overload.
	BString& operator<<(long long value);
	BString& operator<<(unsigned long long value);

	// Printf-style formatting; replaces the contents.
	BString& SetToFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
	// The implicit this counts as argument 1, so format is 2; the final 0 says a va_list has no
	// arguments to check.
	BString& SetToFormatVarArgs(const char* format, va_list args)
		__attribute__((format(printf, 2, 0)));

	int Compare(const char* s) const;
	int Compare(const BString& s) const;
	int Compare(const char* s, int32 length) const;
	int ICompare(const char* s) const;
	int ICompare(const BString& s) const;
	int ICompare(const char* s, int32 length) const;
	bool operator==(const char* s) const;
	bool operator==(const BString& s) const { return fData == s.fData; }
	bool operator!=(const char* s) const { return !(*this == s); }
	bool operator!=(const BString& s) const { return fData != s.fData; }
	// Orders by unsigned byte value, so "Z" sorts before "a", and not by any language's rules.
	bool operator<(const BString& s) const { return fData < s.fData; }

	// Answer the byte offset of the match, or B_ERROR when absent.
	int32 FindFirst(const char* s, int32 fromOffset = 0) const;
	// An answer of 0 is a match at the very start, so compare with B_ERROR instead of testing for
	// zero.
	int32 FindFirst(const BString& s, int32 fromOffset = 0) const;
	int32 FindFirst(char c, int32 fromOffset = 0) const;
	int32 FindLast(const char* s) const;
	int32 FindLast(char c) const;
	int32 IFindFirst(const char* s, int32 fromOffset = 0) const;

	BString& Truncate(int32 newLength, bool lazy = true);
	BString& Remove(int32 from, int32 length);
	BString& RemoveFirst(const char* s);
	BString& RemoveLast(const char* s);
	BString& RemoveAll(const char* s);
	BString& ReplaceFirst(const char* old, const char* with);
	BString& ReplaceLast(const char* old, const char* with);
	BString& ReplaceAll(const char* old, const char* with, int32 fromOffset = 0);
	BString& ReplaceAll(char old, char with, int32 fromOffset = 0);
	BString& ToLower();
	BString& ToUpper();
	BString& Trim();

	BString& CopyInto(BString& into, int32 fromOffset, int32 length) const;
	// Copies the bytes only; no NUL is added.
	void CopyInto(char* into, int32 fromOffset, int32 length) const;
	BString& MoveInto(BString& into, int32 from, int32 length);

	// Writable access: LockBuffer answers a buffer of at least maxLength
	// bytes plus the NUL; UnlockBuffer takes the new length (-1: strlen).
	char* LockBuffer(int32 maxLength);
	// With -1 the buffer must contain a NUL; pass the length when the data itself may hold NUL
	// bytes.
	BString& UnlockBuffer(int32 length = -1);

	const std::string& Std() const { return fData; }

private:
	std::string fData;
};

// As free functions these let the left operand convert too: "a" + string works through
// BString(const char*).
BString operator+(const BString& a, const char* b);
BString operator+(const BString& a, const BString& b);
