/*
 * Builds the pane fonts from stored family and size strings, replacing a family that is not
 * installed and a size out of range. The thread font is one shared object, created by the first
 * SetThreadTextFont and overwritten in place by later ones. Readers copy its family and size under
 * the lock and build their own BFont from them. Until that first set, ThreadTextFont answers with
 * ArtFamily at size 12.
 */
#include "DisplayFonts.h"

#include "TSettings.h"
#include "setting.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

constexpr float kDefaultThreadSize = 12;
constexpr float kMinSize = 6;
constexpr float kMaxSize = 72;

std::mutex sThreadFontLock;
BFont* sThreadFont = nullptr;

float SizeFrom(const char* text, float fallback)
{
	if (text == nullptr || text[0] == '\0')
		return fallback;
	char* end = nullptr;
	double value = std::strtod(text, &end);
	// The negated range test also turns away NaN, which fails both comparisons. Text after the
	// number is ignored: "14pt" gives 14, while "5" and "abc" give the fallback.
	if (end == text || !(value >= kMinSize && value <= kMaxSize))
		return fallback;
	return float(value);
}

BFont MakeFont(const char* family, float size, bool bold)
{
	BFont font(bold ? be_bold_font : be_plain_font);
	font.SetFamilyAndFace(family, bold ? B_BOLD_FACE : B_REGULAR_FACE);
	font.SetSize(size);
	return font;
}

} // namespace

bool IsFontFamilyInstalled(const char* family)
{
	if (family == nullptr || family[0] == '\0')
		return false;
	int32 count = count_font_families();
	for (int32 i = 0; i < count; i++) {
		font_family name;
		if (get_font_family(i, &name) == B_OK && std::strcmp(name, family) == 0)
			return true;
	}
	return false;
}

BString ArtFamily()
{
	// The installed families stay as they were at start-up: looked up once,
	// not for every style run of every response rendered.
	static const BString sFamily = [] {
		for (const char* family : {"Mona", "IPAMonaPGothic", "IPAPGothic"}) {
			if (IsFontFamilyInstalled(family))
				return BString(family);
		}
		return BString(be_plain_font->Family());
	}();
	return sFamily;
}

BFont ListFont(const char* family, const char* size, float fallbackSize)
{
	const char* chosen = IsFontFamilyInstalled(family) ? family : be_plain_font->Family();
	return MakeFont(chosen, SizeFrom(size, fallbackSize), false);
}

BFont ThreadTextFont(bool bold)
{
	float size = kDefaultThreadSize;
	BString family;
	{
		std::lock_guard<std::mutex> guard(sThreadFontLock);
		if (sThreadFont != nullptr) {
			family = sThreadFont->Family();
			size = sThreadFont->Size();
		}
	}
	if (family.IsEmpty())
		family = ArtFamily();
	return MakeFont(family.String(), size, bold);
}

void SetThreadTextFont(const char* family, float size)
{
	BString chosen = IsFontFamilyInstalled(family) ? BString(family) : ArtFamily();
	BFont font = MakeFont(chosen.String(), size, false);
	// The family lookup and the new font are done before the lock is taken, so readers on other
	// window threads wait only for the copy.
	std::lock_guard<std::mutex> guard(sThreadFontLock);
	if (sThreadFont == nullptr)
		sThreadFont = new BFont(font);
	else
		*sThreadFont = font;
}

bool ApplyThreadTextSettings(TSettings* settings)
{
	if (settings == nullptr)
		return false;
	BString family(settings->GetString(DISPLAY_RES_FONT_NAME, ""));
	float size = SizeFrom(settings->GetString(DISPLAY_RES_FONT_SIZE, ""), kDefaultThreadSize);
	// The comparison is between resolved fonts, not stored strings: going from one missing family
	// to another at the same size returns false.
	BFont before = ThreadTextFont(false);
	SetThreadTextFont(family.String(), size);
	return ThreadTextFont(false) != before;
}
