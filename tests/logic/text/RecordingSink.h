#pragma once
// A text sink that keeps everything it is given, for the text tests: the
// pieces with their styles, the whole text, and the ranges in a real
// MActionList. Describe() renders pieces and ranges compactly so that test
// tables can state them as one string each.

#include "MActionList.h"
#include "MStyle.h"
#include "TextSink.h"

#include <string>
#include <vector>

class RecordingSink : public TextSink {
public:
	struct Piece {
		std::string text;
		const MStyle* style;
	};

	void Append(const char* bytes, int32 length, const MStyle* style) override
	{
		pieces.push_back({std::string(bytes, size_t(length)), style});
		text.append(bytes, size_t(length));
	}

	int32 TextLength() const override { return int32(text.size()); }

	void AddAction(int32 offset, int32 length, const char* name, int32 size) override
	{
		actions.AddAction(new action_info(offset, length, name, size));
	}

	// Pieces as STYLE'text' separated by spaces; a null style is "-".
	// Line feeds are written as \n.
	std::string DescribePieces() const
	{
		std::string out;
		for (const Piece& piece : pieces) {
			if (!out.empty())
				out += ' ';
			out += piece.style != nullptr ? piece.style->name : "-";
			out += '\'';
			for (char c : piece.text)
				out += c == '\n' ? std::string("\\n") : std::string(1, c);
			out += '\'';
		}
		return out;
	}

	// Ranges as offset+length:name separated by spaces.
	std::string DescribeActions() const
	{
		std::string out;
		for (int32 k = 0; k < actions.CountItems(); k++) {
			const action_info* action = actions.ItemAt(k);
			if (!out.empty())
				out += ' ';
			out += std::to_string(action->offset) + "+" + std::to_string(action->length) + ":"
				+ std::string(action->name, size_t(action->size));
		}
		return out;
	}

	std::vector<Piece> pieces;
	std::string text;
	MActionList actions;
};
