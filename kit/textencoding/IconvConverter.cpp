/*
 * Runs iconv over as much input as it accepts, then handles by hand the spot where it stopped.
 * Both directions share one loop: convert, look at errno, replace one refused byte or character,
 * reset the descriptor and go on. The descriptors come from a per-thread cache keyed by the pair
 * of charset names. Utf8Sequence tells the encoding side whether a refused spot is a valid
 * character, a broken byte or a sequence cut off by the end.
 */
#include "IconvConverter.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <string>
#include <vector>

namespace zkit::textencoding {

namespace {

class ThreadDescriptors {
public:
	~ThreadDescriptors()
	{
		for (Entry& entry : fEntries)
			iconv_close(entry.cd);
	}

	// Answers a cached descriptor or opens one. A failed open is not stored, so the next call
	// tries again.
	iconv_t Get(const char* to, const char* from)
	{
		for (Entry& entry : fEntries) {
			if (entry.to == to && entry.from == from) {
				// Back to the initial state: the previous run may have stopped in the middle of
				// its input.
				iconv(entry.cd, nullptr, nullptr, nullptr, nullptr);
				return entry.cd;
			}
		}
		iconv_t cd = iconv_open(to, from);
		if (cd == iconv_t(-1))
			return cd;
		fEntries.push_back(Entry{to, from, cd});
		return cd;
	}

private:
	struct Entry {
		std::string to;
		std::string from;
		iconv_t cd;
	};
	std::vector<Entry> fEntries;
};

iconv_t descriptor(const char* to, const char* from)
{
	// The destructor runs at thread exit and closes what this thread opened.
	thread_local ThreadDescriptors descriptors;
	return descriptors.Get(to, from);
}

// A null buffer is accepted only with length 0.
bool arguments_ok(const char* src, const int32* srcLen, const char* dst, const int32* dstLen)
{
	return srcLen != nullptr && dstLen != nullptr && *srcLen >= 0 && *dstLen >= 0
		&& (src != nullptr || *srcLen == 0) && (dst != nullptr || *dstLen == 0);
}

} // namespace

// Reads s[0] at once, so available must be at least 1. *cp is set only when the answer is
// positive.
int IconvConverter::Utf8Sequence(const unsigned char* s, size_t available, uint32* cp)
{
	unsigned char lead = s[0];
	int length;
	uint32 value;
	uint32 minimum;
	if (lead < 0x80) {
		*cp = lead;
		return 1;
	} else if (lead >= 0xC2 && lead <= 0xDF) {
		length = 2;
		value = lead & 0x1F;
		minimum = 0x80;
	} else if (lead >= 0xE0 && lead <= 0xEF) {
		length = 3;
		value = lead & 0x0F;
		minimum = 0x800;
	} else if (lead >= 0xF0 && lead <= 0xF4) {
		length = 4;
		value = lead & 0x07;
		minimum = 0x10000;
	} else {
		// Continuation bytes, C0 and C1 (which could only start overlong forms) and F5 and up
		// (past U+10FFFF).
		return -1;
	}
	for (int i = 1; i < length; i++) {
		// Checked byte by byte, so E3 81 at the end answers 0 (cut off), while E3 41 answers -1
		// even if a third byte is absent.
		if (size_t(i) >= available)
			return 0;
		if ((s[i] & 0xC0) != 0x80)
			return -1;
		// Each step adds six bits: E3 81 82 gives 0x3, then 0xC1, then 0x3042.
		value = (value << 6) | (s[i] & 0x3F);
		// Reject overlong forms, surrogates and values past U+10FFFF as
		// early as the prefix allows.
		if (i == 1
			&& ((length == 3 && lead == 0xE0 && s[1] < 0xA0)
				|| (length == 3 && lead == 0xED && s[1] >= 0xA0)
				|| (length == 4 && lead == 0xF0 && s[1] < 0x90)
				|| (length == 4 && lead == 0xF4 && s[1] >= 0x90)))
			return -1;
	}
	if (value < minimum)
		return -1;
	*cp = value;
	return length;
}

status_t IconvConverter::ToUtf8(
	const char* charset, const char* src, int32* srcLen, char* dst, int32* dstLen, char substitute)
{
	if (!arguments_ok(src, srcLen, dst, dstLen))
		return B_BAD_VALUE;
	iconv_t cd = descriptor("UTF-8", charset);
	if (cd == iconv_t(-1))
		return B_ERROR;
	char* in = const_cast<char*>(src);
	size_t inLeft = size_t(*srcLen);
	char* out = dst;
	size_t outLeft = size_t(*dstLen);
	while (inLeft > 0) {
		// iconv moves all four variables even when it fails, so after EILSEQ in points at the
		// refused byte.
		if (iconv(cd, &in, &inLeft, &out, &outLeft) != size_t(-1))
			break;
		if (errno != EILSEQ)
			break; // E2BIG: full; EINVAL: an incomplete character at the end
		// Tested before the bad byte is consumed, so a full buffer leaves it for the next call.
		if (outLeft == 0)
			break;
		*out++ = substitute;
		outLeft--;
		in++;
		inLeft--;
		iconv(cd, nullptr, nullptr, nullptr, nullptr);
	}
	*srcLen = int32(in - src);
	*dstLen = int32(out - dst);
	// Also answered when the run stopped early; the caller learns that from *srcLen.
	return B_OK;
}

status_t IconvConverter::FromUtf8(const char* charset, const char* src, int32* srcLen, char* dst,
	int32* dstLen, char substitute, Fallback fallback)
{
	if (!arguments_ok(src, srcLen, dst, dstLen))
		return B_BAD_VALUE;
	iconv_t cd = descriptor(charset, "UTF-8");
	if (cd == iconv_t(-1))
		return B_ERROR;
	char* in = const_cast<char*>(src);
	size_t inLeft = size_t(*srcLen);
	char* out = dst;
	size_t outLeft = size_t(*dstLen);
	while (inLeft > 0) {
		if (iconv(cd, &in, &inLeft, &out, &outLeft) != size_t(-1))
			break;
		if (errno != EILSEQ)
			break;
		uint32 cp = 0;
		// EILSEQ can mean broken UTF-8 or a valid character the charset lacks; the length tells
		// them apart.
		int length = Utf8Sequence(reinterpret_cast<unsigned char*>(in), inLeft, &cp);
		if (length == 0)
			break; // cut off at the end: left for the next call
		char bytes[4];
		int size = 0;
		if (length > 0 && fallback != nullptr)
			size = fallback(cp, bytes);
		if (size == 0) {
			bytes[0] = substitute;
			size = 1;
		}
		// Nothing is written or consumed unless the whole replacement fits.
		if (outLeft < size_t(size))
			break;
		memcpy(out, bytes, size_t(size));
		out += size;
		outLeft -= size_t(size);
		// A valid character is skipped whole, so three bytes become one substitute, not three.
		size_t skip = length > 0 ? size_t(length) : 1;
		in += skip;
		inLeft -= skip;
		iconv(cd, nullptr, nullptr, nullptr, nullptr);
	}
	*srcLen = int32(in - src);
	*dstLen = int32(out - dst);
	return B_OK;
}

} // namespace zkit::textencoding
