// Machi BBS page to dat lines, in one pass through a window that grows to
// hold the longest entry.

#include "html2dat.h"

#include "NetUtil.h"

#include <algorithm>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// 投稿日： and a space, as the page writes it in Shift_JIS.
constexpr char kDateLabel[] = "\x93\x8a\x8d\x65\x93\xfa\x81\x46\x20";
constexpr size_t kDateLabelSize = sizeof(kDateLabel) - 1;

char LowerAscii(char c)
{
	return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// Whether the bytes at p match lowercase pattern, ignoring ASCII case.
bool MatchesAt(std::string_view text, size_t p, std::string_view pattern)
{
	if (p > text.size() || text.size() - p < pattern.size())
		return false;
	for (size_t i = 0; i < pattern.size(); i++) {
		if (LowerAscii(text[p + i]) != pattern[i])
			return false;
	}
	return true;
}

size_t FindFrom(std::string_view text, size_t from, char c)
{
	return from < text.size() ? text.find(c, from) : std::string_view::npos;
}

// The first position at or after from where one of the name's two
// closings begins; sets closeLength to its size.
size_t FindNameEnd(std::string_view text, size_t from, size_t& closeLength)
{
	for (size_t q = from; q < text.size(); q++) {
		if (MatchesAt(text, q, " </b>")) {
			closeLength = 5;
			return q;
		}
		if (MatchesAt(text, q, "</font> </b>")) {
			closeLength = 12;
			return q;
		}
	}
	return std::string_view::npos;
}

// A field of the produced line: a line feed there would split the line.
void AppendField(std::string& line, std::string_view field)
{
	for (char c : field)
		line += (c == '\n') ? ' ' : c;
}

// The body without its link tags; the byte after a removed tag is copied
// unexamined, as the servers' pages expect.
void AppendBody(std::string& line, std::string_view body)
{
	size_t i = 0;
	while (i < body.size()) {
		if (body[i] == '<') {
			size_t skipped = 0;
			if (MatchesAt(body, i, "</a>")) {
				skipped = 4;
			} else if (MatchesAt(body, i, "<a href")) {
				size_t close = FindFrom(body, i + 7, '>');
				if (close != std::string_view::npos)
					skipped = close + 1 - i;
			}
			if (skipped > 0) {
				i += skipped;
				if (i < body.size()) {
					AppendField(line, body.substr(i, 1));
					i++;
				}
				continue;
			}
		}
		AppendField(line, body.substr(i, 1));
		i++;
	}
}

// The line feed that ends the entry at the window's start, or -1 when the
// page ends without one. Line feeds inside the entry become spaces. An
// entry longer than the window grows it (the answer cap bounds the page,
// so it bounds the window too) rather than losing the rest of the thread.
template<typename Fill>
int32 FindEntryEnd(std::vector<char>& window, int32& size, bool& atEnd, Fill& fill)
{
	int32 j = 4;
	for (;;) {
		for (; j < size; j++) {
			if (window[size_t(j)] != '\n')
				continue;
			// Whether "<d" or "<t" follows is only known with two more bytes.
			if (j + 2 >= size && !atEnd)
				break;
			if (j + 2 < size && window[size_t(j) + 1] == '<'
				&& (window[size_t(j) + 2] == 'd' || window[size_t(j) + 2] == 't'))
				return j;
			window[size_t(j)] = ' ';
		}
		if (atEnd)
			return -1;
		if (size_t(size) == window.size()) {
			if (window.size() >= kMaxAnswerSize)
				return -1;
			window.resize(std::min(window.size() * 2, kMaxAnswerSize));
		}
		size = fill(size);
	}
}

} // namespace

