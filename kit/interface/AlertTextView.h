#pragma once
// AlertTextView: the wrapped, read-only text of a BAlert. Lines break at
// spaces when they can and between any two characters otherwise (Japanese
// text has no spaces).

#include "View.h"

#include <string>
#include <vector>

class AlertTextView : public BView {
public:
	AlertTextView(BRect frame, const char* text);

	void Draw(BRect updateRect) override;
	// Wraps to the current width and answers the height the lines need.
	float WrapToWidth(float width);
	const std::vector<std::string>& Lines() const { return fLines; }

private:
	std::string fText;
	std::vector<std::string> fLines;
};
