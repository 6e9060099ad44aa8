// BString over std::string. Offsets and lengths are bytes; out-of-range
// arguments are clamped rather than trusted, since many come from parsed
// documents.

#include "String.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Implements a mutable byte string whose editing methods return a string reference, so calls can
// be chained. Most overloads funnel into a few workers: comparisons go through CompareBytes,
// bounded C strings through BoundedLength, and formatting through SetToFormatVarArgs. Case changes
// and whitespace tests cover ASCII only, so the bytes of multi-byte UTF-8 characters pass through
// unchanged. Searches answer a byte offset or B_ERROR. Where an argument could point into the
// string's own storage, methods often copy it before changing anything.
char AsciiLower(char c)
{
	return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

char AsciiUpper(char c)
{
	return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

// Unlike isspace, this ignores the locale and is well defined for negative char values.
bool IsAsciiSpace(char c)
{
	return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Byte-wise comparison as unsigned, like strcmp; limit < 0 means no limit.
int CompareBytes(const std::string& a, const char* b, int32 limit, bool ignoreCase)
{
	if (b == nullptr)
		b = "";
	size_t i = 0;
	for (;; i++) {
		// Tested before b is read, so b needs no terminator within the first limit bytes.
		if (limit >= 0 && i >= size_t(limit))
			return 0;
		// Past its end, a reads as 0, so a prefix sorts first: "ab" against "abc" compares 0 with
		// 'c' and gives -1.
		unsigned char ca = i < a.size() ? (unsigned char)a[i] : 0;
		unsigned char cb = (unsigned char)b[i];
		if (ignoreCase) {
			ca = (unsigned char)AsciiLower(char(ca));
			cb = (unsigned char)AsciiLower(char(cb));
		}
		if (ca != cb)
			return ca < cb ? -1 : 1;
		if (ca == 0 && i >= a.size())
			return 0;
	}
}

// A negative maxLength means the whole terminated string. Otherwise at most maxLength bytes are
// examined, so s may lack a terminator there: "abc" gives 2 for a limit of 2 and 3 for a limit of
// 10.
size_t BoundedLength(const char* s, int32 maxLength)
{
	if (s == nullptr)
		return 0;
	if (maxLength < 0)
		return std::strlen(s);
	return strnlen(s, size_t(maxLength));
}

} // namespace

BString::BString() = default;

BString::BString(const char* s) : fData(s ? s : "")
{}

BString::BString(const char* s, int32 maxLength) : fData(s ? s : "", BoundedLength(s, maxLength))
{}

BString::BString(const BString& other) = default;
BString::BString(BString&& other) noexcept = default;
BString::~BString() = default;
BString& BString::operator=(const BString& other) = default;
BString& BString::operator=(BString&& other) noexcept = default;

BString& BString::operator=(const char* s)
{
	return SetTo(s);
}

BString& BString::operator=(char c)
{
	fData.assign(1, c);
	return *this;
}

char BString::ByteAt(int32 index) const
{
	// The 0 for a bad index looks the same as a stored zero byte.
	if (index < 0 || index >= Length())
		return 0;
	return fData[size_t(index)];
}

BString& BString::SetTo(const char* s)
{
	return SetTo(s, -1);
}

BString& BString::SetTo(const char* s, int32 maxLength)
{
	size_t length = BoundedLength(s, maxLength);
	// s may point into our own buffer.
	std::string copy(s ? s : "", length);
	fData.swap(copy);
	return *this;
}

BString& BString::SetTo(const BString& s)
{
	if (&s != this)
		fData = s.fData;
	return *this;
}

BString& BString::SetTo(char c, int32 count)
{
	// A negative count must be clamped before the cast, which would turn it into a huge size.
	fData.assign(size_t(std::max<int32>(count, 0)), c);
	return *this;
}

BString& BString::Adopt(BString& from)
{
	// Without this test, adopting itself would end in the clear below and lose the text.
	if (&from != this) {
		fData = std::move(from.fData);
		// A moved-from std::string has unspecified contents; clearing makes the source reliably
		// empty.
		from.fData.clear();
	}
	return *this;
}

BString& BString::Append(const char* s)
{
	return Append(s, -1);
}

BString& BString::Append(const char* s, int32 length)
{
	// A null s gives length 0, so nothing is appended.
	size_t n = BoundedLength(s, length);
	if (n > 0) {
		std::string copy(s, n);
		fData += copy;
	}
	return *this;
}

BString& BString::Append(const BString& s)
{
	std::string copy(s.fData);
	fData += copy;
	return *this;
}

BString& BString::Append(char c, int32 count)
{
	if (count > 0)
		fData.append(size_t(count), c);
	return *this;
}

BString& BString::Prepend(const char* s)
{
	return Insert(s, 0);
}

BString& BString::Prepend(const BString& s)
{
	std::string copy(s.fData);
	fData.insert(0, copy);
	return *this;
}

BString& BString::Insert(const char* s, int32 position)
{
	if (s == nullptr)
		return *this;
	std::string copy(s);
	// Out-of-range positions go to the nearest end: for "abc", -5 inserts at the front and 99 at
	// the back.
	size_t at = size_t(std::clamp<int32>(position, 0, Length()));
	fData.insert(at, copy);
	return *this;
}

BString& BString::operator<<(const char* s)
{
	return Append(s);
}
BString& BString::operator<<(const BString& s)
{
	return Append(s);
}
BString& BString::operator<<(char c)
{
	return Append(c, 1);
}

BString& BString::operator<<(int32 value)
{
	fData += std::to_string(value);
	return *this;
}

BString& BString::operator<<(uint32 value)
{
	fData += std::to_string(value);
	return *this;
}

BString& BString::operator<<(int64 value)
{
	fData += std::to_string(value);
	return *this;
}

BString& BString::operator<<(uint64 value)
{
	fData += std::to_string(value);
	return *this;
}

// This overload and the int64 one can coexist only while the two are distinct types; the same
// holds for the unsigned pair.
BString& BString::operator<<(long long value)
{
	fData += std::to_string(value);
	return *this;
}

BString& BString::operator<<(unsigned long long value)
{
	fData += std::to_string(value);
	return *this;
}

BString& BString::operator<<(float value)
{
	return operator<<(double(value));
}

BString& BString::operator<<(double value)
{
	char buffer[64];
	// Two decimals, rounded: 3.14159 is appended as 3.14. The size argument keeps the output
	// within 63 characters and a terminator.
	std::snprintf(buffer, sizeof(buffer), "%.2f", value);
	fData += buffer;
	return *this;
}

BString& BString::SetToFormat(const char* format, ...)
{
	va_list args;
	va_start(args, format);
	SetToFormatVarArgs(format, args);
	va_end(args);
	return *this;
}

BString& BString::SetToFormatVarArgs(const char* format, va_list args)
{
	if (format == nullptr) {
		fData.clear();
		return *this;
	}
	va_list copy;
	// vsnprintf uses up the argument list it is given, and two passes are needed: one on the copy
	// to measure, one on args to write.
	va_copy(copy, args);
	int length = std::vsnprintf(nullptr, 0, format, copy);
	va_end(copy);
	std::string text;
	// An empty result or a formatting error (negative length) leaves text empty, so the string
	// becomes empty too.
	if (length > 0) {
		text.resize(size_t(length));
		// The extra 1 makes room for the terminator, which lands on the one std::string already
		// keeps after its data.
		std::vsnprintf(text.data(), text.size() + 1, format, args);
	}
	// The old text is replaced only after formatting, so an argument may point into this string,
	// as when appending to itself through "%s!".
	fData.swap(text);
	return *this;
}

int BString::Compare(const char* s) const
{
	return CompareBytes(fData, s, -1, false);
}
int BString::Compare(const BString& s) const
{
	return CompareBytes(fData, s.String(), -1, false);
}

int BString::Compare(const char* s, int32 length) const
{
	// Clamped because a negative limit would mean no limit to CompareBytes; a length of 0 or less
	// therefore compares equal.
	return CompareBytes(fData, s, std::max<int32>(length, 0), false);
}

int BString::ICompare(const char* s) const
{
	return CompareBytes(fData, s, -1, true);
}
int BString::ICompare(const BString& s) const
{
	return CompareBytes(fData, s.String(), -1, true);
}

int BString::ICompare(const char* s, int32 length) const
{
	return CompareBytes(fData, s, std::max<int32>(length, 0), true);
}

bool BString::operator==(const char* s) const
{
	// Null is treated as the empty string.
	return fData == (s ? s : "");
}

int32 BString::FindFirst(const char* s, int32 fromOffset) const
{
	// An offset equal to the length is accepted: an empty s is then found there, anything longer
	// is not.
	if (s == nullptr || fromOffset < 0 || fromOffset > Length())
		return B_ERROR;
	size_t at = fData.find(s, size_t(fromOffset));
	return at == std::string::npos ? B_ERROR : int32(at);
}

int32 BString::FindFirst(const BString& s, int32 fromOffset) const
{
	return FindFirst(s.String(), fromOffset);
}

int32 BString::FindFirst(char c, int32 fromOffset) const
{
	if (fromOffset < 0 || fromOffset > Length())
		return B_ERROR;
	size_t at = fData.find(c, size_t(fromOffset));
	return at == std::string::npos ? B_ERROR : int32(at);
}

int32 BString::FindLast(const char* s) const
{
	if (s == nullptr)
		return B_ERROR;
	// An empty s matches at the very end, so the answer is the length.
	size_t at = fData.rfind(s);
	return at == std::string::npos ? B_ERROR : int32(at);
}

int32 BString::FindLast(char c) const
{
	size_t at = fData.rfind(c);
	return at == std::string::npos ? B_ERROR : int32(at);
}

int32 BString::IFindFirst(const char* s, int32 fromOffset) const
{
	if (s == nullptr || fromOffset < 0 || fromOffset > Length())
		return B_ERROR;
	size_t needle = std::strlen(s);
	// Adding needle to i, rather than subtracting it from the size, avoids unsigned wraparound
	// when s is longer than the text.
	for (size_t i = size_t(fromOffset); i + needle <= fData.size(); i++) {
		size_t j = 0;
		while (j < needle && AsciiLower(fData[i + j]) == AsciiLower(s[j]))
			j++;
		if (j == needle)
			return int32(i);
	}
	return B_ERROR;
}

BString& BString::Truncate(int32 newLength, bool)
{
	if (newLength < 0)
		newLength = 0;
	// Only ever shortens; a larger newLength leaves the text alone. The unnamed bool has no
	// effect.
	if (newLength < Length())
		fData.resize(size_t(newLength));
	return *this;
}

BString& BString::Remove(int32 from, int32 length)
{
	if (from < 0 || length <= 0 || from >= Length())
		return *this;
	// erase stops at the end of the text: removing 100 bytes from offset 3 of "abcdef" leaves
	// "abc".
	fData.erase(size_t(from), size_t(length));
	return *this;
}

BString& BString::RemoveFirst(const char* s)
{
	return ReplaceFirst(s, "");
}

BString& BString::RemoveLast(const char* s)
{
	return ReplaceLast(s, "");
}

BString& BString::RemoveAll(const char* s)
{
	return ReplaceAll(s, "");
}

BString& BString::ReplaceFirst(const char* old, const char* with)
{
	// An empty pattern would match at offset 0 and insert the replacement there, so it is refused.
	if (old == nullptr || *old == '\0')
		return *this;
	size_t at = fData.find(old);
	if (at != std::string::npos)
		fData.replace(at, std::strlen(old), with ? with : "");
	return *this;
}

BString& BString::ReplaceLast(const char* old, const char* with)
{
	if (old == nullptr || *old == '\0')
		return *this;
	size_t at = fData.rfind(old);
	if (at != std::string::npos)
		fData.replace(at, std::strlen(old), with ? with : "");
	return *this;
}

BString& BString::ReplaceAll(const char* old, const char* with, int32 fromOffset)
{
	// The empty pattern must be refused: it would match at the same offset forever and the loop
	// below would never end.
	if (old == nullptr || *old == '\0' || fromOffset < 0 || fromOffset > Length())
		return *this;
	std::string replacement(with ? with : "");
	size_t oldLength = std::strlen(old);
	std::string result(fData, 0, size_t(fromOffset));
	size_t at = size_t(fromOffset);
	// Copies the text between matches and puts the replacement in for each match. Searching goes
	// on in the untouched original, so replacing "a" with "aa" ends normally. In "aXbXc", X to
	// "--" gives "a--b--c".
	for (;;) {
		size_t found = fData.find(old, at);
		if (found == std::string::npos)
			break;
		result.append(fData, at, found - at);
		result += replacement;
		at = found + oldLength;
	}
	result.append(fData, at, std::string::npos);
	fData.swap(result);
	return *this;
}

BString& BString::ReplaceAll(char old, char with, int32 fromOffset)
{
	if (fromOffset < 0)
		fromOffset = 0;
	for (size_t i = size_t(fromOffset); i < fData.size(); i++) {
		if (fData[i] == old)
			fData[i] = with;
	}
	return *this;
}

BString& BString::ToLower()
{
	for (char& c : fData)
		c = AsciiLower(c);
	return *this;
}

BString& BString::ToUpper()
{
	for (char& c : fData)
		c = AsciiUpper(c);
	return *this;
}

BString& BString::Trim()
{
	size_t begin = 0;
	while (begin < fData.size() && IsAsciiSpace(fData[begin]))
		begin++;
	size_t end = fData.size();
	// Stopping at begin keeps an all-blank string from running below it; the result is then empty.
	while (end > begin && IsAsciiSpace(fData[end - 1]))
		end--;
	fData = fData.substr(begin, end - begin);
	return *this;
}

BString& BString::CopyInto(BString& into, int32 fromOffset, int32 length) const
{
	if (fromOffset < 0 || length < 0 || fromOffset > Length()) {
		into.fData.clear();
		return into;
	}
	// Built before the swap, so into may be this same string. substr cuts a length that runs past
	// the end.
	std::string part = fData.substr(size_t(fromOffset), size_t(length));
	into.fData.swap(part);
	return into;
}

void BString::CopyInto(char* into, int32 fromOffset, int32 length) const
{
	// On bad arguments the caller's buffer is left untouched.
	if (into == nullptr || fromOffset < 0 || length <= 0 || fromOffset >= Length())
		return;
	size_t n = std::min(size_t(length), fData.size() - size_t(fromOffset));
	// No terminator is written: into needs room for length bytes, and the caller must add a zero
	// to use it as a C string.
	std::memcpy(into, fData.data() + fromOffset, n);
}

BString& BString::MoveInto(BString& into, int32 from, int32 length)
{
	if (&into == this)
		return *this;
	// The copy must come before the removal. With a negative from or length, into is emptied and
	// this string stays as it is.
	CopyInto(into, from, length);
	Remove(from, length);
	return into;
}

// Opens the storage for direct writing, to be followed by UnlockBuffer, which sets the final
// length. The string grows to maxLength with zero bytes but never shrinks here; the pointer holds
// only until the string is next changed.
char* BString::LockBuffer(int32 maxLength)
{
	if (maxLength > Length())
		fData.resize(size_t(maxLength));
	return fData.data();
}

BString& BString::UnlockBuffer(int32 length)
{
	// A negative length means up to the first zero byte: "abc" locked for 10 and overwritten with
	// a terminated "hello" ends at length 5. The search is bounded by the size if no zero is
	// found.
	if (length < 0)
		length = int32(strnlen(fData.data(), fData.size()));
	if (length < Length())
		fData.resize(size_t(length));
	return *this;
}

BString operator+(const BString& a, const char* b)
{
	// Works on a copy, so a keeps its text.
	BString result(a);
	return result.Append(b);
}

BString operator+(const BString& a, const BString& b)
{
	BString result(a);
	return result.Append(b);
}
