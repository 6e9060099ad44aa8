// BFont: measuring with the thread's Pango context; families from
// fontconfig.

#include "Font.h"

#include "FontContext.h"
#include <String.h>

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <map>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

constexpr float kDefaultSize = 12.0f;

BFont MakeSystemFont(const std::string& family, uint16 face)
{
	// The null argument matters: the default constructor copies PlainFont(), whose static may be
	// the very one being built here.
	BFont font(nullptr);
	font.SetFamilyAndFace(family.c_str(), face);
	font.SetSize(kDefaultSize);
	return font;
}

// A static inside the function is built on first use, so a BFont made by another file's
// initialiser before main already finds a finished font to copy.
const BFont& PlainFont()
{
	static const BFont sFont = MakeSystemFont(FontContext::PlainFamily(), B_REGULAR_FACE);
	return sFont;
}

const BFont& BoldFont()
{
	static const BFont sFont = MakeSystemFont(FontContext::PlainFamily(), B_BOLD_FACE);
	return sFont;
}

const BFont& FixedFont()
{
	static const BFont sFont = MakeSystemFont(FontContext::FixedFamily(), B_REGULAR_FACE);
	return sFont;
}

struct FamilyEntry {
	std::string name;
	bool fixed;
	std::vector<std::string> styles;
};

// Lists the installed fonts once, on the first call, grouped by family. The list is never freed or
// changed, so references and indexes into it stay valid, and fonts installed later do not appear
// in it.
const std::vector<FamilyEntry>& Families()
{
	static const std::vector<FamilyEntry>* sFamilies = [] {
		auto* families = new std::vector<FamilyEntry>;
		FcPattern* pattern = FcPatternCreate();
		FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_SPACING, nullptr);
		FcFontSet* set = FcFontList(nullptr, pattern, objects);
		for (int i = 0; set != nullptr && i < set->nfont; i++) {
			FcChar8* family = nullptr;
			// Reads only the first family name of a face; a face without one is left out.
			if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch)
				continue;
			FcChar8* style = nullptr;
			FcPatternGetString(set->fonts[i], FC_STYLE, 0, &style);
			// Stays proportional when the face states no spacing, because the failed lookup leaves
			// the variable alone.
			int spacing = FC_PROPORTIONAL;
			FcPatternGetInteger(set->fonts[i], FC_SPACING, 0, &spacing);
			std::string name(reinterpret_cast<char*>(family));
			auto it = std::find_if(families->begin(), families->end(),
				[&](const FamilyEntry& e) { return e.name == name; });
			if (it == families->end()) {
				// The first face seen settles whether the family counts as fixed; later faces only
				// add styles.
				families->push_back({name, spacing == FC_MONO, {}});
				// push_back may have moved the elements, so the iterator is taken afresh.
				it = families->end() - 1;
			}
			if (style != nullptr) {
				std::string s(reinterpret_cast<char*>(style));
				// Several font files can carry the same style name; it is listed once.
				if (std::find(it->styles.begin(), it->styles.end(), s) == it->styles.end())
					it->styles.push_back(s);
			}
		}
		if (set != nullptr)
			FcFontSetDestroy(set);
		FcObjectSetDestroy(objects);
		FcPatternDestroy(pattern);
		std::sort(families->begin(), families->end(),
			[](const FamilyEntry& a, const FamilyEntry& b) { return a.name < b.name; });
		for (FamilyEntry& entry : *families)
			std::sort(entry.styles.begin(), entry.styles.end());
		return families;
	}();
	return *sFamilies;
}

// Byte offsets of the UTF-8 character starts, plus the end.
std::vector<int32> CharStarts(const char* s, int32 length)
{
	std::vector<int32> starts;
	for (int32 i = 0; i < length; i++) {
		// UTF-8 continuation bytes have the form 10xxxxxx and start no character. The bytes 61 C3
		// A9 62 give 0, 1 and 3, then 4 for the end, so there is always one entry more than there
		// are characters.
		if ((uint8(s[i]) & 0xC0) != 0x80)
			starts.push_back(i);
	}
	starts.push_back(length);
	return starts;
}

} // namespace

const BFont* be_plain_font = &PlainFont();
const BFont* be_bold_font = &BoldFont();
const BFont* be_fixed_font = &FixedFont();

BFont::BFont() : BFont(PlainFont())
{}

// Null gives an empty family in the regular style at the default size.
BFont::BFont(const BFont* font)
	: fFamily(font ? font->fFamily : std::string()),
	  fStyle(font ? font->fStyle : std::string("Regular")),
	  fSize(font ? font->fSize : kDefaultSize), fFace(font ? font->fFace : uint16(B_REGULAR_FACE))
{}

