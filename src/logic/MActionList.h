#pragma once
// The clickable ranges of one text: web addresses, anchors and poster names
// with a mail text. Ranges are recorded while the text is appended, so they
// come in the order of their offsets; a lookup is then a binary search (a
// whole thread has thousands of ranges and every pointer move looks one up).
// The list has no lock of its own: the view that owns it guards it with its
// window lock.

#include <SupportDefs.h>

#include <memory>
#include <vector>

// One clickable range and the name it leads to: a web address ("http://"),
// an anchor ("../" with the response number in its last component) or any
// other text (a poster's mail field).
struct action_info {
	// Copies the first size bytes of name (a negative size counts as 0).
	action_info(int32 offset, int32 length, const char* name, int32 size);

	action_info(const action_info&) = delete;
	action_info& operator=(const action_info&) = delete;

	// Both ends belong to the range: the position just after it still hits.
	bool Covers(int32 textOffset) const;

	int32 offset; // text offset of the first byte
	int32 length; // bytes covered
	const char* name; // zero-terminated copy, owned
	int32 size; // bytes of name, without the terminator

private:
	std::unique_ptr<char[]> fStorage;
};

class MActionList {
public:
	MActionList();
	~MActionList();

	MActionList(const MActionList&) = delete;
	MActionList& operator=(const MActionList&) = delete;

	// Deletes every range and forgets the last hit.
	void Clear();
	// Takes ownership; answers true (false for a null range, which is not kept).
	bool AddAction(action_info* action);
	// Follows the removal of length text bytes at offset: ranges that
	// start after them move back (ranges are not expected inside them).
	void RemoveText(int32 offset, int32 length);
	// The first range that covers offset, or null. The last hit is tried
	// first, since successive pointer events usually meet the same range.
	action_info* ItemTo(int32 offset);
	// The range found by the last lookup; after a miss, the last one examined.
	action_info* Current() const { return fAction; }

	int32 CountItems() const { return int32(fArray.size()); }
	action_info* ItemAt(int32 index) const;

private:
	static constexpr size_t kReserved = 2048;

	// The first index whose range may cover offset.
	int32 FirstCandidate(int32 offset, int32 finish) const;

	action_info* fAction;
	int32 fStart;
	int32 fFinish;
	std::vector<std::unique_ptr<action_info>> fArray;
	// fEnds[i]: the largest end (offset + length) of ranges 0..i, so it
	// never decreases and can be searched.
	std::vector<int64> fEnds;
	// False once a range arrived out of offset order: lookups scan then.
	bool fOrdered = true;
};
