#include "MonaList.h"

#include "Util.h"

#include <array>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

constexpr size_t kReservedResponses = 1024;

// The bytes the split looks at; runs of all others are copied at once.
constexpr auto kSplitStops = [] {
	std::array<bool, 256> stops{};
	for (uint8 c : {'\0', '<', 'h', 't'})
		stops[c] = true;
	return stops;
}();

bool StartsWith(const char* p, const char* end, const char* literal, size_t length)
{
	return size_t(end - p) >= length && memcmp(p, literal, length) == 0;
}

// The length of the tag removed at p (which holds '<'), 0 for none.
size_t RemovedTagLength(const char* p, const char* end)
{
	if (StartsWith(p, end, "<b>", 3))
		return 3;
	if (StartsWith(p, end, "</b>", 4) || StartsWith(p, end, "<hr>", 4))
		return 4;
	if (StartsWith(p, end, "</font>", 7))
		return 7;
	if (StartsWith(p, end, "<font", 5)) {
		const void* close = memchr(p + 5, '>', size_t(end - p - 5));
		if (close != nullptr)
			return size_t(static_cast<const char*>(close) - p) + 1;
	}
	return 0;
}

// Copies field contents into the scratch buffer. The last kMaxFields bytes
// are kept for the terminators, so every field can be ended whatever came
// before. Once text does not fit, the line is cut there for good (no
// later, shorter piece may slip into the gap) and the cut is moved back to
// the start of a character it would split.
class FieldWriter {
public:
	explicit FieldWriter(std::span<char> scratch)
		: fOut(scratch.data()), fFieldStart(scratch.data()),
		  fLimit(scratch.data() + scratch.size() - MonaList::kMaxFields), fFull(false)
	{}

	// Text: as much as fits is kept.
	void PutText(const char* bytes, size_t length)
	{
		if (fFull)
			return;
		size_t room = Room();
		if (room < length) {
			memcpy(fOut, bytes, room);
			fOut += room;
			Cut();
			return;
		}
		memcpy(fOut, bytes, length);
		fOut += length;
	}

	// A piece that is kept whole or not at all.
	void PutWhole(const char* bytes, size_t length)
	{
		if (fFull)
			return;
		if (Room() < length) {
			Cut();
			return;
		}
		memcpy(fOut, bytes, length);
		fOut += length;
	}

	// Ends the current field; answers its start.
	const char* EndField()
	{
		const char* start = fFieldStart;
		*fOut++ = '\0';
		fFieldStart = fOut;
		return start;
	}

private:
	// Terminators may already have taken fOut past fLimit.
	size_t Room() const { return fOut < fLimit ? size_t(fLimit - fOut) : 0; }

	void Cut()
	{
		fFull = true;
		DropPartialCharacter();
	}

	void DropPartialCharacter()
	{
		char* lead = fOut;
		while (lead > fFieldStart && fOut - lead < 4 && (uint8(lead[-1]) & 0xC0) == 0x80)
			lead--;
		if (lead == fFieldStart)
			return;
		lead--;
		uint8 b = uint8(*lead);
		ptrdiff_t expected = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
		if (fOut - lead < expected)
			fOut = lead;
	}

	char* fOut;
	char* fFieldStart;
	char* const fLimit;
	bool fFull;
};

} // namespace

MonaList::MonaList()
{
	fOffsets.reserve(kReservedResponses);
}

status_t MonaList::InitCheck()
{
	fBuf.SetSize(0);
	fBuf.Seek(0, SEEK_SET);
	fOffsets.clear();
	fOffsets.reserve(kReservedResponses);
	fRead = -1;
	return B_OK;
}

status_t MonaList::SetTo(BPositionIO* file)
{
	// Reset here too: stale offsets into a shorter dat would point past it.
	InitCheck();
	if (file == nullptr)
		return B_BAD_VALUE;
	file->Seek(0, SEEK_SET);
	// What was converted before a failure is still indexed.
	status_t status = cutf8(file, &fBuf);
	IndexLines();
	if (status == B_OK)
		fRead = file->Position();
	return status;
}

bool MonaList::CanExtend(BPositionIO* file) const
{
	if (file == nullptr || fRead < 0)
		return false;
	off_t size = file->Seek(0, SEEK_END);
	if (size < fRead)
		return false;
	if (fRead == 0)
		return true;
	// A line feed is never part of a Shift_JIS character, so conversion
	// can begin right after one.
	char last = 0;
	return file->ReadAt(fRead - 1, &last, 1) == 1 && last == '\n';
}