// A null argument leaves its half as it was. The style name is kept as given and the face is read
// out of it: "Bold Oblique" sets bold and italic, "Light" sets regular. Nothing is checked against
// the installed fonts, so the result is always B_OK.
status_t BFont::SetFamilyAndStyle(const char* family, const char* style)
{
	if (family != nullptr)
		fFamily = family;
	if (style != nullptr) {
		fStyle = style;
		fFace = 0;
		if (fStyle.find("Bold") != std::string::npos)
			fFace |= B_BOLD_FACE;
		if (fStyle.find("Italic") != std::string::npos
			|| fStyle.find("Oblique") != std::string::npos)
			fFace |= B_ITALIC_FACE;
		if (fFace == 0)
			fFace = B_REGULAR_FACE;
	}
	return B_OK;
}

// Works the other way round from SetFamilyAndStyle: the face decides, and SetFace writes the style
// name to match.
void BFont::SetFamilyAndFace(const char* family, uint16 face)
{
	if (family != nullptr)
		fFamily = family;
	SetFace(face);
}

void BFont::GetFamilyAndStyle(font_family* family, font_style* style) const
{
	if (family != nullptr) {
		// strncpy adds no terminator when the name fills the space, so the last byte is set by
		// hand and longer names are cut.
		std::strncpy(*family, fFamily.c_str(), sizeof(font_family) - 1);
		(*family)[sizeof(font_family) - 1] = '\0';
	}
	if (style != nullptr) {
		std::strncpy(*style, fStyle.c_str(), sizeof(font_style) - 1);
		(*style)[sizeof(font_style) - 1] = '\0';
	}
}

// Zero and negative sizes are ignored and the old size stays.
void BFont::SetSize(float size)
{
	if (size > 0)
		fSize = size;
}

// Replaces the style name with one of four built from the bold and italic bits, so a name such as
// "Light" is lost. Other bits stay in fFace without showing in the name.
void BFont::SetFace(uint16 face)
{
	fFace = face == 0 ? uint16(B_REGULAR_FACE) : face;
	bool bold = (fFace & B_BOLD_FACE) != 0;
	bool italic = (fFace & B_ITALIC_FACE) != 0;
	fStyle = bold ? (italic ? "Bold Italic" : "Bold") : (italic ? "Italic" : "Regular");
}

bool BFont::IsFixed() const
{
	for (const FamilyEntry& entry : Families()) {
		if (entry.name == fFamily)
			return entry.fixed;
	}
	return false;
}

float BFont::StringWidth(const char* string) const
{
	return StringWidth(string, string ? int32(std::strlen(string)) : 0);
}

// length counts bytes, not characters.
float BFont::StringWidth(const char* string, int32 length) const
{
	if (string == nullptr || length <= 0)
		return 0;
	PangoLayout* layout = FontContext::Layout(*this, string, length);
	PangoRectangle logical;
	// The logical extents count the advance of spaces, which the ink extents would miss. Pango
	// works in units of 1/1024, so a width of 20480 comes out as 20.
	pango_layout_get_extents(layout, nullptr, &logical);
	return float(logical.width) / PANGO_SCALE;
}

void BFont::GetStringWidths(const char* stringArray[], const int32 lengthArray[], int32 numStrings,
	float widthArray[]) const
{
	for (int32 i = 0; i < numStrings; i++)
		widthArray[i] = StringWidth(stringArray[i], lengthArray[i]);
}

void BFont::GetHeight(font_height* height) const
{
	if (height == nullptr)
		return;
	// Pango measures a font's metrics by shaping a sample text: asked for
	// by every list row and column drawn, they are kept per thread (the
	// context and its options never change).
	thread_local std::map<std::string, font_height> tHeights;
	// The key holds the size to two decimals, so 12.001 and 12.004 share one entry.
	std::string key = Description();
	auto known = tHeights.find(key);
	if (known != tHeights.end()) {
		*height = known->second;
		return;
	}
	PangoContext* context = FontContext::Context();
	PangoFontMetrics* metrics = pango_context_get_metrics(
		context, FontContext::Description(*this), pango_language_from_string("ja"));
	float ascent = float(pango_font_metrics_get_ascent(metrics)) / PANGO_SCALE;
	float descent = float(pango_font_metrics_get_descent(metrics)) / PANGO_SCALE;
	float line = float(pango_font_metrics_get_height(metrics)) / PANGO_SCALE;
	pango_font_metrics_unref(metrics);
	height->ascent = ascent;
	height->descent = descent;
	// Pango's line height can be less than the two parts together, or 0 when unknown; leading then
	// stays at 0. A line of 18 with ascent 13 and descent 4 leaves 1.
	height->leading = std::max(0.0f, line - ascent - descent);
	tHeights.emplace(std::move(key), *height);
}

// Rounds up so that rows fall on whole pixels: 13.2 + 3.5 + 0 becomes 17.
float BFont::LineHeight() const
{
	font_height h;
	GetHeight(&h);
	return std::ceil(h.ascent + h.descent + h.leading);
}

