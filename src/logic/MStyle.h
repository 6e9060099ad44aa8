#pragma once
// The five text styles of the thread display, as plain data. A view maps
// the font role to its own plain or bold font; the logic only compares the
// pointers, so every style exists once and lives until the program ends.

#include <SupportDefs.h>

class MStyle {
public:
	enum class FontRole : uint8 { kPlain, kBold };

	struct Color {
		uint8 red;
		uint8 green;
		uint8 blue;
		uint8 alpha; // always 0: the text view draws text opaque anyway
	};

	// Body text and separators: plain font, black.
	static const MStyle* PLAIN();
	// Web addresses and anchors in bodies: plain font, blue.
	static const MStyle* LINK();
	// The response number: bold font, black.
	static const MStyle* BOLD();
	// A poster name with an empty mail field: plain font, green.
	static const MStyle* AGE();
	// A poster name with a mail field: plain font, blue.
	static const MStyle* SAGE();
	// The marker line above the first new response: bold font, red.
	static const MStyle* NEWMARK();

	FontRole font;
	// In points; 0 means the default size of the font the role names, which
	// is what every style uses (the thread font settings are not applied).
	float size;
	Color color;
	// "PLAIN", "LINK", ...: for traces and test messages.
	const char* name;
};
