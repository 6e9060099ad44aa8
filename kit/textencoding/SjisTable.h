#pragma once
// The Shift_JIS (CP932) decoding table and the decoder that runs on it.
//
// The table is read once from the C library's own "CP932" converter, so it
// holds exactly its mapping (with the NEC and IBM extensions and the
// user-defined area), but decoding then needs no converter call per run:
// a plain table walk, safe on any thread. Not part of the public kit.

#include <SupportDefs.h>

#include <cstdint>
#include <vector>

namespace zkit::textencoding {

class SjisTable {
public:
	// nullptr when the C library has no CP932 converter.
	static const SjisTable* Get();

	// The convert_to_utf8 contract (UTF8.h) for CP932.
	void Decode(const char* src, int32* srcLen, char* dst, int32* dstLen, char substitute) const;

private:
	SjisTable() = default;
	bool Build();

	enum : uint8 { kInvalid, kSingle, kLead };
	uint8 fKind[256] = {};
	uint16 fSingle[256] = {};
	uint8 fRow[256] = {}; // row of a lead byte in fPairs
	std::vector<uint16> fPairs; // 256 per lead byte; 0 = invalid
};

} // namespace zkit::textencoding