// Text that fits is left untouched. Otherwise a binary search finds how many whole characters can
// stay beside the ellipsis, cutting only at character starts so that no UTF-8 sequence is split.
void BFont::TruncateString(BString* inOut, uint32 mode, float width) const
{
	if (inOut == nullptr)
		return;
	// Points into inOut, so the string must not change until the result is complete.
	const char* s = inOut->String();
	int32 length = inOut->Length();
	if (StringWidth(s, length) <= width)
		return;
	static const char kEllipsis[] = "\xE2\x80\xA6";
	std::vector<int32> starts = CharStarts(s, length);
	int32 chars = int32(starts.size()) - 1;
	// The fallback when not even one character fits: the ellipsis alone, or an empty string when
	// that is too wide as well.
	std::string best = StringWidth(kEllipsis) <= width ? kEllipsis : "";
	// Keeping k characters; the widths grow with k, so search the largest
	// k that fits.
	auto build = [&](int32 keep) {
		std::string result;
		if (mode == B_TRUNCATE_BEGINNING) {
			result = kEllipsis;
			result.append(
				s + starts[size_t(chars - keep)], size_t(length - starts[size_t(chars - keep)]));
		} else if (mode == B_TRUNCATE_MIDDLE || mode == B_TRUNCATE_SMART) {
			// An odd count gives the extra character to the head: keeping 5 of "abcdefgh" leaves
			// "abc", the ellipsis and "gh".
			int32 head = (keep + 1) / 2;
			int32 tail = keep - head;
			result.assign(s, size_t(starts[size_t(head)]));
			result += kEllipsis;
			int32 from = starts[size_t(chars - tail)];
			result.append(s + from, size_t(length - from));
		} else {
			result.assign(s, size_t(starts[size_t(keep)]));
			result += kEllipsis;
		}
		return result;
	};
	// Keeping all characters is ruled out by the check at the top, so the search ends at chars -
	// 1. For 10 characters it tries 5, then 7 if that fits or 2 if not. A single character skips
	// the loop.
	int32 low = 1, high = chars - 1;
	while (low <= high) {
		int32 mid = (low + high) / 2;
		std::string candidate = build(mid);
		if (StringWidth(candidate.c_str(), int32(candidate.size())) <= width) {
			best = candidate;
			low = mid + 1;
		} else {
			high = mid - 1;
		}
	}
	inOut->SetTo(best.c_str());
}

// The caller supplies the buffers. The ellipsis takes three bytes, so a result can be longer than
// its source: "ab" may become "a" and the ellipsis, four bytes. Each buffer needs room for the
// source length plus 3, terminator included.
void BFont::GetTruncatedStrings(const char* stringArray[], int32 numStrings, uint32 mode,
	float width, char* resultArray[]) const
{
	for (int32 i = 0; i < numStrings; i++) {
		BString s(stringArray[i]);
		TruncateString(&s, mode, width);
		std::strcpy(resultArray[i], s.String());
	}
}

// Sizes must match exactly here, while Description() rounds them.
bool BFont::operator==(const BFont& o) const
{
	return fFamily == o.fFamily && fStyle == o.fStyle && fSize == o.fSize && fFace == o.fFace;
}

std::string BFont::Description() const
{
	char size[32];
	std::snprintf(size, sizeof(size), "%.2f", double(fSize));
	return fFamily + "|" + fStyle + "|" + size;
}

int32 count_font_families()
{
	return int32(Families().size());
}

// index counts in the sorted family list. A null name is an error; null flags are merely skipped.
status_t get_font_family(int32 index, font_family* name, uint32* flags)
{
	const auto& families = Families();
	if (index < 0 || size_t(index) >= families.size() || name == nullptr)
		return B_BAD_VALUE;
	std::strncpy(*name, families[size_t(index)].name.c_str(), sizeof(font_family) - 1);
	(*name)[sizeof(font_family) - 1] = '\0';
	if (flags != nullptr)
		*flags = families[size_t(index)].fixed ? uint32(B_IS_FIXED) : 0u;
	return B_OK;
}

// An unknown or null family has 0 styles.
int32 count_font_styles(const char* family)
{
	for (const FamilyEntry& entry : Families()) {
		if (family != nullptr && entry.name == family)
			return int32(entry.styles.size());
	}
	return 0;
}

// Family names are unique in the list, so the first match settles the answer, including a bad
// index.
status_t get_font_style(const char* family, int32 index, font_style* name, uint32* flags)
{
	for (const FamilyEntry& entry : Families()) {
		if (family == nullptr || entry.name != family)
			continue;
		if (index < 0 || size_t(index) >= entry.styles.size() || name == nullptr)
			return B_BAD_VALUE;
		std::strncpy(*name, entry.styles[size_t(index)].c_str(), sizeof(font_style) - 1);
		(*name)[sizeof(font_style) - 1] = '\0';
		if (flags != nullptr)
			*flags = entry.fixed ? uint32(B_IS_FIXED) : 0u;
		return B_OK;
	}
	return B_BAD_VALUE;
}
