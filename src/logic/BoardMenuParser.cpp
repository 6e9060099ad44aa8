#include "BoardMenuParser.h"

#include "BoardData.h"
#include "Stack.h"

#include <cstring>
#include <new>

namespace {

constexpr char kHeader[] = "BR><BR><B>";
constexpr size_t kHeaderLength = sizeof(kHeader) - 1;
constexpr char kLink[] = "A HREF=";
constexpr size_t kLinkLength = sizeof(kLink) - 1;
// The link's URL starts after "A HREF=" and the scheme's seven bytes.
constexpr size_t kLinkSkip = kLinkLength + 7;

// Copies [from, from + count) into a kMenuTextSize buffer, cutting a
// longer text before the character that would not fit.
void
CopyCut(char* to, const char* from, size_t count)
{
	if (count >= kMenuTextSize) {
		count = kMenuTextSize - 1;
		while (count > 0 && (static_cast<unsigned char>(from[count]) & 0xC0) == 0x80)
			count--;
	}
	memcpy(to, from, count);
	to[count] = '\0';
}

// Length of a name at src: up to a NUL, a '<', a byte followed by '/' or
// the end.
size_t
NameLength(const char* src, size_t length)
{
	size_t i = 0;
	for (; i < length; i++) {
		char c = src[i];
		if (c == '\0' || c == '<')
			break;
		if (i + 1 < length && src[i + 1] == '/')
			break;
	}
	return i;
}

void
ReleaseAll(Stack& stack)
{
	BoardData* item;
	while (stack.Pop(&item))
		delete item;
}

// Reports the pending boards in page order. They were pushed in page
// order, so they pass through a second stack once.
MenuParseEnd
Flush(Stack& pending, BoardMenuSink& sink, bool* ok)
{
	Stack ordered;
	BoardData* item;
	while (pending.Pop(&item)) {
		if (ordered.Push(item) != B_OK)
			delete item;
	}
	*ok = true;
	MenuParseEnd end = MenuParseEnd::kEndOfText;
	while (ordered.Pop(&item)) {
		if (*ok) {
			if (sink.StopRequested()) {
				*ok = false;
				end = MenuParseEnd::kStopped;
			} else if (!sink.BoardFound(item->Text(), item->Uri())) {
				*ok = false;
				end = MenuParseEnd::kSinkRefused;
			}
		}
		delete item;
	}
	return end;
}

}	// namespace

BoardMenuSink::~BoardMenuSink() = default;

size_t
getGroupName(const char* src, size_t length, char* name)
{
	size_t count = NameLength(src, length);
	CopyCut(name, src, count);
	return count;
}

size_t
getBoardInfo(const char* src, size_t length, char* name, char* url)
{
	size_t i = 0;
	bool hasNul = false;
	while (i < length && src[i] != '>' && src[i] != ' ') {
		if (src[i] == '\0')
			hasNul = true;
		i++;
	}
	if (hasNul || i >= kMenuTextSize)
		url[0] = '\0';
	else
		CopyCut(url, src, i);

	const void* close = i < length ? memchr(src + i, '>', length - i) : nullptr;
	if (close == nullptr) {
		name[0] = '\0';
		return length;
	}
	size_t start = size_t(static_cast<const char*>(close) - src) + 1;
	size_t count = NameLength(src + start, length - start);
	CopyCut(name, src + start, count);
	return start + count;
}

MenuParseEnd
ParseBoardMenu(const char* text, size_t length, const char* startcat,
	const char* endcat, BoardMenuSink& sink)
{
	const char* position = text;
	const char* end = text + length;
	bool started = startcat == nullptr;
	bool inCategory = false;
	Stack pending;
	MenuParseEnd result = MenuParseEnd::kEndOfText;
	char name[kMenuTextSize];
	char url[kMenuTextSize];

	while (position < end) {
		const void* tag = memchr(position, '<', size_t(end - position));
		if (tag == nullptr)
			break;
		position = static_cast<const char*>(tag) + 1;
		if (sink.StopRequested()) {
			result = MenuParseEnd::kStopped;
			break;
		}
		size_t left = size_t(end - position);

		if (left >= kHeaderLength && memcmp(position, kHeader, kHeaderLength) == 0) {
			position += kHeaderLength;
			position += getGroupName(position, size_t(end - position), name);
			if (!started && strcmp(name, startcat) != 0)
				continue;
			started = true;
			bool ok;
			MenuParseEnd flushEnd = Flush(pending, sink, &ok);
			if (!ok) {
				result = flushEnd;
				break;
			}
			if (endcat != nullptr && strcmp(name, endcat) == 0) {
				result = MenuParseEnd::kEndCategory;
				break;
			}
			if (sink.StopRequested()) {
				result = MenuParseEnd::kStopped;
				break;
			}
			if (!sink.CategoryStarted(name)) {
				result = MenuParseEnd::kSinkRefused;
				break;
			}
			inCategory = true;
			continue;
		}

		if (inCategory && left >= kLinkLength && memcmp(position, kLink, kLinkLength) == 0) {
			if (left < kLinkSkip)
				break;
			position += kLinkSkip;
			position += getBoardInfo(position, size_t(end - position), name, url);
			if (url[0] == '\0')
				continue;
			BoardData* board = new (std::nothrow) BoardData(name, url, BOARD_NORMAL);
			if (board == nullptr || board->Text() == nullptr || board->Uri() == nullptr
				|| pending.Push(board) != B_OK) {
				delete board;
			}
		}
	}

	ReleaseAll(pending);
	return result;
}
