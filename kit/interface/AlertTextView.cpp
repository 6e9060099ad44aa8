/*
 * Breaks a text into lines that fit a width and draws them from top to bottom. WrapToWidth()
 * rebuilds fLines from fText, first in the constructor and again whenever it is called; Draw()
 * only reads the stored lines. Both compute the same rounded line height, which must stay equal
 * for the answered height to fit the drawing.
 */
#include "AlertTextView.h"

#include "InterfaceDefs.h"

#include <cmath>

AlertTextView::AlertTextView(BRect frame, const char* text)
	: BView(frame, "_alert_text_", B_FOLLOW_ALL, B_WILL_DRAW), fText(text ? text : "")
{
	SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	WrapToWidth(frame.Width() + 1);
}

float AlertTextView::WrapToWidth(float width)
{
	fLines.clear();
	size_t start = 0;
	// With <= an empty text still yields one line, and "a\n" yields "a" and an empty one.
	while (start <= fText.size()) {
		size_t end = fText.find('\n', start);
		std::string paragraph =
			fText.substr(start, end == std::string::npos ? std::string::npos : end - start);
		// Greedy: grow the line one character at a time.
		std::string line;
		size_t lastSpace = std::string::npos;
		for (size_t i = 0; i < paragraph.size();) {
			size_t length = 1;
			// Takes UTF-8 continuation bytes along, so a character is never split.
			while (i + length < paragraph.size() && (uint8(paragraph[i + length]) & 0xC0) == 0x80)
				length++;
			std::string candidate = line + paragraph.substr(i, length);
			if (!line.empty() && StringWidth(candidate.c_str()) > width) {
				// With room for five equal characters, "ab cde" overflows at 'e': "ab" is stored
				// and "cd" carries over. An overflowing space is dropped instead.
				if (lastSpace != std::string::npos && paragraph[i] != ' ') {
					fLines.push_back(line.substr(0, lastSpace));
					line = line.substr(lastSpace + 1);
				} else {
					fLines.push_back(line);
					line.clear();
				}
				lastSpace = std::string::npos;
				if (paragraph[i] == ' ') {
					i += length;
					continue;
				}
				candidate = line + paragraph.substr(i, length);
			}
			if (paragraph[i] == ' ')
				lastSpace = line.size();
			line = candidate;
			i += length;
		}
		fLines.push_back(line);
		if (end == std::string::npos)
			break;
		start = end + 1;
	}
	font_height fh;
	GetFontHeight(&fh);
	return std::ceil(fh.ascent + fh.descent + fh.leading) * float(fLines.size());
}

void AlertTextView::Draw(BRect)
{
	font_height fh;
	GetFontHeight(&fh);
	float line = std::ceil(fh.ascent + fh.descent + fh.leading);
	float y = std::ceil(fh.ascent);
	PushState();
	SetDrawingMode(B_OP_OVER);
	SetHighColor(0, 0, 0);
	for (const std::string& text : fLines) {
		DrawString(text.c_str(), BPoint(0, y));
		y += line;
	}
	PopState();
}
