// libFuzzer target: Shift_JIS bytes through cutf8 into the board menu and
// thread index parsers, the way a fetched menu and a cached index go.
// The conversion must give valid UTF-8, and the same text whether the
// input stream hands over everything at once or only a few bytes per read
// (the first input byte picks how few); the parsers then run on it with
// every service's range.

#include "BBS2chReader.h"
#include "BBSHandler.h"
#include "BBSMachibbsReader.h"
#include "BBSPinkchReader.h"
#include "BoardMenuParser.h"
#include "SubjectParser.h"
#include "Util.h"

#include <DataIO.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

// A stream that answers at most fPiece bytes per read.
class TrickleIO : public BMemoryIO {
public:
	TrickleIO(const void* data, size_t length, size_t piece)
		: BMemoryIO(data, length), fPiece(piece)
	{}

	ssize_t ReadAt(off_t position, void* buffer, size_t size) override
	{
		return BMemoryIO::ReadAt(position, buffer, size < fPiece ? size : fPiece);
	}

private:
	size_t fPiece;
};

bool IsUtf8(const unsigned char* text, size_t length)
{
	for (size_t i = 0; i < length;) {
		unsigned char c = text[i];
		size_t need;
		if (c < 0x80)
			need = 0;
		else if (c >= 0xC2 && c <= 0xDF)
			need = 1;
		else if ((c & 0xF0) == 0xE0)
			need = 2;
		else if (c >= 0xF0 && c <= 0xF4)
			need = 3;
		else
			return false;
		if (need > length - i - 1)
			return false;
		for (size_t k = 1; k <= need; k++) {
			if ((text[i + k] & 0xC0) != 0x80)
				return false;
		}
		i += need + 1;
	}
	return true;
}

class CountingSink : public BoardMenuSink {
public:
	bool CategoryStarted(const char* name) override { return strlen(name) < kMenuTextSize; }
	bool BoardFound(std::string_view name, std::string_view uri) override
	{
		if (name.size() >= kMenuTextSize || uri.size() >= kMenuTextSize)
			__builtin_trap();
		return true;
	}
};

std::string Convert(BPositionIO& in)
{
	BMallocIO out;
	if (cutf8(&in, &out) != B_OK)
		__builtin_trap();
	return std::string(static_cast<const char*>(out.Buffer()), out.BufferLength());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size == 0)
		return 0;
	const size_t piece = size_t(data[0] % 16) + 1;
	data++;
	size--;

	BMemoryIO whole(data, size);
	const std::string text = Convert(whole);
	TrickleIO trickle(data, size, piece);
	if (Convert(trickle) != text)
		__builtin_trap();
	if (!IsUtf8(reinterpret_cast<const unsigned char*>(text.data()), text.size()))
		__builtin_trap();

	const ServiceRange* ranges[] = {
		&BBS2chReader::Range(),
		&BBSPinkchReader::Range(),
		&BBSMachibbsReader::Range(),
	};
	for (const ServiceRange* range : ranges) {
		CountingSink sink;
		range->Parse(text.data(), text.size(), sink);
	}
	HasAnyBoard(text.data(), text.size());

	SubjectParser parser(text.data(), text.size());
	SubjectLine line;
	while (parser.Next(line)) {
		if (line.datName.empty() || line.datName.data() < text.data()
			|| line.title.data() + line.title.size() > text.data() + text.size())
			__builtin_trap();
	}
	return 0;
}
