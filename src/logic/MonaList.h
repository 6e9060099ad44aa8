#pragma once
// One thread's responses: the whole dat converted to UTF-8, indexed by line.
// A response is a line ended by a line feed (bytes after the last one do not
// count); its fields are separated by "<>": name, mail, date, body, title.
//
// After SetTo the list is read-only, so several threads may split responses
// at once (the loader and the pop-up builder do), each into its own scratch
// buffer.

#include <DataIO.h>
#include <SupportDefs.h>

#include <span>
#include <string_view>
#include <vector>

enum disp_mode {
	DISP_ALL_THREAD = 0, // every response from the window start on
	DISP_PARTIAL_THREAD = 1, // at most DISPLAYTHREADRANGE responses
};

constexpr int32 DISPLAYTHREADRANGE = 100;

class MonaList {
public:
	// The size of the split's scratch buffer, and the fields it yields.
	static constexpr int32 kScratchSize = 8192;
	static constexpr int32 kMaxFields = 5;

	MonaList();

	MonaList(const MonaList&) = delete;
	MonaList& operator=(const MonaList&) = delete;

	// Empties the dat and the index. Always B_OK.
	status_t InitCheck();
	// Converts the whole of file from Shift_JIS and indexes its responses.
	// Replaces what the list held. B_BAD_VALUE for a null file, or the
	// converter's error (what it converted until then is indexed).
	status_t SetTo(BPositionIO* file);
	// As SetTo, for a dat that is already UTF-8.
	status_t SetUTF8(const void* data, size_t length);
	// Whether file can be taken as the file SetTo (or Extend) read last
	// with bytes appended: what was read ended at a line end and file is
	// no shorter. That its first bytes are still those is the caller's
	// knowledge (it only appended to it).
	bool CanExtend(BPositionIO* file) const;
	// Converts and indexes only the bytes of file past those read before
	// (CanExtend must hold): a refresh costs what it brought, not the
	// thread. Errors as SetTo.
	status_t Extend(BPositionIO* file);

	int32 CountItems() const { return int32(fOffsets.size()); }
	// The UTF-8 bytes of responses [0, count) (count clamped to those that
	// exist); valid until the next SetTo.
	std::string_view Prefix(int32 count) const;

	// Splits response index into zero-terminated copies of its fields in
	// scratch (normally kScratchSize bytes, at least kMaxFields): argv gets
	// the fields and a null pointer, argc their number. The pointers stay
	// valid until scratch is reused. On the way, "<b>", "</b>", "<hr>",
	// "</font>" and "<font...>" are removed (one per position), "ttp://"
	// becomes "http://" and "ttps://" "https://", in every field. Rules for hostile lines: a sixth
	// "<>" and those after it stay in the title field; a "<font" without
	// '>' on its line stays as text; NUL bytes are dropped; a line too long
	// for scratch is cut at a character boundary, the fields after the cut
	// being empty. B_BAD_INDEX (argc 0) for an index out of range,
	// B_BAD_VALUE for a scratch buffer that cannot hold the terminators.
	status_t OffsetAt(int32 index, int32* argc, std::span<const char*, kMaxFields + 1> argv,
		std::span<char> scratch) const;

private:
	// Indexes the lines that start at or after from.
	void IndexLines(size_t from = 0);

	BMallocIO fBuf;
	// Bytes of the file the list was read from (-1: not read from a file).
	off_t fRead = -1;
	std::vector<int32> fOffsets; // start of each response in fBuf
};
