#pragma once
// FontContext: the calling thread's Pango objects. Each thread gets its own
// font map, context and scratch layout (Pango objects must not be used by
// two threads at once), created on first use and released at thread exit,
// unless the thread hands them over to another one. The context uses the
// language "ja" and fixed font options, so measuring and drawing agree.

#include <OS.h>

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

	// The calling thread's Pango objects go to the thread receiver, which
	// takes them at its first use of fonts (one it has already set up its
	// own wins); the caller sets up new ones if it measures again. For a
	// thread that built views for another thread to draw: the layouts it
	// made stay with the font map that thread uses, and fonts already
	// loaded are not loaded again. Nothing the caller made with its objects
	// may be used without the receiver's lock from then on.
	static void HandOver(thread_id receiver);

	// The pinned families, chosen once from what fontconfig lists.
	static const std::string& PlainFamily();
	static const std::string& FixedFamily();
};
