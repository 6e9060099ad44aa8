#pragma once
// BFont: a value type naming a family, a style and a size, measured and
// drawn with Pango. Sizes are pixels (the kit works at 72 dpi, so a point
// is a pixel). Measuring is thread-safe: every thread measures with its own
// Pango font map (see FontContext.h), so workers and the application
// constructor may measure too.
//
// The system fonts use a pinned CJK-capable family (Noto Sans CJK JP or
// IPAGothic, whichever is installed) with the Pango language "ja", so that
// Japanese text takes Japanese glyph forms whatever the locale.

#include "InterfaceDefs.h"

#include <string>

class BString;

typedef char font_family[64];
typedef char font_style[64];

struct font_height {
	float ascent;
	float descent;
	float leading;
};

enum : uint16 {
	B_ITALIC_FACE = 0x0001,
	B_UNDERSCORE_FACE = 0x0002,
	B_NEGATIVE_FACE = 0x0004,
	B_OUTLINED_FACE = 0x0008,
	B_STRIKEOUT_FACE = 0x0010,
	B_BOLD_FACE = 0x0020,
	B_REGULAR_FACE = 0x0040,
};

enum : uint32 {
	B_FONT_FAMILY_AND_STYLE = 0x0001,
	B_FONT_SIZE = 0x0002,
	B_FONT_SHEAR = 0x0004,
	B_FONT_ROTATION = 0x0008,
	B_FONT_SPACING = 0x0010,
	B_FONT_ENCODING = 0x0020,
	B_FONT_FACE = 0x0040,
	B_FONT_FLAGS = 0x0080,
	B_FONT_ALL = 0x00FF,
};

// Flags answered by get_font_family.
enum : uint32 { B_IS_FIXED = 0x0001, B_HAS_TUNED_FONT = 0x0002 };

class BFont {
public:
	// A copy of the plain system font.
	BFont();
	BFont(const BFont& font) = default;
	BFont(const BFont* font);
	BFont& operator=(const BFont& font) = default;

	status_t SetFamilyAndStyle(const char* family, const char* style);
	void SetFamilyAndFace(const char* family, uint16 face);
	void GetFamilyAndStyle(font_family* family, font_style* style) const;
	const char* Family() const { return fFamily.c_str(); }
	const char* Style() const { return fStyle.c_str(); }
	void SetSize(float size);
	float Size() const { return fSize; }
	void SetFace(uint16 face);
	uint16 Face() const { return fFace; }
	bool IsBold() const { return (fFace & B_BOLD_FACE) != 0; }
	bool IsFixed() const;

	float StringWidth(const char* string) const;
	float StringWidth(const char* string, int32 length) const;
	void GetStringWidths(const char* stringArray[], const int32 lengthArray[], int32 numStrings,
		float widthArray[]) const;
	void GetHeight(font_height* height) const;
	// ceil(ascent + descent + leading): the height of one line.
	float LineHeight() const;

	// Shortens the string to fit width pixels, replacing what is cut off by
	// "…"; never splits a UTF-8 character.
	void TruncateString(BString* inOut, uint32 mode, float width) const;
	void GetTruncatedStrings(const char* stringArray[], int32 numStrings, uint32 mode, float width,
		char* resultArray[]) const;

	bool operator==(const BFont& o) const;
	bool operator!=(const BFont& o) const { return !(*this == o); }

	// Kit-internal: the Pango font description string ("Family Style Npx").
	std::string Description() const;

private:
	std::string fFamily;
	std::string fStyle;
	float fSize;
	uint16 fFace;
};

extern const BFont* be_plain_font;
extern const BFont* be_bold_font;
extern const BFont* be_fixed_font;

// Installed families from fontconfig, sorted by name so that the order is
// stable between runs.
int32 count_font_families();
status_t get_font_family(int32 index, font_family* name, uint32* flags = nullptr);
int32 count_font_styles(const char* family);
status_t get_font_style(const char* family, int32 index, font_style* name, uint32* flags = nullptr);