html2dat::html2dat(BPositionIO* in, bool overwrite)
{
	if (in == nullptr)
		return;
	std::vector<char> window(kWindowSize);
	int32 carry = 0;
	bool atEnd = false;
	auto fill = [&](int32 from) {
		// A full window reads nothing, which is not the page's end.
		if (size_t(from) >= window.size())
			return from;
		ssize_t got = atEnd ? 0 : in->Read(window.data() + from, window.size() - size_t(from));
		if (got <= 0) {
			atEnd = true;
			got = 0;
		}
		return from + int32(got);
	};

	in->Seek(0, SEEK_SET);
	bool stopped = false;
	while (!stopped) {
		int32 size = fill(carry);
		if (size <= 0)
			break;
		int32 start = 0;
		for (;;) {
			int32 i = start;
			while (size - i > 4 && std::memcmp(window.data() + i, "<dt>", 4) != 0)
				i++;
			if (size - i <= 4) {
				// Keep a tail that may be the beginning of a "<dt>" cut by
				// the window's end; at the page's end there is nothing more.
				if (atEnd) {
					stopped = true;
				} else {
					carry = size - start < 4 ? size - start : 4;
					std::memmove(window.data(), window.data() + size - carry, size_t(carry));
				}
				break;
			}

			std::memmove(window.data(), window.data() + i, size_t(size - i));
			size = fill(size - i);

			int32 end = FindEntryEnd(window, size, atEnd, fill);
			if (end < 0) {
				stopped = true;
				break;
			}
			machi_dat(window.data(), end + 1);
			start = end + 1;
		}
	}

	if (overwrite)
		Clone(in);
	Seek(0, SEEK_SET);
}

void html2dat::machi_dat(char* buf, int32 len)
{
	if (buf == nullptr || len <= 4)
		return;
	std::string_view entry(buf, size_t(len));
	std::string_view name, mail, date, body;

	// Name and mail: a mail link may come before the bold name.
	size_t p = 4;
	size_t afterName = 4;
	bool haveName = false;
	while (!haveName && p < entry.size()) {
		if (entry[p] == 'm' && MatchesAt(entry, p + 1, "ailto:")) {
			size_t from = p + 7;
			size_t quote = FindFrom(entry, from, '"');
			if (quote == std::string_view::npos) {
				p = from;
				continue;
			}
			mail = entry.substr(from, quote - from);
			p = quote + 1;
		} else if (MatchesAt(entry, p, "<b>")) {
			size_t from = p + 4;
			if (from < entry.size() && entry[from] == '<') {
				size_t close = FindFrom(entry, from, '>');
				from = close == std::string_view::npos ? entry.size() : close + 1;
			}
			size_t closeLength = 0;
			size_t end = FindNameEnd(entry, from, closeLength);
			if (end == std::string_view::npos) {
				p += 3;
				continue;
			}
			name = entry.substr(from, end - from);
			p = end + closeLength;
			afterName = p;
			haveName = true;
		} else {
			p++;
		}
	}

	// Date: after " 投稿日： " up to the next tag. Without a label the body
	// is still looked for after the name.
	p = afterName;
	bool haveDate = false;
	for (size_t q = p; q < entry.size(); q++) {
		if (entry[q] != ' ' || entry.size() - q - 1 < kDateLabelSize
			|| std::memcmp(buf + q + 1, kDateLabel, kDateLabelSize) != 0)
			continue;
		size_t from = q + 1 + kDateLabelSize;
		size_t tag = FindFrom(entry, from, '<');
		if (tag == std::string_view::npos)
			tag = entry.size();
		date = entry.substr(from, tag - from);
		p = tag + 4 < entry.size() ? tag + 4 : entry.size();
		haveDate = true;
		break;
	}
	if (!haveDate)
		p = afterName;

	// Body: from "<dd>" to the entry's final line feed.
	size_t bodyEnd = entry.back() == '\n' ? entry.size() - 1 : entry.size();
	for (size_t q = p; q < bodyEnd; q++) {
		if (MatchesAt(entry, q, "<dd>")) {
			if (q + 4 < bodyEnd)
				body = entry.substr(q + 4, bodyEnd - q - 4);
			break;
		}
	}

	std::string line;
	line.reserve(entry.size() + 16);
	AppendField(line, name);
	line += "<>";
	AppendField(line, mail);
	line += "<>";
	AppendField(line, date);
	line += "<>";
	AppendBody(line, body);
	line += "<>\n";
	Write(line.data(), line.size());
}

void html2dat::Clone(BPositionIO* out)
{
	if (out == nullptr)
		return;
	out->Seek(0, SEEK_SET);
	if (BufferLength() > 0)
		out->Write(Buffer(), BufferLength());
	out->SetSize(off_t(BufferLength()));
	out->Seek(0, SEEK_SET);
}
