#pragma once
// The raw-Pango baseline of the text benchmarks: a text with its style
// runs laid out as a program using Pango directly would, one PangoLayout
// per paragraph at the wrap width, each run's font as an attribute where
// the font changes, every layout measured and kept until the text goes.
// Nothing of our text view takes part, so a ratio against it shows what
// the view and everything above it cost over the shaping itself.

#include <FontContext.h>
#include <TextView.h>

#include <pango/pangocairo.h>

#include <cstring>
#include <string>
#include <vector>

class RawPangoText {
public:
	RawPangoText() = default;
	RawPangoText(const RawPangoText&) = delete;
	RawPangoText& operator=(const RawPangoText&) = delete;
	~RawPangoText() { Clear(); }

	// Lays out text (runs: offsets into text, ascending, the first at 0)
	// at width pixels; answers the total height in pixels.
	int LayOut(const std::string& text, const text_run_array* runs, float width)
	{
		Clear();
		PangoContext* context = FontContext::Context();
		int run = 0;
		int height = 0;
		for (size_t start = 0; start <= text.size();) {
			size_t feed = text.find('\n', start);
			size_t end = feed == std::string::npos ? text.size() : feed;
			while (runs != nullptr && run + 1 < runs->count
				&& size_t(runs->runs[run + 1].offset) <= start)
				run++;
			PangoLayout* layout = pango_layout_new(context);
			const BFont& base = runs != nullptr ? runs->runs[run].font : *be_plain_font;
			pango_layout_set_font_description(layout, FontContext::Description(base));
			pango_layout_set_width(layout, int(width * PANGO_SCALE));
			pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
			pango_layout_set_text(layout, text.data() + start, int(end - start));
			if (runs != nullptr) {
				PangoAttrList* attributes = nullptr;
				const BFont* current = &base;
				for (int k = run + 1; k < runs->count && size_t(runs->runs[k].offset) < end; k++) {
					if (runs->runs[k].font == *current)
						continue;
					current = &runs->runs[k].font;
					if (attributes == nullptr)
						attributes = pango_attr_list_new();
					PangoAttribute* font =
						pango_attr_font_desc_new(FontContext::Description(*current));
					font->start_index = guint(size_t(runs->runs[k].offset) - start);
					font->end_index = G_MAXUINT;
					pango_attr_list_insert(attributes, font);
				}
				if (attributes != nullptr) {
					pango_layout_set_attributes(layout, attributes);
					pango_attr_list_unref(attributes);
				}
			}
			int w = 0, h = 0;
			pango_layout_get_pixel_size(layout, &w, &h);
			height += h;
			fLayouts.push_back(layout);
			if (feed == std::string::npos)
				break;
			start = feed + 1;
		}
		return height;
	}

	void Clear()
	{
		for (PangoLayout* layout : fLayouts)
			g_object_unref(layout);
		fLayouts.clear();
	}

private:
	std::vector<PangoLayout*> fLayouts;
};
