#pragma once
// FontContext: the calling thread's Pango objects. Each thread gets its own
// font map, context and scratch layout (Pango objects must not be shared
// between threads), created on first use and released at thread exit.
// The context uses the language "ja" and fixed font options, so measuring
// and drawing agree.

#include <string>

class BFont;

typedef struct _PangoContext PangoContext;
typedef struct _PangoLayout PangoLayout;
typedef struct _PangoFontDescription PangoFontDescription;

class FontContext {
public:
	static PangoContext* Context();
	// The scratch layout with font and text set (length -1: up to the NUL).
	static PangoLayout* Layout(const BFont& font, const char* text, int length);
	// Cached per thread; owned by the cache.
	static PangoFontDescription* Description(const BFont& font);

	// The pinned families, chosen once from what fontconfig lists.
	static const std::string& PlainFamily();
	static const std::string& FixedFamily();
};
