// Per-thread Pango state and the choice of the system families.

#include "FontContext.h"

#include "Font.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <map>
#include <memory>
#include <mutex>

namespace {

// Everything one thread needs to measure and draw text. It owns the three Pango objects and each
// cached description, so pointers taken from it die with it.
struct ThreadFonts {
	PangoFontMap* map = nullptr;
	PangoContext* context = nullptr;
	PangoLayout* layout = nullptr;
	std::map<std::string, PangoFontDescription*> descriptions;

	// The null checks cover a set on which Init() never ran. The descriptions have no owner but
	// this map and must be freed by hand.
	~ThreadFonts()
	{
		for (auto& [key, description] : descriptions)
			pango_font_description_free(description);
		if (layout != nullptr)
			g_object_unref(layout);
		if (context != nullptr)
			g_object_unref(context);
		if (map != nullptr)
			g_object_unref(map);
	}

	void Init()
	{
		map = pango_cairo_font_map_new();
		context = pango_font_map_create_context(map);
		pango_context_set_language(context, pango_language_from_string("ja"));
		pango_cairo_context_set_resolution(context, 72.0);
		cairo_font_options_t* options = cairo_font_options_create();
		cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
		cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
		// With metric hinting off, glyph advances are not rounded to whole pixels, so widths can
		// be fractional and add up without rounding drift.
		cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
		pango_cairo_context_set_font_options(context, options);
		// Pango keeps its own copy of the options, so this one can go.
		cairo_font_options_destroy(options);
		layout = pango_layout_new(context);
	}
};

// Handed over, not yet taken: by receiving thread.
struct Handovers {
	std::mutex mutex;
	std::map<thread_id, std::unique_ptr<ThreadFonts>> waiting;
};

Handovers& handovers()
{
	// Allocated once and never deleted, so the mutex and map stay usable while static objects are
	// destroyed at exit.
	static Handovers* sHandovers = new Handovers;
	return *sHandovers;
}

thread_local std::unique_ptr<ThreadFonts> tFonts;

// Gives the calling thread its set: the one it already has, else one waiting under its thread id,
// else a new one. The waiting list is looked at only while tFonts is empty, so a set handed over
// later stays in the list.
ThreadFonts& Fonts()
{
	if (tFonts == nullptr) {
		Handovers& h = handovers();
		std::unique_lock<std::mutex> guard(h.mutex);
		auto it = h.waiting.find(find_thread(nullptr));
		if (it != h.waiting.end()) {
			tFonts = std::move(it->second);
			h.waiting.erase(it);
		}
		// Unlocked before Init(), so that building a font map does not hold up other threads.
		guard.unlock();
		if (tFonts == nullptr) {
			tFonts = std::make_unique<ThreadFonts>();
			tFonts->Init();
		}
	}
	return *tFonts;
}

// Lists the fonts whose family matches instead of asking for the best match, because matching
// would substitute another font and make every family look installed.
bool FamilyInstalled(const char* family)
{
	FcPattern* pattern = FcPatternCreate();
	FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
	FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
	FcFontSet* set = FcFontList(nullptr, pattern, objects);
	bool found = set != nullptr && set->nfont > 0;
	if (set != nullptr)
		FcFontSetDestroy(set);
	FcObjectSetDestroy(objects);
	FcPatternDestroy(pattern);
	return found;
}

// The order of the list is the order of preference. The fallback is returned without being looked
// up.
std::string FirstInstalled(std::initializer_list<const char*> families, const char* fallback)
{
	for (const char* family : families) {
		if (FamilyInstalled(family))
			return family;
	}
	return fallback;
}

} // namespace

void FontContext::HandOver(thread_id receiver)
{
	// Nothing to give, no valid receiver, or the receiver is the caller, which keeps its set.
	if (tFonts == nullptr || receiver < 0 || receiver == find_thread(nullptr))
		return;
	// The move leaves tFonts empty, so the caller's next use of fonts goes through the set-up in
	// Fonts() again.
	std::unique_ptr<ThreadFonts> released = std::move(tFonts);
	Handovers& h = handovers();
	std::lock_guard<std::mutex> guard(h.mutex);
	// A receiver that never took an earlier hand-over has its own by now
	// or ended: the newer one replaces it.
	h.waiting[receiver] = std::move(released);
}

PangoContext* FontContext::Context()
{
	return Fonts().context;
}

// Looks the font up by its description string and builds the Pango description on a miss. Callers
// must not free the result.
PangoFontDescription* FontContext::Description(const BFont& font)
{
	ThreadFonts& fonts = Fonts();
	std::string key = font.Description();
	auto it = fonts.descriptions.find(key);
	if (it != fonts.descriptions.end())
		return it->second;
	PangoFontDescription* description = pango_font_description_new();
	pango_font_description_set_family(description, font.Family());
	std::string style = font.Style();
	// Either the face bit or the style name is enough: style "Bold Oblique" with no face bits
	// gives bold and italic.
	bool bold = (font.Face() & B_BOLD_FACE) != 0 || style.find("Bold") != std::string::npos;
	bool italic = (font.Face() & B_ITALIC_FACE) != 0 || style.find("Italic") != std::string::npos
		|| style.find("Oblique") != std::string::npos;
	pango_font_description_set_weight(description, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
	pango_font_description_set_style(description, italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
	// An absolute size is in device units times PANGO_SCALE (1024), so 12 pixels become 12288
	// whatever the resolution.
	pango_font_description_set_absolute_size(description, double(font.Size()) * PANGO_SCALE);
	fonts.descriptions.emplace(key, description);
	return description;
}

// There is one layout per thread, so the next call overwrites font and text. Finish with the
// result, or copy what is needed, before calling again.
PangoLayout* FontContext::Layout(const BFont& font, const char* text, int length)
{
	ThreadFonts& fonts = Fonts();
	pango_layout_set_font_description(fonts.layout, Description(font));
	pango_layout_set_text(fonts.layout, text != nullptr ? text : "", length);
	// Drops attributes an earlier user may have left on the shared layout.
	pango_layout_set_attributes(fonts.layout, nullptr);
	return fonts.layout;
}

const std::string& FontContext::PlainFamily()
{
	// Initialised by the first caller, once for all threads. Fonts installed later are not noticed
	// while the program runs.
	static const std::string sFamily =
		FirstInstalled({"Noto Sans CJK JP", "IPAGothic", "IPAPGothic", "Noto Sans JP"}, "Sans");
	return sFamily;
}

const std::string& FontContext::FixedFamily()
{
	static const std::string sFamily =
		FirstInstalled({"Noto Sans Mono CJK JP", "IPAGothic", "DejaVu Sans Mono"}, "Monospace");
	return sFamily;
}