status_t MonaList::Extend(BPositionIO* file)
{
	if (!CanExtend(file))
		return B_BAD_VALUE;
	const size_t from = fBuf.BufferLength();
	fBuf.Seek(0, SEEK_END);
	file->Seek(fRead, SEEK_SET);
	status_t status = cutf8(file, &fBuf);
	IndexLines(from);
	fRead = status == B_OK ? file->Position() : -1;
	return status;
}

status_t MonaList::SetUTF8(const void* data, size_t length)
{
	InitCheck();
	if (data == nullptr && length > 0)
		return B_BAD_VALUE;
	if (length > 0) {
		ssize_t written = fBuf.WriteAt(0, data, length);
		if (written < 0)
			return status_t(written);
		if (size_t(written) != length)
			return B_NO_MEMORY;
	}
	IndexLines();
	return B_OK;
}

std::string_view MonaList::Prefix(int32 count) const
{
	const char* buffer = static_cast<const char*>(fBuf.Buffer());
	if (count <= 0 || fOffsets.empty())
		return std::string_view(buffer, 0);
	if (count >= CountItems()) {
		// Up to and including the last line feed.
		size_t length = fBuf.BufferLength();
		while (length > 0 && buffer[length - 1] != '\n')
			length--;
		return std::string_view(buffer, length);
	}
	return std::string_view(buffer, size_t(fOffsets[size_t(count)]));
}

void MonaList::IndexLines(size_t from)
{
	const char* buffer = static_cast<const char*>(fBuf.Buffer());
	const size_t length = fBuf.BufferLength();
	size_t start = from;
	// Offsets are int32: a dat beyond 2 GiB is indexed up to that point.
	while (start < length && start <= size_t(INT32_MAX)) {
		const void* newline = memchr(buffer + start, '\n', length - start);
		if (newline == nullptr)
			break;
		fOffsets.push_back(int32(start));
		start = size_t(static_cast<const char*>(newline) - buffer) + 1;
	}
}

status_t MonaList::OffsetAt(int32 index, int32* argc, std::span<const char*, kMaxFields + 1> argv,
	std::span<char> scratch) const
{
	*argc = 0;
	argv[0] = nullptr;
	if (index < 0 || index >= CountItems())
		return B_BAD_INDEX;
	if (scratch.size() < size_t(kMaxFields))
		return B_BAD_VALUE;

	const char* buffer = static_cast<const char*>(fBuf.Buffer());
	const size_t length = fBuf.BufferLength();
	const size_t offset = size_t(fOffsets[size_t(index)]);
	const char* in = buffer + offset;
	// Every indexed line has its line feed.
	const char* end = static_cast<const char*>(memchr(in, '\n', length - offset));

	FieldWriter writer(scratch);
	int32 fields = 0;
	bool tagAllowed = true;
	while (in < end) {
		const char* run = in;
		while (in < end && !kSplitStops[uint8(*in)])
			in++;
		if (in > run) {
			writer.PutText(run, size_t(in - run));
			tagAllowed = true;
			continue;
		}

		const char c = *in;
		if (c == '<' && tagAllowed) {
			size_t tag = RemovedTagLength(in, end);
			if (tag > 0) {
				// The byte after a removed tag may start a separator, not a tag.
				in += tag;
				tagAllowed = false;
				continue;
			}
		}
		tagAllowed = true;

		if (c == '<' && end - in >= 2 && in[1] == '>' && fields < kMaxFields - 1) {
			argv[size_t(fields++)] = writer.EndField();
			in += 2;
		} else if (c == 'h' && StartsWith(in, end, "http://", 7)) {
			writer.PutWhole("http://", 7);
			in += 7;
		} else if (c == 'h' && StartsWith(in, end, "https://", 8)) {
			// Copied whole, so that its "ttps://" is not completed again.
			writer.PutWhole("https://", 8);
			in += 8;
		} else if (c == 't' && StartsWith(in, end, "ttp://", 6)) {
			writer.PutWhole("http://", 7);
			in += 6;
		} else if (c == 't' && StartsWith(in, end, "ttps://", 7)) {
			writer.PutWhole("https://", 8);
			in += 7;
		} else {
			if (c != '\0')
				writer.PutText(in, 1);
			in++;
		}
	}
	argv[size_t(fields++)] = writer.EndField();
	argv[size_t(fields)] = nullptr;
	*argc = fields;
	return B_OK;
}
