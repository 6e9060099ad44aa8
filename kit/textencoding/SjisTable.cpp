/*
 * Builds a lookup table by feeding every single byte and every lead/trail pair through iconv once,
 * then decodes from it alone. Build first sorts the 256 bytes into singles, leads and invalid
 * ones, which fixes how many rows fPairs needs, and then fills one 256-entry row per lead byte.
 * Get publishes the table only after Build succeeds. From then on it is read-only, so Decode needs
 * no lock.
 */
#include "SjisTable.h"

#include <cerrno>
#include <iconv.h>
#include <mutex>

namespace zkit::textencoding {

namespace {

// Code point of one UTF-32LE output unit.
uint32 unit_at(const unsigned char* p)
{
	// Assembled byte by byte, so neither the machine's byte order nor alignment matters.
	return uint32(p[0]) | (uint32(p[1]) << 8) | (uint32(p[2]) << 16) | (uint32(p[3]) << 24);
}

// Three bytes are enough because the table holds only 16-bit code points.
int utf8_length(uint32 cp)
{
	return cp < 0x80 ? 1 : cp < 0x800 ? 2 : 3;
}

// Writes utf8_length(cp) bytes, which must be free in out: U+FF71 becomes EF BD B1.
void put_utf8(uint32 cp, char* out)
{
	if (cp < 0x80) {
		out[0] = char(cp);
	} else if (cp < 0x800) {
		out[0] = char(0xC0 | (cp >> 6));
		out[1] = char(0x80 | (cp & 0x3F));
	} else {
		out[0] = char(0xE0 | (cp >> 12));
		out[1] = char(0x80 | ((cp >> 6) & 0x3F));
		out[2] = char(0x80 | (cp & 0x3F));
	}
}

} // namespace

// The outcome is kept for the whole run, so after a failed build every call answers nullptr. The
// table is never deleted, and the pointer stays valid.
const SjisTable* SjisTable::Get()
{
	static SjisTable* table = nullptr;
	static std::once_flag once;
	std::call_once(once, [] {
		SjisTable* candidate = new SjisTable;
		if (candidate->Build())
			table = candidate;
		else
			delete candidate;
	});
	return table;
}

bool SjisTable::Build()
{
	iconv_t cd = iconv_open("UTF-32LE", "CP932");
	if (cd == iconv_t(-1))
		return false;
	bool ok = true;
	int rows = 0;
	for (int byte = 0; byte < 256 && ok; byte++) {
		char in[1] = {char(byte)};
		unsigned char out[8];
		char* inp = in;
		char* outp = reinterpret_cast<char*>(out);
		size_t inLeft = 1, outLeft = sizeof(out);
		iconv(cd, nullptr, nullptr, nullptr, nullptr);
		size_t result = iconv(cd, &inp, &inLeft, &outp, &outLeft);
		// Exactly one 32-bit unit came out, and it fits the 16-bit entry.
		if (result != size_t(-1) && outLeft == sizeof(out) - 4 && unit_at(out) <= 0xFFFF) {
			fKind[byte] = kSingle;
			// EINVAL means the byte is only the beginning of a character, which marks a lead byte.
			fSingle[byte] = uint16(unit_at(out));
		} else if (result == size_t(-1) && errno == EINVAL) {
			fKind[byte] = kLead;
			// Rows are numbered in order of discovery, so only lead bytes take up space in fPairs.
			fRow[byte] = uint8(rows++);
		} else {
			fKind[byte] = kInvalid;
		}
	}
	// ASCII stays ASCII whatever the converter says (0x5C, 0x7E in URLs).
	for (int byte = 0; byte < 0x80; byte++) {
		fKind[byte] = kSingle;
		fSingle[byte] = uint16(byte);
	}
	fPairs.assign(size_t(rows) * 256, 0);
	// Convert each lead byte's 256 pairs in as few calls as the invalid
	// pairs allow.
	char pairs[512];
	unsigned char out[256 * 4];
	for (int lead = 0; lead < 256 && ok; lead++) {
		if (fKind[lead] != kLead)
			continue;
		uint16* row = &fPairs[size_t(fRow[lead]) * 256];
		for (int trail = 0; trail < 256; trail++) {
			pairs[2 * trail] = char(lead);
			pairs[2 * trail + 1] = char(trail);
		}
		// The trail byte to be stored next; it doubles as the pair's position in pairs.
		int index = 0;
		while (index < 256 && ok) {
			char* inp = pairs + 2 * index;
			char* outp = reinterpret_cast<char*>(out);
			size_t inLeft = size_t(512 - 2 * index), outLeft = sizeof(out);
			iconv(cd, nullptr, nullptr, nullptr, nullptr);
			size_t result = iconv(cd, &inp, &inLeft, &outp, &outLeft);
			size_t consumed = size_t(inp - (pairs + 2 * index));
			size_t produced = (sizeof(out) - outLeft) / 4;
			// One character per pair, or the converter does something we
			// cannot follow.
			if (consumed % 2 != 0 || produced != consumed / 2) {
				ok = false;
				break;
			}
			for (size_t i = 0; i < produced; i++) {
				uint32 cp = unit_at(out + 4 * i);
				row[index + int(i)] = cp > 0 && cp <= 0xFFFF ? uint16(cp) : 0;
			}
			// If a call starting at 0x40 converts 0x3F pairs, index becomes 0x7F; that refused
			// pair gets 0 and the next call starts at 0x80.
			index += int(produced);
			if (result == size_t(-1)) {
				if (errno != EILSEQ && errno != EINVAL) {
					ok = false;
					break;
				}
				row[index++] = 0;
			}
		}
	}
	iconv_close(cd);
	return ok;
}

// Checks no arguments: the lengths must be non-null and not negative, as convert_to_utf8 ensures.
void SjisTable::Decode(
	const char* src, int32* srcLen, char* dst, int32* dstLen, char substitute) const
{
	const unsigned char* in = reinterpret_cast<const unsigned char*>(src);
	const unsigned char* inEnd = in + *srcLen;
	char* out = dst;
	char* outEnd = dst + *dstLen;
	while (in < inEnd) {
		unsigned char byte = *in;
		if (byte < 0x80) {
			if (out == outEnd)
				break;
			*out++ = char(byte);
			in++;
			continue;
		}
		uint32 cp = 0;
		int used = 1;
		if (fKind[byte] == kLead) {
			if (inEnd - in < 2)
				break; // incomplete: left for the next call
			// Row 1 with trail 0x40 is entry 1 * 256 + 64 = 320.
			cp = fPairs[size_t(fRow[byte]) * 256 + in[1]];
			// On a bad pair used stays 1, so a lead byte followed by a line feed loses only itself
			// and the line feed survives.
			if (cp != 0)
				used = 2;
		} else if (fKind[byte] == kSingle) {
			cp = fSingle[byte];
		}
		if (cp == 0) {
			// A bad byte (or a lead byte with a bad trail byte): one
			// substitute, and the next byte is read on its own.
			if (out == outEnd)
				break;
			*out++ = substitute;
			in++;
			continue;
		}
		int size = utf8_length(cp);
		// Leaves in on this character, so the next call decodes it again from its first byte.
		if (outEnd - out < size)
			break;
		put_utf8(cp, out);
		out += size;
		in += used;
	}
	*srcLen = int32(reinterpret_cast<const char*>(in) - src);
	*dstLen = int32(out - dst);
}

} // namespace zkit::textencoding
